#pragma once

#include "Exercizedeviceunit.h"

// The ErgoSana ergometer: text commands ended by CR LF at 4800 baud; every reply line starts
// with one of the letters B, H, O or n, readings followed by the value, and ends with CR.
class TErgoSanaErgometer : public TErgometer
{
    Q_OBJECT
public:
    explicit TErgoSanaErgometer(QObject *parent = nullptr);
    // What is still queued or out learns that it was dropped while the driver is whole.
    ~TErgoSanaErgometer() override;

    // The watts the ergometer last acknowledged; its power reading (it is never asked for it).
    int PowerSetPoint = 0;

    void SetPower(int watts, TCommandDone done = {}) override;
    void ReadCadence(TReadingDone done) override;
    void ParseReply(const QByteArray &line) override;

protected:
    int BaudRate() const override { return 4800; }
    QByteArray FrameCommand(const QString &command) const override;
    QStringList ControlCommandTexts() const override;
    QStringList StopCommandTexts() const override;
    void OnStarted() override { PowerSetPoint = 0; }
    void QueuePollReadings(TReadingOutcome first, TReadingOutcome second) override;
};
