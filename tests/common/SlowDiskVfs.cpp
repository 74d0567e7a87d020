#include "SlowDiskVfs.h"

#include <condition_variable>
#include <mutex>
#include <sqlite3.h>
#include <thread>

namespace {

struct TState {
    sqlite3_vfs *Real = nullptr;
    sqlite3_vfs Vfs{};
    std::mutex Mutex;
    std::condition_variable GateOpened;
    bool GateClosed = false;
    int Waiting = 0;
    int Refused = 0;
    std::chrono::microseconds Delay{0};
    bool Full = false;
    bool SkipSleeps = false;
    long long SleptMicroseconds = 0;
};
TState *g_state = nullptr;

// Our file: the methods below, then the real file right behind it.
struct TFile {
    sqlite3_file Base;
    sqlite3_file *Real;
};

sqlite3_file *Real(sqlite3_file *f)
{
    return reinterpret_cast<TFile *>(f)->Real;
}

int Close(sqlite3_file *f)
{
    return Real(f)->pMethods->xClose(Real(f));
}
int Read(sqlite3_file *f, void *buf, int n, sqlite3_int64 at)
{
    return Real(f)->pMethods->xRead(Real(f), buf, n, at);
}
int Write(sqlite3_file *f, const void *buf, int n, sqlite3_int64 at)
{
    {
        std::lock_guard lock(g_state->Mutex);
        if (g_state->Full)
            return SQLITE_FULL;
    }
    return Real(f)->pMethods->xWrite(Real(f), buf, n, at);
}
int Truncate(sqlite3_file *f, sqlite3_int64 size)
{
    return Real(f)->pMethods->xTruncate(Real(f), size);
}
int Sync(sqlite3_file *f, int flags)
{
    std::chrono::microseconds delay;
    {
        std::unique_lock lock(g_state->Mutex);
        ++g_state->Waiting;
        g_state->GateOpened.wait(lock, [] { return !g_state->GateClosed; });
        --g_state->Waiting;
        delay = g_state->Delay;
    }
    if (delay.count() > 0)
        std::this_thread::sleep_for(delay);
    return Real(f)->pMethods->xSync(Real(f), flags);
}
int FileSize(sqlite3_file *f, sqlite3_int64 *size)
{
    return Real(f)->pMethods->xFileSize(Real(f), size);
}
int Lock(sqlite3_file *f, int level)
{
    const int rc = Real(f)->pMethods->xLock(Real(f), level);
    if (rc == SQLITE_BUSY) {
        std::lock_guard lock(g_state->Mutex);
        ++g_state->Refused;
    }
    return rc;
}
int Unlock(sqlite3_file *f, int level)
{
    return Real(f)->pMethods->xUnlock(Real(f), level);
}
int CheckReservedLock(sqlite3_file *f, int *out)
{
    return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
}
int FileControl(sqlite3_file *f, int op, void *arg)
{
    return Real(f)->pMethods->xFileControl(Real(f), op, arg);
}
int SectorSize(sqlite3_file *f)
{
    return Real(f)->pMethods->xSectorSize(Real(f));
}
int DeviceCharacteristics(sqlite3_file *f)
{
    return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
}

// Version 1 of the file methods: no shared memory and no memory mapping, which a database
// in rollback-journal mode never needs.
const sqlite3_io_methods kMethods = {
    .iVersion = 1,
    .xClose = Close,
    .xRead = Read,
    .xWrite = Write,
    .xTruncate = Truncate,
    .xSync = Sync,
    .xFileSize = FileSize,
    .xLock = Lock,
    .xUnlock = Unlock,
    .xCheckReservedLock = CheckReservedLock,
    .xFileControl = FileControl,
    .xSectorSize = SectorSize,
    .xDeviceCharacteristics = DeviceCharacteristics,
    .xShmMap = nullptr,
    .xShmLock = nullptr,
    .xShmBarrier = nullptr,
    .xShmUnmap = nullptr,
    .xFetch = nullptr,
    .xUnfetch = nullptr,
};

int Open(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags, int *outFlags)
{
    auto *our = reinterpret_cast<TFile *>(file);
    our->Real = reinterpret_cast<sqlite3_file *>(our + 1);
    const int rc = g_state->Real->xOpen(g_state->Real, name, our->Real, flags, outFlags);
    our->Base.pMethods = rc == SQLITE_OK && our->Real->pMethods ? &kMethods : nullptr;
    return rc;
}

int Sleep(sqlite3_vfs *, int microseconds)
{
    {
        std::lock_guard lock(g_state->Mutex);
        g_state->SleptMicroseconds += microseconds;
        if (g_state->SkipSleeps)
            return microseconds;
    }
    return g_state->Real->xSleep(g_state->Real, microseconds);
}

} // namespace

TSlowDiskVfs::TSlowDiskVfs()
{
    g_state = new TState;
    g_state->Real = sqlite3_vfs_find(nullptr);
    g_state->Vfs = *g_state->Real;
    g_state->Vfs.szOsFile = int(sizeof(TFile)) + g_state->Real->szOsFile;
    g_state->Vfs.zName = "pulsavo-slow-disk";
    g_state->Vfs.pNext = nullptr;
    g_state->Vfs.xOpen = Open;
    g_state->Vfs.xSleep = Sleep;
    sqlite3_vfs_register(&g_state->Vfs, 1);
}

TSlowDiskVfs::~TSlowDiskVfs()
{
    OpenGate();
    sqlite3_vfs_unregister(&g_state->Vfs);
    sqlite3_vfs_register(g_state->Real, 1);
    delete g_state;
    g_state = nullptr;
}

void TSlowDiskVfs::SetSyncDelay(std::chrono::microseconds delay)
{
    std::lock_guard lock(g_state->Mutex);
    g_state->Delay = delay;
}

void TSlowDiskVfs::CloseGate()
{
    std::lock_guard lock(g_state->Mutex);
    g_state->GateClosed = true;
}

void TSlowDiskVfs::OpenGate()
{
    {
        std::lock_guard lock(g_state->Mutex);
        g_state->GateClosed = false;
    }
    g_state->GateOpened.notify_all();
}

int TSlowDiskVfs::SyncsWaiting() const
{
    std::lock_guard lock(g_state->Mutex);
    return g_state->Waiting;
}

int TSlowDiskVfs::RefusedLocks() const
{
    std::lock_guard lock(g_state->Mutex);
    return g_state->Refused;
}

void TSlowDiskVfs::SetFull(bool full)
{
    std::lock_guard lock(g_state->Mutex);
    g_state->Full = full;
}

void TSlowDiskVfs::SkipSleeps(bool skip)
{
    std::lock_guard lock(g_state->Mutex);
    g_state->SkipSleeps = skip;
}

long long TSlowDiskVfs::SleptMilliseconds() const
{
    std::lock_guard lock(g_state->Mutex);
    return g_state->SleptMicroseconds / 1000;
}

void TSlowDiskVfs::ResetSleeps()
{
    std::lock_guard lock(g_state->Mutex);
    g_state->SleptMicroseconds = 0;
}
