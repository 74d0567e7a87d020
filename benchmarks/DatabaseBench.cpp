// Database speed on real files in a temporary folder: one test saved and loaded, a
// thousand tests saved, a test found among ten thousand, ten thousand names listed.

#include "platform/core/NumberFormat.h"
#include "platform/core/ProgramFolder.h"
#include "records/PatientInformation.h"
#include "records/Patientdetails.h"
#include "records/TarvexDataModule.h"
#include "TempDataBase.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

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

void BM_SaveTest100Samples(benchmark::State &state)
{
    TempDataBase db;
    if (!db.ok()) {
        state.SkipWithError("database did not open");
        return;
    }
    uint16_t id = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto test = SampleTest(id++, 100);
        state.ResumeTiming();
        if (!test->SaveToDataBase())
            state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_SaveTest100Samples)->Unit(benchmark::kMillisecond);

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
    auto wanted = SampleTest(7777, 0);
    wanted->TestRecord.Serial_Num = 1000 + 7777 % 7;
    for (auto _ : state) {
        const int key = wanted->FindInDataBase(true);
        benchmark::DoNotOptimize(key);
        if (key != 7778)
            state.SkipWithError("wrong test found");
    }
}
BENCHMARK(BM_FindTestAmong10000)->Unit(benchmark::kMicrosecond);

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
