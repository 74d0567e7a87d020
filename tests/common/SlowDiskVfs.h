#pragma once

#include <chrono>

// A disk for SQLite as slow (or as full) as a test or benchmark wants: a file layer over the
// library's default one that makes every sync wait (a fixed delay, and while a gate is closed
// until it opens), refuses writes while it is full, counts the lock requests another
// connection refused and adds up the lock waits. It is the library's
// default for its lifetime, so every connection opened meanwhile goes through it; those
// connections must be closed before it goes. One at a time.
class TSlowDiskVfs
{
public:
    TSlowDiskVfs();
    ~TSlowDiskVfs();
    TSlowDiskVfs(const TSlowDiskVfs &) = delete;
    TSlowDiskVfs &operator=(const TSlowDiskVfs &) = delete;

    // Every sync takes at least this long.
    void SetSyncDelay(std::chrono::microseconds delay);
    // While the gate is closed, syncs wait for it to open.
    void CloseGate();
    void OpenGate();
    // Syncs waiting at the closed gate now.
    int SyncsWaiting() const;
    // Lock requests that were refused because another connection held the file.
    int RefusedLocks() const;
    // While full, every write fails as the library's own file layer reports a full disk
    // (SQLITE_FULL), and nothing is written.
    void SetFull(bool full);
    // With skipping on, the waits of a connection's busy timeout between its tries for a
    // lock return at once; either way they are added up, so a test sees how long a
    // connection would wait for a lock without waiting for it.
    void SkipSleeps(bool skip);
    long long SleptMilliseconds() const;
    void ResetSleeps();
};
