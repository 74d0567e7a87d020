/*
 * Drives the treadmill over the shared serial line: set-points, readings and the start and stop
 * sequences are built as TCommand entries and handed to the base class queue, while ReceiveByte
 * gathers incoming bytes in ReplyText and TrackmasterParseReply cuts them into replies. Each reply
 * is checked against the first byte of LastCommand plus 0x10, and the parser leaves its verdict in
 * ReplyOk, ReplyError and ReplyValue. A protocol step sends its load plus a ManualOffset that
 * manual changes update, so later steps keep the trainer's adjustment. Displayed readings come
 * from the base class averages and are empty while the device is silent.
 */
#include "Trackmastertreadmillcomm.h"

#include "Testprotocolunit.h"

#include "platform/core/NumberFormat.h"

#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// Two upper-case hex digits for command and reply bytes in status texts, e.g. 0xD1 gives "D1".
QString Hex(uint8_t b)
{
    return FormatC("%02X", unsigned(b));
}

// Multiplies a km/h value into mph; ApplyProtocolStep uses it for protocols given in kph.
constexpr double kMphPerKph = 0.6215040397762585512;
}

// Each byte a reply can start with, and that reply's total length with the code included: 0xD0
// carries one data byte, 0xD1 to 0xD4 carry four, and the rest stand alone.
const TTrackmasterTreadmill::TReplyCode TTrackmasterTreadmill::ReplyTable[15] = {
    {0xD0, 2}, {0xD1, 5}, {0xD2, 5}, {0xD3, 5}, {0xD4, 5}, {0xBE, 1}, {0xBF, 1}, {0xB0, 1},
    {0xB1, 1}, {0xB2, 1}, {0xB3, 1}, {0xB4, 1}, {0xBA, 1}, {0xBB, 1}, {0xBC, 1},
};

TTrackmasterTreadmill::TTrackmasterTreadmill(QObject *parent)
    : TExerciseDevice(parent)
{
    DeviceType = QStringLiteral("Treadmill");
    DeviceName = QStringLiteral("Trackmaster Treadmill");
    HasSpeed = HasGrade = CanSetSpeed = CanOverride = CanStop = SpeedInMph = GradeInPercent = true;
    // The treadmill is polled twice a second.
    PollTimer->setInterval(500);
}

TTrackmasterTreadmill::~TTrackmasterTreadmill()
{
    EndQueue();
}

// Linear search of ReplyTable. A result of 0 marks a byte that starts no reply, and ReceiveByte
// discards such bytes.
int TTrackmasterTreadmill::ReplyLength(uint8_t code) const
{
    for (const TReplyCode &r : ReplyTable)
        if (r.Code == code)
            return r.Length;
    return 0;
}

TExerciseDevice::TCommand TTrackmasterTreadmill::Command(const QByteArray &command, TCommandKind kind,
                                                          TOutcomeDone done)
{
    TCommand c;
    c.Command = command;
    // Commands go out unframed, so the framed bytes are the command itself.
    c.Framed = command;
    c.Kind = kind;
    c.Done = std::move(done);
    // The failure text names the command's first byte, e.g. "Command Delay NACK (A3)" for a speed
    // set-point. An empty command shows 00.
    c.FailureStatus = QStringLiteral("Command Delay NACK (") + Hex(uint8_t(command.isEmpty() ? 0 : command[0]))
                      + QStringLiteral(")");
    c.NotSentStatus = QStringLiteral("Comm Not Open");
    return c;
}

QList<TExerciseDevice::TCommand> TTrackmasterTreadmill::StartCommands()
{
    const QByteArray stop(1, char(0xAA));
    // An unanswered first stop is followed by a reset before the second.
    return {Command(stop, ckOther,
                    [this](TCommandOutcome outcome) {
                        if (outcome == TCommandOutcome::Failed)
                            Queue(Command(QByteArray(1, char(0xAC)), ckOther), true);
                    }),
            Command(stop, ckOther)};
}

QList<TExerciseDevice::TCommand> TTrackmasterTreadmill::StopCommands()
{
    return {Command(QByteArray(1, char(0xAA)), ckStop)};
}

bool TTrackmasterTreadmill::Start()
{
    // Without the port nothing is queued and the start fails.
    if (!TakePortForStart())
        return false;
    ReportStatus(QStringLiteral("Trackmaster Comm Open"), TStatusKind::Routine);
    QueueStart(StartCommands(), {});
    // True only when the port really opened, even though the start sequence is already queued.
    return IsPortOpen();
}

void TTrackmasterTreadmill::TrackmasterSendCommand(const QByteArray &command, TCommandDone done)
{
    // The caller's yes/no callback is wrapped by OkOf so it can take the command's outcome.
    Queue(Command(command, ckOther, OkOf(std::move(done))));
}

void TTrackmasterTreadmill::ReceiveByte(char c)
{
    // A buffer that reaches kMaxReplyBytes is dropped whole, so bytes that never parse cannot pile
    // up without bound.
    if (ReplyText.size() >= kMaxReplyBytes)
        ReplyText.clear();
    ReplyText.append(c);
    // Parses as many complete replies as the buffer holds. A code whose reply is still short ends
    // the loop until more bytes arrive, e.g. 0xD1 waits for five bytes in all.
    while (!ReplyText.isEmpty()) {
        const int length = ReplyLength(uint8_t(ReplyText[0]));
        if (length == 0) {
            // Not a reply code: a stray byte.
            ReplyText.remove(0, 1);
            continue;
        }
        // A false from the parser leaves the reply at the head, so the loop returns instead of
        // spinning on it.
        if (ReplyText.size() < length || !TrackmasterParseReply())
            return;
    }
}

void TTrackmasterTreadmill::ReportUnmatched(uint8_t got)
{
    ReportStatus(QStringLiteral("NACK: Unmatched Commands ") + Hex(got) + QStringLiteral("  ")
                 + Hex(uint8_t(LastCommand.isEmpty() ? 0 : LastCommand[0])));
    // Only the code byte is removed. The bytes behind it are then looked at afresh by ReceiveByte,
    // where the ASCII digits of a five-byte reply match no reply code and are dropped as stray
    // bytes.
    ReplyError = true;
    ReplyText.remove(0, 1);
}

bool TTrackmasterTreadmill::TrackmasterParseReply()
{
    if (ReplyText.isEmpty())
        return false;
    // Before any command there is nothing to acknowledge; 0x10 matches no reply code.
    const uint8_t expected = uint8_t((LastCommand.isEmpty() ? 0 : uint8_t(LastCommand[0])) + 0x10);
    const uint8_t code = uint8_t(ReplyText[0]);
    switch (code) {
    // These single-byte acknowledgements are accepted only when they answer the last command sent.
    case 0xB0: case 0xB1: case 0xB2: case 0xB3: case 0xB4: case 0xBA: case 0xBB: case 0xBC:
        if (code == expected) {
            ReplyOk = true;
            ReplyText.remove(0, 1);
        } else {
            ReportUnmatched(code);
        }
        return true;
    case 0xBE:
        ReportStatus(QStringLiteral("NACK: Input Out Of Range"));
        ReplyError = true;
        ReplyText.remove(0, 1);
        return true;
    case 0xBF:
        ReportStatus(QStringLiteral("NACK: Illegal Command"));
        ReplyError = true;
        ReplyText.remove(0, 1);
        return true;
    case 0xD0:
        if (code == expected && ReplyText.size() >= 2) {
            // The data byte is read as signed, so 0xFF gives -1.
            ReplyValue = float(int8_t(ReplyText[1]));
            ReplyOk = true;
            ReplyText.remove(0, 2);
        } else {
            ReportUnmatched(code);
        }
        return true;
    case 0xD1:
    case 0xD2:
        if (code == expected && ReplyText.size() >= 5) {
            // Four ASCII digits in tenths, with any non-digit counting as 0: "0125" gives 12.5.
            int n = 0;
            for (int i = 1; i <= 4; ++i) {
                const char d = ReplyText[i];
                n = n * 10 + (d >= '0' && d <= '9' ? d - '0' : 0);
            }
            ReplyValue = float(n) * 0.1f;
            ReplyOk = true;
            ReplyText.remove(0, 5);
        } else {
            ReportUnmatched(code);
        }
        return true;
    default:
        // 0xD3 and 0xD4 are known but carry nothing for us; they stay until the next command.
        return false;
    }
}

QByteArray TTrackmasterTreadmill::SpeedCommand(float mph, float maxSpeed)
{
    // Never negative on the wire: "-009" is no speed.
    const double v = std::clamp(double(mph), 0.0, double(maxSpeed));
    // Rounds to the nearest tenth. For example, 5.0 mph gives 50.5, cut to 50 and sent as "0050"
    // after the command byte. With a 12 mph limit, 15 mph is sent as "0120".
    const int n = int((v + 0.05) * 10.0);
    return FormatCBytes("%c%04d", 0xA3, n);
}

QByteArray TTrackmasterTreadmill::GradeCommand(float percent, float maxGrade)
{
    const float v = std::clamp(percent, 0.0f, maxGrade);
    int n = int(v * 10.0f);
    const int r = n % 10;
    // Rounds the tenths to a half-percent step. For example, 7.3 % is 73 tenths, whose remainder 3
    // gives 75 (7.5 %), and 7.8 % is 78, whose remainder 8 gives 80 (8.0 %).
    n = n / 10 * 10 + (r <= 2 ? 0 : r <= 6 ? 5 : 10);
    return FormatCBytes("%c%04d", 0xA4, n);
}

void TTrackmasterTreadmill::SetSpeed(float mph, TCommandDone done)
{
    // Only the speed part of a set-point group is sent; the grade is left as it is.
    QueueSetPoints(true, mph, false, 0.0f, std::move(done));
}

void TTrackmasterTreadmill::SetGrade(float percent, TCommandDone done)
{
    QueueSetPoints(false, 0.0f, true, percent, std::move(done));
}

void TTrackmasterTreadmill::QueueSetPoints(bool sendSpeed, float mph, bool sendGrade, float percent,
                                           TCommandDone done)
{
    // done hears once every command of the group has its outcome: ok when the set-points
    // were acknowledged (the belt's start is not asked).
    struct TGroup {
        int Waiting = 0;
        bool Ok = true;
        TCommandDone Done;
    };
    auto group = std::make_shared<TGroup>();
    group->Done = std::move(done);
    // Every command queued by this call carries the same group id.
    const int id = NewGroup();
    QList<TCommand> commands;
    auto add = [&](const QByteArray &bytes, bool counts) {
        TCommand c = Command(bytes, ckSetPoint, [group, counts](TCommandOutcome outcome) {
            // The belt start command spoils the result only when it was dropped. Its own refusal
            // or silence does not, so an acknowledged speed with an unanswered start still reports
            // ok.
            if (counts || outcome == TCommandOutcome::Dropped)
                group->Ok = group->Ok && outcome == TCommandOutcome::Answered;
            // done runs once, when the last outcome of the group has been counted.
            if (--group->Waiting == 0 && group->Done)
                group->Done(group->Ok);
        });
        c.Group = id;
        commands.append(std::move(c));
    };
    if (sendSpeed) {
        add(SpeedCommand(mph, MaxSpeed), true);
        // A belt start follows each speed set-point.
        add(QByteArray(1, char(0xA1)), false);
    }
    if (sendGrade)
        add(GradeCommand(percent, MaxGrade), true);
    // The count is fixed before any command is queued, so an outcome reported during queuing
    // already sees the whole group. For example, speed plus grade gives 3.
    group->Waiting = int(commands.size());
    for (TCommand &c : commands)
        Queue(std::move(c));
}

TExerciseDevice::TCommand TTrackmasterTreadmill::ReadingCommand(uint8_t code, TReadingOutcome done)
{
    // A reading keeps the treadmill's status texts for a missing or refused reply.
    TCommand c = Command(QByteArray(1, char(code)), ckOther);
    // Only the callback is taken from the reading built by Reading, so the status texts set by
    // Command stay in place.
    c.Done = Reading(c.Command, c.Framed, std::move(done)).Done;
    return c;
}

void TTrackmasterTreadmill::ReadSpeed(TReadingDone done)
{
    Queue(ReadingCommand(0xC1, ValueOf(std::move(done))));
}

void TTrackmasterTreadmill::ReadGrade(TReadingDone done)
{
    Queue(ReadingCommand(0xC2, ValueOf(std::move(done))));
}

void TTrackmasterTreadmill::QueuePollReadings(TReadingOutcome first, TReadingOutcome second)
{
    // Speed is read first and grade second, matching the first and second outcomes.
    Queue(ReadingCommand(0xC1, std::move(first)));
    Queue(ReadingCommand(0xC2, std::move(second)));
}

bool TTrackmasterTreadmill::SetWorkLoad(TWorkLoad load, bool manual, TCommandDone done)
{
    // A quantity given as NaN gets no set-point (the protocol step does not give it).
    const bool sendSpeed = !std::isnan(load.Speed);
    const bool sendGrade = !std::isnan(load.Grade);
    if (manual) {
        // The manual offset is the trainer's change from the protocol's load. For example, a 3.0
        // mph step set by hand to 3.5 keeps 0.5, which is added to the speed of every later step.
        // A quantity that is not given keeps its old offset.
        ManualOffset.Speed = sendSpeed ? load.Speed - ProtocolLoad.Speed : ManualOffset.Speed;
        ManualOffset.Grade = sendGrade ? load.Grade - ProtocolLoad.Grade : ManualOffset.Grade;
        ManualOffset.Watts = 0.0f;
    }
    // The newest set-point wins over one still waiting its turn.
    DropQueuedSetPoints();
    // Whether the device takes set-points now is asked before queuing, and that answer becomes the
    // result when something is sent.
    const bool open = TakesSetPoints();
    if (!sendSpeed && !sendGrade) {
        // Having nothing to send still counts as success, and done hears so at once.
        if (done)
            done(true);
        return true;
    }
    QueueSetPoints(sendSpeed, load.Speed, sendGrade, load.Grade, std::move(done));
    return open;
}

void TTrackmasterTreadmill::Retake()
{
    // A belt is never started by the program on its own: a treadmill switched off and on, or
    // stopped by its emergency stop, gets its speed and grade from the next step or the trainer.
}

bool TTrackmasterTreadmill::ApplyProtocolStep(TTestProtocol *protocol)
{
    if (!protocol)
        return false;
    TWorkLoad load;
    load.Speed = load.Grade = std::numeric_limits<float>::quiet_NaN();
    if (protocol->UseSpeed) {
        const float v = protocol->ProtocolStepValue(-1, 1);
        if (protocol->SpeedUnits == 0 || protocol->SpeedUnits == 1) {
            // A kph step is converted before the offset is added, so 8 kph becomes about 4.97 mph.
            ProtocolLoad.Speed = protocol->SpeedUnits == 1 ? float(v * kMphPerKph) : v;
            load.Speed = ProtocolLoad.Speed + ManualOffset.Speed;
        } else {
            // A speed in rpm (or an unknown unit) taken as mph could run the belt far too fast.
            ReportStatus(DeviceName + QStringLiteral(": the protocol's speed is not in mph or kph; no speed set-point sent."));
        }
    }
    // A grade goes out only when the protocol gives it in units 0. Any other grade unit sends no
    // grade set-point and reports nothing.
    if (protocol->UseGrade && protocol->GradeUnits == 0) {
        ProtocolLoad.Grade = protocol->ProtocolStepValue(-1, 2);
        load.Grade = ProtocolLoad.Grade + ManualOffset.Grade;
    }
    // Watts play no part for a treadmill and stay zero.
    ProtocolLoad.Watts = 0.0f;
    load.Watts = 0.0f;
    // This is not a manual change, so the offsets are applied but not updated.
    return SetWorkLoad(load, false);
}

void TTrackmasterTreadmill::ShowReadings(TEquipmentLabel *line1, TEquipmentLabel *line2, TEquipmentLabel *line3,
                                         TEquipmentLabel *line4, TTestProtocol *protocol)
{
    // What a sample would store: nothing while the treadmill is silent.
    const TWorkLoad w = GetWorkLoad();
    ShowReadingLines(line1, line2, line3, line4, protocol, 1,
                     FormatFloat(QStringLiteral("0.0"), w.Speed) + QStringLiteral(" mph "), 2,
                     FormatFloat(QStringLiteral("0.0"), w.Grade) + QStringLiteral(" %"));
}

TWorkLoad TTrackmasterTreadmill::GetWorkLoad()
{
    TWorkLoad w;
    // A silent treadmill gives a default-constructed load, not the last averages.
    if (IsSilent())
        return w;
    w.Speed = AverageSpeed;
    w.Grade = AverageLoad;
    return w;
}

void TTrackmasterTreadmill::SetupLabels(TEquipmentLabel *speedLabel, TEquipmentLabel *speedUnit, TEquipmentLabel *,
                                        TEquipmentLabel *, TEquipmentLabel *gradeLabel, TEquipmentLabel *gradeUnit,
                                        TTestProtocol *protocol)
{
    SetCaption(speedLabel, RowLabel(protocol, 1, QStringLiteral("Speed:")));
    SetCaption(speedUnit, QStringLiteral("mph"));
    SetCaption(gradeLabel, RowLabel(protocol, 2, QStringLiteral("Grade:")));
    SetCaption(gradeUnit, QStringLiteral("%"));
}

void TTrackmasterTreadmill::SetupLoadEdit(TEquipmentEdit *speedEdit, TEquipmentEdit *, TEquipmentEdit *gradeEdit)
{
    // Both edits start at the load last asked for, protocol plus manual offset. Their steps are
    // 0.1 mph and 0.5 %, and the grade step matches GradeCommand's rounding.
    ProgramEdit(speedEdit, 0.0, MaxSpeed, 0.1, 1, ProtocolLoad.Speed + ManualOffset.Speed);
    ProgramEdit(gradeEdit, 0.0, MaxGrade, 0.5, 1, ProtocolLoad.Grade + ManualOffset.Grade);
}
