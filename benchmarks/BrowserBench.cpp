// Opening the test browser on 10,000 stored tests, grouped by customer and by day, against
// reading the same rows with one bare SQLite query.
#include "app/Main.h"
#include "dialogs/OpenDataBaseDialog.h"
#include "platform/core/DateTime.h"
#include "platform/core/NumberFormat.h"
#include "platform/core/ProgramFolder.h"
#include "platform/ui/Prompts.h"
#include "records/Patientdetails.h"
#include "records/TarvexDataModule.h"

#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <sqlite3.h>

namespace {

constexpr int kTests = 10000;
constexpr int kCustomers = 400;
constexpr int kTrainers = 20;
constexpr int kCategories = 8;

// A main window on a database of 10,000 tests of 400 customers over about three years,
// made once; the browser answers by showing itself and closing.
class TBrowserDataBase
{
public:
    TBrowserDataBase()
    {
        SetProgramFolder(m_dir.path());
        SetPrompter(&m_prompter);
        form = std::make_unique<TMainForm>();
        m_prompter.runDialog = [](QDialog *d) {
            d->show();
            QCoreApplication::processEvents();
            d->hide();
            return int(QDialog::Rejected);
        };
        DBase->BeginTransaction();
        for (int c = 0; c < kCategories; ++c)
            DBase->StoreCategory(-1, FormatC("Group %d", c));
        for (int p = 0; p < kCustomers + kTrainers; ++p) {
            TPatientData person;
            person.USERKEY = -2;
            person.FNAME = FormatC("First%d", p);
            person.LNAME = FormatC("Last%03d", p);
            person.MINITIAL = 'A' + p % 26;
            person.ISTRAINER = p >= kCustomers;
            person.SaveToDataBase(true);
        }
        const TDateTime first = EncodeDate(2023, 1, 1);
        for (int i = 0; i < kTests; ++i) {
            const int serial = 100 + i % 7;
            DBase->Exec(QStringLiteral("INSERT INTO TEST_RESULTS (TESTIDKEY, TESTTIME, TESTTYPE, UNIT_SN, P_KEY, T_KEY, "
                                       "T_CATEGORY, TRASHED) VALUES (?, ?, ?, ?, ?, ?, ?, ?);"),
                        false,
                        {FormatC("%d-%06d", serial, i), FormatDateTimeISO(first + i * 0.11 + 0.3), 1 + i % 5,
                         QString::number(serial), 1 + i % kCustomers, kCustomers + 1 + i % kTrainers,
                         1 + i % kCategories, 0});
        }
        DBase->Commit();
        path = DataBaseFilePath();
    }
    ~TBrowserDataBase()
    {
        form.reset();
        SetPrompter(nullptr);
    }

    std::unique_ptr<TMainForm> form;
    QString path;

private:
    QTemporaryDir m_dir;
    TScriptedPrompter m_prompter;
};

// Made on first use and gone with the application, before the widgets' library is.
TBrowserDataBase &Data()
{
    static TBrowserDataBase *data = nullptr;
    if (!data) {
        data = new TBrowserDataBase;
        qAddPostRoutine([] { delete data; });
    }
    return *data;
}

void BM_BrowserOpen(benchmark::State &state)
{
    TdlgOpenDataBase &browser = Data().form->Dialog<TdlgOpenDataBase>();
    browser.eSortBy->blockSignals(true);
    browser.eSortBy->setCurrentIndex(int(state.range(0)));
    browser.eSortBy->blockSignals(false);
    for (auto _ : state)
        benchmark::DoNotOptimize(browser.Execute());
    state.counters["tests"] = kTests;
}
BENCHMARK(BM_BrowserOpen)->Arg(1)->Arg(3)->ArgNames({"sort"})->Unit(benchmark::kMillisecond);

// The same rows and columns by one query on a connection of its own.
void BM_BrowserBareQuery(benchmark::State &state)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(Data().path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    int rows = 0;
    for (auto _ : state) {
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT TESTKEY, TESTIDKEY, TESTTIME, TESTTYPE, UNIT_SN, P_KEY, T_KEY, T_CATEGORY "
                           "from TEST_RESULTS where TRASHED=? ORDER BY TESTKEY;",
                           -1, &stmt, nullptr);
        sqlite3_bind_int(stmt, 1, 0);
        rows = 0;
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
    }
    sqlite3_close(db);
    state.counters["tests"] = rows;
}
BENCHMARK(BM_BrowserBareQuery)->Unit(benchmark::kMillisecond);

} // namespace
