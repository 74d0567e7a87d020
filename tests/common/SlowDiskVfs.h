#pragma once

#include <chrono>

// A disk for SQLite as slow as a test or benchmark wants: a file layer over the library's
// default one that makes every sync wait (a fixed delay, and while a gate is closed until it
// opens) and counts the lock requests another connection refused. It is the library's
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
};
