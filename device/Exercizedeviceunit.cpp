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
    PollTimer->stop();
    m_window->stop();
    if (Port && Port->Receiver() == this)
        Port->BindReceiver(nullptr, {});
}

void TExerciseDevice::Release()
{
    if (m_released)
        return;
    // The stop commands still queued are the last thing the equipment hears.
    FlushQueuedStop();
    m_released = true;
    Abandon();
    PollTimer->stop();
    m_pollWanted = false;
    OnStatus = nullptr;
    OnSilenceChanged = nullptr;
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
    if (TExerciseDevice *other = Port->Receiver(); other && other != this)
        other->PortTakenOver();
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
    ReceiveBytes(Port->Comm().ReadAll());
}

void TExerciseDevice::ReceiveBytes(const QByteArray &bytes)
{
    for (char c : bytes)
        ReceiveByte(c);
}

void TExerciseDevice::PortTakenOver()
{
    FlushQueuedStop();
    Abandon();
    PollTimer->stop();
    m_pollWanted = false;
}

// ---- The queue ----

void TExerciseDevice::Queue(TCommand command)
{
    if (m_released)
        return;
    m_queue.push_back(std::move(command));
    SendNext();
}

void TExerciseDevice::QueueFirst(TCommand command)
{
    if (m_released)
        return;
    m_queue.push_front(std::move(command));
    SendNext();
}

void TExerciseDevice::WriteAndDrain(const QByteArray &framed)
{
    TSerialTransport &comm = Port->Comm();
    comm.Write(framed);
    // The reply window starts once the command has left the computer. A few bytes leave at
    // once; the bound only keeps a stuck line from holding the program.
    for (int pass = 0; pass < kDrainPasses && comm.OutputBufferUsed() > 0; ++pass)
        comm.DrainOutput(kDrainPassMs);
}

void TExerciseDevice::SendNext()
{
    while (!m_inFlight && !m_queue.empty() && !m_released) {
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
            TCallbackScope scope(*this);
            if (!c.NotSentStatus.isEmpty())
                ReportStatus(c.NotSentStatus);
            if (c.Done)
                c.Done(false);
            continue;
        }
        OnCommandSent();
        m_current = std::move(c);
        m_inFlight = true;
        WriteAndDrain(m_current.Framed);
        m_windowOpenedMs = NowMs();
        m_window->start(kReplyWaitMs);
        ReplyClock->WindowOpened(Port->Comm().PortName());
    }
}

void TExerciseDevice::WindowTimeout()
{
    if (!m_inFlight)
        return;
    if (IsPortOpen() && Port->Comm().OutputBufferUsed() > 0 && NowMs() - m_windowOpenedMs < kLongestWindowMs) {
        // The command has not left the computer yet: its window starts once it has.
        Port->Comm().DrainOutput(0);
        m_window->start(kReplyWaitMs);
        return;
    }
    if (IsPortOpen() && NowMs() - m_windowOpenedMs < kLongestWindowMs
        && !ReplyClock->WindowMayEnd(Port->Comm().PortName())) {
        m_window->start(kWindowRecheckMs);
        return;
    }
    // Whatever the port holds already came in the window.
    if (IsPortOpen())
        PortTriggerAvail();
    if (m_inFlight)
        FinishCommand(ReplyOk);
}

void TExerciseDevice::FinishCommand(bool ok)
{
    m_window->stop();
    m_inFlight = false;
    TCommand done = std::move(m_current);
    m_current = TCommand();
    {
        TCallbackScope scope(*this);
        if (!ok && !done.FailureStatus.isEmpty())
            ReportStatus(done.FailureStatus);
        if (done.Done && !m_released)
            done.Done(ok);
    }
    SendNext();
}

void TExerciseDevice::Abandon()
{
    m_queue.clear();
    m_window->stop();
    m_inFlight = false;
    m_current = TCommand();
    m_pollQueued = false;
    m_closePending = false;
}

void TExerciseDevice::FlushQueuedStop()
{
    if (!IsPortOpen())
        return;
    for (const TCommand &c : m_queue)
        if (c.Kind == ckStop && !c.Framed.isEmpty())
            WriteAndDrain(c.Framed);
}

void TExerciseDevice::DropQueuedSetPoints()
{
    const int sending = m_inFlight && m_current.Kind == ckSetPoint ? m_current.Group : -1;
    for (auto it = m_queue.begin(); it != m_queue.end();)
        if (it->Kind == ckSetPoint && it->Group != sending)
            it = m_queue.erase(it);
        else
            ++it;
}

TExerciseDevice::TCommand TExerciseDevice::Reading(const QByteArray &command, const QByteArray &framed,
                                                   TCommandDone answered, TReadingDone done)
{
    TCommand c;
    c.Command = command;
    c.Framed = framed;
    c.Done = [this, answered = std::move(answered), done = std::move(done)](bool ok) {
        const float value = ok && ReplyValue != kNoValue ? ReplyValue : 0.0f;
        if (answered)
            answered(ok);
        if (done)
            done(value);
    };
    return c;
}

// ---- Start, stop, poll ----

bool TExerciseDevice::TakePortForStart()
{
    if (m_released)
        return false;
    const bool ownStopWaits = m_closePending && IsPortOpen() && Port->Comm().PortName() == PortName;
    if (ownStopWaits) {
        // The stop commands still go out first; the port stays open for this start.
        for (auto it = m_queue.begin(); it != m_queue.end();)
            if (it->Kind == ckStop && it->Action)
                it = m_queue.erase(it);
            else
                ++it;
        m_closePending = false;
    } else {
        // The port is always taken over, so the driver talks on its own port, line settings
        // and receive handler, whichever driver or port was open before.
        FlushQueuedStop();
        Abandon();
        OpenPort(PortName);
    }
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
    m_pollWanted = true;
    auto answered = std::make_shared<bool>(true);
    for (TCommand &c : commands) {
        c.Done = [answered, inner = std::move(c.Done)](bool ok) {
            *answered = *answered && ok;
            if (inner)
                inner(ok);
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
    // A stop already on its way is not sent twice.
    if (m_released || m_closePending)
        return;
    // A stop never waits for what is out: that is dropped, its late reply with it, and the
    // stop commands go out at once.
    Abandon();
    QueueStop();
}

void TExerciseDevice::StopAfterQueued()
{
    if (m_released)
        return;
    QueueStop();
}

void TExerciseDevice::QueueStop()
{
    PollTimer->stop();
    m_pollWanted = false;
    ResetSilence();
    for (TCommand &c : StopCommands()) {
        c.Kind = ckStop;
        m_queue.push_back(std::move(c));
    }
    TCommand close;
    close.Kind = ckStop;
    close.Action = [this] {
        m_closePending = false;
        ClosePort();
        ResetSilence();
        // Whatever was asked for after the stop is for no run any more.
        m_queue.clear();
    };
    m_queue.push_back(std::move(close));
    m_closePending = true;
    SendNext();
}

void TExerciseDevice::PollTimerTick()
{
    if (m_released)
        return;
    if (!IsPortOpen()) {
        // The port went away under a running driver (unplugged): nothing answers, and the
        // port is opened again once it is back.
        if (PollTimer->isActive()) {
            CountPoll(false);
            TryReopen();
        }
        return;
    }
    // A tick that finds a command out skips its poll, as the poll period leaves room for it.
    if (!Idle() || m_pollQueued)
        return;
    m_pollQueued = true;
    struct TPoll {
        float First = 0.0f;
        bool Answered = false;
    };
    auto poll = std::make_shared<TPoll>();
    auto answered = [poll](bool ok) { poll->Answered = poll->Answered || ok; };
    QueuePollReadings(answered, [poll](float v) { poll->First = v; }, answered, [this, poll](float second) {
        m_pollQueued = false;
        StoreReadings(poll->First, second, poll->Answered);
    });
}

void TExerciseDevice::StoreReadings(float first, float second, bool answered)
{
    ReadingIndex = (ReadingIndex + 1) % 5;
    const int i = ReadingIndex;
    SpeedReadings[i] = first;
    LoadReadings[i] = second;
    if (answered && IsSilent()) {
        // Back after a silence: the averages start from what it says now, not from the
        // zeros the silence left in the rings.
        std::fill(std::begin(SpeedReadings), std::end(SpeedReadings), SpeedReadings[i]);
        std::fill(std::begin(LoadReadings), std::end(LoadReadings), LoadReadings[i]);
    }
    AverageLoad = TrimmedMean(LoadReadings);
    AverageSpeed = TrimmedMean(SpeedReadings);
    CountPoll(answered);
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
    if (OpenPortReporting(PortName, false) != 1)
        return;
    // The load the run is at goes out again; the next poll's answer ends the silence.
    ReapplyLoad();
}

void TExerciseDevice::CountPoll(bool answered)
{
    const bool wasSilent = IsSilent();
    MissedPolls = answered ? 0 : std::min(MissedPolls + 1, kSilentAfterMissedPolls);
    if (IsSilent() != wasSilent && OnSilenceChanged) {
        TCallbackScope scope(*this);
        OnSilenceChanged(IsSilent());
    }
}

void TExerciseDevice::SetPollEnabled(bool enabled)
{
    m_pollWanted = enabled;
    if (enabled)
        PollTimer->start();
    else
        PollTimer->stop();
}

void TExerciseDevice::ReportStatus(const QString &text)
{
    if (OnStatus) {
        TCallbackScope scope(*this);
        OnStatus(text);
    }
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

TExerciseDevice::TCommand TErgometer::Command(const QString &command, TCommandKind kind, TCommandDone done)
{
    TCommand c;
    c.Command = command.toLatin1();
    c.Framed = FrameCommand(command);
    c.Kind = kind;
    c.Done = std::move(done);
    return c;
}

void TErgometer::QueueSetPoint(const QString &command, TCommandDone done)
{
    TCommand c = Command(command, ckSetPoint, std::move(done));
    c.Group = NewGroup();
    Queue(std::move(c));
}

TExerciseDevice::TCommand TErgometer::ReadingCommand(const QString &command, TCommandDone answered, TReadingDone done)
{
    return Reading(command.toLatin1(), FrameCommand(command), std::move(answered), std::move(done));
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
    Queue(Command(command, ckOther, std::move(done)));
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
    const bool open = IsPortOpen();
    SetPower(int(watts), std::move(done));
    return open;
}

void TErgometer::ReapplyLoad()
{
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
