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

TLodeErgometer::~TLodeErgometer()
{
    EndQueue();
}

QByteArray TLodeErgometer::FrameCommand(const QString &command) const
{
    return FormatCBytes("%d,%s\r", DeviceAddress, command.toLatin1().constData());
}

QStringList TLodeErgometer::ControlCommandTexts() const
{
    return {QStringLiteral("TR")};
}

QStringList TLodeErgometer::StartCommandTexts() const
{
    return ControlCommandTexts() << QStringLiteral("SP0");
}

QStringList TLodeErgometer::StopCommandTexts() const
{
    return {QStringLiteral("MM")};
}

void TLodeErgometer::SetPower(int watts, TCommandDone done)
{
    watts = std::max(0, watts);
    QueueSetPoint(FormatC("SP%d", watts), [this, watts, done = std::move(done)](TCommandOutcome outcome) {
        // A set-point replaced or dropped by a stop is no fault of the ergometer's.
        if (outcome == TCommandOutcome::NotSent)
            ReportSetPointNotSent(watts);
        else if (outcome == TCommandOutcome::Failed)
            ReportStatus(DeviceName + (ReplyError ? FormatC(" refused the set-point of %d watts.", watts)
                                                  : FormatC(" did not acknowledge the set-point of %d watts.", watts)));
        if (done)
            done(outcome == TCommandOutcome::Answered);
    });
}

void TLodeErgometer::ReadCadence(TReadingDone done)
{
    Queue(ReadingCommand(QStringLiteral("RM"), ValueOf(std::move(done))));
}

void TLodeErgometer::ReadPower(TReadingDone done)
{
    Queue(ReadingCommand(QStringLiteral("PM"), ValueOf(std::move(done))));
}

void TLodeErgometer::QueuePollReadings(TReadingOutcome first, TReadingOutcome second)
{
    Queue(ReadingCommand(QStringLiteral("RM"), std::move(first)));
    Queue(ReadingCommand(QStringLiteral("PM"), std::move(second)));
}

void TLodeErgometer::ReadText(const QString &command, std::function<void(const QString &)> done)
{
    SendCommand(command, [this, done = std::move(done)](bool ok) {
        if (done)
            done(ok ? AnswerText : QString());
    });
}

void TLodeErgometer::ReadVersion(std::function<void(const QString &)> done)
{
    ReadText(QStringLiteral("VR"), std::move(done));
}

void TLodeErgometer::ReadSerialNumber(std::function<void(const QString &)> done)
{
    ReadText(QStringLiteral("SN"), std::move(done));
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
