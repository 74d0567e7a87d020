#include "records/PatientInformation.h"

#include "common/FileBytes.h"
#include "common/RecordChecks.h"
#include "common/TempProgramFolder.h"
#include "platform/core/DateTime.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cmath>

namespace {
// An exercise test with every field set, extremes of the 16-bit fields included.
TPatientInformation makeFullTest()
{
    TPatientInformation p;
    p.TESTKEY = 77;
    p.WinVer = QStringLiteral("3.05.36");
    p.RZVer = QStringLiteral("3.03.00");
    p.DateTime = EncodeDateTime(2024, 3, 5, 14, 7, 9, 400);
    p.Patient = {QStringLiteral("Anna"), QStringLiteral("M\u00fcller"), 'K'};
    p.Trainer = {QStringLiteral("Tom"), QStringLiteral("Berg"), static_cast<char>(-56)};
    p.Category = QStringLiteral("Club A");
    p.T_KEY = 4;
    p.P_KEY = 5;
    p.T_CATEGORY = 6;
    p.WATTS_UNIT = -1;
    p.SPEED_UNIT = 1;
    p.GRADE_UNIT = 2;
    p.T_UPLOADED = 1;
    p.APP_ID = QStringLiteral("anna@example.org");
    p.APP_PIN = QStringLiteral("4711");
    p.VO2_Max_Type = 3;

    TPulsavoTestRecord &r = p.TestRecord;
    r.Test_ID = 65535;
    r.Serial_Num = 40001;
    r.Test_Type = ttCycle;
    r.Age = 42;
    r.Gender = gdFemale;
    r.Weight_Kg = 754;
    r.Height_Cm = 180;
    r.Activity_Fact = 3;
    r.MetricUnits = 1;
    r.BMI = 23.27f;
    r.Durration = 1500;
    r.BaroPress = 1013;
    r.RelHum = 45;
    r.Temp = 65531;
    r.FitnessLevel = 4;
    r.AT_Index = 30;
    r.VT_Index = 22;
    r.MAX_HeartRate = 187, r.MAX_VO2 = 452, r.MAX_VCO2 = 498, r.MAX_Calories = 1020;
    r.AT_HeartRate = 165, r.AT_VO2 = 380, r.AT_VCO2 = 385, r.AT_Calories = 860;
    r.VT_HeartRate = 150, r.VT_VO2 = 310, r.VT_VCO2 = 290, r.VT_Calories = 700;
    r.MIN_HeartRate = 62, r.MIN_VO2 = 41, r.MIN_VCO2 = 35, r.MIN_Calories = 90;
    r.Rec_1_HR = 150, r.Rec_1_VO2 = -32768, r.Rec_2_HR = 32767, r.Rec_2_VO2 = -1;
    for (int z = 0; z < kZoneCount; ++z) {
        r.HR_Zone[z] = {static_cast<int16_t>(100 + 20 * z), static_cast<int16_t>(119 + 20 * z)};
        r.Cal_Zone[z] = {static_cast<int16_t>(300 + 100 * z), static_cast<int16_t>(-399 - 100 * z)};
    }
    for (int l = 0; l < kMetabolicLevels; ++l)
        r.Metabolic_Level_Table[l] = {static_cast<int16_t>(90 + 5 * l), static_cast<int16_t>(200 + 40 * l),
                                      static_cast<int16_t>(5 * l - 3)};
    r.Slope = -2000000000;
    r.Y_Intercept = 123456789;
    r.Usr_AT_Index = 31;
    r.Usr_VT_Index = 23;
    r.Usr_Peak_Index = 65535;
    r.Goal_Weight_Kg = 700;
    r.Weight_To_Lose_Kg = -54;
    r.RMR = 1650, r.Pred_RMR = 1600, r.Percent_Pred_RMR = 103, r.Total_MR = 2400;
    r.Activity_Cals = 500, r.Exercise_Cals = 250, r.Starvation_Cals = 1320, r.Maintenance_Cals = 2150;
    r.Total_Cals = 2400, r.Time_To_Goal = 32767, r.Time_To_Goal_Ex = 120;
    r.FFM = 560, r.FM = 194, r.Body_Fat = 26;
    r.VO2 = 240, r.VCO2 = 200, r.RQ = 83, r.FeO2 = 1650, r.FeCO2 = 420;
    r.Samples = kMaxSamples;
    r.WasPrinted = 1;
    r.ConvertVeVO2 = 255;
    for (int i = 0; i < kMaxSamples; ++i) {
        T15SecDataSample &s = r.Timed_15_Second_Data[i];
        s.VO2 = static_cast<int16_t>(300 + 25 * i);
        s.VCO2 = static_cast<int16_t>(250 + 27 * i);
        s.VeVO2 = static_cast<int16_t>(2500 + i);
        s.VeVCO2 = static_cast<int16_t>(2800 - i);
        s.FeO2 = static_cast<int16_t>(1700 - i);
        s.FeCO2 = static_cast<int16_t>(350 + i);
        s.VE = static_cast<uint16_t>(i == 99 ? 65535 : 200 + 10 * i);
        s.HR = static_cast<int16_t>(70 + i);
        s.Delta = static_cast<int16_t>(i % 2 ? -i : i);
        s.Mode = static_cast<uint8_t>(i < 80 ? 2 : 3);
        s.State = static_cast<uint8_t>(i % 7);
        s.Error = static_cast<uint8_t>(i == 50 ? 255 : 0);
        s.WorkLoad.Watts = 25.0f * static_cast<float>(i / 8);
        s.WorkLoad.Speed = 60.0f + 0.25f * static_cast<float>(i);
        s.WorkLoad.Grade = -1.5f + 0.01f * static_cast<float>(i);
    }
    return p;
}

class TestFileTest : public ::testing::Test
{
protected:
    QString path(const char *name) const { return folder.filePath(QString::fromLatin1(name)); }
    TempProgramFolder folder;
};
}

TEST_F(TestFileTest, WritesKnownHeaderSectionsExactly)
{
    const TPatientInformation p = makeFullTest();
    ASSERT_TRUE(p.SaveToFile(path("known.rz3")));
    const QByteArray bytes = ReadFileBytes(path("known.rz3"));

    const QByteArray expectedStart =
        "[VERSION]\r\nWinVer=3.05.36\r\nRZVer=3.03.00\r\nDateTime=2024-03-05 14:07:09\r\n\r\n"
        "[NAMES]\r\nPatient_First=Anna\r\nPatient_Last=M\xC3\xBCller\r\nPatient_MI=75\r\n"
        "Trainer_First=Tom\r\nTrainer_Last=Berg\r\nTrainer_MI=-56\r\n\r\n"
        "[PATIENT_INFO]\r\nSerial_Num=40001\r\nMetricUnits=1\r\nTest_ID=65535\r\nTest_Type=3\r\n"
        "Gender=2\r\nAge=42\r\nHeight_Cm=180\r\nWeight_Kg=754\r\nBMI=23.3\r\nCATEGORY=Club A\r\n"
        "TUPLOADED=1\r\nAPP_ID=anna@example.org\r\nAPP_PIN=4711\r\nActivity_Fact=3\r\n\r\n"
        "[TEST_RESULTS]\r\nSPEED_UNIT=1\r\nWATTS_UNIT=-1\r\nGRADE_UNIT=2\r\nDurration=1500\r\n"
        "BaroPress=1013\r\nRelHum=45\r\nTemp=65531\r\n";
    EXPECT_EQ(bytes.left(expectedStart.size()), expectedStart);

    // Sections in order, each followed by one empty line; every line ends with CR LF.
    const char *sections[] = {"[VERSION]", "[NAMES]", "[PATIENT_INFO]", "[TEST_RESULTS]", "[MANUAL_SELECTION]",
                              "[Timed_15_Second_Data]", "[Heart_Rate_Zones_Table]", "[Metabolic_Level_Table]",
                              "[RMR_Test_Data]"};
    EXPECT_TRUE(bytes.startsWith(QByteArray(sections[0]) + "\r\n"));
    qsizetype from = 0;
    for (std::size_t k = 1; k < std::size(sections); ++k) {
        const qsizetype at = bytes.indexOf("\r\n\r\n" + QByteArray(sections[k]) + "\r\n", from);
        EXPECT_GT(at, from) << sections[k];
        from = at;
    }
    EXPECT_EQ(bytes.count("\r\n["), 8);
    EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n"));
    EXPECT_EQ(bytes.count('\r'), bytes.count("\r\n"));
    EXPECT_TRUE(bytes.endsWith("FeO2=1650\r\nFeCO2=420\r\n\r\n"));

    for (const char *line : {
             "\r\n[MANUAL_SELECTION]\r\nAT_Index=31\r\nVT_Index=23\r\nPeak_Index=65535\r\n\r\n",
             "\r\nWasPrinted=1\r\nConvertVeVO2=255\r\nVO2_Max_Type=3\r\n\r\n",
             "\r\nRec_1_HR=150\r\nRec_1_VO2=-32768\r\nRec_2_HR=32767\r\nRec_2_VO2=-1\r\n",
             "\r\nSlope=-2000000000\r\nY_Intercept=123456789\r\n",
             "\r\n[Timed_15_Second_Data]\r\nSamples=100\r\nVO2_0=300\r\nHR_0=70\r\nDelta_0=0\r\nVeVO2_0=2500\r\n"
             "VE_0=200\r\nFeO2_0=1700\r\nMode_0=2\r\nState_0=0\r\nError_0=0\r\nVCO2_0=250\r\nFeCO2_0=350\r\n"
             "VeVCO2_0=2800\r\nWatts_0=0.00\r\nSpeed_0=60.00\r\nGrade_0=-1.50\r\nVO2_1=325\r\n",
             "\r\nVE_99=65535\r\n",
             "\r\nGrade_99=-0.51\r\n\r\n[Heart_Rate_Zones_Table]\r\nHR_Zone_Low_0=100\r\nCal_Zone_Low_0=300\r\n"
             "HR_Zone_High_0=119\r\nCal_Zone_High_0=-399\r\nHR_Zone_Low_1=120\r\n",
             "\r\nHeart_Rate_20=190\r\nCalories_20=1000\r\npCarbs_20=97\r\n\r\n[RMR_Test_Data]\r\nRMR=1650\r\n",
             "\r\nGoal_Weight_Kg=700\r\nWeight_To_Lose_Kg=-54\r\nTime_To_Goal=32767\r\n",
         })
        EXPECT_TRUE(bytes.contains(line)) << line;
}

TEST_F(TestFileTest, RoundTripGivesBackEveryField)
{
    const TPatientInformation original = makeFullTest();
    ASSERT_TRUE(original.SaveToFile(path("trip.rz3")));

    TPatientInformation p;
    p.Clear();
    EXPECT_TRUE(p.LoadFromFile(path("trip.rz3")));

    EXPECT_EQ(p.TESTKEY, -1);
    EXPECT_EQ(p.T_KEY, -1);
    EXPECT_EQ(p.P_KEY, -1);
    EXPECT_EQ(p.T_CATEGORY, -1);
    EXPECT_EQ(p.VO2_Max_Type, -1);
    EXPECT_EQ(FormatDateTimeISO(p.DateTime), QStringLiteral("2024-03-05 14:07:09"));
    EXPECT_NEAR(p.DateTime, EncodeDateTime(2024, 3, 5, 14, 7, 9), 1e-9);
    EXPECT_EQ(p.WinVer, original.WinVer);
    EXPECT_EQ(p.RZVer, original.RZVer);
    EXPECT_EQ(p.Patient.First, original.Patient.First);
    EXPECT_EQ(p.Patient.Last, original.Patient.Last);
    EXPECT_EQ(p.Patient.MI, 'K');
    EXPECT_EQ(p.Trainer.MI, static_cast<char>(-56));
    EXPECT_EQ(p.Category, original.Category);
    EXPECT_EQ(p.APP_ID, original.APP_ID);
    EXPECT_EQ(p.APP_PIN, original.APP_PIN);
    EXPECT_EQ(p.T_UPLOADED, 1);
    EXPECT_EQ(p.WATTS_UNIT, -1);
    EXPECT_EQ(p.SPEED_UNIT, 1);
    EXPECT_EQ(p.GRADE_UNIT, 2);

    const TPulsavoTestRecord &a = original.TestRecord, &b = p.TestRecord;
    EXPECT_EQ(b.MetricUnits, 1);
    EXPECT_EQ(b.Test_ID, 65535);
    EXPECT_EQ(b.Temp, 65531);
    EXPECT_EQ(b.Usr_Peak_Index, 65535);
    EXPECT_EQ(b.Rec_1_VO2, -32768);
    EXPECT_EQ(b.Rec_2_HR, 32767);
    EXPECT_EQ(b.Slope, -2000000000);
    EXPECT_EQ(b.ConvertVeVO2, 255);
    EXPECT_EQ(b.Weight_To_Lose_Kg, -54);
    EXPECT_FLOAT_EQ(b.BMI, 23.3f);
    ASSERT_EQ(b.Samples, kMaxSamples);
    ExpectSameTables(a, b, 0.005);

    // Whatever the checks above miss: writing the loaded test gives the same file, apart from
    // the one line the reader does not take back.
    ASSERT_TRUE(p.SaveToFile(path("again.rz3")));
    QByteArray first = ReadFileBytes(path("trip.rz3"));
    first.replace("VO2_Max_Type=3\r\n", "VO2_Max_Type=-1\r\n");
    EXPECT_EQ(ReadFileBytes(path("again.rz3")), first);
}

TEST_F(TestFileTest, TextsCannotBreakTheFile)
{
    TPatientInformation p = makeFullTest();
    p.Patient.First = QStringLiteral("Ann\r\nMarie");
    p.Patient.Last = QStringLiteral("Smith [Jr]");
    p.Category = QStringLiteral("  a\rb\n[VERSION]  ");
    p.Trainer.MI = 0;
    ASSERT_TRUE(p.SaveToFile(path("texts.rz3")));

    TPatientInformation q;
    q.LoadFromFile(path("texts.rz3"));
    EXPECT_EQ(q.Patient.First, QStringLiteral("Ann  Marie"));
    EXPECT_EQ(q.Patient.Last, QStringLiteral("Smith [Jr]"));
    EXPECT_EQ(q.Patient.MI, 'K');                 // the keys after the bracketed name still read
    EXPECT_EQ(q.Trainer.First, QStringLiteral("Tom"));
    EXPECT_EQ(q.Trainer.MI, 0);
    EXPECT_EQ(q.Category, QStringLiteral("a b [VERSION]"));
    EXPECT_EQ(q.APP_PIN, QStringLiteral("4711"));
    EXPECT_EQ(q.WinVer, QStringLiteral("3.05.36"));
}

TEST_F(TestFileTest, ExtensionBecomesRz3)
{
    QDir(folder.path()).mkdir(QStringLiteral("v1.2"));
    const struct {
        const char *given;
        const char *written;
    } rows[] = {
        {"a.txt", "a.rz3"},
        {"b", "b.rz3"},
        {"c.d.rz3", "c.d.rz3"},
        {"v1.2/e", "v1.2/e.rz3"},
    };
    const TPatientInformation p = makeFullTest();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.given);
        EXPECT_TRUE(p.SaveToFile(path(row.given)));
        EXPECT_TRUE(QFile::exists(path(row.written)));
    }
    EXPECT_FALSE(QFile::exists(path("a.txt")));
}

TEST_F(TestFileTest, FailedWriteKeepsTheOldFileAndSaysSo)
{
    const TPatientInformation p = makeFullTest();
    EXPECT_FALSE(p.SaveToFile(path("no/such/folder/t.rz3")));

    // A name so long that no temporary file fits beside it: the write cannot even start.
    const QString longName = QString(251, QLatin1Char('x')) + QStringLiteral(".rz3");
    const QString old = folder.filePath(longName);
    WriteFileBytes(old, "old contents");
    EXPECT_FALSE(p.SaveToFile(old));
    EXPECT_EQ(ReadFileBytes(old), QByteArray("old contents"));

    // A successful write replaces the old file whole.
    WriteFileBytes(path("t.rz3"), QByteArray(100000, 'z'));
    EXPECT_TRUE(p.SaveToFile(path("t.rz3")));
    EXPECT_TRUE(ReadFileBytes(path("t.rz3")).startsWith("[VERSION]\r\n"));
    EXPECT_FALSE(ReadFileBytes(path("t.rz3")).contains('z' + QByteArray("zz")));
}

TEST_F(TestFileTest, ImperialFilesConvertToMetric)
{
    const QByteArray body =
        "[PATIENT_INFO]\r\n%METRIC%Height_In=70\r\nWeight_Lbs=150\r\nHeight_Cm=999\r\nWeight_Kg=999\r\n\r\n"
        "[RMR_Test_Data]\r\nGoal_Weight=140\r\nPounds_To_Lose=10\r\nGoal_Weight_Kg=999\r\nWeight_To_Lose_Kg=999\r\n";
    for (const char *metricLine : {"", "MetricUnits=0\r\n", "MetricUnits=-1\r\n"}) {
        SCOPED_TRACE(metricLine);
        WriteFileBytes(path("old.rz3"), QByteArray(body).replace("%METRIC%", metricLine));
        TPatientInformation p;
        p.TestRecord.MetricUnits = 1;
        p.LoadFromFile(path("old.rz3"));
        EXPECT_EQ(p.TestRecord.MetricUnits, 0);
        EXPECT_EQ(p.TestRecord.Height_Cm, 178);
        EXPECT_EQ(p.TestRecord.Weight_Kg, 680);
        EXPECT_EQ(p.TestRecord.Goal_Weight_Kg, 635);
        EXPECT_EQ(p.TestRecord.Weight_To_Lose_Kg, 45);
    }
}

TEST_F(TestFileTest, MissingKeysTakeTheirDefaults)
{
    WriteFileBytes(path("sparse.rz3"), "[VERSION]\r\nWinVer=3.0\r\n\r\n[PATIENT_INFO]\r\nMetricUnits=1\r\nAge=\r\n"
                                   "BMI=abc\r\n\r\n[Timed_15_Second_Data]\r\nSamples=2\r\nVO2_0=500\r\n");
    TPatientInformation p;
    p.TestRecord.Timed_15_Second_Data[2].VO2 = 11;   // beyond Samples: left alone
    const TDateTime before = Now();
    EXPECT_FALSE(p.LoadFromFile(path("sparse.rz3")));
    const TDateTime after = Now();

    EXPECT_EQ(p.WinVer, QStringLiteral("3.0"));
    EXPECT_EQ(p.RZVer, QStringLiteral("9999"));
    EXPECT_GE(p.DateTime, before - 1.0 / 86400);
    EXPECT_LE(p.DateTime, after + 1.0 / 86400);
    EXPECT_EQ(p.Patient.First, QStringLiteral(" "));
    EXPECT_EQ(p.Patient.Last, QStringLiteral(" "));
    EXPECT_EQ(p.Trainer.First, QStringLiteral(" "));
    EXPECT_EQ(p.Trainer.Last, QStringLiteral(" "));
    EXPECT_EQ(p.Patient.MI, ' ');
    EXPECT_EQ(p.Trainer.MI, ' ');
    EXPECT_EQ(p.TestRecord.MetricUnits, 1);
    EXPECT_EQ(p.TestRecord.Age, 0);
    EXPECT_EQ(p.TestRecord.BMI, 0.0f);
    EXPECT_EQ(p.TestRecord.Activity_Fact, 1);
    EXPECT_TRUE(p.Category.isEmpty());
    EXPECT_EQ(p.TestRecord.Samples, 2);
    EXPECT_EQ(p.TestRecord.Timed_15_Second_Data[0].VO2, 500);
    EXPECT_EQ(p.TestRecord.Timed_15_Second_Data[1].VO2, 0);
    EXPECT_EQ(p.TestRecord.Timed_15_Second_Data[2].VO2, 11);
    EXPECT_EQ(p.TestRecord.HR_Zone[3].High, 0);
    EXPECT_EQ(p.TestRecord.RMR, 0);
}

TEST_F(TestFileTest, SampleCountNeverExceedsTheRecord)
{
    const struct {
        const char *count;
        int samples;
    } rows[] = {{"0", 0}, {"100", 100}, {"101", 100}, {"65535", 100}, {"-1", 100}, {"65637", 100}, {"65537", 1}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.count);
        QByteArray text = "[Timed_15_Second_Data]\r\nSamples=" + QByteArray(row.count) + "\r\n";
        for (int i = 0; i < 120; ++i)
            text += "VCO2_" + QByteArray::number(i) + "=" + QByteArray::number(i < 100 ? 0 : 9) + "\r\n";
        text += "VCO2_0=5\r\n";   // a duplicate key: the first one counts
        WriteFileBytes(path("many.rz3"), text);
        TPatientInformation p;
        EXPECT_FALSE(p.LoadFromFile(path("many.rz3")));   // no sample read has CO2
        EXPECT_EQ(p.TestRecord.Samples, row.samples);
    }
}

TEST_F(TestFileTest, MissingFileLeavesTheRecordAlone)
{
    TPatientInformation p = makeFullTest();
    EXPECT_FALSE(p.LoadFromFile(path("absent.rz3")));
    EXPECT_FALSE(p.LoadFromFile(folder.path()));
    EXPECT_EQ(p.TESTKEY, 77);
    EXPECT_EQ(p.Patient.First, QStringLiteral("Anna"));
    EXPECT_EQ(p.TestRecord.Samples, kMaxSamples);
}

// What reading finds. A file is whole unless it shows where it was cut: sections and keys it
// lacks take their defaults. It is cut when its sample section or count is missing, when it
// ends inside a section before that section's rows are whole (the last sample, zone or level
// row lacks a key the first row has), inside [RMR_Test_Data] before "Body_Fat", or inside a
// key (a last line without line end and without "="). A last line whose value was cut cannot
// be told from a whole one and reads as whole, except an empty sample count.
TEST_F(TestFileTest, TellsAFileCutShortOrFarTooLarge)
{
    const TPatientInformation full = makeFullTest();
    ASSERT_TRUE(full.SaveToFile(path("whole.rz3")));
    const QByteArray whole = ReadFileBytes(path("whole.rz3"));
    TPatientInformation rmrTest = makeFullTest();
    rmrTest.TestRecord.Test_Type = ttRMR;
    rmrTest.TestRecord.Samples = 0;
    ASSERT_TRUE(rmrTest.SaveToFile(path("rmr.rz3")));
    const QByteArray rmr = ReadFileBytes(path("rmr.rz3"));
    ASSERT_TRUE(whole.endsWith("FeCO2=420\r\n\r\n"));
    ASSERT_TRUE(rmr.endsWith("FeCO2=420\r\n\r\n"));

    const auto at = [](const QByteArray &bytes, const char *text) {
        const qsizetype i = bytes.indexOf(text);
        EXPECT_GE(i, 0) << text;
        return i;
    };
    const qsizetype lastGrade = at(whole, "Grade_99=");
    const qsizetype samplesStart = at(whole, "[Timed_15_Second_Data]");
    const qsizetype afterSamples = at(whole, "[Heart_Rate_Zones_Table]");
    QByteArray noSection = whole;
    noSection.remove(samplesStart, afterSamples - samplesStart);
    QByteArray noSamples = whole.left(at(whole, "Samples=")) + "Samples=0\r\n\r\n" + whole.mid(afterSamples);
    QByteArray imperial = whole;
    imperial.replace("MetricUnits=1\r\n", "")
        .replace("Height_Cm=180", "Height_In=71")
        .replace("Weight_Kg=754", "Weight_Lbs=166")
        .replace("Goal_Weight_Kg=700", "Goal_Weight=154")
        .replace("Weight_To_Lose_Kg=-54", "Pounds_To_Lose=12");
    QByteArray sparse = whole;
    sparse.remove(0, at(whole, "[PATIENT_INFO]"));   // no version, no names
    // [VERSION], [NAMES], [PATIENT_INFO] and the samples, nothing else.
    const QByteArray minimal = whole.left(at(whole, "[TEST_RESULTS]")) + whole.mid(samplesStart, afterSamples - samplesStart);
    // Samples without their workload lines.
    const auto withoutWorkload = [](QByteArray bytes) {
        QList<QByteArray> kept;
        for (const QByteArray &line : bytes.split('\n'))
            if (!line.startsWith("Watts_") && !line.startsWith("Speed_") && !line.startsWith("Grade_"))
                kept << line;
        return kept.join('\n');
    };
    const QByteArray noWorkload = withoutWorkload(whole);
    const QByteArray minimalNoWorkload = withoutWorkload(minimal);
    const qsizetype rmrBudgetEnd = at(rmr, "\r\nVO2=") + 2;   // the RMR section's gas values follow
    const qsizetype end = whole.size() - 4;   // before the last line's line end
    const struct {
        const char *name;
        QByteArray bytes;
        TTestFileState state;
    } cases[] = {
        {"whole exercise test", whole, TTestFileState::Read},
        {"whole RMR test", rmr, TTestFileState::Read},
        {"imperial", imperial, TTestFileState::Read},
        {"no samples", noSamples, TTestFileState::Read},
        {"without its first sections", sparse, TTestFileState::Read},
        {"LF line ends", QByteArray(whole).replace("\r\n", "\n"), TTestFileState::Read},
        {"without the last empty line", whole.left(end + 2), TTestFileState::Read},
        {"without the last line end", whole.left(end), TTestFileState::Read},
        {"only version, names, customer and samples", minimal, TTestFileState::Read},
        {"the four sections without the last empty line", minimal.left(minimal.size() - 2), TTestFileState::Read},
        {"the four sections without the last line end", minimal.left(minimal.size() - 4), TTestFileState::Read},
        {"samples without workload", noWorkload, TTestFileState::Read},
        {"the four sections, samples without workload", minimalNoWorkload, TTestFileState::Read},
        {"RMR test without gas values", rmr.left(rmrBudgetEnd), TTestFileState::Read},
        {"RMR test without gas values or last line end", rmr.left(rmrBudgetEnd - 2), TTestFileState::Read},
        {"RMR test ending in an empty Body_Fat", rmr.left(at(rmr, "Body_Fat=") + 9) + "\r\n", TTestFileState::Read},
        {"ending after the samples", whole.left(afterSamples), TTestFileState::Read},
        {"ending after the zone table", whole.left(at(whole, "[Metabolic_Level_Table]")), TTestFileState::Read},
        {"ending after the level table", whole.left(at(whole, "[RMR_Test_Data]")), TTestFileState::Read},
        // A cut value on the last line cannot be told from a whole one.
        {"last value shortened", whole.left(end - 1), TTestFileState::Read},
        {"last value gone", whole.left(end - 3), TTestFileState::Read},

        {"first 1,000 bytes", whole.left(1000), TTestFileState::SamplesCut},
        {"no sample section", noSection, TTestFileState::SamplesCut},
        {"sample section without its count", whole.left(samplesStart + 24), TTestFileState::SamplesCut},
        {"cut right after Samples=", whole.left(at(whole, "Samples=") + 8), TTestFileState::SamplesCut},
        {"an empty count, the sections after it whole", whole.left(at(whole, "Samples=") + 8) + "\r\n\r\n" + whole.mid(afterSamples),
         TTestFileState::SamplesCut},
        {"no sample after the count", whole.left(at(whole, "VO2_0=")), TTestFileState::SamplesCut},
        {"cut inside the samples", whole.left(at(whole, "VO2_57=")), TTestFileState::SamplesCut},
        {"cut before the last grade", whole.left(lastGrade), TTestFileState::SamplesCut},
        {"the four sections cut before the last grade", minimal.left(at(minimal, "Grade_99=")), TTestFileState::SamplesCut},
        {"samples without workload cut before the last VeVCO2", noWorkload.left(at(noWorkload, "VeVCO2_99=")),
         TTestFileState::SamplesCut},
        {"cut inside the last grade's key", whole.left(lastGrade + 3), TTestFileState::SamplesCut},
        {"cut inside the zone table", whole.left(at(whole, "Cal_Zone_High_3=")), TTestFileState::Cut},
        {"cut after the level table's header", whole.left(at(whole, "Heart_Rate_0=")), TTestFileState::Cut},
        {"cut inside the level table", whole.left(at(whole, "Calories_12=")), TTestFileState::Cut},
        {"cut before the last level row's pCarbs", whole.left(at(whole, "pCarbs_20=")), TTestFileState::Cut},
        {"RMR test cut after its RMR line", rmr.left(at(rmr, "Pred_RMR=")), TTestFileState::Cut},
        {"RMR test cut right after RMR=", rmr.left(at(rmr, "RMR=") + 4), TTestFileState::Cut},
        {"RMR test cut before Body_Fat", rmr.left(at(rmr, "Body_Fat=")), TTestFileState::Cut},
        {"RMR test cut inside the Body_Fat key", rmr.left(at(rmr, "Body_Fat=") + 8), TTestFileState::Cut},
        {"cut inside the last key", whole.left(end - 4), TTestFileState::Cut},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(path("t.rz3"), c.bytes);
        TPatientInformation p;
        TTestFileState state = TTestFileState::Missing;
        p.LoadFromFile(path("t.rz3"), &state);
        EXPECT_EQ(state, c.state);
    }

    // The whole forms read what they hold, the rest takes its defaults.
    WriteFileBytes(path("t.rz3"), minimalNoWorkload.left(minimalNoWorkload.size() - 4));
    TPatientInformation four;
    EXPECT_TRUE(four.LoadFromFile(path("t.rz3")));
    EXPECT_EQ(four.TestRecord.Test_ID, 65535);
    EXPECT_EQ(four.TestRecord.Samples, kMaxSamples);
    EXPECT_EQ(four.TestRecord.Timed_15_Second_Data[99].VeVCO2, 2701);
    EXPECT_EQ(four.TestRecord.Timed_15_Second_Data[99].WorkLoad.Watts, 0.0f);
    EXPECT_EQ(four.TestRecord.MAX_HeartRate, 0);
    EXPECT_EQ(four.TestRecord.HR_Zone[0].Low, 0);
    EXPECT_EQ(four.TestRecord.Metabolic_Level_Table[20].Calories, 0);
    EXPECT_EQ(four.TestRecord.RMR, 0);
    WriteFileBytes(path("t.rz3"), rmr.left(rmrBudgetEnd - 2));
    TPatientInformation noGas;
    noGas.LoadFromFile(path("t.rz3"));
    EXPECT_EQ(noGas.TestRecord.RMR, 1650);
    EXPECT_EQ(noGas.TestRecord.Body_Fat, 26);
    EXPECT_EQ(noGas.TestRecord.VO2, 0);
    EXPECT_EQ(noGas.TestRecord.FeCO2, 0);

    WriteTooLargeFile(path("huge.rz3"), whole);
    TPatientInformation p = makeFullTest();
    TTestFileState state = TTestFileState::Read;
    EXPECT_FALSE(p.LoadFromFile(path("huge.rz3"), &state));
    EXPECT_EQ(state, TTestFileState::TooLarge);
    EXPECT_EQ(p.TESTKEY, 77);   // the record is left alone
    p.LoadFromFile(path("absent.rz3"), &state);
    EXPECT_EQ(state, TTestFileState::Missing);
}

TEST(TestFileDateTest, DateTextConvertsInTheFilesFixedForm)
{
    EXPECT_EQ(TPatientInformation::DateTimeFromText(QString()), 0.0);
    EXPECT_NEAR(TPatientInformation::DateTimeFromText(QStringLiteral("2024-03-05 14:07:09")),
                EncodeDateTime(2024, 3, 5, 14, 7, 9), 1e-9);
    EXPECT_EQ(TPatientInformation::DateTimeFromText(QStringLiteral("1899-12-30 00:00:00")), 0.0);
    for (const char *notADate : {" ", "garbage", "2024-02-30 10:00:00", "05.03.2024 14:07:09", "2024-03-05 25:00:00"}) {
        SCOPED_TRACE(notADate);
        const TDateTime before = Now();
        const TDateTime got = TPatientInformation::DateTimeFromText(QString::fromLatin1(notADate));
        EXPECT_GE(got, before - 1.0 / 86400);
        EXPECT_LE(got, Now() + 1.0 / 86400);
    }
}
