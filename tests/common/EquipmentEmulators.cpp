/*
 * Emulated serial equipment sits on the master side of a pseudo-terminal, with a few test helpers
 * that wait on drivers. The base constructor hands Run to StartLine. Run polls the master for
 * input, sends delayed replies once they are due, and appends what it reads to m_input. It then
 * calls the subclass's HandleInput while holding m_mutex. Each HandleInput cuts out complete
 * commands and calls Answer, which logs the command, wakes any waiters, applies the fault
 * TakeFault picks, and then sends, delays or holds the reply. The test-side setters and readers
 * take the same mutex, so they never see a half-handled command.
 */
#include "EquipmentEmulators.h"

#include "WaitUntil.h"
#include <QTimer>
#include "PtyPair.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#include <utility>

namespace {
int64_t MonotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // The monotonic clock is used so that log times and due times ignore changes to the wall
    // clock.
    return int64_t(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// These are the ASCII ACK and NAK control bytes that Lode replies carry after "address,".
constexpr char Ack = 0x06;
constexpr char Nak = 0x15;

}

// ---- TEquipmentEmulator ----

TEquipmentEmulator::TEquipmentEmulator(int baud)
    : m_startNs(MonotonicNs())
{
    StartLine(baud, [this] { Run(); });
}

TEquipmentEmulator::~TEquipmentEmulator()
{
    // Subclass destructors have already stopped the thread, because Run calls the virtual
    // HandleInput, whose override is gone by the time this base destructor runs.
    Shutdown();
}

void TEquipmentEmulator::Shutdown()
{
    StopLine();
}

void TEquipmentEmulator::Unplug()
{
    StopLine();
    // Shutdown stops the helper thread first, so nothing is answered once the line has hung up.
    HangUp();
}

void TEquipmentEmulator::ReleaseLate()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Held replies go out in the order they were held, under the mutex, so they cannot interleave
    // with a reply Run is writing.
    for (const QByteArray &reply : std::as_const(m_held))
        SendNow(reply);
    m_held.clear();
}

void TEquipmentEmulator::SetReplyDelay(int ms)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only replies answered after this call are affected; replies already queued keep their due
    // time.
    m_replyDelayMs = ms;
}

int64_t TEquipmentEmulator::NowMs() const
{
    // For example, 2.5 s after construction this returns 2500.
    return (MonotonicNs() - m_startNs) / 1000000;
}

void TEquipmentEmulator::SetFault(Fault fault, int count, const QByteArray &onlyFor)
{
    // A count of -1 never runs out, and 0 makes TakeFault return NoFault at once; each call
    // replaces the previous fault.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fault = fault;
    m_faultCount = count;
    m_faultFor = onlyFor;
}

void TEquipmentEmulator::SendUnasked(const QByteArray &bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    SendNow(bytes);
}

QList<TEquipmentEmulator::Entry> TEquipmentEmulator::Log() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_log;
}

QList<QByteArray> TEquipmentEmulator::Commands() const
{
    // Log copies the entries under the lock, so Unframe runs on the copy without holding it.
    const QList<Entry> log = Log();
    QList<QByteArray> out;
    for (const Entry &e : log)
        out.append(Unframe(e.Command));
    return out;
}

int TEquipmentEmulator::CountCommand(const QByteArray &command) const
{
    // The count compares unframed commands, so "SP100" matches a Lode command that arrived as
    // "1,SP100\r".
    return int(Commands().count(command));
}

void TEquipmentEmulator::ClearLog()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_log.clear();
}

bool TEquipmentEmulator::WaitForCommand(const QByteArray &command, int count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate is checked again on each notify_all from Answer and once more at timeout; it
    // counts the whole log, so ClearLog sets the count back to zero.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        int n = 0;
        for (const Entry &e : m_log)
            if (Unframe(e.Command) == command)
                ++n;
        return n >= count;
    });
}

// This runs under the mutex from Answer. With count 2, the first matching call leaves 1 and
// returns the fault; the second reaches 0, clears m_fault and still returns it; the third returns
// NoFault. Commands that do not match onlyFor use up no count.
TEquipmentEmulator::Fault TEquipmentEmulator::TakeFault(const QByteArray &command)
{
    if (m_fault == NoFault || m_faultCount == 0)
        return NoFault;
    if (!m_faultFor.isEmpty() && !Unframe(command).startsWith(m_faultFor))
        return NoFault;
    if (m_faultCount > 0 && --m_faultCount == 0) {
        const Fault f = m_fault;
        m_fault = NoFault;
        return f;
    }
    return m_fault;
}

TEquipmentEmulator::Fault TEquipmentEmulator::Answer(const QByteArray &command, QByteArray reply,
                                                     const QByteArray &refused, const QByteArray &notANumber)
{
    // The command is logged before any fault applies, so even a Silence command shows in Log and
    // wakes WaitForCommand.
    m_log.append({NowMs(), command});
    m_changed.notify_all();
    const Fault fault = TakeFault(command);
    switch (fault) {
    case NoFault:
        break;
    case Silence:
        return fault;
    case Late:
        // A Late reply is held as it is, and it is never delayed as well.
        m_held.append(reply);
        return fault;
    case Refuse:
        reply = refused.isEmpty() ? reply : refused;
        break;
    case RefuseThenReply:
        // When refused is empty, RefuseThenReply sends only the plain reply.
        reply.prepend(refused);
        break;
    case NotANumber:
        reply = notANumber.isEmpty() ? reply : notANumber;
        break;
    case StrayBytes:
        // The explicit length of 3 is needed because the literal starts with a NUL byte, where a
        // length-less constructor would stop.
        reply.prepend(QByteArray("\x00\x7f#", 3));
        break;
    case NoTerminator:
        // This strips every trailing CR and LF, so ErgoSana's "B085\r\n" becomes "B085"; treadmill
        // replies have no terminator and are unchanged.
        while (reply.endsWith('\n') || reply.endsWith('\r'))
            reply.chop(1);
        break;
    }
    // Run sends delayed replies only from the front of the list, so they leave in the order they
    // were answered.
    if (m_replyDelayMs > 0)
        m_delayed.append({MonotonicNs() + int64_t(m_replyDelayMs) * 1000000, reply});
    else
        SendNow(reply);
    return fault;
}

void TEquipmentEmulator::SendNow(const QByteArray &bytes)
{
    qsizetype sent = 0;
    // A zero write, EAGAIN or EINTR waits 1 ms and tries again; any other error drops the rest of
    // the bytes.
    while (sent < bytes.size() && !m_stop) {
        const ssize_t n = ::write(m_master, bytes.constData() + sent, size_t(bytes.size() - sent));
        if (n > 0)
            sent += n;
        else if (n < 0 && errno != EAGAIN && errno != EINTR)
            return;
        else
            usleep(1000);
    }
}

void TEquipmentEmulator::Run()
{
    char buf[256];
    while (!m_stop) {
        pollfd fds[2] = {{m_master, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        // The 20 ms limit keeps m_stop checked regularly. Any delayed reply shortens the wait to
        // its due time: one due in 7.4 ms gives 7, and one overdue by 3 ms gives -3, which is
        // clamped to 0.
        int timeoutMs = 20;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (const Delayed &d : std::as_const(m_delayed))
                timeoutMs = std::clamp(int((d.DueNs - MonotonicNs()) / 1000000), 0, timeoutMs);
        }
        // The second descriptor is polled only while m_wake[0] is open.
        const int ready = ::poll(fds, m_wake[0] >= 0 ? 2 : 1, timeoutMs);
        if (m_stop)
            break;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Due replies go out before new input is read, so a delayed reply precedes replies to
            // later commands.
            while (!m_delayed.isEmpty() && m_delayed.first().DueNs <= MonotonicNs())
                SendNow(m_delayed.takeFirst().Bytes);
        }
        if (ready > 0 && (fds[0].revents & POLLIN)) {
            // Read and answered in one go, so IsLineQuiet never sees bytes taken but not answered.
            std::lock_guard<std::mutex> lock(m_mutex);
            // At most 256 bytes are read per pass; a partial command stays in m_input until its
            // terminator arrives.
            const ssize_t got = ::read(m_master, buf, sizeof buf);
            if (got > 0) {
                m_input.append(buf, int(got));
                HandleInput(m_input);
            }
        } else if (ready > 0 && (fds[0].revents & (POLLHUP | POLLERR))) {
            // On a hangup or error without input, poll returns at once, so this short sleep keeps
            // the loop from spinning.
            usleep(2000);
        }
    }
}

// ---- The reply window measured by the line ----

bool TQuietLineReplyClock::WindowMayEnd(const QString &port)
{
    // A port with no emulator ends its window on real time alone.
    const TPtyEmulatorLine *line = TPtyEmulatorLine::OnPort(port);
    return !line || line->IsLineQuiet();
}

void TInterveningClock::WindowOpened(const QString &)
{
    // std::exchange clears during before it runs, so it runs once. singleShot(0) runs it later
    // from the event loop, not inside the driver's call. An empty when matches the first window.
    if (during && (!when || when()))
        if (auto act = std::exchange(during, nullptr))
            QTimer::singleShot(0, [act] { act(); });
}

bool SettleDriver(const TExerciseDevice &driver, int timeoutMs)
{
    return WaitUntil([&] { return driver.Idle(); }, timeoutMs);
}

bool AnsweredOk(const std::function<void(TCommandDone)> &send, int timeoutMs)
{
    // If the callback does not come within timeoutMs, ok stays false.
    bool done = false, ok = false;
    send([&](bool answered) {
        done = true;
        ok = answered;
    });
    WaitUntil([&] { return done; }, timeoutMs);
    return ok;
}

float ReadingOf(const std::function<void(TReadingDone)> &read, int timeoutMs)
{
    bool done = false;
    // A reading that does not arrive in time returns -1.
    float value = -1.0f;
    read([&](float v) {
        done = true;
        value = v;
    });
    WaitUntil([&] { return done; }, timeoutMs);
    return value;
}

TQuietLineReplyClock &QuietLineReplyClock()
{
    // This is a function-local static, made on first use and shared by every driver that uses it.
    static TQuietLineReplyClock clock;
    return clock;
}

// ---- Lode ----

TLodeEmulator::TLodeEmulator(int address)
    : TEquipmentEmulator(9600)
    , m_address(address)
{
}

TLodeEmulator::~TLodeEmulator()
{
    Shutdown();
}

void TLodeEmulator::SetCadence(int rpm)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cadence = rpm;
}

void TLodeEmulator::SetVersion(const QByteArray &text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_version = text;
}

void TLodeEmulator::SetSerialNumber(const QByteArray &text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_serial = text;
}

int TLodeEmulator::PowerSetPoint() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_power;
}

// For example, "1,SP100\r" becomes "SP100"; a command without a comma loses only its CR.
QByteArray TLodeEmulator::Unframe(const QByteArray &command) const
{
    QByteArray c = command;
    if (c.endsWith('\r'))
        c.chop(1);
    const int comma = int(c.indexOf(','));
    return comma < 0 ? c : c.mid(comma + 1);
}

void TLodeEmulator::HandleInput(QByteArray &input)
{
    for (;;) {
        const int cr = int(input.indexOf('\r'));
        if (cr < 0)
            return;
        const QByteArray command = input.left(cr + 1);
        input.remove(0, cr + 1);
        const int comma = int(command.indexOf(','));
        bool ok = false;
        // Commands for another address, such as "2,TR\r" when m_address is 1, or an address that
        // is not a number, are skipped without being logged.
        const int address = comma < 0 ? -1 : command.left(comma).toInt(&ok);
        if (!ok || address != m_address)
            continue;   // another unit's command, or no command at all
        const QByteArray text = Unframe(command);
        const QByteArray head = QByteArray::number(m_address) + ',';
        const QByteArray ack = head + Ack + '\r';
        const QByteArray nak = head + Nak + '\r';
        // Only the Refuse fault stops the mode change; under Silence or Late, TR still enters
        // remote control.
        if (text == "TR" || text == "MM") {
            if (Answer(command, ack, nak) != Refuse)
                m_remote = text == "TR";
        } else if (text.startsWith("SP")) {
            bool number = false;
            const int watts = text.mid(2).toInt(&number);
            // A set-point outside 0 to 2500 W gets NAK with no refusal variant. An acknowledged
            // set-point is stored only in remote control.
            if (number && watts >= 0 && watts <= 2500) {
                if (Answer(command, ack, nak) != Refuse && m_remote)
                    m_power = watts;
            } else {
                Answer(command, nak);
            }
        } else if (text == "RM") {
            Answer(command, head + QByteArray::number(m_cadence) + '\r', nak, head + "6x\r");
        } else if (text == "PM") {
            // PM reads 0 W until "TR" has been taken.
            Answer(command, head + QByteArray::number(m_remote ? m_power : 0) + '\r', nak, head + "1o0\r");
        } else if (text == "VR") {
            // VR and SN have no refusal reply, so the Refuse fault sends their plain reply.
            Answer(command, head + m_version + '\r');
        } else if (text == "SN") {
            Answer(command, head + m_serial + '\r');
        } else {
            Answer(command, nak);
        }
    }
}

// ---- ErgoSana ----

TErgoSanaEmulator::TErgoSanaEmulator()
    : TEquipmentEmulator(4800)
{
}

TErgoSanaEmulator::~TErgoSanaEmulator()
{
    Shutdown();
}

void TErgoSanaEmulator::SetCadence(int rpm)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cadence = rpm;
}

int TErgoSanaEmulator::PowerSetPoint() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_power;
}

QByteArray TErgoSanaEmulator::Unframe(const QByteArray &command) const
{
    QByteArray c = command;
    while (c.endsWith('\n') || c.endsWith('\r'))
        c.chop(1);
    return c;
}

void TErgoSanaEmulator::HandleInput(QByteArray &input)
{
    for (;;) {
        // Only CR LF ends a command; a lone CR waits for more input.
        const int lf = int(input.indexOf("\r\n"));
        if (lf < 0)
            return;
        const QByteArray command = input.left(lf + 2);
        input.remove(0, lf + 2);
        const QByteArray text = Unframe(command);
        if (text == "s" || text == "F") {
            if (Answer(command, "B\r\n", "X\r\n") != Refuse && text == "s")
                m_remote = true;
        } else if (text.size() >= 2 && text[0] == 'W') {
            bool number = false;
            const int watts = text.mid(1).toInt(&number);
            // The reply echoes the watts padded to three digits, so "W85" gives "B085\r\n". A
            // non-number parses to 0 and is answered "B000" but not stored; there is no range
            // check.
            if (Answer(command, "B" + QByteArray::number(watts).rightJustified(3, '0') + "\r\n", "X\r\n") != Refuse
                && number && m_remote)
                m_power = watts;
        } else if (text == "D") {
            Answer(command, "B" + QByteArray::number(m_cadence).rightJustified(3, '0') + "\r\n", "X\r\n", "Bx7\r\n");
        } else {
            Answer(command, "X\r\n");
        }
    }
}

// ---- Treadmill ----

TTreadmillEmulator::TTreadmillEmulator()
    : TEquipmentEmulator(4800)
{
}

TTreadmillEmulator::~TTreadmillEmulator()
{
    Shutdown();
}

int TTreadmillEmulator::SpeedTenths() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_speed;
}

int TTreadmillEmulator::GradeTenths() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_grade;
}

bool TTreadmillEmulator::BeltRunning() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_belt;
}

void TTreadmillEmulator::HandleInput(QByteArray &input)
{
    // 0xBF refuses a command, and 0xBE answers a value out of range.
    const QByteArray refuse(1, char(0xBF));
    while (!input.isEmpty()) {
        const uint8_t code = uint8_t(input[0]);
        // The acknowledgement is the command plus 0x10, so 0xA1 is acknowledged with 0xB1.
        const QByteArray ack(1, char(code + 0x10));
        if (code == 0xA3 || code == 0xA4) {
            // A3 and A4 need all five bytes; an incomplete one stays in input.
            if (input.size() < 5)
                return;
            const QByteArray command = input.left(5);
            input.remove(0, 5);
            bool number = false;
            const int value = command.mid(1).toInt(&number);
            // The four digits are tenths: speed may be 0 to 120 and grade 0 to 250, so "0045" is
            // 45.
            if (!number || value < 0 || value > (code == 0xA3 ? 120 : 250)) {
                Answer(command, QByteArray(1, char(0xBE)));
                continue;
            }
            if (Answer(command, ack, refuse) != Refuse)
                (code == 0xA3 ? m_speed : m_grade) = value;
            continue;
        }
        const QByteArray command = input.left(1);
        input.remove(0, 1);
        switch (code) {
        case 0xAA:
        case 0xAC:
            Answer(command, ack, refuse);
            break;
        case 0xA1:
            // The belt state changes before Answer, so it changes even under Refuse or Silence.
            m_belt = true;
            Answer(command, ack, refuse);
            break;
        case 0xA2:
            m_belt = false;
            Answer(command, ack, refuse);
            break;
        case 0xC1:
            // The literal is split after "\xD1" so that the hex escape does not swallow the '0'
            // that follows.
            Answer(command, "\xD1" + QByteArray::number(m_speed).rightJustified(4, '0'), refuse, "\xD1" "0x25");
            break;
        case 0xC2:
            Answer(command, "\xD2" + QByteArray::number(m_grade).rightJustified(4, '0'), refuse, "\xD2" "0x25");
            break;
        default:
            Answer(command, refuse);
            break;
        }
    }
}
