#include "records/PatientInformation.h"
#include "records/TestAnalysis.h"

#include <gtest/gtest.h>

TEST(PatientInformationTest, ClearResetsFieldsButKeepsCarriedOnes)
{
    TPatientInformation p;
    p.TESTKEY = 12;
    p.T_KEY = p.P_KEY = p.T_CATEGORY = 3;
    p.WATTS_UNIT = p.SPEED_UNIT = p.GRADE_UNIT = 2;
    p.VO2_Max_Type = 5;
    p.WinVer = QStringLiteral("3.1.0");
    p.RZVer = QStringLiteral("3.03.00");
    p.Patient.First = QStringLiteral("Ann");
    p.Patient.MI = 'Q';
    p.TestRecord.Activity_Fact = 3;
    p.TestRecord.BaroPress = 1013;
    p.TestRecord.Peak_Index = 40;
    p.TestRecord.Samples = 50;
    p.TestRecord.Weight_Kg = 754;
    p.TestRecord.HR_Zone[2].High = 170;
    T15SecDataSample &s = p.TestRecord.Timed_15_Second_Data[7];
    s.VO2 = 2000;
    s.Mode = 2;
    s.WorkLoad = {150.0f, 80.0f, 2.0f, 60, QStringLiteral("Stage 2")};
    p.TestRecord.Filtered_15_Second_Data[7].WorkLoad.Desc = QStringLiteral("kept");

    p.Clear();

    EXPECT_EQ(p.TESTKEY, -1);
    EXPECT_EQ(p.T_KEY, -1);
    EXPECT_EQ(p.P_KEY, -1);
    EXPECT_EQ(p.T_CATEGORY, -1);
    EXPECT_EQ(p.VO2_Max_Type, -1);
    EXPECT_EQ(p.WATTS_UNIT, 0);
    EXPECT_EQ(p.SPEED_UNIT, 0);
    EXPECT_EQ(p.GRADE_UNIT, 0);
    EXPECT_TRUE(p.Patient.First.isEmpty());
    EXPECT_EQ(p.Patient.MI, 0);
    EXPECT_EQ(p.TestRecord.Samples, 0);
    EXPECT_EQ(p.TestRecord.Weight_Kg, 0);
    EXPECT_EQ(p.TestRecord.HR_Zone[2].High, 0);
    EXPECT_EQ(p.WinVer, QStringLiteral("3.1.0"));
    EXPECT_EQ(p.RZVer, QStringLiteral("3.03.00"));
    EXPECT_EQ(p.TestRecord.Activity_Fact, 3);
    EXPECT_EQ(p.TestRecord.BaroPress, 1013);
    EXPECT_EQ(p.TestRecord.Peak_Index, 40);

    EXPECT_EQ(s.VO2, 0);
    EXPECT_EQ(s.Mode, 0);
    EXPECT_EQ(s.WorkLoad.Watts, 0.0f);
    EXPECT_EQ(s.WorkLoad.Speed, 0.0f);
    EXPECT_EQ(s.WorkLoad.Grade, 0.0f);
    EXPECT_EQ(s.WorkLoad.Time, 60);
    EXPECT_EQ(s.WorkLoad.Desc, QStringLiteral("Stage 2"));
    EXPECT_EQ(p.TestRecord.Filtered_15_Second_Data[7].WorkLoad.Desc, QStringLiteral("kept"));
}

TEST(PatientInformationTest, DataPresenceLooksOnlyAtValidSamples)
{
    TPatientInformation p;
    p.TestRecord.Timed_15_Second_Data[0].VCO2 = 500;
    p.TestRecord.Timed_15_Second_Data[0].WorkLoad.Watts = 100;
    p.TestRecord.Timed_15_Second_Data[0].WorkLoad.Speed = 5;
    p.TestRecord.Timed_15_Second_Data[0].WorkLoad.Grade = 2;
    EXPECT_FALSE(p.HasCO2Data());
    EXPECT_FALSE(p.HasWattsData());
    EXPECT_FALSE(p.HasSpeedData());
    EXPECT_FALSE(p.HasGradeData());

    p.TestRecord.Samples = 3;
    p.TestRecord.Timed_15_Second_Data[0] = T15SecDataSample();
    p.TestRecord.Timed_15_Second_Data[1].VCO2 = -4;
    EXPECT_FALSE(p.HasCO2Data());
    p.TestRecord.Timed_15_Second_Data[2].VCO2 = 1;
    EXPECT_TRUE(p.HasCO2Data());

    p.TestRecord.Samples = 60000;   // a corrupt count never reads past the arrays
    EXPECT_TRUE(p.HasCO2Data());
    EXPECT_EQ(ValidSampleCount(p.TestRecord), kMaxSamples);
}

TEST(PatientInformationTest, BodyAccessorsConvertUnits)
{
    TPatientInformation p;
    p.TestRecord.Weight_Kg = 754;
    p.TestRecord.Goal_Weight_Kg = 700;
    p.TestRecord.Height_Cm = 180;
    EXPECT_FLOAT_EQ(p.WeightKg(), 75.4f);
    EXPECT_FLOAT_EQ(p.WeightLb(), 166.0f);
    EXPECT_FLOAT_EQ(p.GoalWeightKg(), 70.0f);
    EXPECT_FLOAT_EQ(p.GoalWeightLb(), 154.0f);
    EXPECT_EQ(p.HeightCm(), 180);
    EXPECT_EQ(p.HeightIn(), 71);
    p.TestRecord.Samples = 5;
    p.TestRecord.Filtered_15_Second_Data[4].HR = 151;
    EXPECT_FLOAT_EQ(p.FilteredHR(4), 151.0f);
    EXPECT_FLOAT_EQ(p.FilteredHR(5), 0.0f);   // beyond the samples
    EXPECT_FLOAT_EQ(p.FilteredHR(400), 0.0f);
}
