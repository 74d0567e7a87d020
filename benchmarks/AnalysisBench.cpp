#include "records/PatientInformation.h"
#include "records/TestAnalysis.h"
#include "records/TrainingZones.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

// A 100-sample treadmill test: rest, ramp, recovery from sample 80, a few heart-rate gaps.
void FillTest(TPatientInformation &p)
{
    TPulsavoTestRecord &r = p.TestRecord;
    r.Samples = kMaxSamples;
    r.Weight_Kg = 750;
    r.Test_Type = ttTreadmill;
    r.Age = 40;
    r.Gender = gdMale;
    for (int i = 0; i < kMaxSamples; ++i) {
        T15SecDataSample &s = r.Timed_15_Second_Data[i];
        const bool recovery = i >= 80;
        const int x = std::max(recovery ? 79 - 3 * (i - 79) : i, 0);
        s.VO2 = static_cast<int16_t>(400 + 40 * x + (i % 3) * 15);
        s.VCO2 = static_cast<int16_t>(s.VO2 * (80 + x * 2 / 5) / 100);
        s.VeVO2 = static_cast<int16_t>(i < 4 ? 3500 : 2600 - 15 * std::min(x, 30) + 25 * std::max(x - 30, 0));
        s.VeVCO2 = static_cast<int16_t>(s.VeVO2 - 100);
        s.HR = static_cast<int16_t>(i % 17 == 5 ? 0 : 70 + x * 13 / 10);
        s.Mode = recovery ? 3 : 2;
        s.WorkLoad.Speed = recovery ? 0.0f : 2.0f + 0.1f * (i / 8);
    }
    r.MIN_HeartRate = 70;
    r.VT_HeartRate = 120;
    r.MAX_HeartRate = 172;
    for (int k = 0; k < kMetabolicLevels; ++k)
        r.Metabolic_Level_Table[k].Heart_Rate = static_cast<int16_t>(60 + 7 * k);
}

// What the main window, the reports and the upload run after loading a test.
void BM_FullAnalysis100Samples(benchmark::State &state)
{
    auto p = std::make_unique<TPatientInformation>();
    FillTest(*p);
    TPulsavoTestRecord &r = p->TestRecord;
    for (auto _ : state) {
        FilterSamples(r, true, true, true);
        FindAnaerobicThreshold(r, 0, r.Samples, tmRER, 200);
        CalcKeyPointValues(r, 0, r.Samples);
        p->CalcHeartRateZones(zmATVT, 50, 60, 70, 80, 90, false);
        benchmark::DoNotOptimize(r.HR_Zone[3].High);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FullAnalysis100Samples);

} // namespace
