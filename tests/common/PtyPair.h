#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

// Opens the master side of a pseudo-terminal for an emulator: non-blocking, its slave held
// open in raw mode at the given baud rate (so the line neither echoes nor edits, and stays
// readable while the program closes and reopens its port). Returns the master, or -1.
int OpenPtyMaster(int baud, int &slaveKeep, QString &slavePath);

// Lets go of an emulator's slave end. It stays open a while longer (until 64 more have been
// let go, or the test program ends), so the line's number is not handed to another test
// program while this one's serial port may still hold the lock file kept under that number.
void ReleasePtySlave(int slaveKeep);

// A port path that does not exist, one per test program, so no other test program opening
// the same name holds its lock file meanwhile (which reads as "in use").
QString MissingPortPath();

// The line and helper thread every emulator runs on: the master of a pseudo-terminal, a pipe
// that wakes the thread out of its poll, and the thread. An emulator's destructor stops the
// thread first; this one then closes the line.
class TPtyEmulatorLine
{
public:
    bool IsValid() const { return m_master >= 0; }
    QString SlavePath() const { return m_slavePath; }

    // Nothing the program sent waits unhandled by the emulator, and nothing the emulator sent
    // waits unread by the program. What an emulator holds back on purpose (a late reply, a
    // scripted frame not yet due) does not count.
    bool IsLineQuiet() const;
    // The living emulator whose line the program opens at slavePath, or none.
    static TPtyEmulatorLine *OnPort(const QString &slavePath);

protected:
    TPtyEmulatorLine() = default;
    virtual ~TPtyEmulatorLine();
    TPtyEmulatorLine(const TPtyEmulatorLine &) = delete;
    TPtyEmulatorLine &operator=(const TPtyEmulatorLine &) = delete;

    // Opens the line and runs run on the helper thread; nothing runs when no line could be had.
    void StartLine(int baud, std::function<void()> run);
    // Stops the helper thread; again is harmless.
    void StopLine();
    // Closes the master, which hangs the line up for every slave end still open.
    void HangUp();
    // Replies the emulator is about to send (with its lock held): the line is not quiet yet.
    virtual bool RepliesOnTheirWay() const { return false; }
    int m_master = -1;
    int m_slaveKeep = -1;
    int m_wake[2] = {-1, -1};
    QString m_slavePath;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    // The emulator's lock. An emulator reads and answers under it, so bytes IsLineQuiet (which
    // takes it) no longer finds readable at its end have been answered.
    mutable std::mutex m_mutex;
};

// Runs the event loop until done() holds, or until ms have passed and the emulator on the port
// has gone quiet; returns done(). A wait for a reply that the line ends, not the clock, so a
// loaded machine cannot make a reply late. Without an emulator on the port it waits up to ms.
bool WaitForReplyOrQuietLine(const QString &port, int ms, const std::function<bool()> &done);
// The same, the line counting as quiet only once sent() says nothing waits to be sent.
bool WaitForReplyOrQuietLine(const QString &port, int ms, const std::function<bool()> &done,
                             const std::function<bool()> &sent);
