#pragma once

#include "PtyPair.h"

#include "device/SerComm.h"
#include "platform/serial/SerialPort.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

// A stored test as the Pulsavo keeps it, field by field, for building memory images.
struct TEmuRecord {
    uint16_t testId = 0;
    bool metric = true;
    uint16_t age = 0, gender = 0, height = 0, weight = 0, goalWeight = 0, testType = 0;
    uint16_t baroPress = 0, relHum = 0, temp = 0, bmiTenths = 0, duration = 0;
    // Exercise tests.
    uint16_t atHr = 0, atVo2 = 0, atKcal = 0, atIndex = 0, maxHr = 0, maxVo2 = 0, fitness = 0;
    uint16_t vtHr = 0, vtVo2 = 0, vtKcal = 0, rec1Hr = 0, rec1Vo2 = 0, rec2Hr = 0, rec2Vo2 = 0;
    uint16_t minHr = 0, minVo2 = 0, minKcal = 0, maxKcal = 0, vtIndex = 0;
    uint16_t levelKcal[21] = {};
    uint16_t zoneHr[8] = {};     // zone 0 low, zone 0 high, zone 1 low, ...
    uint16_t zoneKcal[8] = {};
    int32_t slope = 0, intercept = 0;
    // RMR tests.
    uint16_t loseWeight = 0, rmr = 0, predRmr = 0, percentPred = 0, totalMr = 0;
    uint16_t activityKcal = 0, exerciseKcal = 0, starvationKcal = 0, maintenanceKcal = 0, totalKcal = 0;
    uint16_t ffm = 0, fm = 0, bodyFat = 0, timeToGoal = 0, timeToGoalEx = 0;
    uint16_t vo2 = 0, vco2 = 0, rq = 0, feo2 = 0, feco2 = 0;
    // Samples.
    uint8_t formatFlag = 1;
    uint16_t sampleCount = 0;
    struct Slot {
        uint16_t vo2 = 0, veVo2 = 0, hr = 0, feo2 = 0, ve = 0, vco2 = 0, feco2 = 0, veVco2 = 0;
        uint8_t mode = 0, state = 0;
    };
    Slot samples[100];
};

// Record bytes in the short (1500) or long (2500) layout.
QByteArray EncodeEmuRecord(const TEmuRecord &record, int recordSize);

// A plain stored test of twelve samples for the download tests: a 35-year-old of 80.0 kg,
// the samples with or without VCO2.
TEmuRecord StoredTestRecord(uint16_t testId, uint16_t testType, bool co2Samples);

// A Pulsavo on the master side of a pseudo-terminal. The program opens SlavePath() with its
// real serial code. A helper thread answers version requests, memory reads, keys and the
// start-test frame, and plays a scripted live test; faults can be switched on per answer.
class TDeviceEmulator : public TPtyEmulatorLine
{
public:
    enum Fault { NoFault, Silence, Nak, CorruptChecksum, SplitReplies, Garbage };

    TDeviceEmulator();
    ~TDeviceEmulator();
    TDeviceEmulator(const TDeviceEmulator &) = delete;
    TDeviceEmulator &operator=(const TDeviceEmulator &) = delete;

    // Version reply; typeLetters "HC" for a CO2 device (11-byte reply), one letter for a
    // 10-byte reply. replyLength other than 0 cuts the reply's payload to that frame length.
    void SetVersion(uint8_t major, uint8_t minor, uint8_t patch, const QByteArray &typeLetters, int replyLength = 0);

    // Memory image.
    void WriteMemory(uint32_t address, const QByteArray &bytes);
    void WriteWord(uint32_t address, uint16_t value);
    void WriteLong(uint32_t address, uint32_t value);
    void SetSerialNumber(const QByteArray &text);   // 10 bytes at 70
    void SetRMRMode(bool rmr);
    // Ring header and the stored tests, newest last in the list.
    void StoreTests(const QList<TEmuRecord> &records, int recordSize, uint32_t ringBase, uint16_t ringSize,
                    uint16_t newestIndex);

    // Answers to the next count host frames that expect one (-1: all of them).
    void SetFault(Fault fault, int count = -1);
    // Reply bytes paced at 19200 baud, as the real line would carry them.
    void SetPacing(bool on);

    // A live test played after the start-test frame: each step is a device frame sent
    // afterMs after the one before.
    struct ScriptStep {
        int afterMs;
        QByteArray bytes;
    };
    void SetLiveScript(const QList<ScriptStep> &steps);
    static QByteArray DeviceFrame(uint8_t letter, const QByteArray &payload);
    static QByteArray StateFrame(uint8_t screen, uint8_t mode, uint16_t seconds, uint16_t hrTenths);
    static QByteArray StatusFrame(uint8_t code);
    static QByteArray SampleFrame(uint16_t index, int16_t vo2, int16_t hr, int16_t veVo2, uint8_t mode, uint8_t state,
                                  bool co2, int16_t vco2 = 0, int16_t feo2 = 0, int16_t feco2 = 0, int16_t veVco2 = 0);

    // The cable pulled: the master side closes, the program's end of the line hangs up.
    void Unplug();

    // Sends bytes unasked (pings, frames, noise).
    void SendRaw(const QByteArray &bytes);
    void SendPing();

    // What the host sent.
    QList<QByteArray> ReceivedFrames() const;
    int CountReceived(char letter) const;
    int BlankCount() const;
    // Bytes that crossed the line each way since the last ClearReceived.
    qint64 BytesIn() const;
    qint64 BytesOut() const;
    void ClearReceived();
    // Waits (without an event loop) until the host has sent count frames with that letter.
    bool WaitForReceived(char letter, int count, int timeoutMs) const;

private:
    void Run();
    void HandleInput(const uint8_t *bytes, int count);
    void Answer(const QByteArray &frame);
    void Send(const QByteArray &bytes);
    void SendPaced(const QByteArray &bytes);
    QByteArray MemoryReply(uint32_t address, int count);

    mutable std::condition_variable m_received;
    std::vector<uint8_t> m_memory;
    QByteArray m_versionPayload;
    int m_versionLength = 0;
    Fault m_fault = NoFault;
    int m_faultCount = 0;
    bool m_pacing = false;
    QList<ScriptStep> m_script;
    QByteArray m_input;
    QList<QByteArray> m_frames;
    int m_blanks = 0;
    qint64 m_bytesIn = 0;
    qint64 m_bytesOut = 0;
    int64_t m_lineFreeNs = 0;   // when the paced line is free for the next byte
    struct Due {
        int64_t at;
        QByteArray bytes;
    };
    std::deque<Due> m_due;      // live script steps still to send
};

// The device link's waits ended by the line: a wait ends when its answer came, or once its
// time is over and the emulator on the link's port has gone quiet, so a loaded machine cannot
// make an answer late.
class TQuietLineLinkClock : public TLinkClock
{
public:
    explicit TQuietLineLinkClock(TSerialCommunications &link) : m_link(link) {}
    bool WaitFor(int ms, const std::function<bool()> &done) override
    {
        // A frame still in the port's own buffer has not reached the line: on a loaded machine
        // the line looks quiet before the emulator ever saw it.
        return WaitForReplyOrQuietLine(m_link.PortName(), ms, done,
                                       [this] { return m_link.Transport().OutputBufferUsed() == 0; });
    }

private:
    TSerialCommunications &m_link;
};
