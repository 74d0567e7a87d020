#include "records/SampleQuantities.h"
#include "common/TestRecords.h"
#include "records/PatientInformation.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

std::unique_ptr<TPatientInformation> NewTest(int samples)
{
    auto p = std::make_unique<TPatientInformation>();
    p->TestRecord.Samples = static_cast<uint16_t>(samples);
    return p;
}

T15SecDataSample OneSample()
{
    T15SecDataSample s;
    s.VO2 = 2000;
    s.VCO2 = 1800;
    s.VeVO2 = 2550;
    s.VeVCO2 = 2800;
    s.FeO2 = 1650;
    s.FeCO2 = 420;
    s.VE = 1500;
    s.HR = 150;
    s.Delta = -3;
    s.WorkLoad.Watts = 150.0f;
    s.WorkLoad.Speed = 6.5f;
    s.WorkLoad.Grade = 2.5f;
    return s;
}

// Key values of a test: rest, VT, AT and peak, VCO2 included.
void SetKeyPointsWithCO2(TPulsavoTestRecord &r)
{
    SetKeyPoints(r);
    r.MIN_VCO2 = 40;
    r.VT_VCO2 = 180;
    r.AT_VCO2 = 300;
    r.MAX_VCO2 = 500;
}

} // namespace

TEST(SampleQuantityTest, EveryCodeOfOneSample)
{
    auto p = NewTest(1);
    p->TestRecord.Weight_Kg = 800;
    const T15SecDataSample s = OneSample();
    struct Row {
        int code;
        float expected;
    } rows[] = {
        {sqVO2, 2000.0f},   {sqVCO2, 1800.0f},    {sqVeVO2, 25.5f},       {sqVeVCO2, 28.0f},
        {sqFeO2, 16.5f},    {sqFeCO2, 4.2f},      {sqVE, 60.0f},          {sqHR, 150.0f},
        {sqDelta, -3.0f},   {sqVO2PerKg, 25.0f},  {sqVCO2PerKg, 22.5f},   {sqRER, 0.9f},
        {sqVO2PerHR, 2000.0f / 150.0f},           {sqVCO2PerHR, 12.0f},
        {sqVO2Avg4, 0.0f},  {sqVCO2Avg4, 0.0f},   {sqRERAvg4, 0.0f},
        {sqWatts, 150.0f},  {sqSpeed, 6.5f},      {sqGrade, 2.5f},
        {0, 0.0f},          {21, 0.0f},
    };
    for (const Row &row : rows)
        EXPECT_FLOAT_EQ(p->CalcSampleQuantity(s, row.code), row.expected) << "code " << row.code;

    // Divisions by a missing weight, VO2 or heart rate give 0.
    p->TestRecord.Weight_Kg = 0;
    T15SecDataSample empty;
    for (int code : {sqVO2PerKg, sqVCO2PerKg})
        EXPECT_EQ(p->CalcSampleQuantity(s, code), 0.0f);
    for (int code : {sqRER, sqVO2PerHR, sqVCO2PerHR})
        EXPECT_EQ(p->CalcSampleQuantity(empty, code), 0.0f);
}

TEST(SampleQuantityTest, GetSampleValueRangeAndRunningAverages)
{
    auto p = NewTest(10);
    TPulsavoTestRecord &r = p->TestRecord;
    for (int i = 0; i < 10; ++i) {
        r.Timed_15_Second_Data[i].VO2 = static_cast<int16_t>(1000 + 100 * i);
        r.Timed_15_Second_Data[i].VCO2 = static_cast<int16_t>(800 + 100 * i);
        r.Filtered_15_Second_Data[i].VO2 = 5;   // the averages never read these
        r.Timed_15_Second_Data[i].HR = 100;
    }
    for (int code = 1; code <= 20; ++code) {
        EXPECT_EQ(p->GetSampleValue(10, code, false), 0.0f) << code;
        EXPECT_EQ(p->GetSampleValue(-1, code, true), 0.0f) << code;
    }
    EXPECT_EQ(p->GetSampleValue(0, sqVO2Avg4, true), 1000.0f);
    EXPECT_EQ(p->GetSampleValue(2, sqVO2Avg4, true), 1100.0f);
    EXPECT_EQ(p->GetSampleValue(9, sqVO2Avg4, true), 1750.0f);   // samples 6..9
    EXPECT_EQ(p->GetSampleValue(9, sqVCO2Avg4, false), 1550.0f);
    EXPECT_FLOAT_EQ(p->GetSampleValue(9, sqRERAvg4, false), 1550.0f / 1750.0f);
    EXPECT_EQ(p->GetSampleValue(3, sqVO2, true), 5.0f);
    EXPECT_EQ(p->GetSampleValue(3, sqVO2, false), 1300.0f);

    for (int i = 0; i < 4; ++i)
        r.Timed_15_Second_Data[i].VO2 = 0;
    EXPECT_EQ(p->GetSampleValue(3, sqRERAvg4, false), 0.0f);

    // A corrupt count reads no further than the arrays.
    r.Samples = 500;
    EXPECT_EQ(p->GetSampleValue(100, sqHR, false), 0.0f);
    EXPECT_EQ(p->GetSampleValue(99, sqVO2Avg4, false), 0.0f);
}

TEST(SampleQuantityTest, MaximumAndMinimumStopAtRecoveryUnlessWholeTest)
{
    struct Row {
        int modes[4];
        int hr[4];
        bool wholeTest;
        float max, min;
    } rows[] = {
        {{2, 2, 3, 2}, {100, 120, 150, 90}, false, 120.0f, 100.0f},
        {{2, 2, 3, 2}, {100, 120, 150, 90}, true, 150.0f, 90.0f},
        {{3, 2, 4, 2}, {130, 120, 150, 90}, false, 130.0f, 120.0f},   // sample 0 always counts
    };
    for (const Row &row : rows) {
        auto p = NewTest(4);
        for (int i = 0; i < 4; ++i) {
            T15SecDataSample &s = p->TestRecord.Filtered_15_Second_Data[i];
            s.Mode = static_cast<uint8_t>(row.modes[i]);
            s.HR = static_cast<int16_t>(row.hr[i]);
        }
        EXPECT_EQ(p->SampleMaximum(sqHR, true, row.wholeTest), row.max);
        EXPECT_EQ(p->SampleMinimum(sqHR, true, row.wholeTest), row.min);
        EXPECT_EQ(p->SampleMaximum(sqHR, false, row.wholeTest), 0.0f);   // measured array empty
        EXPECT_EQ(p->SampleMaximum(sqVO2Avg4, true, true), 0.0f);
    }
    auto empty = NewTest(0);
    empty->TestRecord.Filtered_15_Second_Data[0].HR = 80;
    EXPECT_EQ(empty->SampleMaximum(sqHR, true, true), 0.0f);
}

TEST(ThresholdValueTest, UserSetThresholdReadsFilteredSample)
{
    auto p = NewTest(20);
    TPulsavoTestRecord &r = p->TestRecord;
    r.Weight_Kg = 700;
    r.AT_VO2 = 300;
    EXPECT_EQ(p->GetThresholdValue(tvAtVO2), 300);
    EXPECT_EQ(p->GetThresholdValue(tvAtMETs), 85);

    T15SecDataSample &s = r.Filtered_15_Second_Data[12];
    s.VO2 = 2100;
    s.VCO2 = 1890;
    s.HR = 155;
    r.Usr_AT_Index = 12;
    r.AT_VO2 = 123;
    EXPECT_EQ(p->GetThresholdValue(tvAtVO2), 300);   // 30.0 ml/kg/min
    EXPECT_EQ(p->GetThresholdValue(tvAtVCO2), 270);
    EXPECT_EQ(p->GetThresholdValue(tvAtHR), 155);
    EXPECT_EQ(p->GetThresholdValue(tvAtCal), 629);
    EXPECT_EQ(p->GetThresholdValue(tvAtMETs), 85);   // 8.57 METs
    EXPECT_EQ(p->GetThresholdValue(tvAtRER), 90);

    // Without a weight a threshold set by hand reads the plain filtered VO2 and VCO2.
    r.Weight_Kg = 0;
    EXPECT_EQ(p->GetThresholdValue(tvAtVO2), 21000);
    EXPECT_EQ(p->GetThresholdValue(tvAtVCO2), 18900);
    EXPECT_EQ(p->GetThresholdValue(tvAtMETs), 6000);   // 2100 / 3.5 = 600
    EXPECT_EQ(p->GetThresholdValue(tvAtHR), 155);
    EXPECT_EQ(p->FilteredVO2PerKg(12), 2100.0f);
    r.Usr_AT_Index = 0;
    r.AT_VO2 = 0;
    EXPECT_EQ(p->GetThresholdValue(tvAtVO2), 0);
    EXPECT_EQ(p->GetThresholdValue(tvAtMETs), 0);

    // A threshold index beyond the samples reads an empty sample, by every accessor alike.
    r.Weight_Kg = 700;
    r.Filtered_15_Second_Data[99] = s;
    for (int index : {20, 99, 5000, 65535}) {
        r.Usr_AT_Index = static_cast<uint16_t>(index);
        r.Usr_VT_Index = static_cast<uint16_t>(index);
        EXPECT_EQ(p->FilteredHR(index), 0.0f) << index;
        EXPECT_EQ(p->FilteredVO2PerKg(index), 0.0f) << index;
        EXPECT_EQ(p->FilteredCal(index), 0.0f) << index;
        for (int code = tvMinVO2; code <= tvMaxCal; ++code) {
            if (code % 4 == 1 || code % 4 == 2) {
                EXPECT_EQ(p->GetThresholdValue(code), 0) << "code " << code << " index " << index;
            }
        }
    }
}

TEST(ThresholdValueTest, RecoveryFitnessAndRER)
{
    auto p = NewTest(0);
    TPulsavoTestRecord &r = p->TestRecord;
    r.Rec_1_HR = 150;
    r.MAX_HeartRate = 180;
    r.MIN_HeartRate = 60;
    EXPECT_EQ(p->GetThresholdValue(tvRec1Pct), 25);
    EXPECT_EQ(p->GetThresholdValue(tvRec1HRPct), 25);
    EXPECT_EQ(p->GetThresholdValue(tvRec2Pct), 0);   // no second recovery heart rate

    // RER × 100 in single precision: 180 / 200 gives 90, not 89.
    r.MIN_VO2 = 200;
    r.MIN_VCO2 = 180;
    EXPECT_EQ(p->GetThresholdValue(tvMinRER), 90);
    EXPECT_EQ(p->GetThresholdValue(tvVtRER), 0);

    r.Gender = gdMale;
    r.Age = 25;
    r.MAX_VO2 = 400;
    EXPECT_EQ(p->GetThresholdValue(tvPredMaxHR), 195);
    EXPECT_EQ(p->GetThresholdValue(tvMaxMETs), 114);   // 40.0 / 3.5 = 11.43
    EXPECT_EQ(p->GetThresholdValue(tvFitnessLevel), 3);
    EXPECT_EQ(r.FitnessLevel, 3);

    // Below 85 % of the predicted maximum the measured peak rates the test, and is stored.
    r.FitnessLevel = 0;
    r.MAX_HeartRate = 165;   // 0.85 × 195 = 165.75
    EXPECT_EQ(p->GetThresholdValue(tvExtFitnessLevel), 3);
    EXPECT_EQ(r.FitnessLevel, 3);
    // At or above it the extrapolated VO2 does, and nothing is stored.
    r.FitnessLevel = 0;
    SetKeyPointsWithCO2(r);
    r.MAX_HeartRate = 190;
    r.Gender = gdMale;
    r.Age = 25;
    // VO2 at 195 bpm: 300 + (450 - 300) × 45 / 40 = 468 → above 464: level 5
    EXPECT_EQ(p->GetThresholdValue(tvExtVO2), 468);
    EXPECT_EQ(p->GetThresholdValue(tvExtFitnessLevel), 5);
    EXPECT_EQ(r.FitnessLevel, 0);
    EXPECT_EQ(p->GetThresholdValue(tvExtMETs), 133);
    EXPECT_EQ(p->GetThresholdValue(33), 0);
    EXPECT_EQ(p->GetThresholdValue(41), 0);
    EXPECT_EQ(p->GetThresholdValue(-1), 0);
}

TEST(ThresholdValueTest, Texts)
{
    auto p = NewTest(0);
    TPulsavoTestRecord &r = p->TestRecord;
    const QString none = QStringLiteral("-");
    r.MAX_VO2 = 412;
    r.MIN_VO2 = 200;
    r.MIN_VCO2 = 180;
    r.Rec_1_HR = 150;
    r.MAX_HeartRate = 180;
    r.MIN_HeartRate = 60;
    r.Rec_1_VO2 = 305;
    r.Gender = gdMale;
    r.Age = 25;
    struct Row {
        int code;
        const char *text;
    } rows[] = {
        {tvMaxVO2, "41.2"},         {tvRec1VO2, "30.5"},      {tvMaxHR, "180"},
        {tvRec1Pct, "25"},          {tvRec1HRPct, "150 (25%)"}, {tvMinRER, "0.90"},
        {tvFitnessLevel, "Fair"}, {tvAtVO2, "-"},         {tvExtVO2, "-"},
        {tvPredMaxHR, "-"},         {tvMaxMETs, "-"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(p->ThresholdValueText(row.code, none), QString::fromLatin1(row.text)) << row.code;
    r.MAX_VO2 = 0;
    EXPECT_EQ(p->ThresholdValueText(tvMaxVO2, QStringLiteral("0")), QStringLiteral("0"));
}

TEST(HeartRateRelationTest, InterpolatesBetweenKeyPoints)
{
    auto p = NewTest(0);
    TPulsavoTestRecord &r = p->TestRecord;
    SetKeyPointsWithCO2(r);
    struct Row {
        int heartRate, vo2, cal;
    } rows[] = {
        {150, 300, 600},   // at the AT: the AT value
        {135, 250, 500},   // VT to AT
        {90, 125, 250},    // rest to VT
        {165, 356, 712},   // AT to peak: 712.5 truncated
        {200, 487, 975},   // beyond the peak: extrapolated
        {40, 0, 0},        // below rest: extrapolated
    };
    for (const Row &row : rows) {
        EXPECT_EQ(p->VO2AtHeartRate(row.heartRate), row.vo2) << row.heartRate;
        EXPECT_EQ(p->CalAtHeartRate(row.heartRate), row.cal) << row.heartRate;
    }
    EXPECT_EQ(p->VCO2AtHeartRate(135), 240);
    EXPECT_EQ(p->HeartRateAtVO2(250), 135);
    EXPECT_EQ(p->HeartRateAtVO2(300), 150);
    EXPECT_EQ(p->HeartRateAtVO2(125), 90);
    EXPECT_EQ(p->HeartRateAtVO2(410), 179);

    // An AT within 10 % of the peak heart rate is skipped: one line from the VT to the peak.
    r.AT_HeartRate = 175;
    EXPECT_EQ(p->VO2AtHeartRate(180), 414);
    EXPECT_EQ(p->VO2AtHeartRate(150), 307);
    EXPECT_EQ(p->HeartRateAtVO2(250), 134);

    // A VT at the resting heart rate leaves no low line.
    SetKeyPointsWithCO2(r);
    r.VT_HeartRate = 60;
    EXPECT_EQ(p->VO2AtHeartRate(50), 0);
}

TEST(HeartRateRelationTest, RERBelowTheVTNeverFalls)
{
    auto p = NewTest(0);
    TPulsavoTestRecord &r = p->TestRecord;
    SetKeyPointsWithCO2(r);
    struct Row {
        int restVCO2, heartRate;
        float expected;
    } rows[] = {
        {48, 60, 0.85f},    // rest RER 0.96 over VT 0.90: lowered to 0.85
        {48, 90, 0.875f},
        {40, 60, 0.8f},     // rest 0.80 below VT 0.90: as measured
        {48, 135, 0.95f},   // VT 0.90 to AT 1.00: no correction above the VT
    };
    r.VT_VCO2 = 180;
    r.VT_VO2 = 200;
    r.AT_VCO2 = 300;
    r.MIN_VO2 = 50;
    for (const Row &row : rows) {
        r.MIN_VCO2 = static_cast<int16_t>(row.restVCO2);
        EXPECT_FLOAT_EQ(p->RERAtHeartRate(row.heartRate), row.expected) << row.heartRate;
    }
    // Rest 0.95 over VT 0.80: 0.85 is still above, so the lower end becomes 0.80 - 0.05.
    r.MIN_VCO2 = 95;
    r.MIN_VO2 = 100;
    r.VT_VCO2 = 160;
    EXPECT_FLOAT_EQ(p->RERAtHeartRate(60), 0.75f);
}

TEST(RecalcKeyPointsTest, IndicesFromMeasuredAndValuesWithWeight)
{
    auto p = NewTest(8);
    TPulsavoTestRecord &r = p->TestRecord;
    const int veVO2[] = {3000, 3000, 3000, 3000, 2500, 2400, 2600, 2700};
    const int measured[] = {700, 650, 900, 1200, 1500, 2000, 2400, 2300};
    const int filtered[] = {600, 600, 850, 1150, 1450, 1950, 2350, 2250};
    for (int i = 0; i < 8; ++i) {
        r.Timed_15_Second_Data[i].VeVO2 = static_cast<int16_t>(veVO2[i]);
        r.Timed_15_Second_Data[i].VO2 = static_cast<int16_t>(measured[i]);
        r.Filtered_15_Second_Data[i].VO2 = static_cast<int16_t>(filtered[i]);
    }
    r.VT_Index = 3;
    r.AT_Index = 4;
    r.Usr_AT_Index = 7;   // not used here
    r.MIN_VO2 = r.MAX_VO2 = r.VT_VO2 = r.AT_VO2 = 11;

    p->RecalcKeyPoints();
    EXPECT_EQ(r.Peak_Index, 6);
    EXPECT_EQ(r.Rest_Index, 1);
    EXPECT_EQ(r.MIN_VO2, 11);
    EXPECT_EQ(r.MAX_VO2, 11);
    EXPECT_EQ(r.VT_VO2, 11);
    EXPECT_EQ(r.AT_VO2, 11);

    r.Weight_Kg = 800;
    p->RecalcKeyPoints();
    EXPECT_EQ(r.MIN_VO2, 75);    // filtered 600: 75.0 + 0.5
    EXPECT_EQ(r.MAX_VO2, 300);   // measured 2400
    EXPECT_EQ(r.VT_VO2, 144);    // filtered 1150: 143.75 + 0.5
    EXPECT_EQ(r.AT_VO2, 181);    // filtered 1450: 181.25 + 0.5

    // Stored indices beyond the test read an empty sample.
    r.VT_Index = 60000;
    r.AT_Index = 50;
    p->RecalcKeyPoints();
    EXPECT_EQ(r.VT_VO2, 0);
    EXPECT_EQ(r.AT_VO2, 0);
}
