#pragma once

#include "records/PatientInformation.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

class TDeviceLinkHost;
class TSerialTransport;

// Waits of the device link. The default runs the event loop against real time; unit tests
// install one that advances a clock of their own so the 500 ms and 250 ms waits cost nothing.
class TLinkClock
{
public:
    virtual ~TLinkClock() = default;
    // Waits up to ms with events running, ending early once done() holds; returns done().
    virtual bool WaitFor(int ms, const std::function<bool()> &done) = 0;
};

// The device's framed protocol: ':', address, command letter, total length, payload,
// checksum of all earlier bytes, CR. Single ACK and NAK bytes answer host frames.
namespace DeviceFrame {
constexpr uint8_t Start = 0x3A;
constexpr uint8_t HostAddress = 0x41;
constexpr uint8_t Ack = 0x06;
constexpr uint8_t Nak = 0x15;
constexpr uint8_t Cr = 0x0D;
constexpr int MinLength = 6;
constexpr int MaxLength = 43;
constexpr int MaxReplyData = 25;

// A host frame with its checksum.
QByteArray Build(uint8_t letter, const QByteArray &payload);
uint8_t Checksum(const uint8_t *bytes, int count);
}

// Texts the device link and the window's device commands share.
namespace DeviceTexts {
inline constexpr char NotResponding[] =
    "The Pulsavo is not responding, please check the connections, reset the Pulsavo, then try again.";
inline constexpr char EndModeHint[] = "End the current exercise mode.";
}

// The serial number in the device's 10 text bytes: their leading decimal number, 0 when none.
int SerialNumberFromText(const uint8_t *text10);

// The 14-byte start-test block of the "Q" frame, from the test the new-test dialog edited.
QByteArray BuildStartTestBlock(const TPatientInformation &test);

// The link to the Pulsavo: owns the device port, turns received bytes into frames, acts on
// every device frame and offers the senders (test start, keys, version, memory reads).
class TSerialCommunications : public QObject
{
    Q_OBJECT
public:
    // The link uses the transport given (it stays the caller's); without one it makes a real port.
    explicit TSerialCommunications(TSerialTransport *transport = nullptr, QObject *parent = nullptr);
    ~TSerialCommunications() override;

    void SetHost(TDeviceLinkHost *host) { m_host = host; }
    TDeviceLinkHost *Host() const { return m_host; }
    void SetClock(TLinkClock *clock) { m_clock = clock; }
    TSerialTransport &Transport() { return *m_transport; }

    // 1 opened; -2 in use or hardware fault; -1 no such port; 0 any other failure.
    int OpenPort(const QString &port, int baud);
    bool IsPortOpen() const;
    QString PortName() const;
    // The port last set by OpenPort, whether it opened or not.
    QString LastSetPort() const { return m_setPort; }
    void ClosePort();

    // Receive path.
    void Comm1TriggerAvail();
    void ParseFrames();
    bool FrameChecksumOk() const;
    void HandleFrame(const uint8_t *frame, int length);

    // Receive ring.
    static constexpr int RingSize = 250;
    bool PushByte(uint8_t b);
    uint8_t PopByte();
    uint8_t PeekByte(int k) const;
    int BufferedCount() const { return m_count; }

    // 1 acknowledged (always without the ACK wait), 0 not.
    int SendFrame(uint8_t letter, uint8_t length, const QByteArray &payload, bool waitAck);
    void SendPingReply();
    int SendDeviceKey(uint8_t key);
    int SendStartTest(const QByteArray &startTestBlock);
    // The connection check's version request: no ACK wait, the reply reports the device connected.
    void SendConnectionCheck();
    QString GetVersionText(bool waitAck);

    bool ReadDeviceMemory(uint32_t address, int count, uint8_t *dest);
    uint8_t ReadDeviceByte(uint32_t address);
    uint16_t ReadDeviceWord(uint32_t address);
    int32_t ReadDeviceLong(uint32_t address);
    // Reads in pieces of at most 25 bytes; false at the first piece that failed all its tries
    // (that piece and the rest stay zero).
    bool ReadDeviceBlock(uint32_t address, int length, uint8_t *dest);
    // Checked forms for the download, which must not take a failed read for data.
    bool TryReadDeviceWord(uint32_t address, uint16_t &value);
    bool TryReadDeviceLong(uint32_t address, int32_t &value);

    // 0 when the port is closed, the read fails or the text does not begin with a number.
    int GetDeviceSerialNumber();
    bool IsDeviceRMRMode();
    // Stored tests of firmware below 2.00 are not read.
    void ExtractLegacyTest(TPatientInformation &test);

    // Set while a download or the end of a test reads the device, so none runs twice at once.
    bool DownloadBusy() const { return m_downloadBusy; }
    void SetDownloadBusy(bool busy) { m_downloadBusy = busy; }

    // Device work in progress: a command talking to the device, or a wait for its answer,
    // is on the stack. The link and whatever the work uses must not go meanwhile.
    bool Busy() const { return m_workDepth > 0; }
    void BeginWork() { ++m_workDepth; }
    // WorkEnded follows once the outermost work has ended.
    void EndWork();
    class TWork
    {
    public:
        explicit TWork(TSerialCommunications &link)
            : m_link(link)
        {
            m_link.BeginWork();
        }
        ~TWork() { m_link.EndWork(); }
        TWork(const TWork &) = delete;
        TWork &operator=(const TWork &) = delete;

    private:
        TSerialCommunications &m_link;
    };

    // State of the last answers.
    bool AckFlag() const { return m_ack; }
    bool NakFlag() const { return m_nak; }
    bool ConnectionCheck() const { return m_connectionCheck; }
    uint8_t VersionMajor() const { return m_versionMajor; }
    uint8_t VersionMinor() const { return m_versionMinor; }
    uint8_t VersionPatch() const { return m_versionPatch; }
    uint8_t DeviceType1() const { return m_deviceType1; }
    uint8_t DeviceType2() const { return m_deviceType2; }

    // Waits with the event loop running (or the installed clock).
    bool WaitForAck();
    bool WaitForReply();
    void Delay(int ms);

    static constexpr int AckWaitMs = 500;
    static constexpr int ReplyWaitMs = 250;
    static constexpr int RetryPauseMs = 250;
    static constexpr int Tries = 4;

signals:
    // An ACK, NAK or reply has been handled; waits look again.
    void FlagsChanged();
    // The port went away under the link (unplugged, hung up) and has been closed.
    void PortLost();
    // No device work is in progress any more.
    void WorkEnded();

private:
    void OnPortLost();
    bool WaitUntil(int ms, const std::function<bool()> &done);
    void WriteBytes(const QByteArray &bytes);
    void WriteBlanks();
    void RunEndOfTest();
    void RunLiveRunLost();
    void RunPingBox();
    void RunDeviceConnected();
    void HandleStatus(uint8_t code);
    void HandleVersion(const uint8_t *frame, int length);

    TSerialTransport *m_transport;
    bool m_ownsTransport;
    TDeviceLinkHost *m_host = nullptr;
    QString m_setPort;
    TLinkClock *m_clock = nullptr;

    uint8_t m_ring[RingSize] = {};
    int m_count = 0;
    int m_readPos = 0;
    int m_writePos = RingSize;

    bool m_ack = false;
    bool m_nak = false;
    bool m_replyFlag = false;
    uint32_t m_replyAddress = 0;
    int m_replyCount = -1;   // bytes of the last memory reply; -1 none since the request
    uint8_t m_replyData[DeviceFrame::MaxReplyData] = {};
    uint8_t m_versionMajor = 0, m_versionMinor = 0, m_versionPatch = 0;
    uint8_t m_deviceType1 = 0, m_deviceType2 = 0;
    bool m_connectionCheck = false;

    bool m_downloadBusy = false;
    int m_workDepth = 0;
    bool m_endOfTestQueued = false;
    bool m_runLostQueued = false;
    bool m_connectedQueued = false;
    int m_pingsQueued = 0;
    bool m_pingBoxOpen = false;
};

