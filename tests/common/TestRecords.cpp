#include "TestRecords.h"

#include "platform/core/DateTime.h"

#include <algorithm>

void SetKeyPoints(TPulsavoTestRecord &r)
{
    r.MIN_HeartRate = 60;
    r.VT_HeartRate = 120;
    r.AT_HeartRate = 150;
    r.MAX_HeartRate = 190;
    r.MIN_VO2 = 50;
    r.VT_VO2 = 200;
    r.AT_VO2 = 300;
    r.MAX_VO2 = 450;
    r.MIN_Calories = 100;
    r.VT_Calories = 400;
    r.AT_Calories = 600;
    r.MAX_Calories = 900;
}

void FillRampTest(TPatientInformation &p, int samples, bool co2, bool restAndDropOuts)
{
    TPulsavoTestRecord &r = p.TestRecord;
    r.Samples = static_cast<uint16_t>(samples);
    r.Weight_Kg = 750;
    r.Test_Type = ttTreadmill;
    r.Age = 40;
    r.Gender = gdMale;
    for (int i = 0; i < samples; ++i) {
        T15SecDataSample &s = r.Timed_15_Second_Data[i];
        const bool recovery = i >= 80;
        const int x = std::max(recovery ? 79 - 3 * (i - 79) : i, 0);
        const bool rest = restAndDropOuts && i < 4;
        const bool dropOut = restAndDropOuts && i % 17 == 5;
        s.VO2 = static_cast<int16_t>(400 + 40 * x + (i % 3) * 15);
        s.VCO2 = co2 ? static_cast<int16_t>(s.VO2 * (80 + x * 2 / 5) / 100) : 0;
        s.VeVO2 = static_cast<int16_t>(rest ? 3500 : 2600 - 15 * std::min(x, 30) + 25 * std::max(x - 30, 0));
        s.VeVCO2 = static_cast<int16_t>(s.VeVO2 - 100);
        s.HR = static_cast<int16_t>(dropOut ? 0 : 70 + x * 13 / 10);
        s.Mode = recovery ? 3 : 2;
    }
}

// ---- Tests as the reports receive them ----

namespace {

void ReportPerson(TPatientInformation &p)
{
    p.Patient.First = QStringLiteral("Jonathan");
    p.Patient.Last = QStringLiteral("Whitfield");
    p.Patient.MI = 'R';
    p.Trainer.First = QStringLiteral("Maria");
    p.Trainer.Last = QStringLiteral("Lopez");
    p.DateTime = EncodeDateTime(2026, 3, 7, 14, 5, 0);
    TPulsavoTestRecord &r = p.TestRecord;
    r.Age = 45;
    r.Gender = 1;
    r.Weight_Kg = 705;
    r.Height_Cm = 178;
    r.BMI = 22.25f;
    r.Test_ID = 42;
    r.Serial_Num = 51234;
}

} // namespace

TPatientInformation ExerciseFixture(bool co2)
{
    TPatientInformation p;
    FillRampTest(p, 90, co2);
    ReportPerson(p);
    TPulsavoTestRecord &r = p.TestRecord;
    r.Test_Type = 2;
    SetKeyPoints(r);
    r.VT_HeartRate = 120;
    r.AT_HeartRate = 160;
    r.MAX_HeartRate = 169;
    r.MIN_HeartRate = 99;
    r.Rec_1_HR = 146;
    r.Rec_2_HR = 143;
    r.MAX_VO2 = 352;
    r.FitnessLevel = 4;
    const int zones[4][4] = {{99, 119, 250, 400}, {120, 139, 400, 560}, {140, 159, 560, 700}, {160, 169, 700, 800}};
    for (int z = 0; z < kZoneCount; ++z) {
        r.HR_Zone[z] = {int16_t(zones[z][0]), int16_t(zones[z][1])};
        r.Cal_Zone[z] = {int16_t(zones[z][2]), int16_t(zones[z][3])};
    }
    for (int i = 0; i < kMetabolicLevels; ++i) {
        r.Metabolic_Level_Table[i].Heart_Rate = int16_t(50 + 10 * i);
        // The device leaves the rows beyond the test's own heart rates without calories.
        r.Metabolic_Level_Table[i].Calories = i >= 1 && i <= 14 ? int16_t(120 + 45 * i) : int16_t(0);
        r.Metabolic_Level_Table[i].pCarbs = int16_t(qMin(100, 10 + 5 * i));
    }
    return p;
}

TPatientInformation NoThresholdFixture()
{
    TPatientInformation p = ExerciseFixture(false);
    TPulsavoTestRecord &r = p.TestRecord;
    r.VT_HeartRate = r.VT_VO2 = r.VT_Calories = 0;
    r.AT_HeartRate = r.AT_VO2 = r.AT_Calories = 0;
    r.Weight_Kg = 0;
    r.Height_Cm = 0;
    r.BMI = 0;
    r.FitnessLevel = 0;
    for (int z = 0; z < kZoneCount; ++z)
        r.HR_Zone[z] = r.Cal_Zone[z] = {};
    p.DateTime = 0;
    return p;
}

TPatientInformation RMRFixture(bool co2)
{
    TPatientInformation p;
    FillRampTest(p, 40, co2, false);
    ReportPerson(p);
    TPulsavoTestRecord &r = p.TestRecord;
    r.Test_Type = 4;
    r.Goal_Weight_Kg = 650;
    r.RMR = 1650;
    r.Pred_RMR = 1500;
    r.Percent_Pred_RMR = 100;
    r.Activity_Cals = 495;
    r.Exercise_Cals = 300;
    r.Starvation_Cals = 1200;
    r.Maintenance_Cals = 2145;
    r.Total_Cals = 2445;
    r.Time_To_Goal = 110;
    r.Time_To_Goal_Ex = 60;
    r.VO2 = 238;
    r.VCO2 = co2 ? 202 : 0;
    r.RQ = co2 ? 85 : 0;
    return p;
}


void SetLongNames(TPatientInformation &p)
{
    p.Patient = {QStringLiteral("Alexandrina-Josephine"), QStringLiteral("Vandermeulen-Oppenheimer-Castellanos"), 'Q'};
    p.Trainer = {QStringLiteral("Bartholomew-Maximilian"), QStringLiteral("Fitzgerald-Oyelaran-Wojciechowskiej"), 'K'};
}
