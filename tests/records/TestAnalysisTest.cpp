#include "records/TestAnalysis.h"
#include "common/TestRecords.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Records are large; keep them off the stack.
std::unique_ptr<TPatientInformation> NewTest(int samples)
{
    auto p = std::make_unique<TPatientInformation>();
    p->TestRecord.Samples = static_cast<uint16_t>(samples);
    return p;
}

T15SecDataSample *Filtered(TPatientInformation &p)
{
    return p.TestRecord.Filtered_15_Second_Data;
}

template <typename Field>
void SetFiltered(TPatientInformation &p, Field T15SecDataSample::*field, const std::vector<int> &values)
{
    for (size_t i = 0; i < values.size(); ++i)
        Filtered(p)[i].*field = static_cast<Field>(values[i]);
}

template <typename Field>
std::vector<int> GetFiltered(TPatientInformation &p, Field T15SecDataSample::*field, int n)
{
    std::vector<int> v;
    for (int i = 0; i < n; ++i)
        v.push_back(Filtered(p)[i].*field);
    return v;
}

} // namespace

TEST(FindEndOfExerciseTest, MarksRecoveryFromFirstDropBelowEightyPercentOfLatePeak)
{
    auto p = NewTest(10);
    SetFiltered(*p, &T15SecDataSample::VO2, {500, 1000, 1500, 2000, 2500, 3000, 2600, 2300, 2200, 2100});
    SetFiltered(*p, &T15SecDataSample::Mode, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2});

    EXPECT_EQ(FindEndOfExercise(p->TestRecord, 9, true), 7);
    EXPECT_EQ(GetFiltered(*p, &T15SecDataSample::Mode, 10),
              (std::vector<int>{2, 2, 2, 2, 2, 2, 2, 3, 3, 2}));
    EXPECT_EQ(LastExerciseSampleIndex(p->TestRecord, 9), 9);
}

TEST(FindEndOfExerciseTest, NoRecoveryWithoutDropOrWithPeakAtSampleZero)
{
    struct Row {
        std::vector<int> vo2;
    } rows[] = {
        {{500, 1000, 1500, 2000, 2500, 3000, 2900, 2800, 2500, 2450}},   // never at 80 %
        {{3000, 1000, 900}},                                              // second-half peak is sample 0
        {{3000}},
    };
    for (const Row &row : rows) {
        const int n = static_cast<int>(row.vo2.size());
        auto p = NewTest(n);
        SetFiltered(*p, &T15SecDataSample::VO2, row.vo2);
        for (int i = 0; i < n; ++i)
            Filtered(*p)[i].Mode = 2;
        EXPECT_EQ(FindEndOfExercise(p->TestRecord, n - 1, true), n - 1);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(Filtered(*p)[i].Mode, 2) << "sample " << i;
    }
    auto empty = NewTest(0);
    EXPECT_EQ(FindEndOfExercise(empty->TestRecord, -1, true), -1);
}

TEST(FillZeroHeartRatesTest, FillsRunsFromNeighbourMeans)
{
    struct Row {
        std::vector<int> hr;
        int end;
        std::vector<int> expected;
    } rows[] = {
        {{100, 0, 0, 120}, 4, {100, 110, 110, 120}},
        // before: mean of up to three earlier rates above 0; after: up to three from the run's end
        {{90, 100, 110, 0, 130, 140, 150}, 7, {90, 100, 110, 120, 130, 140, 150}},
        // run reaching the end takes before on both sides; sample 0 is never filled
        {{0, 100, 0, 0}, 4, {0, 100, 100, 100}},
        // nothing at or after end is touched
        {{100, 0, 120, 0, 0}, 3, {100, 110, 120, 0, 0}},
    };
    for (const Row &row : rows) {
        auto p = NewTest(static_cast<int>(row.hr.size()));
        SetFiltered(*p, &T15SecDataSample::HR, row.hr);
        FillZeroHeartRates(p->TestRecord, row.end);
        EXPECT_EQ(GetFiltered(*p, &T15SecDataSample::HR, static_cast<int>(row.hr.size())), row.expected);
    }
}

TEST(FillZeroHeartRatesTest, AfterMeanCountsOnlySamplesOfTheTest)
{
    auto p = NewTest(3);
    SetFiltered(*p, &T15SecDataSample::HR, {100, 0, 120, 180, 180});   // 3 and 4 are not in the test
    FillZeroHeartRates(p->TestRecord, 3);
    EXPECT_EQ(Filtered(*p)[1].HR, 110);
}

TEST(MedianFilterPassTest, RemovesSpikesInPlaceAndKeepsEnds)
{
    auto p = NewTest(4);
    SetFiltered(*p, &T15SecDataSample::HR, {100, 180, 102, 104});
    SetFiltered(*p, &T15SecDataSample::VO2, {1000, 400, 1100, 1200});
    MedianFilterPass(p->TestRecord, 0, 3);
    EXPECT_EQ(GetFiltered(*p, &T15SecDataSample::HR, 4), (std::vector<int>{100, 102, 102, 104}));
    EXPECT_EQ(GetFiltered(*p, &T15SecDataSample::VO2, 4), (std::vector<int>{1000, 1000, 1100, 1200}));
}

TEST(MedianFilterPassTest, VentilatoryEquivalentsStayBeforeRecoverySample)
{
    auto p = NewTest(4);
    SetFiltered(*p, &T15SecDataSample::VeVO2, {2000, 3000, 2100, 2200});
    SetFiltered(*p, &T15SecDataSample::VeVCO2, {2000, 3000, 2100, 2200});
    SetFiltered(*p, &T15SecDataSample::Mode, {2, 2, 3, 3});
    MedianFilterPass(p->TestRecord, 0, 3);
    EXPECT_EQ(Filtered(*p)[1].VeVO2, 3000);
    EXPECT_EQ(Filtered(*p)[1].VeVCO2, 3000);
}

TEST(SmoothingTest, WeightedMean3)
{
    struct Row {
        int centre, previous, next, expected;
    } rows[] = {
        {100, 0, 110, 103},
        {0, 90, 110, 0},
        {100, 90, 110, 100},
        {100, -5, 0, 100},
        {101, 100, 100, 100},
    };
    for (const Row &r : rows)
        EXPECT_EQ(WeightedMean3(r.centre, r.previous, r.next), r.expected)
            << r.centre << " " << r.previous << " " << r.next;
}

TEST(SmoothingTest, RecoverySampleKeepsVentilatoryEquivalents)
{
    auto p = NewTest(4);
    SetFiltered(*p, &T15SecDataSample::VeVO2, {2000, 3000, 2000, 2000});
    SetFiltered(*p, &T15SecDataSample::VO2, {1000, 1300, 1000, 1000});
    SetFiltered(*p, &T15SecDataSample::Mode, {3, 3, 3, 3});
    SmoothingPass(p->TestRecord, 0, 3);
    EXPECT_EQ(Filtered(*p)[1].VeVO2, 3000);
    EXPECT_EQ(Filtered(*p)[1].VO2, 1150);

    auto short3 = NewTest(3);
    SetFiltered(*short3, &T15SecDataSample::VO2, {1000, 1300, 1000});
    SmoothingPass(short3->TestRecord, 0, 2);   // nothing with an end of 2 or less
    EXPECT_EQ(Filtered(*short3)[1].VO2, 1300);
}

TEST(FilterSamplesTest, SmoothsExerciseAndRecoveryApart)
{
    auto p = NewTest(10);
    const int vo2[] = {500, 1000, 1500, 2000, 2500, 3000, 2600, 2300, 2200, 2100};
    const int hr[] = {80, 0, 100, 110, 200, 130, 140, 135, 130, 125};
    for (int i = 0; i < 10; ++i) {
        T15SecDataSample &s = p->TestRecord.Timed_15_Second_Data[i];
        s.VO2 = static_cast<int16_t>(vo2[i]);
        s.HR = static_cast<int16_t>(hr[i]);
        s.Mode = 2;
        s.WorkLoad.Watts = 25.0f * i;
    }
    FilterSamples(p->TestRecord, true, true, true);

    const T15SecDataSample *f = Filtered(*p);
    const T15SecDataSample *m = p->TestRecord.Timed_15_Second_Data;
    // Measured samples untouched; workloads copied; recovery marked from the end of exercise.
    EXPECT_EQ(m[4].HR, 200);
    EXPECT_EQ(m[7].Mode, 2);
    EXPECT_EQ(f[9].WorkLoad.Watts, 225.0f);
    EXPECT_EQ(GetFiltered(*p, &T15SecDataSample::Mode, 10),
              (std::vector<int>{2, 2, 2, 2, 2, 2, 2, 3, 3, 2}));
    // Sample 9 is the last with mode 2, so all ten are one part; the gap at 1 is filled
    // and the spike at 4 removed.
    EXPECT_EQ(f[0].HR, 80);
    EXPECT_EQ(f[9].HR, 125);
    EXPECT_GT(f[1].HR, 80);
    EXPECT_LT(f[4].HR, 140);
    EXPECT_EQ(f[0].VO2, 500);
    EXPECT_EQ(f[9].VO2, 2100);
}

namespace {

// A ramp test whose VE/VO2 falls to a low point at sample 6 and then rises.
struct TThresholdCase {
    std::vector<int> veVO2Tail;   // samples 7..11
    int method;
    int level;
    int weight;
    int expectedIndex;
    int expectedVO2;              // AT_VO2, 0.1 ml/kg/min
};

std::unique_ptr<TPatientInformation> ThresholdTest(const std::vector<int> &tail, int weight)
{
    auto p = NewTest(12);
    std::vector<int> ve = {3000, 3000, 3000, 3000, 2400, 2300, 2200};
    ve.insert(ve.end(), tail.begin(), tail.end());
    SetFiltered(*p, &T15SecDataSample::VeVO2, ve);
    for (int i = 0; i < 12; ++i) {
        T15SecDataSample &s = Filtered(*p)[i];
        s.VO2 = static_cast<int16_t>(1000 + 200 * i);
        // RER 0.9 up to sample 9, above 1.0 after
        s.VCO2 = static_cast<int16_t>(i <= 9 ? s.VO2 * 9 / 10 : s.VO2 + 100);
        s.HR = static_cast<int16_t>(100 + 5 * i);
    }
    p->TestRecord.Weight_Kg = static_cast<uint16_t>(weight);
    return p;
}

} // namespace

TEST(FindAnaerobicThresholdTest, BothMethodsAndTheDetectionLevel)
{
    const std::vector<int> rising = {2250, 2350, 2450, 2600, 2700};
    const TThresholdCase rows[] = {
        // base 2200, top 2700, level 200: target 2400, last sample at or below it is 8
        {rising, tmVeVO2, 200, 700, 8, 371},
        // rise 500 below level 600: target 2200 + 250 = 2450
        {rising, tmVeVO2, 600, 700, 9, 400},
        // base 2200, top 2500, level 200: target 2400
        {{2250, 2350, 2450, 2480, 2500}, tmVeVO2, 200, 700, 8, 371},
        // top 2300: rise 100 below 200, target 2250
        {{2240, 2260, 2280, 2290, 2300}, tmVeVO2, 200, 700, 7, 343},
        // RER method: last sample with RER at or below 1.0 before the peak
        {rising, tmRER, 200, 700, 9, 400},
        // any other method takes the VE/VO2 low point
        {rising, 0, 200, 700, 6, 314},
        // no weight: no per-kg value (VO2 × 100 would overflow the field)
        {rising, tmVeVO2, 200, 0, 8, 0},
    };
    for (const TThresholdCase &c : rows) {
        auto p = ThresholdTest(c.veVO2Tail, c.weight);
        FindAnaerobicThreshold(p->TestRecord, 0, 12, c.method, c.level);
        const TPulsavoTestRecord &r = p->TestRecord;
        SCOPED_TRACE(testing::Message() << "method " << c.method << " level " << c.level
                                        << " weight " << c.weight);
        EXPECT_EQ(r.AT_Index, c.expectedIndex);
        EXPECT_EQ(r.AT_HeartRate, 100 + 5 * c.expectedIndex);
        EXPECT_EQ(r.AT_VO2, c.expectedVO2);
        const int vo2 = 1000 + 200 * c.expectedIndex;
        EXPECT_EQ(r.AT_Calories, vo2 * 5000 / 16667);
    }
}

TEST(FindAnaerobicThresholdTest, RERAboveOneThroughoutGivesSampleZero)
{
    auto p = ThresholdTest({2250, 2350, 2450, 2600, 2700}, 700);
    for (int i = 0; i < 12; ++i)
        Filtered(*p)[i].VCO2 = static_cast<int16_t>(Filtered(*p)[i].VO2 + 50);
    EXPECT_EQ(FindRERCrossing(p->TestRecord, 0, 11), 0);
    FindAnaerobicThreshold(p->TestRecord, 0, 12, tmRER, 200);
    EXPECT_EQ(p->TestRecord.AT_Index, 0);
    EXPECT_EQ(p->TestRecord.AT_HeartRate, 100);
}

TEST(FindersTest, PeakRestAndLowestVentilatoryEquivalent)
{
    auto p = NewTest(5);
    SetFiltered(*p, &T15SecDataSample::VO2, {900, 700, 650, 650, 800});
    EXPECT_EQ(FindRestIndex(p->TestRecord, 0, 5), 3);
    SetFiltered(*p, &T15SecDataSample::VO2, {900, 1200, 1200, 1100, 1000});
    EXPECT_EQ(FindPeakIndex(p->TestRecord, 0, 5), 2);
    // Nothing after the start beats it: the whole test is searched.
    EXPECT_EQ(FindPeakIndex(p->TestRecord, 4, 5), 2);

    auto q = NewTest(8);
    SetFiltered(*q, &T15SecDataSample::VeVO2, {900, 900, 900, 900, 2500, 1100, 2300, 2400});
    // 1100 lies below 12.00 and does not count; the first four samples never do.
    EXPECT_EQ(FindLowestVeVO2Index(q->TestRecord, 8), 6);
    EXPECT_EQ(FindLowestVeVO2Index(q->TestRecord, 3), 4);
    // Above 100.00 is no reading.
    SetFiltered(*q, &T15SecDataSample::VeVO2, {900, 900, 900, 900, 2500, 12000, 2300, 2600});
    EXPECT_EQ(MaxVeVO2Between(q->TestRecord, 4, 7), 2600);
    EXPECT_EQ(FindThresholdCrossing(q->TestRecord, 4, 7, 2400), 6);
    EXPECT_EQ(FindThresholdCrossing(q->TestRecord, 5, 4, 9999), 0);
}

namespace {

// Six filtered samples with rest at 0, VT at 2, AT at 3 and the peak at 5.
std::unique_ptr<TPatientInformation> KeyPointTest()
{
    auto p = NewTest(6);
    SetFiltered(*p, &T15SecDataSample::VO2, {800, 1200, 1600, 2000, 2500, 3000});
    SetFiltered(*p, &T15SecDataSample::VCO2, {520, 1000, 1400, 1700, 2300, 3300});
    SetFiltered(*p, &T15SecDataSample::VeVO2, {3000, 3000, 3000, 3000, 2500, 2600});
    TPulsavoTestRecord &r = p->TestRecord;
    r.Weight_Kg = 800;
    r.VT_Index = 2;
    r.AT_Index = 3;
    r.MIN_HeartRate = 60;
    r.VT_HeartRate = 120;
    r.AT_HeartRate = 150;
    r.MAX_HeartRate = 180;
    return p;
}

} // namespace

TEST(CalcKeyPointValuesTest, PerKgValuesIndicesAndCarbohydrateShare)
{
    auto p = KeyPointTest();
    TPulsavoTestRecord &r = p->TestRecord;
    struct Level {
        int heartRate, expectedCarbs;
    } levels[] = {
        {60, 0},     // RER 0.65: limited to 0
        {70, 3},     // VO2 933, VCO2 666: R 71
        {135, 53},   // VO2 1800, VCO2 1550: R 86
        {150, 50},   // RER 0.85
        {180, 100},  // RER 1.10: limited to 100
        {0, 0},      // VO2 0: R 0
    };
    for (int i = 0; i < kMetabolicLevels; ++i)
        r.Metabolic_Level_Table[i].Heart_Rate = static_cast<int16_t>(levels[i % 6].heartRate);

    CalcKeyPointValues(r, 0, 6);

    EXPECT_EQ(r.Rest_Index, 0);
    EXPECT_EQ(r.Peak_Index, 5);
    EXPECT_EQ(r.MIN_VCO2, 65);    // (520000 / 800 + 5) / 10
    EXPECT_EQ(r.VT_VCO2, 175);
    EXPECT_EQ(r.AT_VCO2, 213);
    EXPECT_EQ(r.MAX_VCO2, 413);
    EXPECT_EQ(r.MAX_VO2, 375);
    for (int i = 0; i < kMetabolicLevels; ++i)
        EXPECT_EQ(r.Metabolic_Level_Table[i].pCarbs, levels[i % 6].expectedCarbs) << "row " << i;

    // A threshold set by hand wins over the detected one.
    r.Usr_AT_Index = 4;
    CalcKeyPointValues(r, 0, 6);
    EXPECT_EQ(r.AT_VCO2, 288);    // (2300000 / 800 + 5) / 10

    r.Weight_Kg = 0;
    CalcKeyPointValues(r, 0, 6);
    EXPECT_EQ(r.MIN_VCO2, 0);
    EXPECT_EQ(r.VT_VCO2, 0);
    EXPECT_EQ(r.AT_VCO2, 0);
    EXPECT_EQ(r.MAX_VCO2, 0);
    EXPECT_EQ(r.MAX_VO2, 0);
}

namespace {

// A realistic test: rest, ramp with VE/VO2 dipping then rising and RER crossing 1.0 near
// sample 50, then recovery from sample 80, with heart-rate drop-outs; watts as workload.
void FillRampWattsTest(TPatientInformation &p, int samples, bool co2)
{
    FillRampTest(p, samples, co2);
    TPulsavoTestRecord &r = p.TestRecord;
    for (int i = 0; i < samples; ++i) {
        T15SecDataSample &s = r.Timed_15_Second_Data[i];
        s.WorkLoad.Watts = s.Mode == 3 ? 0.0f : 10.0f * (i / 8);
    }
    for (int k = 0; k < kMetabolicLevels; ++k)
        r.Metabolic_Level_Table[k].Heart_Rate = static_cast<int16_t>(60 + 7 * k);
}

} // namespace

TEST(AnalysisTest, WholeTestWithRecoveryPhase)
{
    for (bool co2 : {true, false}) {
        SCOPED_TRACE(co2 ? "with CO2" : "without CO2");
        auto p = std::make_unique<TPatientInformation>();
        FillRampWattsTest(*p, 100, co2);
        TPulsavoTestRecord &r = p->TestRecord;
        FilterSamples(r, true, true, true);
        FindAnaerobicThreshold(r, 0, r.Samples, co2 ? tmRER : tmVeVO2, 200);
        CalcKeyPointValues(r, 0, r.Samples);

        // Peak is the end of the ramp; the recovery samples keep their mode.
        EXPECT_GE(r.Peak_Index, 75);
        EXPECT_LE(r.Peak_Index, 80);
        EXPECT_EQ(Filtered(*p)[90].Mode, 3);
        // Heart-rate drop-outs during exercise are filled.
        for (int i = 1; i < 79; ++i)
            EXPECT_GT(Filtered(*p)[i].HR, 0) << "sample " << i;
        EXPECT_GT(r.AT_Index, 20);
        EXPECT_LT(r.AT_Index, r.Peak_Index);
        EXPECT_GT(r.AT_VO2, 0);
        EXPECT_GT(r.MAX_VO2, r.AT_VO2);
        if (co2) {
            EXPECT_GT(r.MAX_VCO2, 0);
        } else {
            EXPECT_EQ(r.MAX_VCO2, 0);
            EXPECT_EQ(r.AT_VCO2, 0);
            for (const TMetabolicLevel &row : r.Metabolic_Level_Table)
                EXPECT_EQ(row.pCarbs, 0);
        }
    }
}

TEST(AnalysisTest, ReadsStayInsideTheTest)
{
    // Foreign data beyond the test, a threshold index set far outside it, and corrupt counts.
    struct Row {
        int samples;
        int userAT;
    } rows[] = {{0, 0}, {1, 0}, {3, 0}, {4, 60}, {5, 0}, {40, 5000}, {300, 65535}};
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << "samples " << row.samples);
        auto p = std::make_unique<TPatientInformation>();
        TPulsavoTestRecord &r = p->TestRecord;
        FillRampWattsTest(*p, kMaxSamples, true);
        const int valid = std::min(row.samples, kMaxSamples);
        for (int i = valid; i < kMaxSamples; ++i) {
            T15SecDataSample &s = r.Timed_15_Second_Data[i];
            s.VO2 = 9000;
            s.VCO2 = 9000;
            s.VeVO2 = 1500;
            s.HR = 222;
        }
        r.Samples = static_cast<uint16_t>(row.samples);
        r.Usr_AT_Index = static_cast<uint16_t>(row.userAT);
        r.VT_Index = 7000;

        FilterSamples(r, true, true, true);
        for (int method : {int(tmVeVO2), int(tmRER), 0}) {
            FindAnaerobicThreshold(r, 0, r.Samples, method, 200);
            EXPECT_NE(r.AT_HeartRate, 222);
        }
        CalcKeyPointValues(r, 0, r.Samples);

        EXPECT_LE(r.Peak_Index, std::max(valid - 1, 0));
        EXPECT_LE(r.Rest_Index, std::max(valid - 1, 0));
        EXPECT_LT(r.MAX_VO2, 9000 * 100 / 750);
        if (valid < 5) {
            EXPECT_EQ(r.AT_HeartRate, 0);   // the low point 4 lies outside: an empty sample
        }
    }
}

TEST(LeastSquaresTest, FitsLineAndReportsRanges)
{
    TLeastSquares fit;
    EXPECT_FALSE(fit.HasFit());
    for (float x : {4.0f, 1.0f, 3.0f, 2.0f})
        fit.AddPoint(x, 2.0f * x + 1.0f);
    EXPECT_TRUE(fit.HasFit());
    EXPECT_FLOAT_EQ(fit.Slope(), 2.0f);
    EXPECT_FLOAT_EQ(fit.Intercept(), 1.0f);
    EXPECT_FLOAT_EQ(fit.Correlation(), 1.0f);
    EXPECT_FLOAT_EQ(fit.PredictY(10.0f), 21.0f);
    EXPECT_EQ(fit.MaxX(), 4.0f);
    EXPECT_EQ(fit.MinX(), 1.0f);

    TLeastSquares falling;
    falling.AddPoint(0.0f, 4.0f);
    falling.AddPoint(4.0f, 0.0f);
    falling.AddPoint(1.0f, 3.0f);
    EXPECT_FLOAT_EQ(falling.Correlation(), -1.0f);
    TLeastSquares rising;
    rising.AddPoint(0.0f, 0.0f);
    rising.AddPoint(3.0f, 3.0f);
    EXPECT_FLOAT_EQ(LineIntersectionX(rising, falling), 2.0f);
}

TEST(LeastSquaresTest, DegenerateFits)
{
    TLeastSquares fresh;
    EXPECT_EQ(fresh.Slope(), 0.0f);   // nothing computed yet
    EXPECT_EQ(fresh.MaxX(), 0.0f);
    fresh.Recalculate();
    EXPECT_EQ(fresh.Slope(), 1.0f);
    EXPECT_EQ(fresh.Intercept(), 0.0f);
    EXPECT_EQ(fresh.Correlation(), 0.0f);

    TLeastSquares one;
    one.AddPoint(3.0f, 5.0f);
    EXPECT_EQ(one.Slope(), 1.0f);
    EXPECT_EQ(one.Intercept(), 0.0f);

    TLeastSquares vertical;
    for (float y : {1.0f, 5.0f, 9.0f})
        vertical.AddPoint(7.0f, y);
    EXPECT_EQ(vertical.Slope(), 1.0f);
    EXPECT_EQ(vertical.Intercept(), 0.0f);
    EXPECT_EQ(vertical.Correlation(), 0.0f);

    // Clear forgets the points but their slots keep the old ranges.
    TLeastSquares reused;
    reused.AddPoint(3.0f, 5.0f);
    reused.AddPoint(7.0f, 9.0f);
    EXPECT_EQ(reused.MaxX(), 7.0f);
    reused.Clear();
    EXPECT_FALSE(reused.HasFit());
    EXPECT_EQ(reused.Slope(), 0.0f);
    reused.Recalculate();
    EXPECT_EQ(reused.MaxX(), 3.0f);
    EXPECT_EQ(reused.MinX(), 3.0f);

    TLeastSquares parallel1, parallel2;
    for (float x : {0.0f, 1.0f}) {
        parallel1.AddPoint(x, x);
        parallel2.AddPoint(x, x + 2.0f);
    }
    EXPECT_EQ(LineIntersectionX(parallel1, parallel2), 0.0f);
    EXPECT_EQ(LineIntersectionX(parallel1, one), 0.0f);
}

TEST(LeastSquaresTest, PointsBeyondTwoHundredAreDropped)
{
    TLeastSquares fit;
    for (int i = 0; i < TLeastSquares::kMaxPoints; ++i)
        fit.AddPoint(static_cast<float>(i), 3.0f * i);
    const float slope = fit.Slope();
    fit.AddPoint(500.0f, -1000.0f);
    EXPECT_EQ(fit.Slope(), slope);
    EXPECT_EQ(fit.MaxX(), 199.0f);
}
