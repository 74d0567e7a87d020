#pragma once

#include "Exercizedeviceunit.h"

// The Trackmaster treadmill: one-byte commands, the two set commands followed by four ASCII
// digits in tenths, at 4800 baud; each reply is a code byte of fixed total length, the
// acknowledgement of a command being the command byte plus 0x10.
class TTrackmasterTreadmill : public TExerciseDevice
{
    Q_OBJECT
public:
    explicit TTrackmasterTreadmill(QObject *parent = nullptr);
    // What is still queued or out learns that it was dropped while the driver is whole.
    ~TTrackmasterTreadmill() override;

    struct TReplyCode {
        uint8_t Code;
        uint8_t Length;
    };
    static const TReplyCode ReplyTable[15];
    float MaxSpeed = 12.0f;   // mph
    float MaxGrade = 25.0f;   // percent

    bool Start() override;
    bool SetWorkLoad(TWorkLoad load, bool manual, TCommandDone done = {}) override;
    bool ApplyProtocolStep(TTestProtocol *protocol) override;
    void ShowReadings(TEquipmentLabel *line1, TEquipmentLabel *line2, TEquipmentLabel *line3, TEquipmentLabel *line4,
                      TTestProtocol *protocol) override;
    TWorkLoad GetWorkLoad() override;
    void SetupLabels(TEquipmentLabel *speedLabel, TEquipmentLabel *speedUnit, TEquipmentLabel *wattsLabel,
                     TEquipmentLabel *wattsUnit, TEquipmentLabel *gradeLabel, TEquipmentLabel *gradeUnit,
                     TTestProtocol *protocol) override;
    void SetupLoadEdit(TEquipmentEdit *speedEdit, TEquipmentEdit *wattsEdit, TEquipmentEdit *gradeEdit) override;

    // Queues the one-byte command (with its digits); done learns whether it was acknowledged.
    void TrackmasterSendCommand(const QByteArray &command, TCommandDone done = {});
    // Interprets the reply at the head of ReplyText; false when it leaves it there.
    bool TrackmasterParseReply();
    // The speed set-point and then the belt's start; done learns the set-point's answer.
    void SetSpeed(float mph, TCommandDone done = {});
    void SetGrade(float percent, TCommandDone done = {});
    void ReadSpeed(TReadingDone done);
    void ReadGrade(TReadingDone done);

    // The bytes of the set commands, as sent.
    static QByteArray SpeedCommand(float mph, float maxSpeed);
    static QByteArray GradeCommand(float percent, float maxGrade);

protected:
    int BaudRate() const override { return 4800; }
    void ReceiveByte(char c) override;
    void QueuePollReadings(TReadingOutcome first, TReadingOutcome second) override;
    QList<TCommand> StartCommands() override;
    QList<TCommand> StopCommands() override;
    // Nothing: a returning treadmill is not set going by itself.
    void Retake() override;

private:
    int ReplyLength(uint8_t code) const;
    TCommand Command(const QByteArray &command, TCommandKind kind, TOutcomeDone done = {});
    TCommand ReadingCommand(uint8_t code, TReadingOutcome done);
    void ReportUnmatched(uint8_t got);
    // Queues speed (and the belt's start) and grade as one set-point group.
    void QueueSetPoints(bool sendSpeed, float mph, bool sendGrade, float percent, TCommandDone done);
};
