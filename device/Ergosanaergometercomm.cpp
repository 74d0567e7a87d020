#include "Ergosanaergometercomm.h"

#include "platform/core/NumberFormat.h"

#include <QStringList>

TErgoSanaErgometer::TErgoSanaErgometer(QObject *parent)
    : TErgometer(parent)
{
    DeviceName = QStringLiteral("ErgoSana Ergometer");
}

QByteArray TErgoSanaErgometer::FrameCommand(const QString &command) const
{
    return command.toLatin1() + "\r\n";
}

QStringList TErgoSanaErgometer::StartCommands() const
{
    return {QStringLiteral("s")};
}

QStringList TErgoSanaErgometer::StopCommands() const
{
    return {QStringLiteral("F"), QStringLiteral("W000")};
}

bool TErgoSanaErgometer::SetPower(int watts)
{
    watts = std::max(0, watts);
    const bool ok = SendCommand(FormatC("W%03d", watts), true);
    // The shown power follows the set-point only once the ergometer has taken it.
    if (ok)
        PowerSetPoint = watts;
    else if (!OperationAbandoned())
        ReportStatus(DeviceName + FormatC(" did not acknowledge the set-point of %d watts.", watts));
    return ok;
}

float TErgoSanaErgometer::ReadCadence()
{
    return ReadValue(QStringLiteral("D"));
}

void TErgoSanaErgometer::ParseReply(const QByteArray &line)
{
    const char first = line[0];
    if (first != 'B' && first != 'H' && first != 'O' && first != 'n') {
        ReplyError = true;
        return;
    }
    int value = 0;
    if (ScanReading(line, 1, value)) {
        ReplyValue = float(value);
        ReplyOk = true;
    } else if (LastCommand != "D") {
        // Acknowledgements need no number; a cadence reading does.
        ReplyOk = true;
    } else {
        ReplyError = true;
    }
}
