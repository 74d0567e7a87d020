#include "Exercizedeviceunit.h"

#include "Testprotocolunit.h"
#include "dmSerialConnection.h"

#include "platform/core/EventLoopWait.h"
#include "platform/core/NumberFormat.h"
#include "platform/serial/SerialPort.h"

#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <cmath>

void TReplyClock::WaitReplyWindow(const QString &, int ms)
{
    WaitProcessingEvents(ms);
}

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

TExerciseDevice::TExerciseDevice(QObject *parent)
    : QObject(parent)
    , PollTimer(new QTimer(this))
{
    connect(PollTimer, &QTimer::timeout, this, &TExerciseDevice::PollTimerTick);
}

TExerciseDevice::~TExerciseDevice()
{
    PollTimer->stop();
    if (Port && Port->Receiver() == this)
        Port->BindReceiver(nullptr, {});
}

void TExerciseDevice::Release()
{
    m_released = true;
    AbandonOperations();
    PollTimer->stop();
    OnStatus = nullptr;
    OnSilenceChanged = nullptr;
    if (Port && Port->Receiver() == this)
        Port->BindReceiver(nullptr, {});
    Port = nullptr;
    if (m_depth == 0)
        delete this;
}

void TExerciseDevice::LeaveOperation()
{
    --m_depth;
    m_abandonedLevel = std::min(m_abandonedLevel, m_depth);
    if (m_depth > 0 && Busy())
        return;
    if (m_released) {
        // The last operation is still returning through its callers: deleted from the event loop.
        if (m_depth == 0)
            deleteLater();
        return;
    }
    RunDeferred();
}

void TExerciseDevice::AbandonOperations()
{
    m_abandonedLevel = m_depth;
    m_hasDeferred = false;
}

void TExerciseDevice::SetComPort(TdatSerialConnection *port)
{
    Port = port;
    if (Port)
        Port->BindReceiver(this, [this] { PortTriggerAvail(); });
}

int TExerciseDevice::OpenPort(const QString &portName)
{
    if (!Port)
        return -10;
    TOperation op(*this);
    if (op.Abandoned())
        return 0;
    if (Port->Comm().IsOpen()) {
        Port->Comm().FlushBuffers();
        Port->Comm().Close();
        WaitProcessingEvents(50);
        if (op.Abandoned())
            return 0;
    }
    TSerialTransport &comm = Port->Comm();
    Port->BindReceiver(this, [this] { PortTriggerAvail(); });
    ReplyText.clear();
    const int result = comm.Open(portName, BaudRate());
    if (result == TSerialTransport::OpenOk) {
        // The equipment port runs with DTR and RTS off.
        comm.SetModemLines(false, false);
        return 1;
    }
    comm.Close();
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

void TExerciseDevice::PollTimerTick()
{
    if (!IsPortOpen()) {
        // The port went away under a running driver (unplugged): nothing answers any more.
        if (PollTimer->isActive())
            CountPoll(false);
        return;
    }
    TOperation op(*this);
    if (!op.Entered())
        return;
    const int repliesBefore = m_validReplies;
    const float first = PollFirstReading();
    if (op.Abandoned())
        return;
    const float second = PollSecondReading();
    if (op.Abandoned())
        return;
    ReadingIndex = (ReadingIndex + 1) % 5;
    const int i = ReadingIndex;
    SpeedReadings[i] = first;
    LoadReadings[i] = second;
    const bool answered = m_validReplies != repliesBefore;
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

void TExerciseDevice::CountPoll(bool answered)
{
    const bool wasSilent = IsSilent();
    MissedPolls = answered ? 0 : std::min(MissedPolls + 1, kSilentAfterMissedPolls);
    if (IsSilent() != wasSilent && OnSilenceChanged)
        OnSilenceChanged(IsSilent());
}

void TExerciseDevice::SetPollEnabled(bool enabled)
{
    if (enabled)
        PollTimer->start();
    else
        PollTimer->stop();
}

void TExerciseDevice::ReportStatus(const QString &text)
{
    if (OnStatus)
        OnStatus(text);
}

bool TExerciseDevice::Exchange(const QByteArray &command, const QByteArray &framed, bool waitReply)
{
    if (!Port || OperationAbandoned())
        return false;
    TOperation op(*this);
    LastCommand = command;
    ReplyText.clear();
    ReplyOk = false;
    ReplyError = false;
    if (!IsPortOpen())
        return false;
    Port->Comm().Write(framed);
    // The reply window starts once the command has left the computer. Whatever runs in the
    // waits may stop or release this driver; then its port is no longer to be touched.
    for (int pass = 0; pass < 100 && Port->Comm().OutputBufferUsed() > 0; ++pass) {
        Port->Comm().DrainOutput(20);
        ProcessPendingEvents();
        if (op.Abandoned())
            return false;
    }
    if (!waitReply)
        return true;
    ReplyClock->WaitReplyWindow(Port->Comm().PortName(), kReplyWaitMs);
    if (op.Abandoned())
        return false;
    ProcessPendingEvents();
    if (op.Abandoned())
        return false;
    if (ReplyOk)
        ++m_validReplies;
    return ReplyOk;
}

bool TExerciseDevice::DeferIfBusy(const TWorkLoad &load, bool manual)
{
    if (!Busy())
        return false;
    // The newest set-point wins; it goes out when the operation in flight has finished.
    m_hasDeferred = true;
    m_deferredLoad = load;
    m_deferredManual = manual;
    return true;
}

void TExerciseDevice::RunDeferred()
{
    if (m_hasDeferred) {
        m_hasDeferred = false;
        SetWorkLoad(m_deferredLoad, m_deferredManual);
    }
}

void TExerciseDevice::StopEquipment(const std::function<void(const TOperation &)> &sendStop)
{
    AbandonOperations();
    TOperation op(*this);
    PollTimer->stop();
    sendStop(op);
    // A newer stop has done it all.
    if (op.Abandoned())
        return;
    ClosePort();
    ResetSilence();
    // A set-point asked for while the stop waited is for no run any more.
    AbandonOperations();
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

bool TErgometer::Start()
{
    TOperation op(*this);
    if (!op.Entered())
        return false;
    // The port is always taken over, so the driver talks on its own port, line settings
    // and receive handler, whichever driver or port was open before.
    OpenPort(PortName);
    if (op.Abandoned())
        return false;
    const bool open = IsPortOpen();
    OnStarted();
    ResetLoads();
    ResetSilence();
    if (!open)
        return false;
    bool answered = true;
    for (const QString &command : StartCommands()) {
        answered = SendCommand(command, true) && answered;
        if (op.Abandoned())
            return false;
    }
    if (!answered)
        ReportStatus(DeviceName + QStringLiteral(" did not answer the start commands."));
    PollTimer->start();
    return true;
}

void TErgometer::Stop()
{
    StopEquipment([this](const TOperation &op) {
        for (const QString &command : StopCommands()) {
            SendCommand(command, true);
            if (op.Abandoned())
                return;
        }
    });
}

bool TErgometer::SendCommand(const QString &command, bool waitReply)
{
    m_lineStart = 0;
    return Exchange(command.toLatin1(), FrameCommand(command), waitReply);
}

bool TErgometer::SetWorkLoad(TWorkLoad load, bool manual)
{
    if (DeferIfBusy(load, manual))
        return false;
    TOperation op(*this);
    if (manual) {
        ManualOffset.Speed = 0.0f;
        ManualOffset.Grade = 0.0f;
        ManualOffset.Watts = load.Watts - ProtocolLoad.Watts;
    }
    if (std::isnan(load.Watts))
        return true;
    // Whole watts toward zero; never below 0 on the wire.
    const float watts = std::clamp(load.Watts, 0.0f, 99999.0f);
    return SetPower(int(watts));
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

float TErgometer::ReadValue(const QString &command)
{
    ReplyValue = -99999.0f;
    const bool ok = SendCommand(command, true);
    return ok && ReplyValue != -99999.0f ? ReplyValue : 0.0f;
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
