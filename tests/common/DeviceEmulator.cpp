/*
 * Emulates a serial device on the master side of a pseudo-terminal. A thread started in the
 * constructor runs Run, which polls the line, parses the host's frames in HandleInput, replies
 * through Answer and Send, and sends live-script steps as they fall due. Test code on other
 * threads sets the version, memory image, faults and pacing, and reads back the received frames.
 * All of that shared state is guarded by m_mutex, and Send expects its caller to hold the lock. A
 * frame carries its letter at offset 2 and its total length at offset 3, then a payload, then an
 * 8-bit sum of all preceding bytes and a carriage return.
 */
#include "DeviceEmulator.h"
#include "PtyPair.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace {
// A 1 MiB memory image; writes beyond it are dropped and reads beyond it return zero.
constexpr size_t MemorySize = 1u << 20;
// Ten bit times per byte at 19200 baud: 10 * 1e9 / 19200 gives 520833 ns after integer division.
constexpr int64_t ByteNs = 10LL * 1000000000LL / 19200;   // start, 8 data and stop bits

int64_t NowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

void SleepUntilNs(int64_t t)
{
    timespec ts{};
    ts.tv_sec = time_t(t / 1000000000LL);
    ts.tv_nsec = long(t % 1000000000LL);
    // Sleeps to an absolute deadline on the monotonic clock, so an interruption by a signal
    // resumes toward the same deadline without drift.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

// Big-endian order: 0x1234 becomes 0x12 followed by 0x34.
void PutWord(QByteArray &b, int offset, uint16_t v)
{
    b[offset] = char(v >> 8);
    b[offset + 1] = char(v & 0xFF);
}

void PutLong(QByteArray &b, int offset, uint32_t v)
{
    b[offset] = char(v >> 24);
    b[offset + 1] = char((v >> 16) & 0xFF);
    b[offset + 2] = char((v >> 8) & 0xFF);
    b[offset + 3] = char(v & 0xFF);
}

// Sums the bytes modulo 256; for example, 0xFF and 0x02 give 0x01.
uint8_t Sum(const QByteArray &b)
{
    unsigned s = 0;
    for (char c : b)
        s += uint8_t(c);
    return uint8_t(s);
}
}

// Only the first twelve slots are filled: VO2 runs 1000, 1010 … 1110 and HR runs 90 … 101, and
// VCO2 is 900+i only when co2Samples is set. The remaining slots stay zero.
TEmuRecord StoredTestRecord(uint16_t testId, uint16_t testType, bool co2Samples)
{
    TEmuRecord r;
    r.testId = testId;
    r.testType = testType;
    r.age = 35;
    r.gender = 1;
    r.height = 180;
    r.weight = 800;
    r.sampleCount = 12;
    r.atHr = 150;
    for (int i = 0; i < 12; ++i) {
        r.samples[i].vo2 = uint16_t(1000 + 10 * i);
        r.samples[i].veVo2 = 2500;
        r.samples[i].hr = uint16_t(90 + i);
        r.samples[i].vco2 = co2Samples ? uint16_t(900 + i) : 0;
    }
    return r;
}

QByteArray EncodeEmuRecord(const TEmuRecord &r, int recordSize)
{
    // The buffer is zero-filled so every byte the layout leaves alone reads 0. When testType is 4,
    // twenty words go at offsets 40–79; otherwise nineteen words go at 34–71, followed by the
    // level, zone and slope blocks up to 177.
    QByteArray b(recordSize, '\0');
    PutWord(b, 0, r.testId);
    b[4] = char(r.metric ? 17 : 0);
    PutWord(b, 10, r.age);
    PutWord(b, 12, r.gender);
    PutWord(b, 14, r.height);
    PutWord(b, 16, r.weight);
    PutWord(b, 20, r.testType);
    PutWord(b, 24, r.baroPress);
    PutWord(b, 26, r.relHum);
    PutWord(b, 28, r.temp);
    PutWord(b, 30, r.bmiTenths);
    PutWord(b, 32, r.duration);
    if (r.testType == 4) {
        PutWord(b, 22, r.goalWeight);
        const uint16_t rmrWords[] = {r.loseWeight, r.rmr, r.predRmr, r.percentPred, r.totalMr, r.activityKcal,
                                     r.exerciseKcal, r.starvationKcal, r.maintenanceKcal, r.totalKcal, r.ffm,
                                     r.fm, r.bodyFat, r.timeToGoal, r.timeToGoalEx, r.vo2, r.vco2, r.rq,
                                     r.feo2, r.feco2};
        for (int i = 0; i < 20; ++i)
            PutWord(b, 40 + 2 * i, rmrWords[i]);
    } else {
        const uint16_t exWords[] = {r.atHr, r.atVo2, r.atKcal, r.atIndex, r.maxHr, r.maxVo2, r.fitness,
                                    r.vtHr, r.vtVo2, r.vtKcal, r.rec1Hr, r.rec1Vo2, r.rec2Hr, r.rec2Vo2,
                                    r.minHr, r.minVo2, r.minKcal, r.maxKcal, r.vtIndex};
        for (int i = 0; i < 19; ++i)
            PutWord(b, 34 + 2 * i, exWords[i]);
        for (int i = 0; i < 21; ++i)
            PutWord(b, 80 + 2 * i, r.levelKcal[i]);
        for (int i = 0; i < 8; ++i) {
            PutWord(b, 130 + 2 * i, r.zoneHr[i]);
            PutWord(b, 146 + 2 * i, r.zoneKcal[i]);
        }
        // Signed values are stored as their 32-bit two's-complement pattern.
        PutLong(b, 170, uint32_t(r.slope));
        PutLong(b, 174, uint32_t(r.intercept));
    }
    b[296] = char(r.formatFlag);
    PutWord(b, 298, r.sampleCount);
    // Records of 2500 bytes or more use 20-byte slots with three CO2 words; smaller records use
    // 12-byte slots. All 100 slots are written, and the last 12-byte slot ends at 300 + 12*100 =
    // 1500, so recordSize must be at least 1500.
    const bool longLayout = recordSize >= 2500;
    const int slotSize = longLayout ? 20 : 12;
    for (int i = 0; i < 100; ++i) {
        const TEmuRecord::Slot &s = r.samples[i];
        const int o = 300 + slotSize * i;
        PutWord(b, o, s.vo2);
        PutWord(b, o + 2, s.veVo2);
        PutWord(b, o + 4, s.hr);
        PutWord(b, o + 6, s.feo2);
        b[o + 8] = char(s.mode);
        b[o + 9] = char(s.state);
        PutWord(b, o + 10, s.ve);
        if (longLayout) {
            PutWord(b, o + 12, s.vco2);
            PutWord(b, o + 14, s.feco2);
            PutWord(b, o + 16, s.veVco2);
        }
    }
    return b;
}

TDeviceEmulator::TDeviceEmulator()
    : m_memory(MemorySize, 0)
{
    // The defaults are set before StartLine launches the thread that reads them.
    SetVersion(3, 3, 0, "HC");
    SetSerialNumber("12345     ");
    StartLine(19200, [this] { Run(); });
}

TDeviceEmulator::~TDeviceEmulator()
{
    StopLine();
}

void TDeviceEmulator::Unplug()
{
    StopLine();
    HangUp();
}

void TDeviceEmulator::SetVersion(uint8_t major, uint8_t minor, uint8_t patch, const QByteArray &typeLetters,
                                 int replyLength)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The payload is three version bytes plus at most two type letters, so "HC" gives 5 bytes and
    // an 11-byte frame.
    m_versionPayload = QByteArray();
    m_versionPayload.append(char(major));
    m_versionPayload.append(char(minor));
    m_versionPayload.append(char(patch));
    m_versionPayload.append(typeLetters.left(2));
    m_versionLength = replyLength;
}

void TDeviceEmulator::WriteMemory(uint32_t address, const QByteArray &bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (int i = 0; i < bytes.size(); ++i)
        if (address + uint32_t(i) < m_memory.size())
            m_memory[address + i] = uint8_t(bytes[i]);
}

void TDeviceEmulator::WriteWord(uint32_t address, uint16_t value)
{
    QByteArray b(2, '\0');
    PutWord(b, 0, value);
    WriteMemory(address, b);
}

void TDeviceEmulator::WriteLong(uint32_t address, uint32_t value)
{
    QByteArray b(4, '\0');
    PutLong(b, 0, value);
    WriteMemory(address, b);
}

void TDeviceEmulator::SetSerialNumber(const QByteArray &text)
{
    // Cut to 10 bytes and padded with spaces, so "123" gains seven blanks.
    QByteArray b = text.left(10);
    b.append(QByteArray(10 - b.size(), ' '));
    WriteMemory(70, b);
}

void TDeviceEmulator::SetRMRMode(bool rmr)
{
    WriteMemory(2, QByteArray(1, rmr ? 'R' : 'E'));
}

void TDeviceEmulator::StoreTests(const QList<TEmuRecord> &records, int recordSize, uint32_t ringBase,
                                 uint16_t ringSize, uint16_t newestIndex)
{
    // Ring header: base address, slot count, newest index and record count. None of these writes
    // is checked against ringSize.
    WriteLong(65000, ringBase);
    WriteWord(65004, ringSize);
    WriteWord(65012, newestIndex);
    WriteWord(65014, uint16_t(records.size()));
    // The newest record sits at newestIndex, older ones before it around the ring.
    int index = newestIndex;
    // Walks the list from newest to oldest, stepping the slot index back and wrapping from 0 to
    // ringSize-1. For example, three records with newestIndex 0 and ringSize 10 land in slots 0, 9
    // and 8.
    for (int i = int(records.size()) - 1; i >= 0; --i) {
        WriteMemory(ringBase + uint32_t(index) * uint32_t(recordSize), EncodeEmuRecord(records[i], recordSize));
        index = index == 0 ? ringSize - 1 : index - 1;
    }
    if (!records.isEmpty())
        WriteWord(150, records.last().testId);
}

void TDeviceEmulator::SetFault(Fault fault, int count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fault = fault;
    m_faultCount = count;
}

void TDeviceEmulator::SetPacing(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pacing = on;
}

void TDeviceEmulator::SetLiveScript(const QList<ScriptStep> &steps)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_script = steps;
}

// The length byte counts the whole frame, payload plus 6 bytes of framing; an empty payload
// therefore gives a 6-byte frame whose length byte is 6.
QByteArray TDeviceEmulator::DeviceFrame(uint8_t letter, const QByteArray &payload)
{
    QByteArray f;
    f.append(':');
    f.append('D');
    f.append(char(letter));
    f.append(char(payload.size() + 6));
    f.append(payload);
    f.append(char(Sum(f)));
    f.append('\r');
    return f;
}

QByteArray TDeviceEmulator::StateFrame(uint8_t screen, uint8_t mode, uint16_t seconds, uint16_t hrTenths)
{
    // Bytes 0 and 1 of the payload stay zero.
    QByteArray p(8, '\0');
    PutWord(p, 2, hrTenths);
    PutWord(p, 4, seconds);
    p[6] = char(mode);
    p[7] = char(screen);
    return DeviceFrame('g', p);
}

QByteArray TDeviceEmulator::StatusFrame(uint8_t code)
{
    return DeviceFrame('S', QByteArray(1, char(code)));
}

QByteArray TDeviceEmulator::SampleFrame(uint16_t index, int16_t vo2, int16_t hr, int16_t veVo2, uint8_t mode,
                                        uint8_t state, bool co2, int16_t vco2, int16_t feo2, int16_t feco2,
                                        int16_t veVco2)
{
    // A 10-byte payload, or 18 bytes with the CO2 words; signed values go out as their 16-bit
    // pattern.
    QByteArray p(co2 ? 18 : 10, '\0');
    PutWord(p, 0, index);
    PutWord(p, 2, uint16_t(vo2));
    PutWord(p, 4, uint16_t(hr));
    PutWord(p, 6, uint16_t(veVo2));
    p[8] = char(mode);
    p[9] = char(state);
    if (co2) {
        PutWord(p, 10, uint16_t(vco2));
        PutWord(p, 12, uint16_t(feo2));
        PutWord(p, 14, uint16_t(feco2));
        PutWord(p, 16, uint16_t(veVco2));
    }
    return DeviceFrame('J', p);
}

void TDeviceEmulator::SendRaw(const QByteArray &bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The lock is taken here because Send touches shared state and the descriptor.
    Send(bytes);
}

void TDeviceEmulator::SendPing()
{
    SendRaw(DeviceFrame('P', QByteArray()));
}

QList<QByteArray> TDeviceEmulator::ReceivedFrames() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Returns a copy, so callers can read it after the lock is released.
    return m_frames;
}

int TDeviceEmulator::CountReceived(char letter) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int n = 0;
    for (const QByteArray &f : m_frames)
        if (f.size() > 2 && f[2] == letter)
            ++n;
    return n;
}

int TDeviceEmulator::BlankCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_blanks;
}

// m_input is left alone, so a partly received frame survives the clear.
void TDeviceEmulator::ClearReceived()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_frames.clear();
    m_blanks = 0;
    m_bytesIn = 0;
    m_bytesOut = 0;
}

qint64 TDeviceEmulator::BytesIn() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bytesIn;
}

qint64 TDeviceEmulator::BytesOut() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bytesOut;
}

bool TDeviceEmulator::WaitForReceived(char letter, int count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate is recounted after every notify from HandleInput, so spurious wake-ups do no
    // harm; the wait returns false if the timeout passes first.
    return m_received.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        int n = 0;
        for (const QByteArray &f : m_frames)
            if (f.size() > 2 && f[2] == letter)
                ++n;
        return n >= count;
    });
}

void TDeviceEmulator::Run()
{
    uint8_t buf[512];
    while (!m_stop) {
        int timeout = 50;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The poll timeout shrinks to the next due step, rounded down to whole milliseconds
            // and never below 0. It is capped at 50 ms, so m_stop is noticed quickly.
            if (!m_due.empty())
                timeout = int(std::max<int64_t>(0, (m_due.front().at - NowNs()) / 1000000));
        }
        pollfd fds[2] = {{m_master, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        const int ready = ::poll(fds, m_wake[0] >= 0 ? 2 : 1, std::min(timeout, 50));
        if (m_stop)
            break;
        if (ready > 0 && (fds[0].revents & POLLIN)) {
            // Read and answered in one go, so IsLineQuiet never sees bytes taken but not answered.
            std::lock_guard<std::mutex> lock(m_mutex);
            const ssize_t got = ::read(m_master, buf, sizeof buf);
            if (got > 0)
                HandleInput(buf, int(got));
        } else if (ready > 0 && (fds[0].revents & (POLLHUP | POLLERR))) {
            usleep(2000);
        }
        // Play the live script's steps that are due.
        for (;;) {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_due.empty() || m_due.front().at > NowNs())
                break;
            Send(m_due.front().bytes);
            m_due.pop_front();
        }
    }
}

void TDeviceEmulator::HandleInput(const uint8_t *bytes, int count)
{
    // The arrival time is taken before parsing so pacing counts from when the bytes came in.
    const int64_t arrived = NowNs();
    m_bytesIn += count;
    m_input.append(reinterpret_cast<const char *>(bytes), count);
    for (;;) {
        // Resynchronises on ':' and counts blanks skipped between frames.
        while (!m_input.isEmpty() && m_input[0] != ':') {
            if (m_input[0] == ' ')
                ++m_blanks;
            m_input.remove(0, 1);
        }
        if (m_input.size() < 4)
            return;
        const int n = uint8_t(m_input[3]);
        // A length outside 6–64 cannot be a frame. Only the leading ':' is dropped, so a real
        // frame later in the buffer can still be found.
        if (n < 6 || n > 64) {
            m_input.remove(0, 1);
            continue;
        }
        if (m_input.size() < n)
            return;
        const QByteArray frame = m_input.left(n);
        // A bad sum gets the same 0x15 byte the Nak fault sends. Again only one byte is dropped,
        // so a frame hidden behind the bad one is still found.
        if (uint8_t(frame[n - 2]) != Sum(frame.left(n - 2))) {
            m_input.remove(0, 1);
            Send(QByteArray(1, char(0x15)));
            continue;
        }
        m_input.remove(0, n);
        m_frames.append(frame);
        m_received.notify_all();
        // For example, a 10-byte frame that arrives at t keeps the line busy until t + 10 * 520833
        // ns, about 5.2 ms, before the first reply byte is timed.
        if (m_pacing) {
            // The host's bytes take their wire time to arrive before the device can answer.
            m_lineFreeNs = std::max(m_lineFreeNs, arrived) + int64_t(n) * ByteNs;
        }
        Answer(frame);
    }
}

QByteArray TDeviceEmulator::MemoryReply(uint32_t address, int count)
{
    // The payload echoes the 24-bit address and the count, then the bytes, with zeros past the end
    // of memory.
    QByteArray p;
    p.append(char((address >> 16) & 0xFF));
    p.append(char((address >> 8) & 0xFF));
    p.append(char(address & 0xFF));
    p.append(char(count));
    for (int i = 0; i < count; ++i)
        p.append(char(address + uint32_t(i) < m_memory.size() ? m_memory[address + i] : 0));
    return DeviceFrame('r', p);
}

void TDeviceEmulator::Answer(const QByteArray &frame)
{
    const char letter = frame[2];
    if (letter == 'P')
        return;   // the host's answer to a ping wants none
    Fault fault = NoFault;
    // A count of 0 means no fault, a positive count is used up one answered frame at a time, and a
    // negative count never runs out. Pings return before this point, so they use up nothing.
    if (m_faultCount != 0) {
        fault = m_fault;
        if (m_faultCount > 0)
            --m_faultCount;
    }
    if (fault == Silence)
        return;
    if (fault == Nak) {
        Send(QByteArray(1, char(0x15)));
        return;
    }
    QByteArray reply;
    if (letter == 'V') {
        QByteArray payload = m_versionPayload;
        // A set length cuts the payload to that length minus 6; for example, 10 keeps 4 bytes,
        // dropping the second type letter.
        if (m_versionLength > 0)
            payload = payload.left(std::max(0, m_versionLength - 6));
        reply = DeviceFrame('V', payload);
    } else if (letter == 'r' && frame.size() >= 11) {
        const uint32_t address = (uint32_t(uint8_t(frame[4])) << 16) | (uint32_t(uint8_t(frame[5])) << 8)
                                 | uint8_t(frame[6]);
        reply = MemoryReply(address, std::min(25, int(uint8_t(frame[7]))));
    } else if (letter == 'Q') {
        const int64_t start = NowNs();
        int64_t at = start;
        for (const ScriptStep &step : m_script) {
            at += int64_t(step.afterMs) * 1000000LL;
            m_due.push_back({at, step.bytes});
        }
    }
    // Every answered frame gets the 0x06 byte, whatever its letter; only 'V' and 'r' follow it
    // with a reply frame.
    QByteArray out;
    if (fault == Garbage)
        out.append(QByteArray("\x00\xffxyz:\x01\x02:Dr\xf0junk:D", 17));
    out.append(char(0x06));
    if (fault == CorruptChecksum && !reply.isEmpty())
        reply[reply.size() - 2] = char(reply[reply.size() - 2] ^ 0x5A);
    // The reply goes out in 3-byte pieces 3 ms apart, with the lock still held, so the host has to
    // rebuild the frame from several reads.
    if (fault == SplitReplies && !reply.isEmpty()) {
        Send(out);
        for (int i = 0; i < reply.size(); i += 3) {
            usleep(3000);
            Send(reply.mid(i, 3));
        }
        return;
    }
    out.append(reply);
    Send(out);
}

void TDeviceEmulator::Send(const QByteArray &bytes)
{
    // Sends nothing once the master side is closed or when there are no bytes, so m_bytesOut
    // counts only bytes handed to the line.
    if (m_master < 0 || bytes.isEmpty())
        return;
    m_bytesOut += bytes.size();
    // Without pacing, writes retry after EAGAIN or EINTR and give up on any other error.
    if (!m_pacing) {
        const char *p = bytes.constData();
        qsizetype left = bytes.size();
        while (left > 0) {
            const ssize_t w = ::write(m_master, p, size_t(left));
            if (w < 0) {
                if (errno == EAGAIN || errno == EINTR) {
                    usleep(500);
                    continue;
                }
                return;
            }
            p += w;
            left -= w;
        }
        return;
    }
    // One byte at a time at the line's pace, from when the line is free.
    int64_t t = std::max(m_lineFreeNs, NowNs());
    for (char c : bytes) {
        t += ByteNs;
        SleepUntilNs(t);
        while (::write(m_master, &c, 1) < 0 && (errno == EAGAIN || errno == EINTR))
            usleep(200);
    }
    m_lineFreeNs = t;
}
