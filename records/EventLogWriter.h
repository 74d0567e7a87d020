#pragma once

#include "Sqlite3queryclass.h"
#include "platform/core/DateTime.h"

#include <QString>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// The event log's rows, written by a thread of its own on a connection of its own, so that
// logging costs the caller a queue entry whatever the disk does. Rows are stored in the order
// they were appended. The writer never waits for more rows: whatever arrived while the last
// batch went to disk is the next batch, one transaction each, so a power cut loses only rows
// still waiting for the disk. Closing stores everything appended before it.
//
// While another connection holds the file's write lock (a save), a batch waits for it within
// the busy timeout and is tried again later when that runs out; a batch that fails any other
// way is dropped, as a failed log line never stops the program.
class TEventLogWriter
{
public:
    // How long a batch waits for another connection's lock, and the pause before it is tried
    // again when that was not enough (milliseconds).
    static constexpr int kBusyTimeoutMs = 2000;
    static constexpr int kRetryPauseMs = 250;

    TEventLogWriter() = default;
    ~TEventLogWriter();
    TEventLogWriter(const TEventLogWriter &) = delete;
    TEventLogWriter &operator=(const TEventLogWriter &) = delete;

    // Opens its own connection to the database file (whose EVENT_LOG table must exist) and
    // starts the writer; false when the file cannot be opened.
    bool Open(const QString &path, int busyTimeoutMs = kBusyTimeoutMs);
    bool IsOpen() const;
    // Queues one row; never waits for the disk. Ignored while closed.
    void Append(const QString &text, TDateTime when);
    // Returns once every row appended before the call is stored or given up.
    void Flush();
    // Stores what is queued (one last try when the file stays locked), then ends the writer
    // and closes its connection.
    void Close();

private:
    struct TLine {
        QString Text;
        TDateTime When;
    };
    enum class TWriteResult { Stored, Busy, Failed };

    void Run();
    TWriteResult Write(const std::vector<TLine> &lines);

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;      // rows queued, or closing
    std::condition_variable m_progress;  // rows stored or given up
    std::vector<TLine> m_queue;
    uint64_t m_appended = 0;   // rows ever appended
    uint64_t m_finished = 0;   // rows stored or given up
    bool m_running = false;
    bool m_closing = false;
    std::thread m_thread;
    // Used by the writer thread alone while it runs.
    TSQLite3Query m_db;
};
