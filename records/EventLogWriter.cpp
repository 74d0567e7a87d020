#include "EventLogWriter.h"

#include <sqlite3.h>

TEventLogWriter::~TEventLogWriter()
{
    Close();
}

bool TEventLogWriter::Open(const QString &path, int busyTimeoutMs)
{
    Close();
    if (!m_db.OpenDatabase(path))
        return false;
    m_db.SetBusyTimeout(busyTimeoutMs);
    {
        std::lock_guard lock(m_mutex);
        m_running = true;
        m_closing = false;
    }
    // From here on the connection belongs to the writer thread.
    m_thread = std::thread(&TEventLogWriter::Run, this);
    return true;
}

bool TEventLogWriter::IsOpen() const
{
    std::lock_guard lock(m_mutex);
    return m_running && !m_closing;
}

void TEventLogWriter::Append(const QString &text, TDateTime when)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_running || m_closing)
            return;
        m_queue.push_back({text, when});
        ++m_appended;
    }
    m_wake.notify_one();
}

void TEventLogWriter::Flush()
{
    std::unique_lock lock(m_mutex);
    const uint64_t target = m_appended;
    m_progress.wait(lock, [&] { return m_finished >= target || !m_running; });
}

void TEventLogWriter::Close()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_running)
            return;
        m_closing = true;
    }
    m_wake.notify_one();
    m_thread.join();
    m_db.CloseDatabase();
    {
        std::lock_guard lock(m_mutex);
        m_running = false;
        m_closing = false;
    }
    m_progress.notify_all();
}

void TEventLogWriter::Run()
{
    std::vector<TLine> pending;
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (pending.empty())
            m_wake.wait(lock, [this] { return !m_queue.empty() || m_closing; });
        if (pending.empty()) {
            pending.swap(m_queue);
        } else {
            for (TLine &line : m_queue)
                pending.push_back(std::move(line));
            m_queue.clear();
        }
        const bool closing = m_closing;
        if (pending.empty())
            return;   // closing, and everything is stored
        lock.unlock();
        const TWriteResult result = Write(pending);
        lock.lock();
        if (result == TWriteResult::Busy && !closing) {
            // The file stayed locked beyond the busy timeout: the rows keep their place.
            m_wake.wait_for(lock, std::chrono::milliseconds(kRetryPauseMs), [this] { return m_closing; });
            continue;
        }
        m_finished += pending.size();
        m_progress.notify_all();
        // The stored rows are freed without holding up Append.
        lock.unlock();
        pending.clear();
        lock.lock();
    }
}

TEventLogWriter::TWriteResult TEventLogWriter::Write(const std::vector<TLine> &lines)
{
    auto failure = [this] {
        const int code = m_db.LastErrorCode();
        return code == SQLITE_BUSY || code == SQLITE_LOCKED ? TWriteResult::Busy : TWriteResult::Failed;
    };
    if (!m_db.BeginTransaction())
        return failure();
    for (const TLine &line : lines) {
        if (m_db.ExecSQL(QStringLiteral("insert into EVENT_LOG values(NULL, ?, ?);"), false,
                         {line.Text, FormatDateTimeISO(line.When)})
            < 0) {
            const TWriteResult result = failure();
            m_db.Rollback();
            return result;
        }
    }
    return m_db.Commit() ? TWriteResult::Stored : failure();
}
