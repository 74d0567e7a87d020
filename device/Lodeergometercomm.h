#pragma once

#include "Exercizedeviceunit.h"

// The Lode ergometer, and with its own port and address the Velotron: "address,command" CR
// at 9600 baud; replies "address,ACK", "address,value" or "address,text", each ended by CR.
class TLodeErgometer : public TErgometer
{
    Q_OBJECT
public:
    explicit TLodeErgometer(QObject *parent = nullptr);
    // What is still queued or out learns that it was dropped while the driver is whole.
    ~TLodeErgometer() override;

    int DeviceAddress = 0;

    void SetPower(int watts, TCommandDone done = {}) override;
    void ReadCadence(TReadingDone done) override;
    void ReadPower(TReadingDone done);
    // The text after the first comma of the answer; empty when none came.
    void ReadVersion(std::function<void(const QString &)> done);
    void ReadSerialNumber(std::function<void(const QString &)> done);
    void ParseReply(const QByteArray &line) override;

protected:
    int BaudRate() const override { return 9600; }
    QByteArray FrameCommand(const QString &command) const override;
    QStringList ControlCommandTexts() const override;
    QStringList StartCommandTexts() const override;
    QStringList StopCommandTexts() const override;
    void QueuePollReadings(TReadingOutcome first, TReadingOutcome second) override;

private:
    void ReadText(const QString &command, std::function<void(const QString &)> done);
};
