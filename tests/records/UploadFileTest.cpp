/*
 * Checks that WriteUploadFile writes a text file of CRLF-ended "key=value" lines grouped under
 * bracketed section headers, each section followed by a blank line. Every file opens with the
 * version, names, test-info and patient-info sections. An RMR test then ends with its results
 * section. Any other test type adds its key values, the zone table, a heart-rate extrapolation
 * table and the 15-second samples. setHeader fills the fields both kinds share, and exerciseTest
 * adds key points that lie on straight lines so expected values can be worked out by hand.
 */
#include "records/PatientInformation.h"

#include "common/FileBytes.h"
#include "common/TempProgramFolder.h"
#include "platform/core/DateTime.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {
void setHeader(TPatientInformation &p)
{
    // Fills the header fields. The middle initial 0 given to the patient comes out as an empty
    // value ("Patient_MI=") in the RMR test's expected bytes.
    p.WinVer = QStringLiteral("3.05.36");
    p.RZVer = QStringLiteral("3.03.00");
    // Written back in the header as year-month-day and 24-hour time, with seconds.
    p.DateTime = EncodeDateTime(2024, 3, 5, 14, 7, 9);
    p.Patient = {QStringLiteral("Anna"), QStringLiteral("Berg"), 0};
    p.Trainer = {QStringLiteral("Tom"), QStringLiteral("Lind"), 'Q'};
    TPulsavoTestRecord &r = p.TestRecord;
    r.Serial_Num = 40001;
    r.Test_ID = 12;
    r.Gender = gdMale;
    r.Age = 35;
    r.Height_Cm = 175;
    r.Activity_Fact = 2;
}

// Key points on straight lines: rest 60 bpm, VT 120, AT 150, peak 180 (AT not within 10 % of it).
TPatientInformation exerciseTest()
{
    TPatientInformation p;
    setHeader(p);
    TPulsavoTestRecord &r = p.TestRecord;
    r.Test_Type = ttTreadmill;
    // Weight is kept in tenths of a kilogram, so 800 is written as "Weight_Kg=80.0"; VO2 and VCO2
    // key values are also in tenths (450 becomes 45.0).
    r.Weight_Kg = 800;
    r.MIN_HeartRate = 60, r.VT_HeartRate = 120, r.AT_HeartRate = 150, r.MAX_HeartRate = 180;
    // Each written RER is the VCO2 to VO2 ratio of its key point; for example, the VT's 225 / 250
    // gives "AeT_RER=0.90".
    r.MIN_VO2 = 50, r.VT_VO2 = 250, r.AT_VO2 = 350, r.MAX_VO2 = 450;
    r.MIN_VCO2 = 40, r.VT_VCO2 = 225, r.AT_VCO2 = 360, r.MAX_VCO2 = 500;
    r.MIN_Calories = 100, r.VT_Calories = 400, r.AT_Calories = 600, r.MAX_Calories = 900;
    r.FitnessLevel = 4, r.Rec_1_HR = 150, r.Rec_2_HR = 128;
    r.HR_Zone[0] = {100, 119};
    r.Cal_Zone[3] = {800, 900};
    // Only the first two sample slots are written. Their first two values divided by the 80 kg
    // weight give the per-kilogram VO2 and VCO2: 2000 / 80 = 25.0, and 3300 / 80 = 41.25.
    r.Samples = 2;
    r.Timed_15_Second_Data[0] = {2000, 1800, 2534, 2811, 1650, 420, 1500, 100, 0, 2, 0, 0, {}};
    r.Timed_15_Second_Data[1] = {3000, 3300, 2900, 2700, 1600, 480, 2000, 170, 0, 3, 0, 0, {}};
    return p;
}

class UploadFileTest : public ::testing::Test
{
protected:
    // Every test writes its upload file into the program folder that the fixture's
    // TempProgramFolder provides.
    QString path() const { return folder.filePath(QStringLiteral("tempfile.rza")); }
    TempProgramFolder folder;
};
}

// An RMR record writes Test_Type=4 with RMR_Test=1, and the file ends after RMR_TEST_RESULTS with
// no zone, extrapolation or sample sections.
TEST_F(UploadFileTest, RMRTestWritesItsResultsAndEnds)
{
    TPatientInformation p;
    setHeader(p);
    TPulsavoTestRecord &r = p.TestRecord;
    r.Test_Type = ttRMR;
    r.Weight_Kg = 912;
    r.Goal_Weight_Kg = 850;
    r.RMR = 1840, r.Starvation_Cals = 1470, r.Maintenance_Cals = 2576;
    r.FFM = 701, r.FM = 211, r.Body_Fat = 23;
    r.VO2 = 250, r.VCO2 = 212, r.RQ = 85;
    r.Samples = 1;
    // One sample with a nonzero VCO2 is enough for "CO2_Data=1"; with no samples the flag is 0, as
    // the test without key values shows.
    r.Timed_15_Second_Data[0].VCO2 = 1;

    ASSERT_TRUE(p.WriteUploadFile(path()));
    EXPECT_EQ(ReadFileBytes(path()),
              QByteArray("[VERSION]\r\nWinVer=3.05.36\r\nRZVer=3.03.00\r\nDateTime=2024-03-05 14:07:09\r\n\r\n"
                         "[NAMES]\r\nPatient_First=Anna\r\nPatient_Last=Berg\r\nPatient_MI=\r\n"
                         "Trainer_First=Tom\r\nTrainer_Last=Lind\r\nTrainer_MI=Q\r\n\r\n"
                         "[TEST_INFO]\r\nSerial_Num=40001\r\nTest_ID=12\r\nTest_Type=4\r\nRMR_Test=1\r\nVO2_Test=0\r\n"
                         "CO2_Data=1\r\n\r\n"
                         "[PATIENT_INFO]\r\nGender=1\r\nAge=35\r\nHeight_Cm=175\r\nWeight_Kg=91.2\r\nActivity_Fact=2\r\n\r\n"
                         "[RMR_TEST_RESULTS]\r\nRMR=1840\r\nStarvation_Cals=1470\r\nMaintenance_Cals=2576\r\n"
                         "Goal_Weight_Kg=85.0\r\nFFM_KG=70.1\r\nFM_KG=21.1\r\nBody_Fat_Percent=23\r\nVO2=250\r\nVCO2=212\r\n"
                         "RER=0.85\r\nCarb_P=50.7\r\nFat_P=49.3\r\nCarb_G=208\r\nFat_G=95\r\n\r\n"));
}

TEST_F(UploadFileTest, ExerciseTestWritesKeyValuesZonesHeartRateTableAndSamples)
{
    TPatientInformation p = exerciseTest();
    ASSERT_TRUE(p.WriteUploadFile(path()));
    const QByteArray bytes = ReadFileBytes(path());

    // The sections must appear in this order. Each header after the first is searched for with the
    // blank line before it, starting from the previous match.
    const char *sections[] = {"[VERSION]", "[NAMES]", "[TEST_INFO]", "[PATIENT_INFO]", "[VO2_TEST_RESULTS]",
                              "[Heart_Rate_Zones_Table]", "[HR_EXTRAP_TABLE]", "[Timed_15_Second_Data]"};
    EXPECT_TRUE(bytes.startsWith("[VERSION]\r\n"));
    qsizetype from = 0;
    for (std::size_t k = 1; k < std::size(sections); ++k) {
        const qsizetype at = bytes.indexOf("\r\n\r\n" + QByteArray(sections[k]) + "\r\n", from);
        // indexOf returns -1 when a header is missing, so this also fails then, not only when the
        // order is wrong.
        EXPECT_GT(at, from) << sections[k];
        from = at;
    }
    // Seven section starts after a line end, plus the one at the very beginning, means no section
    // beyond these eight is written.
    EXPECT_EQ(bytes.count("\r\n["), 7);

    // Extrapolation points go one beat per point from 46 bpm: point 74 is 46 + 74 = 120 and point
    // 174 is 220, so there are 175 points.
    for (const char *part : {
             "[TEST_INFO]\r\nSerial_Num=40001\r\nTest_ID=12\r\nTest_Type=2\r\nRMR_Test=0\r\nVO2_Test=1\r\nCO2_Data=1\r\n\r\n",
             "\r\nWeight_Kg=80.0\r\n",
             "[VO2_TEST_RESULTS]\r\n"
             "MAX_HeartRate=180\r\nMAX_VO2=45.0\r\nMAX_VCO2=50.0\r\nMAX_Calories=900\r\nMAX_RER=1.11\r\n"
             "AT_HeartRate=150\r\nAT_VO2=35.0\r\nAT_VCO2=36.0\r\nAT_Calories=600\r\nAT_RER=1.02\r\n"
             "AeT_HeartRate=120\r\nAeT_VO2=25.0\r\nAeT_VCO2=22.5\r\nAeT_Calories=400\r\nAeT_RER=0.90\r\n"
             "MIN_HeartRate=60\r\nMIN_VO2=5.0\r\nMIN_VCO2=4.0\r\nMIN_Calories=100\r\nMIN_RER=0.80\r\n"
             "FitnessLevel=4\r\nRec_1_HR=150\r\nRec_2_HR=128\r\n\r\n",
             "[Heart_Rate_Zones_Table]\r\nHR_Zone_Low_0=100\r\nCal_Zone_Low_0=0\r\nHR_Zone_High_0=119\r\n",
             "\r\nCal_Zone_High_3=900\r\n\r\n[HR_EXTRAP_TABLE]\r\n",
             // 120 bpm is the VT point itself.
             "\r\nPoint_74_HR=120\r\nPoint_74_Cals=400\r\nPoint_74_VO2=25.0\r\nPoint_74_VCO2=22.5\r\nPoint_74_RER=0.90\r\n"
             "Point_74_PCarb=67.53\r\n",
             "\r\nPoint_174_HR=220\r\n",
             // 41.25 is an exact tie: printf rounds it to even.
             "\r\nPoint_Count=175\r\n\r\n[Timed_15_Second_Data]\r\nSamples=2\r\n"
             "HR_0=100\r\nVO2_0=25.0\r\nVCO2_0=22.5\r\nVeVO2_0=25.34\r\nVeVCO2_0=28.11\r\nRER_0=0.90\r\nVE_0=60.00\r\nMode_0=2\r\n"
             "HR_1=170\r\nVO2_1=37.5\r\nVCO2_1=41.2\r\nVeVO2_1=29.00\r\nVeVCO2_1=27.00\r\nRER_1=1.10\r\nVE_1=80.00\r\nMode_1=3\r\n"
             "\r\n",
         })
        EXPECT_TRUE(bytes.contains(part)) << part;
    EXPECT_TRUE(bytes.endsWith("Mode_1=3\r\n\r\n"));

    // Points run without gaps from the lowest heart rate with positive kcal and VO2.
    const qsizetype first = bytes.indexOf("Point_0_HR=");
    ASSERT_GE(first, 0);
    // The offset 11 is the length of "Point_0_HR="; the number runs from there to the next
    // carriage return.
    const int firstHR = bytes.mid(first + 11, bytes.indexOf('\r', first) - first - 11).toInt();
    EXPECT_GT(p.CalAtHeartRate(firstHR), 0);
    EXPECT_GT(p.VO2AtHeartRate(firstHR), 0);
    // One beat lower must fail at least one of the two conditions, which makes 46 the lowest
    // qualifying heart rate.
    EXPECT_FALSE(p.CalAtHeartRate(firstHR - 1) > 0 && p.VO2AtHeartRate(firstHR - 1) > 0);
    EXPECT_EQ(firstHR, 46);
}

// A default record writes all seven later sections. Zero key values appear as a bare "0", without
// decimals, and empty strings add no NUL bytes.
TEST_F(UploadFileTest, TestWithoutKeyValuesWritesZerosAndAnEmptyTable)
{
    TPatientInformation p;
    setHeader(p);   // test type 0 counts as an exercise test
    ASSERT_TRUE(p.WriteUploadFile(path()));
    const QByteArray bytes = ReadFileBytes(path());
    EXPECT_EQ(bytes.count("\r\n["), 7);
    EXPECT_TRUE(bytes.contains("\r\nAT_VO2=0\r\n"));
    EXPECT_TRUE(bytes.contains("\r\nMAX_RER=0\r\n"));
    EXPECT_TRUE(bytes.contains("\r\nCO2_Data=0\r\n"));
    EXPECT_TRUE(bytes.contains("\r\n[HR_EXTRAP_TABLE]\r\nPoint_Count=0\r\n\r\n[Timed_15_Second_Data]\r\nSamples=0\r\n\r\n"));
    EXPECT_TRUE(bytes.endsWith("Samples=0\r\n\r\n"));
    EXPECT_FALSE(bytes.contains('\0'));
}

TEST_F(UploadFileTest, FailedWriteIsReported)
{
    TPatientInformation p = exerciseTest();
    // The subfolder "missing" does not exist, so the file cannot be created and the call returns
    // false.
    EXPECT_FALSE(p.WriteUploadFile(folder.filePath(QStringLiteral("missing/tempfile.rza"))));
}
