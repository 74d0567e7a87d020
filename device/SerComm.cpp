#include "SerComm.h"

#include "DeviceLinkHost.h"
#include "platform/core/EventLoopWait.h"
#include "platform/core/NumberFormat.h"
#include "platform/serial/SerialPort.h"
#include "records/GeneralFunctions.h"

#include <QEventLoop>
#include <QTimer>

#include <cstdlib>
#include <cstring>
#include <exception>

namespace {
constexpr uint8_t CmdPing = 'P';
constexpr uint8_t CmdVersion = 'V';
constexpr uint8_t CmdKey = 'd';
constexpr uint8_t CmdStartTest = 'Q';
constexpr uint8_t CmdReadMemory = 'r';
constexpr uint8_t CmdReadByte = 'R';
constexpr uint8_t CmdSample = 'J';
constexpr uint8_t CmdState = 'g';
constexpr uint8_t CmdStatus = 'S';
constexpr int CO2SampleLength = 24;

int16_t Word(const uint8_t *f, int offset)
{
    return static_cast<int16_t>((f[offset] << 8) | f[offset + 1]);
}
}

namespace DeviceFrame {
uint8_t Checksum(const uint8_t *bytes, int count)
{
    unsigned sum = 0;
    for (int i = 0; i < count; ++i)
        sum += bytes[i];
    return static_cast<uint8_t>(sum & 0xFF);
}

QByteArray Build(uint8_t letter, const QByteArray &payload)
{
    QByteArray frame;
    frame.reserve(payload.size() + MinLength);
    frame.append(char(Start));
    frame.append(char(HostAddress));
    frame.append(char(letter));
    frame.append(char(payload.size() + MinLength));
    frame.append(payload);
    frame.append(char(Checksum(reinterpret_cast<const uint8_t *>(frame.constData()), int(frame.size()))));
    frame.append(char(Cr));
    return frame;
}
}

QByteArray BuildStartTestBlock(const TPatientInformation &test)
{
    const TPulsavoTestRecord &r = test.TestRecord;
    const int32_t weightLb = KgTenthsToLb(static_cast<int16_t>(r.Weight_Kg));
    const int32_t goalLb = KgTenthsToLb(static_cast<int16_t>(r.Goal_Weight_Kg));
    const int weightHalfKg = r.Weight_Kg / 5;
    const int goalHalfKg = r.Goal_Weight_Kg / 5;
    QByteArray b(14, '\0');
    b[0] = char((weightLb >> 8) & 0xFF);
    b[1] = char(weightLb & 0xFF);
    b[2] = char(CmToInch(static_cast<int16_t>(r.Height_Cm)) & 0xFF);
    b[3] = char(r.Age & 0xFF);
    b[4] = char(r.Gender & 0xFF);
    b[5] = char(r.Test_Type & 0xFF);
    b[6] = 0;
    b[7] = char((goalLb >> 8) & 0xFF);
    b[8] = char(goalLb & 0xFF);
    b[9] = char((weightHalfKg >> 8) & 0xFF);
    b[10] = char(weightHalfKg & 0xFF);
    b[11] = char((goalHalfKg >> 8) & 0xFF);
    b[12] = char(goalHalfKg & 0xFF);
    b[13] = char(r.Height_Cm & 0xFF);
    return b;
}

TSerialCommunications::TSerialCommunications(TSerialTransport *transport, QObject *parent)
    : QObject(parent)
    , m_transport(transport ? transport : new TSerialPort(this))
    , m_ownsTransport(transport == nullptr)
{
    connect(m_transport, &TSerialTransport::DataAvailable, this, &TSerialCommunications::Comm1TriggerAvail);
    connect(m_transport, &TSerialTransport::PortLost, this, &TSerialCommunications::OnPortLost);
}

void TSerialCommunications::EndWork()
{
    if (m_workDepth > 0 && --m_workDepth == 0)
        emit WorkEnded();
}

void TSerialCommunications::OnPortLost()
{
    if (m_host) {
        m_host->LogEvent(QStringLiteral("Connection Lost"));
        m_host->SetStatusText(1, QStringLiteral("Disconnected"));
    }
    emit PortLost();
    // A live test can go on no further. The end of a test under way reads the device and
    // finds it gone by itself.
    if (m_host && m_host->TestRunning() && !m_downloadBusy && !m_endOfTestQueued && !m_runLostQueued) {
        m_runLostQueued = true;
        QTimer::singleShot(0, this, &TSerialCommunications::RunLiveRunLost);
    }
}

void TSerialCommunications::RunLiveRunLost()
{
    m_runLostQueued = false;
    if (!m_host || !m_host->TestRunning() || m_downloadBusy)
        return;
    TWork work(*this);
    m_host->OnLiveRunLost();
}

TSerialCommunications::~TSerialCommunications()
{
    disconnect(m_transport, nullptr, this, nullptr);
    if (m_ownsTransport)
        m_transport->Close();
}

int TSerialCommunications::OpenPort(const QString &port, int baud)
{
    if (m_transport->IsOpen())
        m_transport->FlushBuffers();
    m_setPort = port;
    const int result = m_transport->Open(port, baud);
    if (result != TSerialTransport::OpenOk)
        m_transport->Close();
    return result;
}

bool TSerialCommunications::IsPortOpen() const
{
    return m_transport->IsOpen();
}

QString TSerialCommunications::PortName() const
{
    return m_transport->IsOpen() ? m_transport->PortName() : QString();
}

void TSerialCommunications::ClosePort()
{
    m_transport->Close();
}

// ---- receive ring

bool TSerialCommunications::PushByte(uint8_t b)
{
    if (m_count >= RingSize - 1)
        return false;
    ++m_count;
    // Starts at RingSize, so the first byte lands in slot 0.
    m_writePos = m_writePos + 1 >= RingSize ? 0 : m_writePos + 1;
    m_ring[m_writePos] = b;
    return true;
}

uint8_t TSerialCommunications::PopByte()
{
    if (m_count <= 0)
        return 0;
    --m_count;
    const uint8_t b = m_ring[m_readPos];
    m_ring[m_readPos] = 0;
    m_readPos = (m_readPos + 1) % RingSize;
    return b;
}

uint8_t TSerialCommunications::PeekByte(int k) const
{
    if (k < 0 || k >= m_count)
        return 0;
    return m_ring[(m_readPos + k) % RingSize];
}

// ---- receive path

void TSerialCommunications::Comm1TriggerAvail()
{
    const QByteArray bytes = m_transport->ReadAll();
    for (char c : bytes) {
        if (PushByte(static_cast<uint8_t>(c)))
            continue;
        // The ring is full: take out what is complete first, so no byte is lost.
        ParseFrames();
        if (!PushByte(static_cast<uint8_t>(c))) {
            PopByte();
            PushByte(static_cast<uint8_t>(c));
        }
    }
    ParseFrames();
}

bool TSerialCommunications::FrameChecksumOk() const
{
    const int n = PeekByte(3);
    if (n < DeviceFrame::MinLength || n > m_count)
        return false;
    unsigned sum = 0;
    for (int k = 0; k <= n - 3; ++k)
        sum += PeekByte(k);
    return static_cast<uint8_t>(sum & 0xFF) == PeekByte(n - 2);
}

void TSerialCommunications::ParseFrames()
{
    for (;;) {
        if (m_count == 0)
            return;
        while (m_count > 0) {
            const uint8_t b = PeekByte(0);
            if (b == DeviceFrame::Start || b == DeviceFrame::Ack || b == DeviceFrame::Nak)
                break;
            PopByte();
        }
        if (m_count == 0)
            return;
        const uint8_t first = PeekByte(0);
        if (first == DeviceFrame::Ack || first == DeviceFrame::Nak) {
            m_ack = first == DeviceFrame::Ack;
            m_nak = !m_ack;
            PopByte();
            emit FlagsChanged();
            continue;
        }
        if (m_count < 4)
            return;
        const int n = PeekByte(3);
        // A length no frame can have is a false start: search on from the next byte.
        if (n < DeviceFrame::MinLength || n > DeviceFrame::MaxLength) {
            PopByte();
            continue;
        }
        if (m_count < n)
            return;
        if (!FrameChecksumOk()) {
            PopByte();
            continue;
        }
        uint8_t frame[DeviceFrame::MaxLength];
        for (int k = 0; k < n; ++k)
            frame[k] = PopByte();
        if (frame[1] != 0)
            HandleFrame(frame, n);
    }
}

void TSerialCommunications::HandleFrame(const uint8_t *f, int n)
{
    if (n < DeviceFrame::MinLength)
        return;
    // Without a window (a port search) only the replies matter.
    const uint8_t letter = f[2];
    if (!m_host && letter != CmdVersion && letter != CmdReadMemory && letter != CmdReadByte)
        return;
    try {
        switch (letter) {
        case CmdSample: {
            if (n < 16)
                break;
            T15SecDataSample s;
            const int index = Word(f, 4);
            s.VO2 = Word(f, 6);
            s.HR = Word(f, 8);
            s.VeVO2 = Word(f, 10);
            s.Mode = f[12];
            s.State = f[13];
            if (n == CO2SampleLength) {
                s.VCO2 = Word(f, 14);
                s.FeO2 = Word(f, 16);
                s.FeCO2 = Word(f, 18);
                s.VeVCO2 = Word(f, 20);
            }
            // VE is not sent; the device derives it the same way.
            const float ve = (static_cast<float>(s.VO2) * static_cast<float>(s.VeVO2) + 5000.0f) * 0.0001f;
            s.VE = static_cast<uint16_t>(static_cast<int32_t>(ve));
            m_host->OnLiveSample(s, index);
            break;
        }
        case CmdState:
            if (n < 14)
                break;
            m_host->OnDeviceScreenChanged(f[11], f[10]);
            m_host->OnElapsedTime(Word(f, 8));
            m_host->OnHeartRateReading(Word(f, 6));
            break;
        case CmdStatus:
            if (n < 7)
                break;
            HandleStatus(f[4]);
            break;
        case CmdVersion:
            HandleVersion(f, n);
            break;
        case CmdPing:
            ++m_pingsQueued;
            QTimer::singleShot(0, this, &TSerialCommunications::RunPingBox);
            break;
        case CmdReadMemory: {
            if (n < 10)
                break;
            const int count = f[7];
            // A reply whose count does not fit its length, or the reply buffer, is not taken.
            if (count > DeviceFrame::MaxReplyData || n != count + 10)
                break;
            m_replyAddress = (uint32_t(f[4]) << 16) | (uint32_t(f[5]) << 8) | f[6];
            std::memset(m_replyData, 0, sizeof m_replyData);
            std::memcpy(m_replyData, f + 8, count);
            m_replyCount = count;
            m_replyFlag = true;
            emit FlagsChanged();
            break;
        }
        case CmdReadByte:
            if (n < 10)
                break;
            m_replyAddress = (uint32_t(f[4]) << 16) | (uint32_t(f[5]) << 8) | f[6];
            std::memset(m_replyData, 0, sizeof m_replyData);
            m_replyData[0] = f[7];
            m_replyCount = 1;
            m_replyFlag = true;
            emit FlagsChanged();
            break;
        default:
            break;
        }
    } catch (...) {
        if (m_host)
            m_host->ShowError(QStringLiteral("Error Parsing Comm String."));
    }
}

void TSerialCommunications::HandleStatus(uint8_t code)
{
    m_host->LogEvent(QStringLiteral("Status Update: ") + FormatC("%d", int(code)));
    switch (code) {
    case 1:
        m_host->SetStatusText(0, QStringLiteral("Calibrating:  Please Wait."));
        m_host->SetStatusText(1, QString());
        break;
    case 2:
        m_host->SetStatusText(0, QStringLiteral("Test Started:  Waiting for First Breath."));
        m_host->SetStatusText(1, QString());
        break;
    case 3:
        m_host->SetStatusText(2, m_host->CurrentTest().TestRecord.Test_Type == ttRMR
                                      ? QString()
                                      : QStringLiteral("Anaerobic Threshold Detected."));
        break;
    case 4:
        m_host->SetStatusText(0, QStringLiteral("The Pulsavo is trying to print, please wait."));
        m_host->SetEndCurrentModeEnabled(false, QString());
        break;
    case 5:
        m_host->SetStatusText(1, QStringLiteral("Recovery Mode"));
        break;
    case 6:
        // The download waits for device replies: run it after this frame, and only once.
        if (m_host->TestRunning() && !m_endOfTestQueued && !m_downloadBusy) {
            m_endOfTestQueued = true;
            QTimer::singleShot(0, this, &TSerialCommunications::RunEndOfTest);
        }
        break;
    default:
        break;
    }
}

void TSerialCommunications::HandleVersion(const uint8_t *f, int n)
{
    // Only the bytes the frame holds are read; the checksum and CR are not version bytes.
    const int payloadEnd = n - 2;
    auto at = [&](int i) -> uint8_t { return i < payloadEnd ? f[i] : 0; };
    m_versionMajor = at(4);
    m_versionMinor = at(5);
    m_versionPatch = at(6);
    m_deviceType1 = at(7);
    m_deviceType2 = n == 11 ? f[8] : 0;
    // A reply too short to hold the type letters says nothing about CO2.
    if (n >= 10 && m_host) {
        const bool co2 = m_deviceType1 == 'H' && m_deviceType2 == 'C';
        if (co2 && !m_host->CO2Mode())
            m_host->SetCO2Mode(true, true);
        else if (!co2 && m_host->CO2Mode())
            m_host->SetCO2Mode(false, true);
    }
    if (n >= 8) {
        m_replyFlag = true;
        emit FlagsChanged();
    } else {
        m_versionMajor = m_versionMinor = m_versionPatch = m_deviceType1 = 0;
    }
    if (m_connectionCheck) {
        m_connectionCheck = false;
        if (!m_connectedQueued) {
            m_connectedQueued = true;
            QTimer::singleShot(0, this, &TSerialCommunications::RunDeviceConnected);
        }
    }
}

void TSerialCommunications::RunDeviceConnected()
{
    TWork work(*this);
    m_connectedQueued = false;
    if (m_host)
        m_host->OnDeviceConnected();
}

void TSerialCommunications::RunPingBox()
{
    if (m_pingBoxOpen || !m_host)
        return;
    TWork work(*this);
    m_pingBoxOpen = true;
    while (m_pingsQueued > 0) {
        --m_pingsQueued;
        m_host->ShowInformation(QStringLiteral("Ping Recieved"));
        SendPingReply();
    }
    m_pingBoxOpen = false;
}

void TSerialCommunications::RunEndOfTest()
{
    m_endOfTestQueued = false;
    if (!m_host || !m_host->TestRunning() || m_downloadBusy)
        return;
    TWork work(*this);
    m_downloadBusy = true;
    struct Release {
        bool &busy;
        ~Release() { busy = false; }
    } release{m_downloadBusy};
    m_host->OnExerciseModeEnded();
    m_host->SetEndCurrentModeEnabled(false, QString::fromLatin1(DeviceTexts::EndModeHint));
    m_host->LogEvent(QStringLiteral("Downloading File Now"));
    m_host->SetStatusText(1, QStringLiteral("Retrieving Test"));
    ProcessPendingEvents(false);
    if (m_host->LoadDownloadedTest(0) != 1) {
        // Nothing half-read is shown or stored; the live samples are kept instead.
        m_host->LogEvent(QStringLiteral("Download Failed"));
        m_host->SetStatusText(1, QString());
        m_host->OnLiveRunLost();
        return;
    }
    m_host->ShowLoadedTest(true);
    m_host->LogEvent(QStringLiteral("Saving File Now"));
    m_host->SetStatusText(1, QStringLiteral("Saving Test"));
    ProcessPendingEvents(false);
    m_host->ExecuteSaveDataBase();
    m_host->LogEvent(QStringLiteral("Saving Complete"));
    m_host->SetStatusText(1, QString());
}

// ---- waits

bool TSerialCommunications::WaitUntil(int ms, const std::function<bool()> &done)
{
    TWork work(*this);
    if (m_clock)
        return m_clock->WaitFor(ms, done);
    if (done())
        return true;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(this, &TSerialCommunications::FlagsChanged, &loop, [&] {
        if (done())
            loop.quit();
    });
    // No answer comes over a port that went away.
    connect(this, &TSerialCommunications::PortLost, &loop, &QEventLoop::quit);
    timer.start(ms);
    // The device's answer and the port's events come in; a click waits until the answer did,
    // so no command and no box of one sits inside the wait and holds the link up.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return done();
}

bool TSerialCommunications::WaitForAck()
{
    if (!IsPortOpen())
        return false;
    return WaitUntil(AckWaitMs, [this] { return m_ack || m_nak; });
}

bool TSerialCommunications::WaitForReply()
{
    if (!IsPortOpen())
        return false;
    return WaitUntil(ReplyWaitMs, [this] { return m_replyFlag; });
}

void TSerialCommunications::Delay(int ms)
{
    TWork work(*this);
    if (m_clock)
        m_clock->WaitFor(ms, [] { return false; });
    else
        WaitProcessingEvents(ms, false);
}

// ---- senders

void TSerialCommunications::WriteBytes(const QByteArray &bytes)
{
    if (!IsPortOpen())
        return;
    TWork work(*this);
    m_transport->Write(bytes);
    // The answer's wait starts once the frame has left the computer.
    for (int pass = 0; pass < 100 && m_transport->OutputBufferUsed() > 0; ++pass) {
        m_transport->DrainOutput(20);
        ProcessPendingEvents(false);
    }
}

void TSerialCommunications::WriteBlanks()
{
    WriteBytes(QByteArray(5, ' '));
}

int TSerialCommunications::SendFrame(uint8_t letter, uint8_t length, const QByteArray &payload, bool waitAck)
{
    QByteArray body = payload.left(qMax(0, int(length) - DeviceFrame::MinLength));
    if (body.size() < length - DeviceFrame::MinLength)
        body.append(QByteArray(length - DeviceFrame::MinLength - body.size(), '\0'));
    const QByteArray frame = DeviceFrame::Build(letter, body);
    for (int attempt = 0; attempt < Tries; ++attempt) {
        if (waitAck) {
            m_ack = false;
            m_nak = false;
        }
        WriteBytes(frame);
        if (!waitAck) {
            m_ack = true;
            m_nak = false;
            break;
        }
        WaitForAck();
        if (m_ack)
            break;
        WriteBlanks();
        Delay(RetryPauseMs);
    }
    if (!waitAck)
        return 1;
    if (!m_ack && m_host) {
        const QString letterText = QString(QChar(letter));
        if (m_nak)
            m_host->LogEvent(QStringLiteral("Nack_Recieved [") + letterText + QStringLiteral("]"));
        else
            m_host->LogEvent(QStringLiteral("No Response Recieved [") + letterText + QStringLiteral("]"));
    }
    return m_ack ? 1 : 0;
}

void TSerialCommunications::SendPingReply()
{
    SendFrame(CmdPing, 7, QByteArray(1, 'C'), false);
}

int TSerialCommunications::SendDeviceKey(uint8_t key)
{
    // Every key frame is a key press on the device: sent once, never repeated.
    QByteArray payload;
    payload.append(char(3));
    payload.append(char(key));
    return SendFrame(CmdKey, 8, payload, false);
}

int TSerialCommunications::SendStartTest(const QByteArray &startTestBlock)
{
    return SendFrame(CmdStartTest, 20, startTestBlock, true);
}

void TSerialCommunications::SendConnectionCheck()
{
    m_connectionCheck = true;
    SendFrame(CmdVersion, 7, QByteArray(1, '*'), false);
}

QString TSerialCommunications::GetVersionText(bool waitAck)
{
    m_replyFlag = false;
    SendFrame(CmdVersion, 7, QByteArray(1, '*'), waitAck);
    WaitForReply();
    if (!m_replyFlag)
        return QString();
    return FormatC("%d.%02d.%02d", int(m_versionMajor), int(m_versionMinor), int(m_versionPatch));
}

bool TSerialCommunications::ReadDeviceMemory(uint32_t address, int count, uint8_t *dest)
{
    if (count <= 0)
        return true;
    if (count > DeviceFrame::MaxReplyData)
        return false;
    address &= 0xFFFFFF;
    auto matched = [&] {
        return m_replyFlag && m_replyCount == count && m_replyAddress == address;
    };
    QByteArray payload;
    payload.append(char((address >> 16) & 0xFF));
    payload.append(char((address >> 8) & 0xFF));
    payload.append(char(address & 0xFF));
    payload.append(char(count));
    payload.append('C');
    for (int attempt = 0; attempt < Tries; ++attempt) {
        m_replyFlag = false;
        m_replyAddress = 0;
        m_replyCount = -1;
        std::memset(m_replyData, 0, sizeof m_replyData);
        SendFrame(CmdReadMemory, 11, payload, true);
        if (IsPortOpen())
            WaitUntil(ReplyWaitMs, matched);
        if (matched() || attempt == Tries - 1 || !IsPortOpen())
            break;
        WriteBlanks();
        Delay(RetryPauseMs);
    }
    if (matched()) {
        std::memcpy(dest, m_replyData, count);
        return true;
    }
    std::memset(dest, 0, count);
    return false;
}

uint8_t TSerialCommunications::ReadDeviceByte(uint32_t address)
{
    uint8_t b = 0;
    return ReadDeviceMemory(address, 1, &b) ? b : 255;
}

bool TSerialCommunications::TryReadDeviceWord(uint32_t address, uint16_t &value)
{
    uint8_t b[2] = {};
    if (!ReadDeviceMemory(address, 2, b)) {
        value = 0xFFFF;
        return false;
    }
    value = static_cast<uint16_t>((b[0] << 8) | b[1]);
    return true;
}

bool TSerialCommunications::TryReadDeviceLong(uint32_t address, int32_t &value)
{
    uint8_t b[4] = {};
    if (!ReadDeviceMemory(address, 4, b)) {
        value = -1;
        return false;
    }
    value = static_cast<int32_t>((uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3]);
    return true;
}

uint16_t TSerialCommunications::ReadDeviceWord(uint32_t address)
{
    uint16_t v = 0;
    TryReadDeviceWord(address, v);
    return v;
}

int32_t TSerialCommunications::ReadDeviceLong(uint32_t address)
{
    int32_t v = 0;
    TryReadDeviceLong(address, v);
    return v;
}

bool TSerialCommunications::ReadDeviceBlock(uint32_t address, int length, uint8_t *dest)
{
    if (length <= 0)
        return true;
    std::memset(dest, 0, length);
    for (int offset = 0; offset < length; offset += DeviceFrame::MaxReplyData) {
        const int piece = qMin(DeviceFrame::MaxReplyData, length - offset);
        if (!ReadDeviceMemory(address + uint32_t(offset), piece, dest + offset))
            return false;
    }
    return true;
}

int SerialNumberFromText(const uint8_t *text10)
{
    char text[11];
    std::memcpy(text, text10, 10);
    text[10] = 0;
    char *end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || value > 0x7FFFFFFFL || value < -0x7FFFFFFFL)
        return 0;
    return static_cast<int>(value);
}

int TSerialCommunications::GetDeviceSerialNumber()
{
    if (!IsPortOpen())
        return 0;
    uint8_t text[10] = {};
    if (!ReadDeviceMemory(70, 10, text))
        return 0;
    return SerialNumberFromText(text);
}

bool TSerialCommunications::IsDeviceRMRMode()
{
    return ReadDeviceByte(2) == 'R';
}

void TSerialCommunications::ExtractLegacyTest(TPatientInformation &)
{
}
