#pragma once

#include "records/PatientInformation.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>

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

// When a command's reply window may end. The window lasts its milliseconds of real time; the
// driver then asks whether it may end and, while not, asks again a moment later. Tests give
// the drivers a clock that also waits for the emulated line to go quiet, so a loaded machine
// cannot make a reply late.
class TReplyClock
{
public:
    virtual ~TReplyClock() = default;
    // A command has left the computer and its window opens.
    virtual void WindowOpened(const QString &port) { Q_UNUSED(port) }
    virtual bool WindowMayEnd(const QString &port)
    {
        Q_UNUSED(port)
        return true;
    }
};
TReplyClock &RealReplyClock();

// What became of a queued command; every command learns exactly one.
enum class TCommandOutcome {
    Answered,   // a valid reply came in its window
    Failed,     // it went out and no valid reply came (silence, a refusal, a stuck line)
    NotSent,    // the port was not open to take it, or a stop waits and it was a set-point
    Dropped     // a stop, a newer set-point, a restart or the driver's end came first
};
// What a driver's status text tells of: a fault (a refusal, an unanswered command, a port that
// cannot be opened) or a routine step (its port opened).
enum class TStatusKind { Fault, Routine };

// Told whether the equipment acknowledged a command (a reading: whether it brought a value);
// told false when the command was not answered, whatever the reason.
using TCommandDone = std::function<void(bool ok)>;
// Told a reading's value: 0 when none came.
using TReadingDone = std::function<void(float value)>;

// Trimmed mean of a ring of five: drops the first smallest and the first largest value and
// averages the rest (four when all are equal); 0 when nothing remains.
float TrimmedMean(const float (&ring)[5]);

// Every exercise-equipment driver: the test run, the manual-control window and the setup
// actions handle any equipment through these operations. A driver shares the equipment port
// with the others and takes it over when it starts.
//
// Nothing of a driver waits: a command goes out, its reply window is a timer, and the reply
// (or the window's end) is handled when it comes; commands asked for meanwhile wait their turn
// in the driver's queue. So a poll, a set-point or a stop goes on whatever box is open.
//
// Every queued command ends in one outcome, always delivered. A command dropped while out
// keeps its window to the end with no one listening, so its late reply is never taken for the
// next command's; only a stop goes out at once. A driver ends one way: its stop commands go
// out, each in its window, and then the port closes (at once, with plain pauses, when the
// port is about to go).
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

    // Receives the driver's status texts with what they tell of; may stay empty. A stop says
    // nothing: its answers are not checked, and the run it ends is over.
    std::function<void(const QString &, TStatusKind)> OnStatus;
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

    // Opens the port (taking it over) and sends the start commands; the poll starts once they
    // are answered. True when the port is open.
    virtual bool Start() = 0;
    // The stop commands go out at once, whatever else was waiting is dropped, and the port
    // closes after them. A stop already queued goes out now instead of after what waits.
    virtual void Stop();
    // Sends load after what is already queued. True when the port is open to take it; whether
    // the equipment acknowledged goes to done (and a refusal to the status texts). While a stop
    // waits, no set-point is taken.
    virtual bool SetWorkLoad(TWorkLoad load, bool manual, TCommandDone done = {}) = 0;
    virtual bool ApplyProtocolStep(TTestProtocol *protocol) = 0;
    virtual void ShowReadings(TEquipmentLabel *line1, TEquipmentLabel *line2, TEquipmentLabel *line3,
                              TEquipmentLabel *line4, TTestProtocol *protocol) = 0;
    virtual TWorkLoad GetWorkLoad() = 0;
    virtual void SetupLabels(TEquipmentLabel *speedLabel, TEquipmentLabel *speedUnit, TEquipmentLabel *wattsLabel,
                             TEquipmentLabel *wattsUnit, TEquipmentLabel *gradeLabel, TEquipmentLabel *gradeUnit,
                             TTestProtocol *protocol) = 0;
    virtual void SetupLoadEdit(TEquipmentEdit *speedEdit, TEquipmentEdit *wattsEdit, TEquipmentEdit *gradeEdit) = 0;

    // The stop of the manual-control window: what is queued before it (the zero load) still
    // goes out first.
    void StopAfterQueued();
    void SetComPort(TdatSerialConnection *port);
    // Lets go of the driver for good: the stop commands still to go out leave now, each in its
    // window, the port closes after them, everything else is dropped, and the driver is
    // deleted (from the event loop when this comes from one of its own callbacks).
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
    void ReportStatus(const QString &text, TStatusKind kind = TStatusKind::Fault);
    // Nothing queued and no reply window open.
    bool Idle() const { return m_flight == TFlight::None && m_queue.empty(); }
    // A stop is queued or going out.
    bool Stopping() const { return m_stopping; }
    // Another driver takes the shared port: this one's stop commands still to go leave first,
    // each in its window, and whatever else it had queued is over.
    void PortTakenOver();

    // The reply window after a command, in milliseconds.
    static constexpr int kReplyWaitMs = 75;
    // How long a command may take to leave the computer (a stuck adapter) before it fails.
    static constexpr int kLongestUnsentMs = 2000;
    // ReplyValue before a reading's reply came.
    static constexpr float kNoValue = -99999.0f;
    // Longest reply kept; a line that never ends is dropped rather than grown.
    static constexpr int kMaxReplyBytes = 64;
    // While running with its port gone (an adapter pulled), the driver tries to open it again
    // this often.
    static constexpr int kReopenEveryMs = 1000;

protected:
    // One command in the queue.
    enum TCommandKind { ckOther, ckSetPoint, ckStop };
    using TOutcomeDone = std::function<void(TCommandOutcome)>;
    // A reading's outcome and value (0 unless answered with a number).
    using TReadingOutcome = std::function<void(TCommandOutcome, float)>;
    struct TCommand {
        QByteArray Command;   // as LastCommand holds it
        QByteArray Framed;    // the bytes sent
        TCommandKind Kind = ckOther;
        TOutcomeDone Done;
        // Not a command: runs when it reaches the head of the queue (closing the port after a
        // stop, a reading that needs no command); dropped with the rest, it never runs.
        std::function<void()> Action;
        // Set-points queued together (speed and grade) are dropped or sent together.
        int Group = 0;
        // Reported when the command went out and got no valid reply, or could not go out.
        QString FailureStatus;
        QString NotSentStatus;
    };
    // A caller's done as an outcome: ok only when answered.
    static TOutcomeDone OkOf(TCommandDone done);
    // A caller's reading done as an outcome: the value, 0 unless answered.
    static TReadingOutcome ValueOf(TReadingDone done);

    virtual int BaudRate() const = 0;
    // One received byte.
    virtual void ReceiveByte(char c) = 0;
    // A command is about to go out.
    virtual void OnCommandSent() {}
    // The two readings of one poll queued one after the other; each tells its outcome and value.
    virtual void QueuePollReadings(TReadingOutcome first, TReadingOutcome second) = 0;
    // The start and stop commands, framed.
    virtual QList<TCommand> StartCommands() = 0;
    virtual QList<TCommand> StopCommands() = 0;
    // The equipment is heard again after a silence or a dropout; it may have been switched off
    // and on, or replaced. Each driver decides what it may safely send it then.
    virtual void Retake() = 0;

    // The driver is being deleted: everything queued or out learns that it was dropped, and
    // nothing queued by those told goes anywhere.
    void EndQueue();
    // Queues the command, at the head with first.
    void Queue(TCommand command, bool first = false);
    // A reading: ReplyValue (reset before the command goes out) when the command was answered
    // with a number, else 0.
    TCommand Reading(const QByteArray &command, const QByteArray &framed, TReadingOutcome done);
    // Drops the set-points queued and not yet sent: a newer one replaces them.
    void DropQueuedSetPoints();
    // The port is open and no stop waits: a set-point can go out.
    bool TakesSetPoints() const { return IsPortOpen() && !m_stopping; }
    void ResetLoads();
    // A new start or a stop: whatever silence there was belongs to the run before.
    void ResetSilence();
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
    // The first half of every start: the port taken over (or kept, when this driver's own stop
    // still waits on it), the loads and the silence cleared. True when the port is open.
    bool TakePortForStart();
    // The second half: the start commands; the poll starts once they are answered, and
    // finished learns whether all of them were.
    void QueueStart(QList<TCommand> commands, std::function<void(bool allAnswered)> finished);
    virtual void OnStarted() {}
    int NewGroup() { return ++m_nextGroup; }

private:
    class TCallbackScope;
    // The reply window open: none, the current command's, or that of a dropped command, which
    // runs out with no one listening before the next command may go.
    enum class TFlight { None, Command, Dropped };
    void SetFlight(TFlight flight);
    // A callback (a status text, an outcome) may stop the driver, let it go or send another
    // command: true when what was under way at exchange is over.
    bool MovedOn(quint64 exchange) const { return m_released || m_exchange != exchange; }
    void SendNext();
    void Deliver(TCommand &command, TCommandOutcome outcome);
    void PollDone(float first, float second, bool anyAnswered, bool allAnswered);
    void PollMissed();
    void SetSilent(bool silent);
    int OpenPortReporting(const QString &portName, bool report);
    void WindowTimeout();
    // The reply window ends: what the port holds is read, and the command is answered or not.
    void EndWindow();
    void FinishCommand(TCommandOutcome outcome);
    // Drops what is queued (the stop commands too unless keepStops), each told so; a command
    // out keeps its window with no one listening.
    void Drop(bool keepStops);
    // Takes the queued commands which holds for out of the queue and tells each (and the
    // command out, when given) that it was dropped.
    void DropQueued(const std::function<bool(const TCommand &)> &which, std::optional<TCommand> out = {});
    // Drop, and the window closes now too: the port is about to go.
    void Abandon();
    // The stop commands still to go leave now, each in its window measured by plain pauses, and
    // the port closes after them: the port or the driver is about to go.
    void FinishStopNow();
    bool HasStopToGo() const;
    // Queues the stop commands and the port's close after them; the caller sends.
    void QueueStop();
    void TryReopen();
    void WriteAndDrain(const QByteArray &framed, quint64 exchange);
    // Tells the status texts a reply gave once it has been read whole.
    void TellHeldStatus();
    // A tick found a command that has not left the computer for a whole poll period.
    bool CommandStuck() const;
    // No status text while a stop goes out.
    bool Quiet() const;

    std::deque<TCommand> m_queue;
    TCommand m_current;
    TFlight m_flight = TFlight::None;
    // Counts the changes of the reply window, so code that ran a callback knows whether it
    // is still in the exchange it started.
    quint64 m_exchange = 0;
    QTimer *m_window = nullptr;
    qint64 m_windowOpenedMs = 0;
    bool m_pollQueued = false;
    // The poll runs once the start commands are answered, unless switched off meanwhile.
    bool m_pollWanted = false;
    // Running with its port gone: the port is opened again now and then.
    qint64 m_lastReopenMs = 0;
    // Heard again after a silence: taken under control again, waiting for a whole poll.
    bool m_retaken = false;
    int m_callbackDepth = 0;
    bool m_released = false;
    // Being let go or taken over: only the stop commands still to go leave, and whatever is
    // queued meanwhile (from a callback) is dropped at once. A release asked for meanwhile
    // follows.
    bool m_ending = false;
    bool m_releaseWanted = false;
    // The texts of a reply being read wait until it has been read whole.
    bool m_holdStatus = false;
    QList<std::pair<QString, TStatusKind>> m_heldStatus;
    int m_nextGroup = 0;
    bool m_stopping = false;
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
    bool SetWorkLoad(TWorkLoad load, bool manual, TCommandDone done = {}) override;
    bool ApplyProtocolStep(TTestProtocol *protocol) override;
    void ShowReadings(TEquipmentLabel *line1, TEquipmentLabel *line2, TEquipmentLabel *line3, TEquipmentLabel *line4,
                      TTestProtocol *protocol) override;
    TWorkLoad GetWorkLoad() override;
    void SetupLabels(TEquipmentLabel *speedLabel, TEquipmentLabel *speedUnit, TEquipmentLabel *wattsLabel,
                     TEquipmentLabel *wattsUnit, TEquipmentLabel *gradeLabel, TEquipmentLabel *gradeUnit,
                     TTestProtocol *protocol) override;
    void SetupLoadEdit(TEquipmentEdit *speedEdit, TEquipmentEdit *wattsEdit, TEquipmentEdit *gradeEdit) override;

    // Queues the command; done learns whether a valid reply came in its window.
    void SendCommand(const QString &command, TCommandDone done = {});
    // Queues the watts set-point (a newer one replaces it while it waits its turn).
    virtual void SetPower(int watts, TCommandDone done = {}) = 0;
    virtual void ReadCadence(TReadingDone done) = 0;

    // Interprets the reply line ended by the CR just received.
    virtual void ParseReply(const QByteArray &line) = 0;

protected:
    virtual QByteArray FrameCommand(const QString &command) const = 0;
    // The commands that take the ergometer under remote control.
    virtual QStringList ControlCommandTexts() const = 0;
    virtual QStringList StartCommandTexts() const { return ControlCommandTexts(); }
    virtual QStringList StopCommandTexts() const = 0;
    QList<TCommand> StartCommands() override;
    QList<TCommand> StopCommands() override;
    // Under control first, then the load the run is at (not the start's zero load): a load
    // on the pedals moves nobody.
    void Retake() override;
    void OnCommandSent() override { m_lineStart = 0; }
    void ReceiveByte(char c) override;
    TCommand Command(const QString &command, TCommandKind kind, TOutcomeDone done);
    // Queues a watts set-point: a newer one replaces it while it waits its turn.
    void QueueSetPoint(const QString &command, TOutcomeDone done);
    // A set-point that could not go out: the port was not open.
    void ReportSetPointNotSent(int watts);
    // A reading command.
    TCommand ReadingCommand(const QString &command, TReadingOutcome done);

    int m_lineStart = 0;   // where the reply line being received starts in ReplyText
};
