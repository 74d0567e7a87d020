#include "Ergosanaergometercomm.h"

#include "platform/core/NumberFormat.h"

#include <QStringList>

#include <memory>

TErgoSanaErgometer::TErgoSanaErgometer(QObject *parent)
    : TErgometer(parent)
{
    DeviceName = QStringLiteral("ErgoSana Ergometer");
}

TErgoSanaErgometer::~TErgoSanaErgometer()
{
    EndQueue();
}

QByteArray TErgoSanaErgometer::FrameCommand(const QString &command) const
{
    return command.toLatin1() + "\r\n";
}

QStringList TErgoSanaErgometer::ControlCommandTexts() const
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
    QueueSetPoint(FormatC("W%03d", watts), [this, watts, done = std::move(done)](TCommandOutcome outcome) {
        // The shown power follows the set-point only once the ergometer has taken it.
        if (outcome == TCommandOutcome::Answered)
            PowerSetPoint = watts;
        else if (outcome == TCommandOutcome::NotSent)
            ReportSetPointNotSent(watts);
        else if (outcome == TCommandOutcome::Failed)
            ReportStatus(DeviceName + FormatC(" did not acknowledge the set-point of %d watts.", watts));
        if (done)
            done(outcome == TCommandOutcome::Answered);
    });
}

void TErgoSanaErgometer::ReadCadence(TReadingDone done)
{
    Queue(ReadingCommand(QStringLiteral("D"), ValueOf(std::move(done))));
}

void TErgoSanaErgometer::QueuePollReadings(TReadingOutcome first, TReadingOutcome second)
{
    auto heard = std::make_shared<TCommandOutcome>(TCommandOutcome::Failed);
    Queue(ReadingCommand(QStringLiteral("D"), [heard, first = std::move(first)](TCommandOutcome outcome, float value) {
        *heard = outcome;
        if (first)
            first(outcome, value);
    }));
    // Its watts reading is the set-point it last took; the ergometer is never asked for it, so
    // it counts as heard when the cadence was.
    TCommand power;
    power.Action = [this, heard, second = std::move(second)] {
        if (second)
            second(*heard, float(PowerSetPoint));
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
