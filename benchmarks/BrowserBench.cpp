// Opening the test browser on 1,000 and 10,000 stored tests, grouped by customer and by day,
// against its floor in the same run: reading the same rows with one bare SQLite query.
#include "BenchTiming.h"
#include "StoredTests.h"
#include "TempDataBase.h"
#include "app/Main.h"
#include "dialogs/OpenDataBaseDialog.h"
#include "platform/ui/Prompts.h"
#include "records/TarvexDataModule.h"

#include <QApplication>
#include <QComboBox>
#include <benchmark/benchmark.h>
#include <memory>
#include <sqlite3.h>

namespace {

// The same rows and columns as the browser reads, by one query on a connection of its own.
int BareQuery(sqlite3 *db)
{
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT TESTKEY, TESTIDKEY, TESTTIME, TESTTYPE, UNIT_SN, P_KEY, T_KEY, T_CATEGORY "
                       "from TEST_RESULTS where TRASHED=? ORDER BY TESTKEY;",
                       -1, &stmt, nullptr);
    sqlite3_bind_int(stmt, 1, 0);
    int rows = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        benchmark::DoNotOptimize(sqlite3_column_int(stmt, 0));
        benchmark::DoNotOptimize(sqlite3_column_text(stmt, 1));
        benchmark::DoNotOptimize(sqlite3_column_text(stmt, 2));
        benchmark::DoNotOptimize(sqlite3_column_int(stmt, 3));
        benchmark::DoNotOptimize(sqlite3_column_text(stmt, 4));
        benchmark::DoNotOptimize(sqlite3_column_int(stmt, 5));
        benchmark::DoNotOptimize(sqlite3_column_int(stmt, 6));
        benchmark::DoNotOptimize(sqlite3_column_int(stmt, 7));
        ++rows;
    }
    sqlite3_finalize(stmt);
    return rows;
}

// A main window on a copy of the database; the browser answers by showing itself and
// closing. The prompter is this run's own, whatever ran before.
void BM_BrowserOpen(benchmark::State &state)
{
    const QString file = StoredTestsFile(int(state.range(1)));
    TempDataBase db(file);
    if (file.isEmpty() || !db.ok()) {
        state.SkipWithError("database did not open");
        return;
    }
    TScriptedPrompter prompter;
    prompter.runDialog = [](QDialog *d) {
        d->show();
        QCoreApplication::processEvents();
        d->hide();
        return int(QDialog::Rejected);
    };
    SetPrompter(&prompter);
    auto form = std::make_unique<TMainForm>();
    TdlgOpenDataBase &browser = form->Dialog<TdlgOpenDataBase>();
    browser.eSortBy->blockSignals(true);
    browser.eSortBy->setCurrentIndex(int(state.range(0)));
    browser.eSortBy->blockSignals(false);

    sqlite3 *bare = nullptr;
    sqlite3_open_v2(DataBaseFilePath().toUtf8().constData(), &bare, SQLITE_OPEN_READONLY, nullptr);
    double openMs = 0, floorMs = 0;
    bool ok = true;
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        floorMs += MillisecondsOf([&] { return (rows = BareQuery(bare)) > 0; }, ok);
        state.ResumeTiming();
        openMs += MillisecondsOf([&] {
            benchmark::DoNotOptimize(browser.Execute());
            return true;
        }, ok);
    }
    sqlite3_close(bare);
    if (!ok)
        state.SkipWithError("the bare query found no test");
    state.counters["tests"] = rows;
    state.counters["floor_ms"] = floorMs / double(state.iterations());
    state.counters["ratio_to_floor"] = floorMs > 0 ? openMs / floorMs : 0;
    form->FormClose();
    form.reset();
    SetPrompter(nullptr);
}
BENCHMARK(BM_BrowserOpen)
    ->ArgNames({"sort", "stored"})
    ->ArgsProduct({{1, 3}, {1000, 10000}})
    ->Unit(benchmark::kMillisecond);

} // namespace
