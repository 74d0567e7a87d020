// Importing a thousand test files into an empty database, against its floor: the same
// files parsed, and the same rows put into the same kind of database file by plain
// prepared inserts in one transaction.

#include "TempDataBase.h"
#include "app/Main.h"
#include "platform/core/ProgramFolder.h"
#include "platform/ui/Prompts.h"
#include "common/TestRecords.h"
#include "platform/core/DateTime.h"
#include "platform/core/NumberFormat.h"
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

// The Import command of the window, all files chosen at once, on an empty database.
void BM_Import1000TestFiles(benchmark::State &state)
{
    const QStringList &files = TestFiles();
    TScriptedPrompter prompter;
    SetPrompter(&prompter);
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString previous = ProgramFolder();
        SetProgramFolder(dir.path());
        auto form = std::make_unique<TMainForm>();
        prompter.openFileNames = {files};
        state.ResumeTiming();
        form->actnImportToDataBaseExecute();
        state.PauseTiming();
        if (DBase->Exec(QStringLiteral("select count(*) from TEST_RESULTS;"), true) != kFiles)
            state.SkipWithError("not every file was stored");
        form->FormClose();
        form.reset();
        SetProgramFolder(previous);
        state.ResumeTiming();
    }
    SetPrompter(nullptr);
}
BENCHMARK(BM_Import1000TestFiles)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

sqlite3_stmt *Prepare(sqlite3 *db, const QString &sql)
{
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr);
    return stmt;
}

QString InsertStatement(const QString &table, int columns)
{
    QStringList marks;
    for (int i = 0; i < columns; ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("insert into %1 values(%2);").arg(table, marks.join(QLatin1Char(',')));
}

void BindText(sqlite3_stmt *s, int i, const QString &text)
{
    const QByteArray b = text.toUtf8();
    sqlite3_bind_text(s, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

// The floor: parse each file, then insert its customer, its test row with every column,
// its samples and its 21 levels on a connection of default settings, all in one transaction.
void BM_ParseAndBareInsert1000(benchmark::State &state)
{
    const QStringList &files = TestFiles();
    const int testColumns = int(TDBase::TableColumns(QStringLiteral("TEST_RESULTS")).size());
    const int sampleColumns = int(TDBase::TableColumns(QStringLiteral("TIMED_15_SEC_DATA_TABLE")).size());
    const int levelColumns = int(TDBase::TableColumns(QStringLiteral("METABOLIC_LEVEL_TABLE")).size());
    const int userColumns = int(TDBase::TableColumns(QStringLiteral("USER_INFO")).size());
    auto t = std::make_unique<TPatientInformation>();
    for (auto _ : state) {
        state.PauseTiming();
        auto made = std::make_unique<TempDataBase>();   // the same schema, then closed
        DBase->Close();
        sqlite3 *db = nullptr;
        sqlite3_open(DataBaseFilePath().toUtf8().constData(), &db);
        sqlite3_stmt *user = Prepare(db, InsertStatement(QStringLiteral("USER_INFO"), userColumns));
        sqlite3_stmt *test = Prepare(db, InsertStatement(QStringLiteral("TEST_RESULTS"), testColumns));
        sqlite3_stmt *sample = Prepare(db, InsertStatement(QStringLiteral("TIMED_15_SEC_DATA_TABLE"), sampleColumns));
        sqlite3_stmt *level = Prepare(db, InsertStatement(QStringLiteral("METABOLIC_LEVEL_TABLE"), levelColumns));
        state.ResumeTiming();

        sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
        int key = 0;
        for (const QString &f : files) {
            t->Clear();
            t->LoadFromFile(f);
            ++key;
            const TPulsavoTestRecord &r = t->TestRecord;
            sqlite3_reset(user);
            sqlite3_bind_int(user, 1, key);
            BindText(user, 2, t->Patient.First);
            BindText(user, 3, t->Patient.Last);
            for (int c = 4; c <= userColumns; ++c)
                sqlite3_bind_int(user, c, r.Weight_Kg + c);
            sqlite3_step(user);

            sqlite3_reset(test);
            sqlite3_bind_int(test, 1, key);
            BindText(test, 2, t->TestIdKey());
            BindText(test, 3, t->WinVer);
            BindText(test, 4, t->RZVer);
            BindText(test, 5, FormatDateTimeISO(t->DateTime));
            for (int c = 6; c <= testColumns; ++c)
                sqlite3_bind_int(test, c, r.Test_ID + c);
            sqlite3_step(test);

            for (int i = 0; i < r.Samples; ++i) {
                const T15SecDataSample &s = r.Timed_15_Second_Data[i];
                sqlite3_reset(sample);
                BindText(sample, 1, FormatC("%d-%d", key, i));
                sqlite3_bind_int(sample, 2, key);
                sqlite3_bind_int(sample, 3, i);
                const int v[] = {s.VO2, s.HR, s.Delta, s.VeVO2, s.VE, s.FeO2, s.Mode, s.State, s.Error, s.VCO2, s.FeCO2, s.VeVCO2};
                for (int c = 0; c < 12; ++c)
                    sqlite3_bind_int(sample, 4 + c, v[c]);
                sqlite3_bind_double(sample, 16, s.WorkLoad.Watts);
                sqlite3_bind_double(sample, 17, s.WorkLoad.Speed);
                sqlite3_bind_double(sample, 18, s.WorkLoad.Grade);
                for (int c = 19; c <= sampleColumns; ++c)
                    sqlite3_bind_int(sample, c, 0);
                sqlite3_step(sample);
            }
            for (int i = 0; i < kMetabolicLevels; ++i) {
                const TMetabolicLevel &m = r.Metabolic_Level_Table[i];
                sqlite3_reset(level);
                BindText(level, 1, FormatC("%d-%d", key, i));
                sqlite3_bind_int(level, 2, key);
                sqlite3_bind_int(level, 3, i);
                sqlite3_bind_int(level, 4, m.Heart_Rate);
                sqlite3_bind_int(level, 5, m.Calories);
                sqlite3_bind_int(level, 6, m.pCarbs);
                for (int c = 7; c <= levelColumns; ++c)
                    sqlite3_bind_int(level, c, 0);
                sqlite3_step(level);
            }
        }
        if (sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) != SQLITE_OK)
            state.SkipWithError("the bare insert failed");

        state.PauseTiming();
        for (sqlite3_stmt *s : {user, test, sample, level})
            sqlite3_finalize(s);
        sqlite3_close(db);
        made.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ParseAndBareInsert1000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

} // namespace
