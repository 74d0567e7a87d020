#pragma once

#include "Exercizedeviceunit.h"

// The Lode ergometer, and with its own port and address the Velotron: "address,command" CR
// at 9600 baud; replies "address,ACK", "address,value" or "address,text", each ended by CR.
class TLodeErgometer : public TErgometer
{
    Q_OBJECT
public:
    explicit TLodeErgometer(QObject *parent = nullptr);

    int DeviceAddress = 0;

    bool SetPower(int watts) override;
    float ReadCadence() override;
    float ReadPower();
    QString ReadVersion();
    QString ReadSerialNumber();
    void ParseReply(const QByteArray &line) override;

protected:
    int BaudRate() const override { return 9600; }
    QByteArray FrameCommand(const QString &command) const override;
    QStringList StartCommands() const override;
    QStringList StopCommands() const override;
    float PollFirstReading() override { return ReadCadence(); }
    float PollSecondReading() override { return ReadPower(); }

private:
    QString ReadText(const QString &command);
};
