#include "Lodeergometercomm.h"

#include "platform/core/NumberFormat.h"

#include <QStringList>

namespace {
constexpr char Ack = 0x06;
}

TLodeErgometer::TLodeErgometer(QObject *parent)
    : TErgometer(parent)
{
    DeviceName = QStringLiteral("Lode Ergometer");
}

QByteArray TLodeErgometer::FrameCommand(const QString &command) const
{
    return FormatCBytes("%d,%s\r", DeviceAddress, command.toLatin1().constData());
}

QStringList TLodeErgometer::StartCommands() const
{
    return {QStringLiteral("TR"), QStringLiteral("SP0")};
}

QStringList TLodeErgometer::StopCommands() const
{
    return {QStringLiteral("MM")};
}

bool TLodeErgometer::SetPower(int watts)
{
    watts = std::max(0, watts);
    const bool ok = SendCommand(FormatC("SP%d", watts), true);
    if (!ok && !OperationAbandoned())
        ReportStatus(DeviceName + (ReplyError ? FormatC(" refused the set-point of %d watts.", watts)
                                              : FormatC(" did not acknowledge the set-point of %d watts.", watts)));
    return ok;
}

float TLodeErgometer::ReadCadence()
{
    return ReadValue(QStringLiteral("RM"));
}

float TLodeErgometer::ReadPower()
{
    return ReadValue(QStringLiteral("PM"));
}

QString TLodeErgometer::ReadText(const QString &command)
{
    AnswerText.clear();
    return SendCommand(command, true) ? AnswerText : QString();
}

QString TLodeErgometer::ReadVersion()
{
    return ReadText(QStringLiteral("VR"));
}

QString TLodeErgometer::ReadSerialNumber()
{
    return ReadText(QStringLiteral("SN"));
}

void TLodeErgometer::ParseReply(const QByteArray &line)
{
    const QByteArray command = LastCommand.toUpper();
    if (command == "PM" || command == "RM") {
        // Address, separator, value: a reply that is not a number is no reading.
        int pos = 0, address = 0, value = 0;
        if (ScanDecimal(line, pos, address) && pos < line.size() && ScanReading(line, pos + 1, value)) {
            ReplyValue = float(value);
            ReplyOk = true;
        } else {
            ReplyError = true;
        }
        return;
    }
    if (command == "VR" || command == "SN") {
        const int comma = line.indexOf(',');
        AnswerText = QString::fromLatin1(comma < 0 ? line : line.mid(comma + 1));
        ReplyOk = true;
        return;
    }
    int pos = 0, address = 0;
    const bool ack = ScanDecimal(line, pos, address) && pos + 1 < line.size() && line[pos + 1] == Ack;
    // The whole reply window counts: a refusal in it stands, whatever line comes with it.
    if (ack && !ReplyError) {
        ReplyOk = true;
    } else {
        ReplyOk = false;
        ReplyError = true;
    }
}
