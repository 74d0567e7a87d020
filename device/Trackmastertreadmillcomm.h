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

    struct TReplyCode {
        uint8_t Code;
        uint8_t Length;
    };
    static const TReplyCode ReplyTable[15];
    float MaxSpeed = 12.0f;   // mph
    float MaxGrade = 25.0f;   // percent

    bool Start() override;
    void Stop() override;
    bool SetWorkLoad(TWorkLoad load, bool manual) override;
    bool ApplyProtocolStep(TTestProtocol *protocol) override;
    void ShowReadings(TEquipmentLabel *line1, TEquipmentLabel *line2, TEquipmentLabel *line3, TEquipmentLabel *line4,
                      TTestProtocol *protocol) override;
    TWorkLoad GetWorkLoad() override;
    void SetupLabels(TEquipmentLabel *speedLabel, TEquipmentLabel *speedUnit, TEquipmentLabel *wattsLabel,
                     TEquipmentLabel *wattsUnit, TEquipmentLabel *gradeLabel, TEquipmentLabel *gradeUnit,
                     TTestProtocol *protocol) override;
    void SetupLoadEdit(TEquipmentEdit *speedEdit, TEquipmentEdit *wattsEdit, TEquipmentEdit *gradeEdit) override;

    bool TrackmasterSendCommand(const QByteArray &command, bool waitReply);
    // Interprets the reply at the head of ReplyText; false when it leaves it there.
    bool TrackmasterParseReply();
    bool SetSpeed(float mph);
    bool SetGrade(float percent);
    float ReadSpeed();
    float ReadGrade();

    // The bytes of the set commands, as sent.
    static QByteArray SpeedCommand(float mph, float maxSpeed);
    static QByteArray GradeCommand(float percent, float maxGrade);

protected:
    int BaudRate() const override { return 4800; }
    void ReceiveByte(char c) override;
    float PollFirstReading() override { return ReadSpeed(); }
    float PollSecondReading() override { return ReadGrade(); }

private:
    int ReplyLength(uint8_t code) const;
    // A reading: the value of the reply, or 0 when none came.
    float ReadReading(uint8_t command);
    void ReportUnmatched(uint8_t got);
};
