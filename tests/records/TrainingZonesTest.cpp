#include "common/TestRecords.h"
#include "records/PatientInformation.h"
#include "records/SampleQuantities.h"
#include "records/TrainingZones.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

// Rest 60 bpm, VT 120, AT 150, peak 190; VO2 5.0, 20.0, 30.0, 45.0 ml/kg/min.
std::unique_ptr<TPatientInformation> ZoneTest(int age)
{
    auto p = std::make_unique<TPatientInformation>();
    TPulsavoTestRecord &r = p->TestRecord;
    r.Test_Type = ttCycle;
    r.Age = static_cast<uint16_t>(age);
    SetKeyPoints(r);
    return p;
}

std::vector<int> HeartRateBounds(const TPulsavoTestRecord &r)
{
    std::vector<int> v;
    for (const TZoneBounds &z : r.HR_Zone)
        v.insert(v.end(), {z.Low, z.High});
    return v;
}

std::vector<int> CalorieBounds(const TPulsavoTestRecord &r)
{
    std::vector<int> v;
    for (const TZoneBounds &z : r.Cal_Zone)
        v.insert(v.end(), {z.Low, z.High});
    return v;
}

} // namespace

TEST(HeartRateZonesTest, KeyPointZones)
{
    struct Row {
        int method;
        int age;
        bool useEstimatedMax;
        std::vector<int> hr, cal;
        bool atBelowVT = false;
    } rows[] = {
        {zmATVT, 40, false, {60, 120, 120, 150, 150, 180, 180, 190}, {100, 400, 400, 600, 600, 825, 825, 900}},
        // predicted maximum 180 below the measured 190: the measured maxima stay
        {zmATVT, 40, true, {60, 120, 120, 150, 150, 180, 180, 190}, {100, 400, 400, 600, 600, 825, 825, 900}},
        // predicted 200 above 190: it and the calories extrapolated to it (975) take over
        {zmATVT, 20, true, {60, 120, 120, 150, 150, 188, 188, 200}, {100, 400, 400, 600, 600, 881, 881, 975}},
        {9, 40, false, {60, 120, 120, 150, 150, 180, 180, 190}, {100, 400, 400, 600, 600, 825, 825, 900}},
        // the AT found below the VT: the lower threshold bounds Low, the higher High
        {zmATVT, 40, false, {60, 120, 120, 150, 150, 180, 180, 190}, {100, 400, 400, 600, 600, 825, 825, 900}, true},
    };
    for (const Row &row : rows) {
        auto p = ZoneTest(row.age);
        if (row.atBelowVT) {
            std::swap(p->TestRecord.VT_HeartRate, p->TestRecord.AT_HeartRate);
            std::swap(p->TestRecord.VT_Calories, p->TestRecord.AT_Calories);
        }
        p->CalcHeartRateZones(row.method, 50, 60, 70, 80, 90, row.useEstimatedMax);
        EXPECT_EQ(HeartRateBounds(p->TestRecord), row.hr) << "age " << row.age;
        EXPECT_EQ(CalorieBounds(p->TestRecord), row.cal) << "age " << row.age;
    }
}

TEST(HeartRateZonesTest, PercentMethods)
{
    struct Row {
        int method;
        std::vector<int> bounds;   // B(p0) .. B(p4)
    } rows[] = {
        {zmVO2Reserve, {135, 147, 158, 168, 179}},   // VO2 25.0 .. 41.0, as heart rates
        {zmHRReserve, {125, 138, 151, 164, 177}},
        {zmVO2Max, {127, 141, 154, 166, 178}},       // VO2 22.5 .. 40.5
        {zmHRMax, {95, 114, 133, 152, 171}},
        {zmHRAnaerobicThreshold, {75, 90, 105, 120, 135}},
    };
    for (const Row &row : rows) {
        auto p = ZoneTest(40);
        // fractions of a percent do not count
        p->CalcHeartRateZones(row.method, 50.9f, 60, 70, 80, 90, false);
        const std::vector<int> &b = row.bounds;
        EXPECT_EQ(HeartRateBounds(p->TestRecord),
                  (std::vector<int>{b[0], b[1], b[1], b[2], b[2], b[3], b[3], b[4]}))
            << "method " << row.method;
        const std::vector<int> cal = CalorieBounds(p->TestRecord);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(cal[i], p->CalAtHeartRate(HeartRateBounds(p->TestRecord)[i]));
    }

    // Calories of the heart-rate reserve bounds: 433, 520, 607 (607.5), 705, 802 (802.5).
    auto p = ZoneTest(40);
    p->CalcHeartRateZones(zmHRReserve, 50, 60, 70, 80, 90, false);
    EXPECT_EQ(CalorieBounds(p->TestRecord), (std::vector<int>{433, 520, 520, 607, 607, 705, 705, 802}));

    // The estimated maximum replaces the measured one: 220 - 40 = 180.
    p->CalcHeartRateZones(zmHRMax, 50, 60, 70, 80, 90, true);
    EXPECT_EQ(p->TestRecord.HR_Zone[0].Low, 90);
    // ... except for the AT method.
    p->TestRecord.AT_HeartRate = 0;
    p->CalcHeartRateZones(zmHRAnaerobicThreshold, 50, 60, 70, 80, 90, true);
    EXPECT_EQ(HeartRateBounds(p->TestRecord), (std::vector<int>(8, 0)));
}

TEST(ActivityFactorTest, ByLevelAndSex)
{
    struct Row {
        int level, gender;
        float factor;
    } rows[] = {
        {alInactive, 1, 0.2f}, {alSedentary, 1, 0.3f}, {alModeratelyActive, 1, 0.4f},
        {alActive, 1, 0.5f},   {alVeryActive, 1, 0.7f}, {7, 1, 0.3f},
        {alInactive, 2, 0.1f}, {alSedentary, 2, 0.2f}, {alModeratelyActive, 2, 0.3f},
        {alActive, 2, 0.4f},   {alVeryActive, 2, 0.6f}, {7, 2, 0.2f},
        {alVeryActive, 0, 0.6f}, {alVeryActive, -1, 0.6f}, {-1, 0, 0.2f},
    };
    for (const Row &row : rows)
        EXPECT_EQ(ActivityFactor(row.level, row.gender), row.factor) << row.level << " " << row.gender;

    TPatientInformation p;
    p.TestRecord.Activity_Fact = alActive;
    p.TestRecord.Gender = 0xFFFF;   // a customer without a sex
    EXPECT_EQ(p.ActivityFactor(), 0.4f);
}

namespace {

std::unique_ptr<TPatientInformation> RMRTest(int rmr)
{
    auto p = std::make_unique<TPatientInformation>();
    TPulsavoTestRecord &r = p->TestRecord;
    r.Test_Type = ttRMR;
    r.RMR = static_cast<uint16_t>(rmr);
    r.Gender = gdMale;
    r.Activity_Fact = alSedentary;
    r.Starvation_Cals = 1200;
    r.Weight_Kg = 900;
    r.Goal_Weight_Kg = 800;
    return p;
}

} // namespace

TEST(RMRBudgetTest, ExerciseAllowance)
{
    struct Row {
        int rmr;
        int moderateLow;   // -1: no exercise test
        int exercise;
    } rows[] = {
        {1600, -1, 200},    // 210 minutes a week at six times the RMR
        {1600, 600, 300},   // 30 minutes a day at the moderate zone's lower bound
        {1600, 500, 249},   // 8.333333 × 30 in single precision is just below 250
        {1600, 0, 200},
        {380, 600, 47},     // 300 exceeds 0.75 × 380
    };
    for (const Row &row : rows) {
        auto p = RMRTest(row.rmr);
        auto vo2 = std::make_unique<TPatientInformation>();
        vo2->TestRecord.Test_Type = ttTreadmill;
        vo2->TestRecord.Cal_Zone[1].Low = static_cast<int16_t>(row.moderateLow);
        EXPECT_TRUE(p->CalcRMRBudget(row.moderateLow < 0 ? nullptr : vo2.get()));
        EXPECT_EQ(p->TestRecord.Exercise_Cals, row.exercise) << row.rmr << " " << row.moderateLow;
    }

    // Another RMR test gives no exercise allowance of its own.
    auto p = RMRTest(1600);
    auto other = RMRTest(1600);
    other->TestRecord.Cal_Zone[1].Low = 600;
    p->TestRecord.Exercise_Cals = 150;
    p->CalcRMRBudget(other.get());
    EXPECT_EQ(p->TestRecord.Exercise_Cals, 150);
}

TEST(RMRBudgetTest, BudgetAndTimeToGoal)
{
    auto p = RMRTest(1600);
    TPulsavoTestRecord &r = p->TestRecord;
    ASSERT_TRUE(p->CalcRMRBudget(nullptr));
    EXPECT_EQ(r.Activity_Cals, 480);
    EXPECT_EQ(r.Maintenance_Cals, 2080);
    EXPECT_EQ(r.Total_Cals, 2280);
    EXPECT_EQ(r.Weight_To_Lose_Kg, 100);
    // 10 kg = 22 lb; 22 × 3500 / (2080 - 1200) and / (2080 + 200 - 1200)
    EXPECT_EQ(r.Time_To_Goal, 87);
    EXPECT_EQ(r.Time_To_Goal_Ex, 71);

    // Already below the goal: never.
    r.Goal_Weight_Kg = 950;
    p->CalcRMRBudget(nullptr);
    EXPECT_EQ(r.Weight_To_Lose_Kg, -50);
    EXPECT_EQ(r.Time_To_Goal, 32767);

    // No goal weight entered: the difference is still kept, but there is no time to a goal.
    r.Goal_Weight_Kg = 0;
    p->CalcRMRBudget(nullptr);
    EXPECT_EQ(r.Weight_To_Lose_Kg, 900);
    EXPECT_EQ(r.Time_To_Goal, 0);
    EXPECT_EQ(r.Time_To_Goal_Ex, 0);
    EXPECT_EQ(r.Total_Cals, 2280);
}

TEST(RMRBudgetTest, OnlyForRMRTests)
{
    auto p = RMRTest(1600);
    p->TestRecord.Test_Type = ttTreadmill;
    EXPECT_FALSE(p->CalcRMRBudget(nullptr));
    EXPECT_EQ(p->TestRecord.Exercise_Cals, 0);
    EXPECT_EQ(p->TestRecord.Maintenance_Cals, 0);
    EXPECT_EQ(p->TestRecord.Time_To_Goal, 0);
}
