#pragma once

#include "records/PatientInformation.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

class QTimer;
class TTestProtocol;
class TdatSerialConnection;

// What a driver writes into the window without knowing its widgets: a caption.
class TEquipmentLabel
{
public:
    virtual ~TEquipmentLabel() = default;
    virtual void SetCaption(const QString &text) = 0;
};

// A manual set-point edit. Tag is 1 while a driver programs it, so the window can tell its
// own changes from the user's.
class TEquipmentEdit
{
public:
    virtual ~TEquipmentEdit() = default;
    virtual void SetTag(int tag) = 0;
    virtual void SetLimits(double minimum, double maximum) = 0;
    virtual void SetIncrement(double increment) = 0;
    virtual void SetDecimals(int decimals) = 0;
    virtual void SetValue(double value) = 0;
    virtual double Value() const = 0;
};

// How a driver waits out the reply window after each command: the given milliseconds of real
// time, with the event loop running. Tests give the drivers a clock that also waits for the
// emulated line to go quiet, so a loaded machine cannot make a reply late.
class TReplyClock
{
public:
    virtual ~TReplyClock() = default;
    virtual void WaitReplyWindow(const QString &port, int ms);
};
TReplyClock &RealReplyClock();

// Trimmed mean of a ring of five: drops the first smallest and the first largest value and
// averages the rest (four when all are equal); 0 when nothing remains.
float TrimmedMean(const float (&ring)[5]);

// Every exercise-equipment driver: the test run, the manual-control window and the setup
// actions handle any equipment through these operations. A driver shares the equipment port
// with the others and takes it over when it starts.
class TExerciseDevice : public QObject
{
    Q_OBJECT
public:
    explicit TExerciseDevice(QObject *parent = nullptr);
    ~TExerciseDevice() override;

    QString DeviceType;
    QString DeviceName;
    bool HasSpeed = false;
    bool HasGrade = false;
    bool HasWatts = false;
    bool CanSetSpeed = false;
    bool CanOverride = false;
    bool CanStop = false;
    TWorkLoad ProtocolLoad;
    TWorkLoad ManualOffset;
    bool SpeedInRpm = false, SpeedInMph = false, SpeedInKph = false;
    bool GradeInPercent = false, GradeInLevels = false;
    bool WattsInWatts = false, WattsInPercent = false, WattsInLevels = false;

    // Readings and the exchange in flight.
    float AverageSpeed = 0.0f;
    float AverageLoad = 0.0f;
    float SpeedReadings[5] = {};
    float LoadReadings[5] = {};
    int ReadingIndex = 0;
    TdatSerialConnection *Port = nullptr;
    QTimer *PollTimer = nullptr;
    bool ReplyOk = false;
    bool ReplyError = false;
    QByteArray ReplyText;
    QByteArray LastCommand;
    QString AnswerText;
    float ReplyValue = 0.0f;
    // The port's system name or path; empty until chosen.
    QString PortName;

    // Receives the driver's status texts (refusals, unanswered commands); may stay empty.
    std::function<void(const QString &)> OnStatus;
    // Told when the running equipment falls silent (true) and when it answers again (false).
    std::function<void(bool silent)> OnSilenceChanged;
    // Polls in a row that brought no reading; from the second on the equipment counts as silent
    // and its workload reads as zero, so a sample never carries a reading it did not give.
    int MissedPolls = 0;
    static constexpr int kSilentAfterMissedPolls = 2;
    bool IsSilent() const { return MissedPolls >= kSilentAfterMissedPolls; }
    TReplyClock *ReplyClock = &RealReplyClock();

    // What the results display may plot while this equipment runs.
    bool ReportsWatts() const { return HasWatts && WattsInWatts; }
    bool ReportsSpeed() const { return HasSpeed; }
    bool ReportsGrade() const { return HasGrade; }

    virtual bool Start() = 0;
    virtual void Stop() = 0;
    virtual bool SetWorkLoad(TWorkLoad load, bool manual) = 0;
    virtual bool ApplyProtocolStep(TTestProtocol *protocol) = 0;
    virtual void ShowReadings(TEquipmentLabel *line1, TEquipmentLabel *line2, TEquipmentLabel *line3,
                              TEquipmentLabel *line4, TTestProtocol *protocol) = 0;
    virtual TWorkLoad GetWorkLoad() = 0;
    virtual void SetupLabels(TEquipmentLabel *speedLabel, TEquipmentLabel *speedUnit, TEquipmentLabel *wattsLabel,
                             TEquipmentLabel *wattsUnit, TEquipmentLabel *gradeLabel, TEquipmentLabel *gradeUnit,
                             TTestProtocol *protocol) = 0;
    virtual void SetupLoadEdit(TEquipmentEdit *speedEdit, TEquipmentEdit *wattsEdit, TEquipmentEdit *gradeEdit) = 0;

    void SetComPort(TdatSerialConnection *port);
    // Lets go of the driver for good: whatever of it still waits is abandoned, it lets go of
    // the port, and it is deleted at once when none of its operations runs, else once the
    // last one has unwound (the waits run the event loop, so a close can come from inside one).
    void Release();
    bool Released() const { return m_released; }
    // Takes the port over and opens it on PortName: 1 opened; -2 in use or hardware fault;
    // -1 no such port; 0 any other failure; -10 without a port.
    int OpenPort(const QString &portName);
    bool IsPortOpen() const;
    void ClosePort();
    void PortTriggerAvail();
    // Received bytes, one at a time through the driver's framing.
    void ReceiveBytes(const QByteArray &bytes);
    void PollTimerTick();
    void SetPollEnabled(bool enabled);
    void ReportStatus(const QString &text);

    // The reply window after a command, in milliseconds.
    static constexpr int kReplyWaitMs = 75;
    // Longest reply kept; a line that never ends is dropped rather than grown.
    static constexpr int kMaxReplyBytes = 64;

protected:
    virtual int BaudRate() const = 0;
    // One received byte.
    virtual void ReceiveByte(char c) = 0;
    // The two readings of one poll, into SpeedReadings and LoadReadings.
    virtual float PollFirstReading() = 0;
    virtual float PollSecondReading() = 0;
    // Sends the framed bytes of command; with waitReply waits the reply window and returns
    // whether a valid reply came.
    bool Exchange(const QByteArray &command, const QByteArray &framed, bool waitReply);
    // A set-point asked for while an operation of this driver waits goes out right after
    // that operation.
    bool DeferIfBusy(const TWorkLoad &load, bool manual);
    // A stop never waits for an operation in flight: that one is abandoned, its late reply
    // discarded, and the stop commands go out at once.
    void AbandonOperations();
    // The innermost operation running now was abandoned (a stop or the release came while it
    // waited): it sends nothing more, reports nothing and changes no reading.
    bool OperationAbandoned() const { return m_released || (m_depth > 0 && m_depth <= m_abandonedLevel); }
    void ResetLoads();
    // A new start or a stop: whatever silence there was belongs to the run before.
    void ResetSilence() { MissedPolls = 0; }
    // The read-out: empty, the name, then two readings, each after its quantity's label
    // (kind 0 resistance, 1 speed, 2 grade) when a protocol is given.
    void ShowReadingLines(TEquipmentLabel *line1, TEquipmentLabel *line2, TEquipmentLabel *line3,
                          TEquipmentLabel *line4, TTestProtocol *protocol, int kind3, const QString &text3,
                          int kind4, const QString &text4) const;
    static void SetCaption(TEquipmentLabel *label, const QString &text);
    // A manual-control row's label: the protocol's label of the quantity, or the fallback.
    static QString RowLabel(TTestProtocol *protocol, int kind, const QString &fallback);
    // Programs a manual set-point edit; its Tag is 1 meanwhile.
    static void ProgramEdit(TEquipmentEdit *edit, double minimum, double maximum, double increment, int decimals,
                            double value);

    // One driver operation at a time: the waits run the event loop, so a poll, a set-point
    // or a stop can arrive while another operation of the same driver waits for its reply.
    // Operations nest on the stack; a stop or the release abandons all that are on it.
    class TOperation
    {
    public:
        explicit TOperation(TExerciseDevice &device)
            : m_device(device)
            , m_entered(!device.Busy() && !device.m_released)
            , m_level(++device.m_depth)
        {
        }
        ~TOperation() { m_device.LeaveOperation(); }
        TOperation(const TOperation &) = delete;
        TOperation &operator=(const TOperation &) = delete;
        // No other operation of this driver is in flight (abandoned ones aside).
        bool Entered() const { return m_entered; }
        bool Abandoned() const { return m_device.m_released || m_level <= m_device.m_abandonedLevel; }

    private:
        TExerciseDevice &m_device;
        bool m_entered;
        int m_level;
    };

    // The stop every driver makes: whatever waits is abandoned, the poll ends, the commands
    // sendStop sends go out at once, and the port closes unless a newer stop came meanwhile.
    void StopEquipment(const std::function<void(const TOperation &)> &sendStop);

private:
    bool Busy() const { return m_depth > m_abandonedLevel; }
    void LeaveOperation();
    void RunDeferred();
    void CountPoll(bool answered);
    int m_validReplies = 0;   // exchanges that brought a valid reply
    int m_depth = 0;            // operations of this driver on the stack
    int m_abandonedLevel = 0;   // those at this depth and below are abandoned
    bool m_released = false;
    bool m_hasDeferred = false;
    TWorkLoad m_deferredLoad;
    bool m_deferredManual = false;
};

// One C "%d" conversion at pos: blanks, a sign, digits; false when no digit follows.
bool ScanDecimal(const QByteArray &text, int &pos, int &value);
// A reading: the number at pos and nothing after it but blanks.
bool ScanReading(const QByteArray &text, int pos, int &value);

// What both ergometer drivers share: watts set-points, cadence and power readings, CR-ended
// reply lines.
class TErgometer : public TExerciseDevice
{
    Q_OBJECT
public:
    explicit TErgometer(QObject *parent = nullptr);

    float MaxWatts = 1000.0f;
    float MinWatts = 7.0f;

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

    bool SendCommand(const QString &command, bool waitReply);
    virtual bool SetPower(int watts) = 0;
    virtual float ReadCadence() = 0;

    // Interprets the reply line ended by the CR just received.
    virtual void ParseReply(const QByteArray &line) = 0;

protected:
    virtual QByteArray FrameCommand(const QString &command) const = 0;
    virtual QStringList StartCommands() const = 0;
    virtual QStringList StopCommands() const = 0;
    virtual void OnStarted() {}
    void ReceiveByte(char c) override;
    // A reading: ReplyValue when the command was answered with a number, else 0.
    float ReadValue(const QString &command);

    int m_lineStart = 0;   // where the reply line being received starts in ReplyText
};
