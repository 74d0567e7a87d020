#include "common/TestRecords.h"
#include "records/PatientInformation.h"
#include "records/TestAnalysis.h"
#include "records/TrainingZones.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// A 100-sample treadmill test: rest, ramp, recovery from sample 80, a few heart-rate gaps.
void FillTest(TPatientInformation &p)
{
    FillRampTest(p, kMaxSamples, true);
    TPulsavoTestRecord &r = p.TestRecord;
    for (int i = 0; i < kMaxSamples; ++i) {
        T15SecDataSample &s = r.Timed_15_Second_Data[i];
        s.WorkLoad.Speed = s.Mode == 3 ? 0.0f : 2.0f + 0.1f * (i / 8);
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
