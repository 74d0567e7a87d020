#include "PtyPair.h"

#include <QFileInfo>
#include "WaitUntil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <deque>
#include <mutex>

namespace {
// The living emulators; made, used and ended on the test's own thread.
QList<TPtyEmulatorLine *> g_lines;

// Whether bytes wait to be read at fd. Polling a terminal first moves along what the kernel
// still holds on its way to it, so the answer covers everything written before.
bool Readable(int fd)
{
    if (fd < 0)
        return false;
    pollfd p = {fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

speed_t BaudConstant(int baud)
{
    switch (baud) {
    case 4800: return B4800;
    case 9600: return B9600;
    default: return B19200;
    }
}
}

int OpenPtyMaster(int baud, int &slaveKeep, QString &slavePath)
{
    slaveKeep = -1;
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0)
        return -1;
    char name[128] = {};
    if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0) {
        ::close(master);
        return -1;
    }
    slavePath = QString::fromLocal8Bit(name);
    slaveKeep = ::open(name, O_RDWR | O_NOCTTY);
    if (slaveKeep >= 0) {
        termios t{};
        if (tcgetattr(slaveKeep, &t) == 0) {
            cfmakeraw(&t);
            cfsetispeed(&t, BaudConstant(baud));
            cfsetospeed(&t, BaudConstant(baud));
            tcsetattr(slaveKeep, TCSANOW, &t);
        }
    }
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    return master;
}

void ReleasePtySlave(int slaveKeep)
{
    if (slaveKeep < 0)
        return;
    // Bounded, so long repeated runs do not run out of descriptors; the oldest line's port
    // has long been closed when it goes.
    static std::mutex mutex;
    static std::deque<int> released;
    std::lock_guard<std::mutex> lock(mutex);
    released.push_back(slaveKeep);
    if (released.size() > 64) {
        ::close(released.front());
        released.pop_front();
    }
}

QString MissingPortPath()
{
    return QStringLiteral("/dev/no-such-port-%1").arg(QCoreApplication::applicationPid());
}

TPtyEmulatorLine *TPtyEmulatorLine::OnPort(const QString &slavePath)
{
    // A link to the line (a port name that stays while the line behind it changes) is the line.
    const QString target = QFileInfo(slavePath).isSymLink() ? QFileInfo(slavePath).canonicalFilePath() : slavePath;
    for (TPtyEmulatorLine *line : std::as_const(g_lines))
        if (line->m_slavePath == slavePath || line->m_slavePath == target)
            return line;
    return nullptr;
}

bool TPtyEmulatorLine::IsLineQuiet() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !Readable(m_master) && !Readable(m_slaveKeep) && !RepliesOnTheirWay();
}

bool WaitForReplyOrQuietLine(const QString &port, int ms, const std::function<bool()> &done)
{
    return WaitForReplyOrQuietLine(port, ms, done, [] { return true; });
}

bool WaitForReplyOrQuietLine(const QString &port, int ms, const std::function<bool()> &done,
                             const std::function<bool()> &sent)
{
    const TPtyEmulatorLine *line = TPtyEmulatorLine::OnPort(port);
    if (!line)
        return WaitUntil(done, ms);
    QElapsedTimer elapsed;
    elapsed.start();
    // Never shorter than the real wait, so what would happen meanwhile still does; the extra
    // time is generous: only a hung emulator would use it.
    WaitUntil([&] { return done() || (elapsed.elapsed() >= ms && sent() && line->IsLineQuiet()); }, ms + 30000);
    return done();
}

void TPtyEmulatorLine::StartLine(int baud, std::function<void()> run)
{
    m_master = OpenPtyMaster(baud, m_slaveKeep, m_slavePath);
    if (m_master < 0)
        return;
    if (pipe(m_wake) != 0)
        m_wake[0] = m_wake[1] = -1;
    g_lines.append(this);
    m_thread = std::thread(std::move(run));
}

void TPtyEmulatorLine::StopLine()
{
    // An unplugged or ending emulator is no one's line any more.
    g_lines.removeAll(this);
    m_stop = true;
    if (m_wake[1] >= 0) {
        const char c = 0;
        [[maybe_unused]] ssize_t w = ::write(m_wake[1], &c, 1);
    }
    if (m_thread.joinable())
        m_thread.join();
}

void TPtyEmulatorLine::HangUp()
{
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
    ReleasePtySlave(m_slaveKeep);
    m_slaveKeep = -1;
}

TPtyEmulatorLine::~TPtyEmulatorLine()
{
    StopLine();
    HangUp();
    for (int fd : {m_wake[0], m_wake[1]})
        if (fd >= 0)
            ::close(fd);
}
