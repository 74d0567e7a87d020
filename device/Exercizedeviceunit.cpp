#include "Exercizedeviceunit.h"

#include "Testprotocolunit.h"
#include "dmSerialConnection.h"

#include "platform/core/NumberFormat.h"
#include "platform/serial/SerialPort.h"

#include <QStringList>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>

TReplyClock &RealReplyClock()
{
    static TReplyClock clock;
    return clock;
}

float TrimmedMean(const float (&ring)[5])
{
    int low = 0, high = 0;
    float lowest = 1e8f, highest = -1e8f;
    for (int i = 0; i < 5; ++i) {
        if (ring[i] < lowest) {
            lowest = ring[i];
            low = i;
        }
        if (ring[i] > highest) {
            highest = ring[i];
            high = i;
        }
    }
    float sum = 0.0f;
    int n = 0;
    for (int i = 0; i < 5; ++i) {
        if (i == low || i == high)
            continue;
        sum += ring[i];
        ++n;
    }
    return n > 0 ? sum / float(n) : 0.0f;
}

// ---- TExerciseDevice ----

namespace {
qint64 NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A window whose clock never lets it end gives up after this long.
constexpr qint64 kLongestWindowMs = 30000;
// How soon a window that may not end yet asks again.
constexpr int kWindowRecheckMs = 2;
// How long a command may take to leave the computer before its window opens all the same.
constexpr int kDrainPasses = 10;
constexpr int kDrainPassMs = 20;
}

// Counts the callbacks of this driver that are running, so a release from inside one does not
// delete the driver under it.
class TExerciseDevice::TCallbackScope
{
public:
    explicit TCallbackScope(TExerciseDevice &device)
        : m_device(device)
    {
        ++m_device.m_callbackDepth;
    }
    ~TCallbackScope() { --m_device.m_callbackDepth; }
    TCallbackScope(const TCallbackScope &) = delete;
    TCallbackScope &operator=(const TCallbackScope &) = delete;

private:
    TExerciseDevice &m_device;
};

TExerciseDevice::TExerciseDevice(QObject *parent)
    : QObject(parent)
    , PollTimer(new QTimer(this))
    , m_window(new QTimer(this))
{
    connect(PollTimer, &QTimer::timeout, this, &TExerciseDevice::PollTimerTick);
    m_window->setSingleShot(true);
    m_window->setTimerType(Qt::PreciseTimer);
    connect(m_window, &QTimer::timeout, this, &TExerciseDevice::WindowTimeout);
}

TExerciseDevice::~TExerciseDevice()
{
    EndQueue();
    if (Port && Port->Receiver() == this)
        Port->BindReceiver(nullptr, {});
}

void TExerciseDevice::EndQueue()
{
    PollTimer->stop();
    m_window->stop();
    m_ending = true;
    std::optional<TCommand> out;
    if (m_flight == TFlight::Command)
        out = std::exchange(m_current, TCommand());
    m_flight = TFlight::None;
    DropQueued([](const TCommand &) { return true; }, std::move(out));
}

TExerciseDevice::TOutcomeDone TExerciseDevice::OkOf(TCommandDone done)
{
    if (!done)
        return {};
    return [done = std::move(done)](TCommandOutcome outcome) { done(outcome == TCommandOutcome::Answered); };
}

TExerciseDevice::TReadingOutcome TExerciseDevice::ValueOf(TReadingDone done)
{
    if (!done)
        return {};
    return [done = std::move(done)](TCommandOutcome, float value) { done(value); };
}

void TExerciseDevice::Release()
{
    if (m_released)
        return;
    if (m_ending) {
        // Let go from a callback while the port is being taken over: done once that is over.
        m_releaseWanted = true;
        return;
    }
    m_ending = true;
    // The stop commands still to go are the last thing the equipment hears.
    FinishStopNow();
    m_released = true;
    OnStatus = nullptr;
    OnSilenceChanged = nullptr;
    Abandon();
    PollTimer->stop();
    m_pollWanted = false;
    if (Port && Port->Receiver() == this)
        Port->BindReceiver(nullptr, {});
    Port = nullptr;
    if (m_callbackDepth > 0)
        deleteLater();
    else
        delete this;
}

void TExerciseDevice::SetComPort(TdatSerialConnection *port)
{
    Port = port;
    if (Port)
        Port->BindReceiver(this, [this] { PortTriggerAvail(); });
}

int TExerciseDevice::OpenPort(const QString &portName)
{
    return OpenPortReporting(portName, true);
}

int TExerciseDevice::OpenPortReporting(const QString &portName, bool report)
{
    if (!Port)
        return -10;
    if (TExerciseDevice *other = Port->Receiver(); other && other != this) {
        // Those told that the other driver's commands were dropped may let go of this one.
        TCallbackScope scope(*this);
        other->PortTakenOver();
        if (m_released || !Port)
            return 0;
    }
    TSerialTransport &comm = Port->Comm();
    if (comm.IsOpen()) {
        // Only what came in is discarded: a stop command on its way out must still arrive.
        comm.FlushInput();
        comm.Close();
        // The line settles before it opens again; a plain pause, so nothing runs meanwhile.
        QThread::msleep(50);
    }
    Port->BindReceiver(this, [this] { PortTriggerAvail(); });
    ReplyText.clear();
    const int result = comm.Open(portName, BaudRate());
    if (result == TSerialTransport::OpenOk) {
        // The equipment port runs with DTR and RTS off.
        comm.SetModemLines(false, false);
        return 1;
    }
    comm.Close();
    if (!report)
        return result;
    if (result == TSerialTransport::OpenInUse)
        ReportStatus(QStringLiteral("The selected Serial Port (") + portName + QStringLiteral(") is already in use."));
    else if (result == TSerialTransport::OpenNoSuchPort)
        ReportStatus(QStringLiteral("The selected Serial Port (") + portName + QStringLiteral(") does not exist."));
    else
        ReportStatus(QStringLiteral("Could not open Serial Port ") + portName + QStringLiteral("."));
    return result;
}

bool TExerciseDevice::IsPortOpen() const
{
    // The port is this driver's only while it holds the receive handler.
    return Port && Port->Receiver() == this && Port->Comm().IsOpen();
}

void TExerciseDevice::ClosePort()
{
    if (IsPortOpen())
        Port->Comm().Close();
}

void TExerciseDevice::PortTriggerAvail()
{
    if (!Port)
        return;
    const QByteArray bytes = Port->Comm().ReadAll();
    // Only a command's own window takes a reply: what comes between commands, or in the window
    // of a dropped command, is late and answers nothing asked now.
    if (m_flight == TFlight::Command)
        ReceiveBytes(bytes);
}

void TExerciseDevice::ReceiveBytes(const QByteArray &bytes)
{
    // What a reply says is told once the bytes are read: whoever hears it may stop the driver
    // or let it go, which must not happen halfway through a reply.
    const bool holding = std::exchange(m_holdStatus, true);
    for (char c : bytes)
        ReceiveByte(c);
    m_holdStatus = holding;
    if (!holding)
        TellHeldStatus();
}

void TExerciseDevice::TellHeldStatus()
{
    const QList<std::pair<QString, TStatusKind>> texts = std::exchange(m_heldStatus, {});
    for (const auto &[text, kind] : texts) {
        if (m_released)
            return;
        ReportStatus(text, kind);
    }
}

void TExerciseDevice::PortTakenOver()
{
    if (m_ending || m_released)
        return;
    m_ending = true;
    FinishStopNow();
    Abandon();
    PollTimer->stop();
    m_pollWanted = false;
    m_ending = false;
    if (std::exchange(m_releaseWanted, false))
        Release();
}

// ---- The queue ----

void TExerciseDevice::SetFlight(TFlight flight)
{
    m_flight = flight;
    ++m_exchange;
}

void TExerciseDevice::Queue(TCommand command, bool first)
{
    if (m_released || m_ending) {
        Deliver(command, TCommandOutcome::Dropped);
        return;
    }
    // A stop is on its way: the equipment takes no new load before it.
    if (m_stopping && command.Kind == ckSetPoint) {
        Deliver(command, TCommandOutcome::NotSent);
        return;
    }
    if (first)
        m_queue.push_front(std::move(command));
    else
        m_queue.push_back(std::move(command));
    SendNext();
}

void TExerciseDevice::Deliver(TCommand &command, TCommandOutcome outcome)
{
    TCallbackScope scope(*this);
    if (outcome == TCommandOutcome::Failed && !command.FailureStatus.isEmpty())
        ReportStatus(command.FailureStatus);
    else if (outcome == TCommandOutcome::NotSent && !command.NotSentStatus.isEmpty())
        ReportStatus(command.NotSentStatus);
    if (auto done = std::exchange(command.Done, nullptr))
        done(outcome);
}

void TExerciseDevice::WriteAndDrain(const QByteArray &framed, quint64 exchange)
{
    TSerialTransport &comm = Port->Comm();
    comm.Write(framed);
    // The reply window starts once the command has left the computer. A few bytes leave at
    // once; the bound only keeps a stuck line from holding the program. The wait delivers
    // what comes in meanwhile, and whoever hears of it may end this exchange.
    for (int pass = 0; pass < kDrainPasses && !MovedOn(exchange) && comm.OutputBufferUsed() > 0; ++pass)
        comm.DrainOutput(kDrainPassMs);
}

void TExerciseDevice::SendNext()
{
    while (!m_queue.empty() && !m_released) {
        if (m_flight == TFlight::Command)
            return;
        if (m_flight == TFlight::Dropped) {
            // Only a stop goes out before a dropped command's window has run out; its answer
            // is not checked.
            if (m_queue.front().Kind != ckStop)
                return;
            m_window->stop();
            SetFlight(TFlight::None);
        }
        TCommand c = std::move(m_queue.front());
        m_queue.pop_front();
        if (c.Action) {
            TCallbackScope scope(*this);
            c.Action();
            continue;
        }
        LastCommand = c.Command;
        ReplyText.clear();
        ReplyOk = false;
        ReplyError = false;
        ReplyValue = kNoValue;
        AnswerText.clear();
        if (!IsPortOpen()) {
            Deliver(c, TCommandOutcome::NotSent);
            continue;
        }
        // Whatever came before this command left answers nothing it asks.
        Port->Comm().ReadAll();
        OnCommandSent();
        m_current = std::move(c);
        SetFlight(TFlight::Command);
        const quint64 exchange = m_exchange;
        WriteAndDrain(m_current.Framed, exchange);
        if (MovedOn(exchange))
            return;
        m_windowOpenedMs = NowMs();
        m_window->start(kReplyWaitMs);
        ReplyClock->WindowOpened(Port->Comm().PortName());
    }
}

void TExerciseDevice::WindowTimeout()
{
    if (m_flight == TFlight::None)
        return;
    const qint64 open = NowMs() - m_windowOpenedMs;
    if (IsPortOpen() && Port->Comm().OutputBufferUsed() > 0 && open < kLongestUnsentMs) {
        // The command has not left the computer yet: its window starts once it has.
        Port->Comm().DrainOutput(0);
        m_window->start(kReplyWaitMs);
        return;
    }
    if (IsPortOpen() && open < kLongestWindowMs && Port->Comm().OutputBufferUsed() == 0
        && !ReplyClock->WindowMayEnd(Port->Comm().PortName())) {
        m_window->start(kWindowRecheckMs);
        return;
    }
    EndWindow();
}

void TExerciseDevice::EndWindow()
{
    const quint64 exchange = m_exchange;
    // Whatever the port holds already came in the window.
    if (IsPortOpen())
        PortTriggerAvail();
    // What the reply said may have stopped the driver, let it go or sent a stop: that
    // command keeps its own window.
    if (MovedOn(exchange) || m_flight == TFlight::None)
        return;
    FinishCommand(ReplyOk ? TCommandOutcome::Answered : TCommandOutcome::Failed);
}

void TExerciseDevice::FinishCommand(TCommandOutcome outcome)
{
    m_window->stop();
    const bool dropped = m_flight == TFlight::Dropped;
    SetFlight(TFlight::None);
    if (!dropped) {
        TCommand done = std::exchange(m_current, TCommand());
        Deliver(done, outcome);
    }
    SendNext();
}

void TExerciseDevice::DropQueued(const std::function<bool(const TCommand &)> &which, std::optional<TCommand> out)
{
    std::deque<TCommand> dropped;
    if (out)
        dropped.push_back(std::move(*out));
    for (auto it = m_queue.begin(); it != m_queue.end();) {
        if (which(*it)) {
            dropped.push_back(std::move(*it));
            it = m_queue.erase(it);
        } else {
            ++it;
        }
    }
    // Told once the queue is settled: a caller told may queue again.
    for (TCommand &c : dropped)
        Deliver(c, TCommandOutcome::Dropped);
}

void TExerciseDevice::Drop(bool keepStops)
{
    std::optional<TCommand> out;
    if (m_flight == TFlight::Command && !(keepStops && m_current.Kind == ckStop)) {
        out = std::exchange(m_current, TCommand());
        // Its window runs out with no one listening, unless the port goes.
        if (IsPortOpen()) {
            SetFlight(TFlight::Dropped);
        } else {
            m_window->stop();
            SetFlight(TFlight::None);
        }
    }
    m_pollQueued = false;
    if (!keepStops)
        m_stopping = false;
    DropQueued([keepStops](const TCommand &c) { return !(keepStops && c.Kind == ckStop); }, std::move(out));
}

void TExerciseDevice::Abandon()
{
    // Only while the driver ends: nothing is queued or sent from the callbacks of the drop.
    Drop(false);
    m_window->stop();
    if (m_flight != TFlight::None)
        SetFlight(TFlight::None);
}

bool TExerciseDevice::HasStopToGo() const
{
    if (m_flight == TFlight::Command && m_current.Kind == ckStop)
        return true;
    return std::any_of(m_queue.begin(), m_queue.end(), [](const TCommand &c) { return c.Kind == ckStop; });
}

void TExerciseDevice::FinishStopNow()
{
    // Runs the queue here and now, each window a plain pause: the event loop may not come
    // back before the port goes. What is not a stop is dropped, so only the stop goes out.
    if (!HasStopToGo() || !IsPortOpen())
        return;
    Drop(true);
    while (IsPortOpen() && HasStopToGo()) {
        if (m_flight != TFlight::Command) {
            const size_t waiting = m_queue.size();
            SendNext();
            if (m_flight != TFlight::Command && m_queue.size() == waiting)
                break;
            continue;
        }
        const qint64 left = m_windowOpenedMs + kReplyWaitMs - NowMs();
        if (left > 0)
            QThread::msleep(static_cast<unsigned long>(left));
        if (IsPortOpen())
            Port->Comm().DrainOutput(0);
        EndWindow();
    }
}

void TExerciseDevice::DropQueuedSetPoints()
{
    // Once a stop waits, the load queued before it (the manual stop's zero load) still goes.
    if (m_stopping)
        return;
    const int sending = m_flight == TFlight::Command && m_current.Kind == ckSetPoint ? m_current.Group : -1;
    DropQueued([sending](const TCommand &c) { return c.Kind == ckSetPoint && c.Group != sending; });
}

TExerciseDevice::TCommand TExerciseDevice::Reading(const QByteArray &command, const QByteArray &framed,
                                                   TReadingOutcome done)
{
    TCommand c;
    c.Command = command;
    c.Framed = framed;
    c.Done = [this, done = std::move(done)](TCommandOutcome outcome) {
        const bool valued = outcome == TCommandOutcome::Answered && ReplyValue != kNoValue;
        if (done)
            done(outcome, valued ? ReplyValue : 0.0f);
    };
    return c;
}

// ---- Start, stop, poll ----

bool TExerciseDevice::TakePortForStart()
{
    if (m_released || m_ending)
        return false;
    const bool ownStopWaits = m_stopping && IsPortOpen() && Port->Comm().PortName() == PortName;
    if (ownStopWaits) {
        // The stop commands still go out first; the port stays open for this start.
        Drop(true);
        DropQueued([](const TCommand &c) { return c.Kind == ckStop && c.Action; });
        m_stopping = false;
    } else {
        // The port is always taken over, so the driver talks on its own port, line settings
        // and receive handler, whichever driver or port was open before. A command dropped
        // here keeps its window: the first start command waits for its end.
        FinishStopNow();
        Drop(false);
        if (m_released)
            return false;
        OpenPort(PortName);
    }
    // Those told of what was dropped, or that the port did not open, may have let go of it.
    if (m_released)
        return false;
    PollTimer->stop();
    m_pollWanted = false;
    m_lastReopenMs = 0;
    OnStarted();
    ResetLoads();
    ResetSilence();
    return IsPortOpen();
}

void TExerciseDevice::QueueStart(QList<TCommand> commands, std::function<void(bool allAnswered)> finished)
{
    if (m_released || m_ending)
        return;
    m_pollWanted = true;
    auto answered = std::make_shared<bool>(true);
    for (TCommand &c : commands) {
        c.Done = [answered, inner = std::move(c.Done)](TCommandOutcome outcome) {
            *answered = *answered && outcome == TCommandOutcome::Answered;
            if (inner)
                inner(outcome);
        };
        m_queue.push_back(std::move(c));
    }
    TCommand poll;
    poll.Action = [this, answered, finished = std::move(finished)] {
        if (finished)
            finished(*answered);
        if (m_pollWanted && !m_released)
            PollTimer->start();
    };
    m_queue.push_back(std::move(poll));
    SendNext();
}

void TExerciseDevice::Stop()
{
    if (m_released || m_ending)
        return;
    // A stop never waits for what is out or queued before it: that is dropped (a late reply
    // with it), and the stop commands go out at once. They are queued first, so whatever those
    // told of the drop queue goes after them. A stop already queued goes now.
    if (!m_stopping)
        QueueStop();
    Drop(true);
    SendNext();
}

void TExerciseDevice::StopAfterQueued()
{
    if (m_released || m_ending || m_stopping)
        return;
    QueueStop();
    SendNext();
}

void TExerciseDevice::QueueStop()
{
    PollTimer->stop();
    m_pollWanted = false;
    ResetSilence();
    m_stopping = true;
    // Stop commands kept from a stop a start cut short are not sent twice.
    if (!HasStopToGo()) {
        for (TCommand &c : StopCommands()) {
            c.Kind = ckStop;
            // An unanswered stop says nothing: its answer is not checked.
            c.FailureStatus.clear();
            c.NotSentStatus.clear();
            m_queue.push_back(std::move(c));
        }
    }
    TCommand close;
    close.Kind = ckStop;
    close.Action = [this] {
        ClosePort();
        ResetSilence();
        // Whatever was asked for after the stop is for no run any more.
        Drop(false);
    };
    m_queue.push_back(std::move(close));
}

bool TExerciseDevice::CommandStuck() const
{
    return m_flight == TFlight::Command && IsPortOpen() && Port->Comm().OutputBufferUsed() > 0
           && NowMs() - m_windowOpenedMs >= PollTimer->interval();
}

void TExerciseDevice::PollTimerTick()
{
    if (m_released)
        return;
    if (!IsPortOpen()) {
        // The port went away under a running driver (unplugged): nothing answers, and the
        // port is opened again once it is back, unless whoever heard of the silence stopped
        // the driver.
        if (PollTimer->isActive()) {
            PollMissed();
            if (!m_released && PollTimer->isActive())
                TryReopen();
        }
        return;
    }
    // A command that cannot leave the computer (a stuck adapter) brings no reading either.
    if (CommandStuck()) {
        PollMissed();
        return;
    }
    // A tick that finds a command out skips its poll, as the poll period leaves room for it.
    if (!Idle() || m_pollQueued)
        return;
    m_pollQueued = true;
    struct TPoll {
        float First = 0.0f;
        bool Any = false;
        bool All = true;
        bool Dropped = false;
        void Note(TCommandOutcome outcome)
        {
            Any = Any || outcome == TCommandOutcome::Answered;
            All = All && outcome == TCommandOutcome::Answered;
            Dropped = Dropped || outcome == TCommandOutcome::Dropped;
        }
    };
    auto poll = std::make_shared<TPoll>();
    QueuePollReadings(
        [poll](TCommandOutcome outcome, float value) {
            poll->Note(outcome);
            poll->First = value;
        },
        [this, poll](TCommandOutcome outcome, float second) {
            poll->Note(outcome);
            // A poll dropped by a stop or a restart reads nothing.
            if (poll->Dropped)
                return;
            m_pollQueued = false;
            PollDone(poll->First, second, poll->Any, poll->All);
        });
}

void TExerciseDevice::PollDone(float first, float second, bool anyAnswered, bool allAnswered)
{
    ReadingIndex = (ReadingIndex + 1) % 5;
    const int i = ReadingIndex;
    SpeedReadings[i] = first;
    LoadReadings[i] = second;
    const bool back = IsSilent() && allAnswered && m_retaken;
    if (back) {
        // Back after a silence: the averages start from what it says now, not from the
        // zeros the silence left in the rings.
        std::fill(std::begin(SpeedReadings), std::end(SpeedReadings), SpeedReadings[i]);
        std::fill(std::begin(LoadReadings), std::end(LoadReadings), LoadReadings[i]);
    }
    AverageLoad = TrimmedMean(LoadReadings);
    AverageSpeed = TrimmedMean(SpeedReadings);
    if (!IsSilent()) {
        if (anyAnswered)
            MissedPolls = 0;
        else
            PollMissed();
    } else if (back) {
        SetSilent(false);
    } else if (allAnswered) {
        // Heard again: under control first, and the silence ends with the next whole poll,
        // whose readings are then those of the load the run is at.
        m_retaken = true;
        Retake();
    }
}

void TExerciseDevice::PollMissed()
{
    if (IsSilent())
        return;
    if (++MissedPolls >= kSilentAfterMissedPolls)
        SetSilent(true);
}

void TExerciseDevice::SetSilent(bool silent)
{
    MissedPolls = silent ? kSilentAfterMissedPolls : 0;
    if (silent)
        m_retaken = false;
    if (OnSilenceChanged) {
        TCallbackScope scope(*this);
        OnSilenceChanged(silent);
    }
}

void TExerciseDevice::ResetSilence()
{
    MissedPolls = 0;
    m_retaken = false;
}

void TExerciseDevice::TryReopen()
{
    // Only a port that went away under this driver; another driver's port is not taken back.
    if (!Port || (Port->Receiver() != this && Port->Receiver() != nullptr))
        return;
    const qint64 now = NowMs();
    if (m_lastReopenMs != 0 && now - m_lastReopenMs < kReopenEveryMs)
        return;
    m_lastReopenMs = now;
    // Tried quietly: the silence warning already says the equipment is gone.
    if (OpenPortReporting(PortName, false) != 1 || m_released)
        return;
    // Whatever answers on the port now may be other equipment, or the same switched off and
    // on: it is taken under control again before the next poll's answer ends the silence.
    m_retaken = true;
    Retake();
}

void TExerciseDevice::SetPollEnabled(bool enabled)
{
    m_pollWanted = enabled && !m_released;
    if (m_pollWanted)
        PollTimer->start();
    else
        PollTimer->stop();
}

bool TExerciseDevice::Quiet() const
{
    return m_stopping || (m_flight == TFlight::Command && m_current.Kind == ckStop);
}

void TExerciseDevice::ReportStatus(const QString &text, TStatusKind kind)
{
    if (!OnStatus || Quiet())
        return;
    if (m_holdStatus) {
        m_heldStatus.append({text, kind});
        return;
    }
    TCallbackScope scope(*this);
    OnStatus(text, kind);
}

void TExerciseDevice::ResetLoads()
{
    ProtocolLoad = TWorkLoad();
    ManualOffset = TWorkLoad();
}

void TExerciseDevice::SetCaption(TEquipmentLabel *label, const QString &text)
{
    if (label)
        label->SetCaption(text);
}

void TExerciseDevice::ShowReadingLines(TEquipmentLabel *line1, TEquipmentLabel *line2, TEquipmentLabel *line3,
                                       TEquipmentLabel *line4, TTestProtocol *protocol, int kind3,
                                       const QString &text3, int kind4, const QString &text4) const
{
    const QString prefix3 = protocol ? protocol->QuantityLabel(kind3) + QStringLiteral(": ") : QString();
    const QString prefix4 = protocol ? protocol->QuantityLabel(kind4) + QStringLiteral(": ") : QString();
    SetCaption(line1, QString());
    SetCaption(line2, DeviceName);
    SetCaption(line3, prefix3 + text3);
    SetCaption(line4, prefix4 + text4);
}

QString TExerciseDevice::RowLabel(TTestProtocol *protocol, int kind, const QString &fallback)
{
    return protocol ? protocol->QuantityLabel(kind) + QLatin1Char(':') : fallback;
}

void TExerciseDevice::ProgramEdit(TEquipmentEdit *edit, double minimum, double maximum, double increment,
                                  int decimals, double value)
{
    if (!edit)
        return;
    edit->SetTag(1);
    edit->SetLimits(minimum, maximum);
    edit->SetIncrement(increment);
    edit->SetDecimals(decimals);
    edit->SetValue(value);
    edit->SetTag(0);
}

// ---- TErgometer ----

TErgometer::TErgometer(QObject *parent)
    : TExerciseDevice(parent)
{
    DeviceType = QStringLiteral("Cycle");
    HasSpeed = HasWatts = CanOverride = SpeedInRpm = WattsInWatts = true;
    PollTimer->setInterval(200);
}

TExerciseDevice::TCommand TErgometer::Command(const QString &command, TCommandKind kind, TOutcomeDone done)
{
    TCommand c;
    c.Command = command.toLatin1();
    c.Framed = FrameCommand(command);
    c.Kind = kind;
    c.Done = std::move(done);
    return c;
}

void TErgometer::QueueSetPoint(const QString &command, TOutcomeDone done)
{
    TCommand c = Command(command, ckSetPoint, std::move(done));
    c.Group = NewGroup();
    Queue(std::move(c));
}

void TErgometer::ReportSetPointNotSent(int watts)
{
    ReportStatus(DeviceName + FormatC(": its port is not open, so the set-point of %d watts was not sent.", watts));
}

TExerciseDevice::TCommand TErgometer::ReadingCommand(const QString &command, TReadingOutcome done)
{
    return Reading(command.toLatin1(), FrameCommand(command), std::move(done));
}

QList<TExerciseDevice::TCommand> TErgometer::StartCommands()
{
    QList<TCommand> commands;
    for (const QString &text : StartCommandTexts())
        commands.append(Command(text, ckOther, {}));
    return commands;
}

QList<TExerciseDevice::TCommand> TErgometer::StopCommands()
{
    QList<TCommand> commands;
    for (const QString &text : StopCommandTexts())
        commands.append(Command(text, ckStop, {}));
    return commands;
}

bool TErgometer::Start()
{
    if (!TakePortForStart())
        return false;
    QueueStart(StartCommands(), [this](bool allAnswered) {
        if (!allAnswered)
            ReportStatus(DeviceName + QStringLiteral(" did not answer the start commands."));
    });
    return true;
}

void TErgometer::SendCommand(const QString &command, TCommandDone done)
{
    Queue(Command(command, ckOther, OkOf(std::move(done))));
}

bool TErgometer::SetWorkLoad(TWorkLoad load, bool manual, TCommandDone done)
{
    if (manual) {
        ManualOffset.Speed = 0.0f;
        ManualOffset.Grade = 0.0f;
        ManualOffset.Watts = load.Watts - ProtocolLoad.Watts;
    }
    if (std::isnan(load.Watts)) {
        if (done)
            done(true);
        return true;
    }
    // The newest set-point wins over one still waiting its turn.
    DropQueuedSetPoints();
    // Whole watts toward zero; never below 0 on the wire.
    const float watts = std::clamp(load.Watts, 0.0f, 99999.0f);
    const bool open = TakesSetPoints();
    SetPower(int(watts), std::move(done));
    return open;
}

void TErgometer::Retake()
{
    for (const QString &text : ControlCommandTexts())
        Queue(Command(text, ckOther, {}));
    TWorkLoad load;
    load.Watts = ProtocolLoad.Watts + ManualOffset.Watts;
    SetWorkLoad(load, false);
}

bool TErgometer::ApplyProtocolStep(TTestProtocol *protocol)
{
    if (!protocol)
        return false;
    ProtocolLoad.Speed = 0.0f;
    ProtocolLoad.Grade = 0.0f;
    if (!(protocol->UseWatts && protocol->WattsUnits == 0)) {
        // A protocol without watts gives the ergometer nothing to set; it keeps its load.
        ProtocolLoad.Watts = 0.0f;
        return true;
    }
    ProtocolLoad.Watts = protocol->ProtocolStepValue(-1, 0);
    TWorkLoad load;
    load.Watts = ProtocolLoad.Watts + ManualOffset.Watts;
    return SetWorkLoad(load, false);
}

void TErgometer::ShowReadings(TEquipmentLabel *line1, TEquipmentLabel *line2, TEquipmentLabel *line3,
                              TEquipmentLabel *line4, TTestProtocol *protocol)
{
    // What a sample would store: nothing while the equipment is silent.
    const TWorkLoad w = GetWorkLoad();
    ShowReadingLines(line1, line2, line3, line4, protocol, 0,
                     FormatFloat(QStringLiteral("0"), w.Watts) + QStringLiteral(" watts"), 1,
                     FormatFloat(QStringLiteral("0"), w.Speed) + QStringLiteral(" rpm "));
}

TWorkLoad TErgometer::GetWorkLoad()
{
    TWorkLoad w;
    if (IsSilent())
        return w;
    w.Watts = AverageLoad;
    w.Speed = AverageSpeed;
    return w;
}

void TErgometer::SetupLabels(TEquipmentLabel *speedLabel, TEquipmentLabel *speedUnit, TEquipmentLabel *wattsLabel,
                             TEquipmentLabel *wattsUnit, TEquipmentLabel *, TEquipmentLabel *, TTestProtocol *protocol)
{
    SetCaption(speedLabel, RowLabel(protocol, 1, QStringLiteral("Speed:")));
    SetCaption(speedUnit, QStringLiteral("rpm"));
    SetCaption(wattsLabel, RowLabel(protocol, 0, QStringLiteral("Resistance:")));
    SetCaption(wattsUnit, QStringLiteral("watts"));
}

void TErgometer::SetupLoadEdit(TEquipmentEdit *, TEquipmentEdit *wattsEdit, TEquipmentEdit *)
{
    ProgramEdit(wattsEdit, MinWatts, MaxWatts, 1.0, 0, ProtocolLoad.Watts + ManualOffset.Watts);
}

void TErgometer::ReceiveByte(char c)
{
    if (m_lineStart > ReplyText.size())
        m_lineStart = 0;
    if (c == '\r') {
        QByteArray line = ReplyText.mid(m_lineStart);
        m_lineStart = ReplyText.size();
        // The line feed that ends the line before belongs to no reply.
        while (!line.isEmpty() && line[0] == '\n')
            line.remove(0, 1);
        if (!line.isEmpty())
            ParseReply(line);
        return;
    }
    if (ReplyText.size() >= kMaxReplyBytes) {
        // A line that never ends is dropped, not grown.
        ReplyText.clear();
        m_lineStart = 0;
        ReplyError = true;
    }
    ReplyText.append(c);
}

bool ScanDecimal(const QByteArray &text, int &pos, int &value)
{
    int i = pos;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    const int digits = i;
    long long v = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        if (v < 1000000000LL)
            v = v * 10 + (text[i] - '0');
        ++i;
    }
    if (i == digits)
        return false;
    value = int(negative ? -v : v);
    pos = i;
    return true;
}

bool ScanReading(const QByteArray &text, int pos, int &value)
{
    if (!ScanDecimal(text, pos, value))
        return false;
    for (; pos < text.size(); ++pos)
        if (text[pos] != ' ' && text[pos] != '\t' && text[pos] != '\n')
            return false;
    return true;
}
