// Importing a thousand test files through the window's Import command into databases that
// already hold 0, 10,000 and 50,000 tests, against its floor measured in the same run: the
// same files parsed, and their rows put into a copy of the same database by plain prepared
// inserts in one transaction, without any duplicate check.

#include "BenchTiming.h"
#include "StoredTests.h"
#include "TempDataBase.h"
#include "app/Main.h"
#include "common/TestRecords.h"
#include "platform/core/DateTime.h"
#include "platform/core/NumberFormat.h"
#include "platform/ui/Prompts.h"
#include "records/PatientInformation.h"
#include "records/TarvexDataModule.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <sqlite3.h>

namespace {

constexpr int kFiles = 1000;
constexpr int kSamples = 60;

// The files, written once: 100 customers with ten tests each, one trainer.
const QStringList &TestFiles()
{
    static QTemporaryDir dir;
    static QStringList files;
    if (files.isEmpty()) {
        auto t = std::make_unique<TPatientInformation>();
        for (int i = 0; i < kFiles; ++i) {
            t->Clear();
            FillRampTest(*t, kSamples, true);
            t->TestRecord.Serial_Num = 4321;
            t->TestRecord.Test_ID = uint16_t(i + 1);
            t->Patient = {FormatC("First%d", i % 100), FormatC("Last%d", i % 100), 'M'};
            t->Trainer = {QStringLiteral("Tom"), QStringLiteral("Fox"), 0};
            t->DateTime = EncodeDateTime(2024, 1, 1, 8, 0, 0) + i;
            const QString path = QDir(dir.path()).filePath(FormatC("test%04d.rz3", i));
            t->SaveToFile(path);
            files << path;
        }
    }
    return files;
}

// The Import command of a window on a copy of the database, all files chosen at once.
bool ImportThroughTheWindow(const QString &database, int stored, double &ms)
{
    TScriptedPrompter prompter;
    SetPrompter(&prompter);
    bool ok = false;
    {
        TempDataBase db(database);
        auto form = std::make_unique<TMainForm>();
        prompter.openFileNames = {TestFiles()};
        ok = true;
        ms = MillisecondsOf([&] {
            form->actnImportToDataBaseExecute();
            return true;
        }, ok);
        ok = ok && prompter.asked.isEmpty()
             && DBase->Exec(QStringLiteral("select count(*) from TEST_RESULTS;"), true) == stored + kFiles;
        form->FormClose();
    }
    SetPrompter(nullptr);
    return ok;
}

// The floor: parse each file, then insert its customer, its test row with every column, its
// samples and its 21 levels on a bare connection to a copy of the database, in one transaction.
bool ParseAndBareInsert(const QString &database, double &ms)
{
    TempDataBase db(database);
    if (!db.ok())
        return false;
    DBase->Close();
    sqlite3 *conn = nullptr;
    sqlite3_open(DataBaseFilePath().toUtf8().constData(), &conn);
    bool ok = true;
    {
        TBareInsert user(conn, "USER_INFO");
        TBareInsert test(conn, "TEST_RESULTS");
        TBareInsert sample(conn, "TIMED_15_SEC_DATA_TABLE");
        TBareInsert level(conn, "METABOLIC_LEVEL_TABLE");
        auto t = std::make_unique<TPatientInformation>();
        ms = MillisecondsOf([&] {
            bool done = sqlite3_exec(conn, "BEGIN;", nullptr, nullptr, nullptr) == SQLITE_OK;
            for (const QString &f : TestFiles()) {
                t->Clear();
                t->LoadFromFile(f);
                const TPulsavoTestRecord &r = t->TestRecord;
                user.Null(1).Text(2, t->Patient.First).Text(3, t->Patient.Last);
                for (int c = 4; c <= user.Columns(); ++c)
                    user.Int(c, r.Weight_Kg + c);
                done = user.Step() && done;

                test.Null(1).Text(2, t->TestIdKey()).Text(3, t->WinVer).Text(4, t->RZVer);
                test.Text(5, FormatDateTimeISO(t->DateTime));
                for (int c = 6; c <= test.Columns(); ++c)
                    test.Int(c, r.Test_ID + c);
                done = test.Step() && done;
                const sqlite3_int64 key = sqlite3_last_insert_rowid(conn);

                for (int i = 0; i < r.Samples; ++i) {
                    const T15SecDataSample &s = r.Timed_15_Second_Data[i];
                    sample.Text(1, FormatC("%lld-%d", key, i)).Int(2, key).Int(3, i);
                    const int v[] = {s.VO2, s.HR, s.Delta, s.VeVO2, s.VE, s.FeO2, s.Mode, s.State, s.Error, s.VCO2, s.FeCO2, s.VeVCO2};
                    for (int c = 0; c < 12; ++c)
                        sample.Int(4 + c, v[c]);
                    sample.Real(16, s.WorkLoad.Watts).Real(17, s.WorkLoad.Speed).Real(18, s.WorkLoad.Grade);
                    for (int c = 19; c <= sample.Columns(); ++c)
                        sample.Int(c, 0);
                    done = sample.Step() && done;
                }
                for (int i = 0; i < kMetabolicLevels; ++i) {
                    const TMetabolicLevel &m = r.Metabolic_Level_Table[i];
                    level.Text(1, FormatC("%lld-%d", key, i)).Int(2, key).Int(3, i);
                    level.Int(4, m.Heart_Rate).Int(5, m.Calories).Int(6, m.pCarbs);
                    for (int c = 7; c <= level.Columns(); ++c)
                        level.Int(c, 0);
                    done = level.Step() && done;
                }
            }
            return sqlite3_exec(conn, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK && done;
        }, ok);
    }
    sqlite3_close(conn);
    return ok;
}

// Each repetition imports once and runs the floor once, each on its own copy of the
// database: "floor_ms" is the floor, "ratio_to_floor" the import over it.
void BM_Import1000TestFiles(benchmark::State &state)
{
    const int stored = int(state.range(0));
    const QString database = StoredTestsFile(stored);
    if (database.isEmpty()) {
        state.SkipWithError("could not make the stored tests");
        return;
    }
    TestFiles();
    double importMs = 0, floorMs = 0;
    for (auto _ : state) {
        double ms = 0;
        if (!ParseAndBareInsert(database, ms))
            state.SkipWithError("the bare insert failed");
        floorMs += ms;
        if (!ImportThroughTheWindow(database, stored, ms))
            state.SkipWithError("not every file was stored, or a question came");
        importMs += ms;
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["floor_ms"] = floorMs / double(state.iterations());
    state.counters["ratio_to_floor"] = floorMs > 0 ? importMs / floorMs : 0;
}
BENCHMARK(BM_Import1000TestFiles)
    ->ArgName("stored")
    ->Arg(0)
    ->Arg(10000)
    ->Arg(50000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

} // namespace
