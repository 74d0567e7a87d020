#include "RecordChecks.h"

#include <gtest/gtest.h>

void ExpectSameTables(const TPulsavoTestRecord &a, const TPulsavoTestRecord &b, double workloadTolerance)
{
    for (int z = 0; z < kZoneCount; ++z) {
        SCOPED_TRACE(testing::Message() << "zone " << z);
        EXPECT_EQ(b.HR_Zone[z].Low, a.HR_Zone[z].Low);
        EXPECT_EQ(b.HR_Zone[z].High, a.HR_Zone[z].High);
        EXPECT_EQ(b.Cal_Zone[z].Low, a.Cal_Zone[z].Low);
        EXPECT_EQ(b.Cal_Zone[z].High, a.Cal_Zone[z].High);
    }
    for (int l = 0; l < kMetabolicLevels; ++l) {
        SCOPED_TRACE(testing::Message() << "level " << l);
        EXPECT_EQ(b.Metabolic_Level_Table[l].Heart_Rate, a.Metabolic_Level_Table[l].Heart_Rate);
        EXPECT_EQ(b.Metabolic_Level_Table[l].Calories, a.Metabolic_Level_Table[l].Calories);
        EXPECT_EQ(b.Metabolic_Level_Table[l].pCarbs, a.Metabolic_Level_Table[l].pCarbs);
    }
    for (int i = 0; i < kMaxSamples; ++i) {
        SCOPED_TRACE(testing::Message() << "sample " << i);
        const T15SecDataSample &x = a.Timed_15_Second_Data[i], &y = b.Timed_15_Second_Data[i];
        EXPECT_EQ(y.VO2, x.VO2);
        EXPECT_EQ(y.VCO2, x.VCO2);
        EXPECT_EQ(y.VeVO2, x.VeVO2);
        EXPECT_EQ(y.VeVCO2, x.VeVCO2);
        EXPECT_EQ(y.FeO2, x.FeO2);
        EXPECT_EQ(y.FeCO2, x.FeCO2);
        EXPECT_EQ(y.VE, x.VE);
        EXPECT_EQ(y.HR, x.HR);
        EXPECT_EQ(y.Delta, x.Delta);
        EXPECT_EQ(y.Mode, x.Mode);
        EXPECT_EQ(y.State, x.State);
        EXPECT_EQ(y.Error, x.Error);
        if (workloadTolerance > 0) {
            EXPECT_NEAR(y.WorkLoad.Watts, x.WorkLoad.Watts, workloadTolerance);
            EXPECT_NEAR(y.WorkLoad.Speed, x.WorkLoad.Speed, workloadTolerance);
            EXPECT_NEAR(y.WorkLoad.Grade, x.WorkLoad.Grade, workloadTolerance);
        } else {
            EXPECT_EQ(y.WorkLoad.Watts, x.WorkLoad.Watts);
            EXPECT_EQ(y.WorkLoad.Speed, x.WorkLoad.Speed);
            EXPECT_EQ(y.WorkLoad.Grade, x.WorkLoad.Grade);
        }
    }
}
