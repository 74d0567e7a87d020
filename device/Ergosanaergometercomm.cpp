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

QStringList TErgoSanaErgometer::StartCommandTexts() const
{
    return {QStringLiteral("s")};
}

QStringList TErgoSanaErgometer::StopCommandTexts() const
{
    return {QStringLiteral("F"), QStringLiteral("W000")};
}

void TErgoSanaErgometer::SetPower(int watts, TCommandDone done)
{
    watts = std::max(0, watts);
    QueueSetPoint(FormatC("W%03d", watts), [this, watts, done = std::move(done)](bool ok) {
        // The shown power follows the set-point only once the ergometer has taken it.
        if (ok)
            PowerSetPoint = watts;
        else
            ReportStatus(DeviceName + FormatC(" did not acknowledge the set-point of %d watts.", watts));
        if (done)
            done(ok);
    });
}

void TErgoSanaErgometer::ReadCadence(TReadingDone done)
{
    Queue(ReadingCommand(QStringLiteral("D"), {}, std::move(done)));
}

void TErgoSanaErgometer::QueuePollReadings(TCommandDone firstAnswered, TReadingDone first, TCommandDone,
                                           TReadingDone second)
{
    Queue(ReadingCommand(QStringLiteral("D"), std::move(firstAnswered), std::move(first)));
    // Its watts reading is the set-point it last took; the ergometer is never asked for it.
    TCommand power;
    power.Action = [this, second = std::move(second)] {
        if (second)
            second(float(PowerSetPoint));
    };
    Queue(std::move(power));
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
