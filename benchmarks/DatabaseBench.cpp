// Database speed on real files in a temporary folder: one test saved into databases of 0 to
// 50,000 tests (against the floor of bare inserts) and loaded, a thousand tests saved, the oldest and the newest test found
// among ten thousand, ten thousand names listed.

#include "BenchTiming.h"
#include "platform/core/NumberFormat.h"
#include "platform/core/ProgramFolder.h"
#include "records/PatientInformation.h"
#include "records/Patientdetails.h"
#include "records/TarvexDataModule.h"
#include "StoredTests.h"
#include "TempDataBase.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

std::unique_ptr<TPatientInformation> SampleTest(uint16_t testId, int samples)
{
    auto p = std::make_unique<TPatientInformation>();
    TPulsavoTestRecord &r = p->TestRecord;
    r.Serial_Num = 1234;
    r.Test_ID = testId;
    r.Test_Type = ttTreadmill;
    r.Age = 40;
    r.Weight_Kg = 754;
    r.Height_Cm = 180;
    r.BMI = 23.27f;
    r.MAX_VO2 = 452;
    r.MAX_HeartRate = 182;
    for (int i = 0; i < kMetabolicLevels; ++i)
        r.Metabolic_Level_Table[i] = {int16_t(90 + 5 * i), int16_t(300 + 20 * i), int16_t(20 + 3 * i)};
    r.Samples = uint16_t(samples);
    for (int i = 0; i < samples; ++i) {
        T15SecDataSample &s = r.Timed_15_Second_Data[i];
        s.VO2 = int16_t(800 + 25 * i);
        s.VCO2 = int16_t(700 + 26 * i);
        s.HR = int16_t(80 + i);
        s.VE = uint16_t(400 + 10 * i);
        s.Mode = 2;
        s.WorkLoad.Watts = 25.0f + 2.5f * i;
        s.WorkLoad.Speed = 6.0f;
        s.WorkLoad.Grade = 1.5f;
    }
    p->WinVer = "3.05.36";
    p->RZVer = "3.03.00";
    p->DateTime = EncodeDateTime(2024, 3, 9, 13, 45, 0);
    return p;
}

// The floor a save is held against: the same rows as the program stores for one test, put
// in with bare prepared inserts in one transaction on a plain connection to the same file,
// with the journal and sync settings of the program's own connection.
class BareInsertFloor
{
public:
    // Copies the rows of stored test key as the program wrote them.
    bool Prepare(int key)
    {
        if (sqlite3_open_v2(DataBaseFilePath().toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            return false;
        const QString sync = QString::number(DBase->Exec(QStringLiteral("PRAGMA synchronous;"), true));
        sqlite3_exec(m_db, ("PRAGMA synchronous = " + sync.toStdString() + ";").c_str(), nullptr, nullptr, nullptr);
        DBase->Query(QStringLiteral("PRAGMA journal_mode;"));
        const QString mode = DBase->FieldAsString(QStringLiteral("journal_mode"), QStringLiteral("delete"));
        DBase->CloseQuery();
        sqlite3_exec(m_db, ("PRAGMA journal_mode = " + mode.toStdString() + ";").c_str(), nullptr, nullptr, nullptr);
        for (const char *table : {"TEST_RESULTS", "TIMED_15_SEC_DATA_TABLE", "METABOLIC_LEVEL_TABLE"})
            if (!CopyRows(table, key))
                return false;
        return true;
    }
    ~BareInsertFloor()
    {
        for (Table &t : m_tables) {
            sqlite3_finalize(t.insert);
            for (auto &row : t.rows)
                for (sqlite3_value *v : row)
                    sqlite3_value_free(v);
        }
        sqlite3_close(m_db);
    }
    // One test's rows in one transaction; false when a statement failed.
    bool Insert()
    {
        bool ok = sqlite3_exec(m_db, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_int64 key = 0;
        for (size_t t = 0; t < m_tables.size() && ok; ++t) {
            Table &table = m_tables[t];
            for (size_t r = 0; r < table.rows.size() && ok; ++r) {
                const auto &row = table.rows[r];
                for (size_t c = 0; c < row.size(); ++c)
                    sqlite3_bind_value(table.insert, int(c) + 1, row[c]);
                if (t == 0) {
                    sqlite3_bind_null(table.insert, 1);   // a new key, as the program's insert gets
                } else {
                    const std::string entry = std::to_string(key) + "-" + std::to_string(r);
                    sqlite3_bind_text(table.insert, 1, entry.c_str(), -1, SQLITE_TRANSIENT);
                    sqlite3_bind_int64(table.insert, 2, key);
                }
                ok = sqlite3_step(table.insert) == SQLITE_DONE;
                sqlite3_reset(table.insert);
                if (t == 0)
                    key = sqlite3_last_insert_rowid(m_db);
            }
        }
        return sqlite3_exec(m_db, ok ? "COMMIT;" : "ROLLBACK;", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
    }

private:
    struct Table {
        sqlite3_stmt *insert = nullptr;
        std::vector<std::vector<sqlite3_value *>> rows;
    };
    bool CopyRows(const char *table, int key)
    {
        Table t;
        sqlite3_stmt *select = nullptr;
        const std::string sql = std::string("SELECT * FROM ") + table + " WHERE TESTKEY = ?;";
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &select, nullptr) != SQLITE_OK)
            return false;
        sqlite3_bind_int(select, 1, key);
        const int columns = sqlite3_column_count(select);
        while (sqlite3_step(select) == SQLITE_ROW) {
            std::vector<sqlite3_value *> row;
            for (int c = 0; c < columns; ++c)
                row.push_back(sqlite3_value_dup(sqlite3_column_value(select, c)));
            t.rows.push_back(std::move(row));
        }
        sqlite3_finalize(select);
        std::string insert = std::string("INSERT INTO ") + table + " VALUES (?";
        for (int c = 1; c < columns; ++c)
            insert += ", ?";
        insert += ");";
        if (t.rows.empty() || sqlite3_prepare_v2(m_db, insert.c_str(), -1, &t.insert, nullptr) != SQLITE_OK)
            return false;
        m_tables.push_back(std::move(t));
        return true;
    }
    sqlite3 *m_db = nullptr;
    std::vector<Table> m_tables;
};

// Stores a first test the program's way and takes its rows as the floor's.
bool StoreFirstTest(BareInsertFloor &floor)
{
    auto first = SampleTest(60000, 100);
    return first->SaveToDataBase() && floor.Prepare(first->TESTKEY);
}

// Saving a new 100-sample test as the Save command stores it (the count of stored tests of
// its identity, then the store) into a database of 0 to 50,000 stored tests, and beside it
// in the same run the bare insert of the same rows into the same file: "floor_ms" is the
// bare insert's mean, "ratio_to_floor" the save's mean over it.
void BM_SaveTest100Samples(benchmark::State &state)
{
    const int stored = int(state.range(0));
    const QString file = StoredTestsFile(stored);
    TempDataBase db(file);
    BareInsertFloor floor;
    if (file.isEmpty() || !db.ok() || !StoreFirstTest(floor)) {
        state.SkipWithError("database did not open");
        return;
    }
    uint16_t id = 0;
    double saveMs = 0, floorMs = 0;
    bool ok = true;
    for (auto _ : state) {
        state.PauseTiming();
        auto test = SampleTest(id++, 100);
        floorMs += MillisecondsOf([&] { return floor.Insert(); }, ok);
        state.ResumeTiming();
        saveMs += MillisecondsOf([&] { return test->FindInDataBase(false) == 0 && test->SaveToDataBase(); }, ok);
    }
    if (!ok)
        state.SkipWithError("a save or an insert failed");
    const double n = double(state.iterations());
    state.counters["floor_ms"] = floorMs / n;
    state.counters["ratio_to_floor"] = floorMs > 0 ? saveMs / floorMs : 0;
}
BENCHMARK(BM_SaveTest100Samples)->ArgName("stored")->Arg(0)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_LoadTest100Samples(benchmark::State &state)
{
    TempDataBase db;
    auto test = SampleTest(1, 100);
    if (!db.ok() || !test->SaveToDataBase()) {
        state.SkipWithError("could not store the test");
        return;
    }
    auto loaded = std::make_unique<TPatientInformation>();
    for (auto _ : state) {
        loaded->LoadFromDataBase(test->TESTKEY);
        benchmark::DoNotOptimize(loaded->TestRecord.Samples);
    }
}
BENCHMARK(BM_LoadTest100Samples)->Unit(benchmark::kMillisecond);

void BM_Save1000Tests(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto db = std::make_unique<TempDataBase>();
        std::vector<std::unique_ptr<TPatientInformation>> tests;
        for (int i = 0; i < 1000; ++i)
            tests.push_back(SampleTest(uint16_t(i), 40));
        state.ResumeTiming();
        for (auto &t : tests)
            if (!t->SaveToDataBase())
                state.SkipWithError("save failed");
        state.PauseTiming();
        db.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Save1000Tests)->Unit(benchmark::kMillisecond)->Iterations(3);

// Finding a test among 10,000 by its identity: the oldest stored (argument 0) and the
// newest (argument 9999).
void BM_FindTestAmong10000(benchmark::State &state)
{
    TempDataBase db;
    DBase->BeginTransaction();
    for (int i = 0; i < 10000; ++i)
        DBase->Exec(QStringLiteral("insert into TEST_RESULTS (TESTKEY, TESTIDKEY, TESTTIME, P_KEY) values (NULL, ?, ?, ?);"), false,
                    {FormatC("%d-%06d", 1000 + i % 7, i), FormatDateTimeISO(EncodeDate(2020, 1, 1) + i), i % 500});
    if (!DBase->Commit()) {
        state.SkipWithError("could not fill the database");
        return;
    }
    const int index = int(state.range(0));
    auto wanted = SampleTest(uint16_t(index), 0);
    wanted->TestRecord.Serial_Num = uint16_t(1000 + index % 7);
    for (auto _ : state) {
        const int key = wanted->FindInDataBase(true);
        benchmark::DoNotOptimize(key);
        if (key != index + 1)
            state.SkipWithError("wrong test found");
    }
}
BENCHMARK(BM_FindTestAmong10000)->ArgName("stored_as")->Arg(0)->Arg(9999)->Unit(benchmark::kMicrosecond);

void BM_ListNamesOf10000Customers(benchmark::State &state)
{
    TempDataBase db;
    DBase->BeginTransaction();
    for (int i = 0; i < 10000; ++i)
        DBase->Exec(QStringLiteral("insert into USER_INFO (USERKEY, FNAME, LNAME, MINITIAL, ISTRAINER) values (NULL, ?, ?, ?, ?);"),
                    false, {FormatC("First%d", i), FormatC("Last%d", i), QStringLiteral("Q"), i % 20 == 0 ? 1 : 0});
    if (!DBase->Commit()) {
        state.SkipWithError("could not fill the database");
        return;
    }
    for (auto _ : state) {
        QStringList names;
        DBase->Query(QStringLiteral("SELECT USERKEY, FNAME, LNAME, MINITIAL, ISTRAINER from USER_INFO;"));
        TPatientData person;
        while (!DBase->Eof()) {
            person.LoadFromDataBase(-2);
            names << person.DisplayName(true);
            DBase->Next();
        }
        if (names.size() != 10000)
            state.SkipWithError("wrong number of names");
    }
}
BENCHMARK(BM_ListNamesOf10000Customers)->Unit(benchmark::kMillisecond);

} // namespace
