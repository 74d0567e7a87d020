#pragma once

#include "PtyPair.h"

#include "device/Exercizedeviceunit.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// Exercise equipment on the master side of a pseudo-terminal, answering from a helper thread.
// The program opens SlavePath() with its real serial code. Every command received is logged
// with its time; faults can be switched on for the next replies.
// Tests measure the drivers' reply windows by the line (UseQuietLineReplyClock), so a reply
// is in its window however loaded the machine is.
class TEquipmentEmulator : public TPtyEmulatorLine
{
public:
    enum Fault {
        NoFault,
        Silence,          // no reply at all
        Late,             // the reply is held until ReleaseLate(), long after its window
        Refuse,           // NAK (Lode), an unknown reply letter (ErgoSana), 0xBF (treadmill)
        RefuseThenReply,  // the refusal and then the plain reply, both in the window
        StrayBytes,       // noise ahead of the reply
        NoTerminator,     // a reply line without its CR
        NotANumber        // a reading whose value holds a letter
    };

    struct Entry {
        int64_t Ms;          // since the emulator started
        QByteArray Command;  // one command as it arrived, framing included
    };

    TEquipmentEmulator(const TEquipmentEmulator &) = delete;
    TEquipmentEmulator &operator=(const TEquipmentEmulator &) = delete;
    virtual ~TEquipmentEmulator();

    // Applies to the next count replies (-1: all), or only to replies to commands starting
    // with onlyFor when it is given.
    void SetFault(Fault fault, int count = -1, const QByteArray &onlyFor = QByteArray());
    // Sends the replies the Late fault held back.
    void ReleaseLate();
    // Each reply leaves this long after its command arrived, as from equipment that takes its
    // time to answer (0: at once).
    void SetReplyDelay(int ms);
    // The adapter is pulled: the line hangs up and nothing answers any more.
    void Unplug();

    // Bytes sent unasked (noise on the line).
    void SendUnasked(const QByteArray &bytes);

    QList<Entry> Log() const;
    // The commands without their framing (Lode: without address, comma and CR).
    QList<QByteArray> Commands() const;
    int CountCommand(const QByteArray &command) const;
    void ClearLog();
    // Waits (without an event loop) until count commands equal to command have arrived.
    bool WaitForCommand(const QByteArray &command, int count, int timeoutMs) const;

protected:
    explicit TEquipmentEmulator(int baud);
    // Stops the helper thread; every emulator's destructor calls it first.
    void Shutdown();
    // Called on the helper thread with the mutex held.
    virtual void HandleInput(QByteArray &input) = 0;
    virtual QByteArray Unframe(const QByteArray &command) const { return command; }
    // Logs a complete command and sends its reply, with the fault that applies (returned):
    // refused and notANumber are the replies those faults send (the plain reply when empty).
    Fault Answer(const QByteArray &command, QByteArray reply, const QByteArray &refused = QByteArray(),
                 const QByteArray &notANumber = QByteArray());
    Fault TakeFault(const QByteArray &command);
    bool RepliesOnTheirWay() const override { return !m_delayed.isEmpty(); }

private:
    void Run();
    void SendNow(const QByteArray &bytes);
    int64_t NowMs() const;

    mutable std::condition_variable m_changed;
    int64_t m_startNs = 0;
    QByteArray m_input;
    QList<Entry> m_log;
    Fault m_fault = NoFault;
    int m_faultCount = 0;
    QByteArray m_faultFor;
    QList<QByteArray> m_held;   // late replies
    int m_replyDelayMs = 0;
    struct Delayed {
        int64_t DueNs;
        QByteArray Bytes;
    };
    QList<Delayed> m_delayed;   // replies on their way
};

// A driver's reply window ended by the line: it lasts its real time and, beyond that, until the
// emulator on the driver's port has answered and the driver has read every reply byte. Ports
// without an emulator end with their real time.
class TQuietLineReplyClock : public TReplyClock
{
public:
    bool WindowMayEnd(const QString &port) override;
};
// A quiet-line clock that runs something once while a reply window is open, from the event
// loop, as a user's click, a timer or a device frame would: in the next window, or the first
// one for which when() holds (for example: the emulator has just held a poll's reply back).
struct TInterveningClock : TQuietLineReplyClock {
    std::function<void()> during;
    std::function<bool()> when;
    void WindowOpened(const QString &port) override;
};
// The one such clock; drivers in tests use it (UseQuietLineReplyClock).
TQuietLineReplyClock &QuietLineReplyClock();
template <class Drivers>
void UseQuietLineReplyClock(const Drivers &drivers)
{
    for (TExerciseDevice *d : drivers)
        d->ReplyClock = &QuietLineReplyClock();
}

// Runs the event loop until the driver has nothing queued or out; false after timeoutMs.
bool SettleDriver(const TExerciseDevice &driver, int timeoutMs = 30000);
// Runs the event loop until the command started by send has been answered (or not); its ok.
bool AnsweredOk(const std::function<void(TCommandDone)> &send, int timeoutMs = 30000);
// The same for a reading: its value.
float ReadingOf(const std::function<void(TReadingDone)> &read, int timeoutMs = 30000);

// A Lode ergometer (or Velotron) at an address: "address,command" CR; answers ACK, readings,
// version and serial number; commands for other addresses go unanswered. Switched on, it is out
// of remote control until "TR": it acknowledges a set-point without taking it and reads 0 watts.
class TLodeEmulator : public TEquipmentEmulator
{
public:
    explicit TLodeEmulator(int address = 1);
    ~TLodeEmulator() override;

    void SetCadence(int rpm);
    void SetVersion(const QByteArray &text);
    void SetSerialNumber(const QByteArray &text);
    int PowerSetPoint() const;

protected:
    void HandleInput(QByteArray &input) override;
    QByteArray Unframe(const QByteArray &command) const override;

private:
    int m_address;
    int m_cadence = 60;
    int m_power = 0;
    bool m_remote = false;
    QByteArray m_version = "V2.31";
    QByteArray m_serial = "LE-004711";
};

// An ErgoSana ergometer: commands ended by CR LF; every reply line starts with B and ends
// with CR LF. Switched on, it takes no set-point until "s" (it still acknowledges them).
class TErgoSanaEmulator : public TEquipmentEmulator
{
public:
    TErgoSanaEmulator();
    ~TErgoSanaEmulator() override;

    void SetCadence(int rpm);
    int PowerSetPoint() const;

protected:
    void HandleInput(QByteArray &input) override;
    QByteArray Unframe(const QByteArray &command) const override;

private:
    int m_cadence = 70;
    int m_power = 0;
    bool m_remote = false;
};

// A Trackmaster treadmill: one-byte commands, A3 and A4 with four ASCII digits; fixed-length
// replies (acknowledgement = command + 0x10, D1/D2 readings with four digits).
class TTreadmillEmulator : public TEquipmentEmulator
{
public:
    TTreadmillEmulator();
    ~TTreadmillEmulator() override;

    // Tenths of mph and of a percent, as last set.
    int SpeedTenths() const;
    int GradeTenths() const;
    bool BeltRunning() const;

protected:
    void HandleInput(QByteArray &input) override;

private:
    int m_speed = 0;
    int m_grade = 0;
    bool m_belt = false;
};
