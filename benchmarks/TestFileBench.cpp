#include "records/PatientInformation.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
// A full exercise test: every sample used, all sections filled.
TPatientInformation fullTest()
{
    TPatientInformation p;
    p.WinVer = QStringLiteral("3.05.36");
    p.RZVer = QStringLiteral("3.03.00");
    p.DateTime = EncodeDateTime(2024, 3, 5, 14, 7, 9);
    p.Patient = {QStringLiteral("Anna"), QStringLiteral("Berg"), 'K'};
    p.Trainer = {QStringLiteral("Tom"), QStringLiteral("Lind"), 0};
    p.Category = QStringLiteral("Club A");
    TPulsavoTestRecord &r = p.TestRecord;
    r.Test_Type = ttCycle;
    r.Weight_Kg = 754;
    r.Height_Cm = 180;
    r.MetricUnits = 1;
    r.Samples = kMaxSamples;
    for (int i = 0; i < kMaxSamples; ++i) {
        T15SecDataSample &s = r.Timed_15_Second_Data[i];
        s.VO2 = static_cast<int16_t>(300 + 25 * i);
        s.VCO2 = static_cast<int16_t>(250 + 27 * i);
        s.HR = static_cast<int16_t>(70 + i);
        s.VE = static_cast<uint16_t>(200 + 10 * i);
        s.Mode = 2;
        s.WorkLoad.Watts = 25.0f * static_cast<float>(i / 8);
        s.WorkLoad.Speed = 60.0f;
    }
    for (int l = 0; l < kMetabolicLevels; ++l)
        r.Metabolic_Level_Table[l] = {static_cast<int16_t>(90 + 5 * l), static_cast<int16_t>(200 + 40 * l), 50};
    return p;
}
}

static void BM_TestFileWrite(benchmark::State &state)
{
    QTemporaryDir dir;
    const TPatientInformation p = fullTest();
    const QString path = dir.filePath(QStringLiteral("bench.rz3"));
    for (auto _ : state)
        benchmark::DoNotOptimize(p.SaveToFile(path));
}
BENCHMARK(BM_TestFileWrite)->Unit(benchmark::kMicrosecond);

static void BM_TestFileRead(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.rz3"));
    if (!fullTest().SaveToFile(path)) {
        state.SkipWithError("cannot write the test file");
        return;
    }
    TPatientInformation p;
    for (auto _ : state) {
        p.Clear();
        benchmark::DoNotOptimize(p.LoadFromFile(path));
    }
}
BENCHMARK(BM_TestFileRead)->Unit(benchmark::kMicrosecond);
