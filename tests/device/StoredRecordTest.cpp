#include "common/DeviceEmulator.h"
#include "common/QtPrinters.h"
#include "device/Extractdata30200.h"
#include "device/Extractdata30300.h"
#include "device/StoredRecord.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

TEmuRecord ExerciseRecord()
{
    TEmuRecord r;
    r.testId = 4321;
    r.metric = true;
    r.age = 41, r.gender = 2, r.height = 172, r.weight = 655, r.testType = 3;
    r.baroPress = 1013, r.relHum = 45, r.temp = 22, r.bmiTenths = 221, r.duration = 840;
    r.atHr = 151, r.atVo2 = 352, r.atKcal = 801, r.atIndex = 31, r.maxHr = 182, r.maxVo2 = 455, r.fitness = 4;
    r.vtHr = 141, r.vtVo2 = 301, r.vtKcal = 702, r.rec1Hr = 160, r.rec1Vo2 = 250, r.rec2Hr = 130, r.rec2Vo2 = 150;
    r.minHr = 71, r.minVo2 = 41, r.minKcal = 95, r.maxKcal = 1105, r.vtIndex = 27;
    for (int i = 0; i < 21; ++i)
        r.levelKcal[i] = uint16_t(100 + 37 * i);
    for (int i = 0; i < 8; ++i) {
        r.zoneHr[i] = uint16_t(100 + 10 * i);
        r.zoneKcal[i] = uint16_t(300 + 50 * i);
    }
    r.slope = -500;
    r.intercept = 123456;
    r.formatFlag = 1;
    r.sampleCount = 40;
    for (int i = 0; i < 100; ++i) {
        TEmuRecord::Slot &s = r.samples[i];
        s.vo2 = uint16_t(1000 + i), s.veVo2 = uint16_t(2500 + i), s.hr = uint16_t(80 + i), s.feo2 = uint16_t(1650 + i);
        s.mode = uint8_t(i < 30 ? 2 : 3), s.state = uint8_t(i % 7), s.ve = uint16_t(400 + i);
        s.vco2 = uint16_t(900 + i), s.feco2 = uint16_t(420 + i), s.veVco2 = uint16_t(2800 + i);
    }
    return r;
}

TEmuRecord RMRRecord()
{
    TEmuRecord r;
    r.testId = 77, r.testType = 4, r.age = 50, r.gender = 1, r.height = 180, r.weight = 800, r.goalWeight = 700;
    r.duration = 600, r.baroPress = 990;
    r.loseWeight = 100, r.rmr = 1700, r.predRmr = 1650, r.percentPred = 103, r.totalMr = 2100;
    r.activityKcal = 400, r.exerciseKcal = 300, r.starvationKcal = 1200, r.maintenanceKcal = 2100, r.totalKcal = 2400;
    r.ffm = 600, r.fm = 200, r.bodyFat = 25, r.timeToGoal = 0, r.timeToGoalEx = 0;
    r.vo2 = 250, r.vco2 = 210, r.rq = 84, r.feo2 = 1700, r.feco2 = 350;
    r.sampleCount = 20;
    return r;
}

TPatientInformation Decoded(const TEmuRecord &r, int size, TPatientInformation test = TPatientInformation())
{
    const QByteArray bytes = EncodeEmuRecord(r, size);
    const auto *p = reinterpret_cast<const uint8_t *>(bytes.constData());
    if (size == 1500)
        DecodeTest30200(p, test);
    else
        DecodeTest30300(p, test);
    return test;
}

struct Field {
    const char *name;
    std::function<long(const TPulsavoTestRecord &)> get;
    long expected;
};

} // namespace

TEST(StoredRecords, ExerciseFieldsInBothLayouts)
{
    const TEmuRecord r = ExerciseRecord();
    const QList<Field> common = {
        {"Test_ID", [](auto &t) { return t.Test_ID; }, 4321},
        {"MetricUnits", [](auto &t) { return t.MetricUnits; }, 1},
        {"Age", [](auto &t) { return t.Age; }, 41},
        {"Gender", [](auto &t) { return t.Gender; }, 2},
        {"Height_Cm", [](auto &t) { return t.Height_Cm; }, 172},
        {"Weight_Kg", [](auto &t) { return t.Weight_Kg; }, 655},
        {"Test_Type", [](auto &t) { return t.Test_Type; }, 3},
        {"BMI x10", [](auto &t) { return long(t.BMI * 10.0f + 0.5f); }, 221},
        {"Durration", [](auto &t) { return t.Durration; }, 840},
        {"AT_HeartRate", [](auto &t) { return t.AT_HeartRate; }, 151},
        {"AT_VO2", [](auto &t) { return t.AT_VO2; }, 352},
        {"AT_Calories", [](auto &t) { return t.AT_Calories; }, 801},
        {"AT_Index", [](auto &t) { return t.AT_Index; }, 31},
        {"MAX_HeartRate", [](auto &t) { return t.MAX_HeartRate; }, 182},
        {"MAX_VO2", [](auto &t) { return t.MAX_VO2; }, 455},
        {"FitnessLevel", [](auto &t) { return t.FitnessLevel; }, 4},
        {"VT_HeartRate", [](auto &t) { return t.VT_HeartRate; }, 141},
        {"VT_VO2", [](auto &t) { return t.VT_VO2; }, 301},
        {"VT_Calories", [](auto &t) { return t.VT_Calories; }, 702},
        {"Rec_1_HR", [](auto &t) { return t.Rec_1_HR; }, 160},
        {"Rec_1_VO2", [](auto &t) { return t.Rec_1_VO2; }, 250},
        {"Rec_2_HR", [](auto &t) { return t.Rec_2_HR; }, 130},
        {"Rec_2_VO2", [](auto &t) { return t.Rec_2_VO2; }, 150},
        {"MIN_HeartRate", [](auto &t) { return t.MIN_HeartRate; }, 71},
        {"MIN_VO2", [](auto &t) { return t.MIN_VO2; }, 41},
        {"MIN_Calories", [](auto &t) { return t.MIN_Calories; }, 95},
        {"MAX_Calories", [](auto &t) { return t.MAX_Calories; }, 1105},
        {"VT_Index", [](auto &t) { return t.VT_Index; }, 27},
        {"level 0 kcal", [](auto &t) { return t.Metabolic_Level_Table[0].Calories; }, 100},
        {"level 20 kcal", [](auto &t) { return t.Metabolic_Level_Table[20].Calories; }, 840},
        {"level 0 HR", [](auto &t) { return t.Metabolic_Level_Table[0].Heart_Rate; }, 50},
        {"level 20 HR", [](auto &t) { return t.Metabolic_Level_Table[20].Heart_Rate; }, 250},
        {"zone 0 HR low", [](auto &t) { return t.HR_Zone[0].Low; }, 100},
        {"zone 0 HR high", [](auto &t) { return t.HR_Zone[0].High; }, 110},
        {"zone 3 HR high", [](auto &t) { return t.HR_Zone[3].High; }, 170},
        {"zone 1 kcal low", [](auto &t) { return t.Cal_Zone[1].Low; }, 400},
        {"zone 3 kcal high", [](auto &t) { return t.Cal_Zone[3].High; }, 650},
        {"Slope", [](auto &t) { return t.Slope; }, -500},
        {"Y_Intercept", [](auto &t) { return t.Y_Intercept; }, 123456},
        {"ConvertVeVO2", [](auto &t) { return t.ConvertVeVO2; }, 1},
        {"Samples", [](auto &t) { return t.Samples; }, 40},
        {"sample 99 VO2", [](auto &t) { return t.Timed_15_Second_Data[99].VO2; }, 1099},
        {"sample 5 VeVO2", [](auto &t) { return t.Timed_15_Second_Data[5].VeVO2; }, 2505},
        {"sample 5 Delta", [](auto &t) { return t.Timed_15_Second_Data[5].Delta; }, 2505},
        {"sample 5 HR", [](auto &t) { return t.Timed_15_Second_Data[5].HR; }, 85},
        {"sample 5 FeO2", [](auto &t) { return t.Timed_15_Second_Data[5].FeO2; }, 1655},
        {"sample 31 Mode", [](auto &t) { return t.Timed_15_Second_Data[31].Mode; }, 3},
        {"sample 5 State", [](auto &t) { return t.Timed_15_Second_Data[5].State; }, 5},
        {"sample 5 VE", [](auto &t) { return t.Timed_15_Second_Data[5].VE; }, 405},
    };
    TPatientInformation before;
    before.TestRecord.BaroPress = 1;
    before.TestRecord.AT_VCO2 = 9;
    before.TestRecord.Timed_15_Second_Data[5].VCO2 = 7;
    before.TestRecord.Timed_15_Second_Data[5].Error = 3;
    before.TestRecord.Timed_15_Second_Data[5].WorkLoad.Watts = 150.0f;
    struct Layout {
        int size;
        QList<Field> own;
    };
    const QList<Layout> layouts = {
        {1500,
         {{"BaroPress kept", [](auto &t) { return t.BaroPress; }, 1},
          {"sample VCO2 kept", [](auto &t) { return t.Timed_15_Second_Data[5].VCO2; }, 7}}},
        {2500,
         {{"BaroPress", [](auto &t) { return t.BaroPress; }, 1013},
          {"RelHum", [](auto &t) { return t.RelHum; }, 45},
          {"Temp", [](auto &t) { return t.Temp; }, 22},
          {"sample 5 VCO2", [](auto &t) { return t.Timed_15_Second_Data[5].VCO2; }, 905},
          {"sample 5 FeCO2", [](auto &t) { return t.Timed_15_Second_Data[5].FeCO2; }, 425},
          {"sample 5 VeVCO2", [](auto &t) { return t.Timed_15_Second_Data[5].VeVCO2; }, 2805}}},
    };
    for (const Layout &layout : layouts) {
        const TPatientInformation test = Decoded(r, layout.size, before);
        for (const QList<Field> &fields : {common, layout.own})
            for (const Field &f : fields)
                EXPECT_EQ(f.get(test.TestRecord), f.expected) << layout.size << " " << f.name;
        // What the record does not carry stays as the live run left it.
        EXPECT_EQ(test.TestRecord.AT_VCO2, 9);
        EXPECT_EQ(test.TestRecord.Timed_15_Second_Data[5].Error, 3);
        EXPECT_EQ(test.TestRecord.Timed_15_Second_Data[5].WorkLoad.Watts, 150.0f);
    }
}

TEST(StoredRecords, RMRFieldsAndTimesToGoal)
{
    TEmuRecord r = RMRRecord();
    const QList<Field> common = {
        {"Goal_Weight_Kg", [](auto &t) { return t.Goal_Weight_Kg; }, 700},
        {"Weight_To_Lose_Kg", [](auto &t) { return t.Weight_To_Lose_Kg; }, 100},
        {"RMR", [](auto &t) { return t.RMR; }, 1700},
        {"Pred_RMR", [](auto &t) { return t.Pred_RMR; }, 1650},
        {"Percent_Pred_RMR", [](auto &t) { return t.Percent_Pred_RMR; }, 103},
        {"Total_MR", [](auto &t) { return t.Total_MR; }, 2100},
        {"Activity_Cals", [](auto &t) { return t.Activity_Cals; }, 400},
        {"Exercise_Cals", [](auto &t) { return t.Exercise_Cals; }, 300},
        {"Starvation_Cals", [](auto &t) { return t.Starvation_Cals; }, 1200},
        {"Maintenance_Cals", [](auto &t) { return t.Maintenance_Cals; }, 2100},
        {"Total_Cals", [](auto &t) { return t.Total_Cals; }, 2400},
        {"FFM", [](auto &t) { return t.FFM; }, 600},
        {"FM", [](auto &t) { return t.FM; }, 200},
        {"Body_Fat", [](auto &t) { return t.Body_Fat; }, 25},
    };
    // 3.02: 22 lb to lose (100 in 0.1 kg), RMR + activity 2100, floor 1200.
    const QList<Field> own302 = {
        {"Durration kept", [](auto &t) { return t.Durration; }, 5},
        {"VO2 kept", [](auto &t) { return t.VO2; }, 0},
        {"Time_To_Goal", [](auto &t) { return t.Time_To_Goal; }, 22 * 3500 / 900},
        {"Time_To_Goal_Ex", [](auto &t) { return t.Time_To_Goal_Ex; }, 22 * 3500 / 1200},
    };
    const QList<Field> own303 = {
        {"Durration", [](auto &t) { return t.Durration; }, 600},
        {"VO2", [](auto &t) { return t.VO2; }, 250},
        {"VCO2", [](auto &t) { return t.VCO2; }, 210},
        {"RQ", [](auto &t) { return t.RQ; }, 84},
        {"FeO2", [](auto &t) { return t.FeO2; }, 1700},
        {"FeCO2", [](auto &t) { return t.FeCO2; }, 350},
        {"Time_To_Goal as stored", [](auto &t) { return t.Time_To_Goal; }, 0},
    };
    TPatientInformation before;
    before.TestRecord.Durration = 5;
    for (int size : {1500, 2500}) {
        const TPatientInformation test = Decoded(r, size, before);
        for (const QList<Field> &fields : {common, size == 1500 ? own302 : own303})
            for (const Field &f : fields)
                EXPECT_EQ(f.get(test.TestRecord), f.expected) << size << " " << f.name;
    }
    // A stored time to goal stays.
    r.timeToGoal = 12;
    r.timeToGoalEx = 9;
    const TPatientInformation stored = Decoded(r, 1500);
    EXPECT_EQ(stored.TestRecord.Time_To_Goal, 12);
    EXPECT_EQ(stored.TestRecord.Time_To_Goal_Ex, 9);
}

TEST(StoredRecords, ImperialUnitsCountsAndOldSampleFormat)
{
    TEmuRecord r = ExerciseRecord();
    r.metric = false;
    r.weight = 154;
    r.height = 70;
    r.sampleCount = 250;
    r.bmiTenths = 235;
    r.formatFlag = 0;
    r.samples[0].veVo2 = 4000;
    r.samples[1].veVo2 = 0;
    r.samples[2].veVo2 = 0xFFFF;   // negative
    r.samples[3].veVo2 = 1;        // 1,000,000 kept to 16 bits
    for (int size : {1500, 2500}) {
        const TPatientInformation t = Decoded(r, size);
        EXPECT_EQ(t.TestRecord.Weight_Kg, 699) << size;
        EXPECT_EQ(t.TestRecord.Height_Cm, 178) << size;
        EXPECT_EQ(t.TestRecord.MetricUnits, 0);
        EXPECT_EQ(t.TestRecord.Samples, 100);
        EXPECT_FLOAT_EQ(t.TestRecord.BMI, 23.5f);
    }
    const TPatientInformation old = Decoded(r, 1500);
    const T15SecDataSample *s = old.TestRecord.Timed_15_Second_Data;
    EXPECT_EQ(s[0].VeVO2, 250);
    EXPECT_EQ(s[0].Delta, 250);
    EXPECT_EQ(s[1].VeVO2, 10000);
    EXPECT_EQ(s[2].VeVO2, 10000);
    EXPECT_EQ(s[3].VeVO2, int16_t(1000000 & 0xFFFF));
    EXPECT_EQ(s[0].FeO2, 0);
    EXPECT_EQ(s[0].VE, 0);
    // The long layout only stores the flag.
    const TPatientInformation newer = Decoded(r, 2500);
    EXPECT_EQ(newer.TestRecord.ConvertVeVO2, 0);
    EXPECT_EQ(newer.TestRecord.Timed_15_Second_Data[0].VeVO2, 4000);
    EXPECT_EQ(newer.TestRecord.Timed_15_Second_Data[0].FeO2, 1650);

    r.metric = true;
    const TPatientInformation metric = Decoded(r, 1500);
    EXPECT_EQ(metric.TestRecord.Weight_Kg, 154);
    EXPECT_EQ(metric.TestRecord.Height_Cm, 70);
}

TEST(StoredRecords, RingIndexBack)
{
    struct Row {
        int newest, back, count, ringSize, index;
    };
    for (const Row &row : QList<Row>{{0, 1, 65, 65, 64}, {5, 2, 10, 65, 3}, {5, 10, 10, 65, 5}, {5, 11, 10, 65, 5},
                                     {3, 5, 6, 6, 4}, {0, 0, 1, 65, 0}, {5, -1, 10, 65, 5}})
        EXPECT_EQ(StoredRecord::IndexBack(row.newest, row.back, row.count, row.ringSize), row.index)
            << row.newest << " " << row.back;
}
