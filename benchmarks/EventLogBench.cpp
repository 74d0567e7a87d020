// The event log's cost to the window thread, per line, on this machine's disk and on slow
// ones (every sync of the file held back by the argument's milliseconds, as on a disk busy
// with other work: 6 ms makes a synced insert take about 20 ms):
// - BM_LogEvent: the window's LogEvent, as a status frame calls it;
// - BM_LogEventFloor: the least a hand-over to another thread costs, the time stamp and the
//   text pushed onto a locked queue;
// - BM_SyncedEventInsert: the row inserted and synced on the window thread itself.
// The counters give the median and the worst line in elapsed and processor time.

#include "BenchTiming.h"
#include "BenchWindow.h"
#include "common/SlowDiskVfs.h"
#include "platform/core/DateTime.h"
#include "platform/core/NumberFormat.h"
#include "records/TarvexDataModule.h"

#include <benchmark/benchmark.h>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

constexpr int kLines = 100;

// A main window on a fresh program folder whose database sits on the slow disk.
class TLogWindow
{
public:
    explicit TLogWindow(int syncDelayMs)
    {
        // The first start's settings are written on a fast disk; the lines meet the slow one.
        disk.SetSyncDelay(std::chrono::milliseconds(syncDelayMs));
    }

    TSlowDiskVfs disk;
    // After the disk, so that the window's database opens on it and is closed before it goes.
    TBenchWindow main;
};

// Times each call of log(i) and reports the median and the worst line.
template <class Log>
void TimeLines(benchmark::State &state, Log log)
{
    TPieceTimes times(TPieceTimes::Microseconds);
    int i = 0;
    for (auto _ : state)
        times.Time([&] { log(i++); });
    times.Report(state);
}

QString StatusLine(int i)
{
    return QStringLiteral("Status Update: ") + FormatC("%d", i % 7);
}

void BM_LogEvent(benchmark::State &state)
{
    TLogWindow window(int(state.range(0)));
    TMainForm &form = *window.main.form;
    TimeLines(state, [&](int i) { form.LogEvent(StatusLine(i)); });
    // Every line reached the file (outside the time taken).
    DBase->FlushEventLog();
    if (DBase->Exec(QStringLiteral("select count(*) from EVENT_LOG;"), true) != int(state.iterations()))
        state.SkipWithError("not every line was stored");
}
BENCHMARK(BM_LogEvent)->Arg(0)->Arg(6)->Arg(50)->Iterations(kLines)->Unit(benchmark::kMicrosecond);

void BM_LogEventFloor(benchmark::State &state)
{
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<std::pair<QString, TDateTime>> queue;
    TimeLines(state, [&](int i) {
        {
            std::lock_guard lock(mutex);
            queue.emplace_back(StatusLine(i), Now());
        }
        wake.notify_one();
    });
    benchmark::DoNotOptimize(queue.data());
}
BENCHMARK(BM_LogEventFloor)->Arg(0)->Iterations(kLines)->Unit(benchmark::kMicrosecond);

void BM_SyncedEventInsert(benchmark::State &state)
{
    TLogWindow window(int(state.range(0)));
    TimeLines(state, [&](int i) {
        DBase->Exec(QStringLiteral("insert into EVENT_LOG values(NULL, ?, ?);"), false,
                    {StatusLine(i), FormatDateTimeISO(Now())});
    });
}
BENCHMARK(BM_SyncedEventInsert)->Arg(0)->Arg(6)->Arg(50)->Iterations(kLines)->Unit(benchmark::kMicrosecond);

} // namespace
