/*
 * Saves complete device test records to the program database and checks what comes back through
 * LoadFromDataBase and what lies in the rows themselves. It covers the field round trip, the
 * on-disk forms, how a test is recognised as already stored, partial rewrites, rollback of a
 * failed save, trash handling and loading of malformed rows. FullTest builds a record with a
 * distinct value in every field, and NewPerson stores a customer or trainer whose key a test then
 * links to. Each test opens the database in SetUp and closes it in TearDown. Count, Dump and the
 * UPDATES_SEEN triggers read the tables directly, so a test can check writes that a reload would
 * not reveal.
 */
#include "records/PatientInformation.h"
#include "records/Patientdetails.h"
#include "records/TarvexDataModule.h"

#include "RawDb.h"
#include "common/RecordChecks.h"
#include "common/TempProgramFolder.h"

#include <gtest/gtest.h>

namespace {

// Every stored field of the device record, by name.
#define STORED_FIELDS(X)                                                                                           \
    X(Test_ID) X(Serial_Num) X(Test_Type) X(Age) X(Gender) X(Weight_Kg) X(Height_Cm) X(Durration) X(BaroPress)     \
    X(RelHum) X(Temp) X(FitnessLevel) X(AT_Index) X(VT_Index) X(Peak_Index) X(AT_HeartRate) X(AT_VO2) X(AT_VCO2)    \
    X(AT_Calories) X(MAX_HeartRate) X(MAX_VO2) X(MAX_VCO2) X(MAX_Calories) X(MIN_HeartRate) X(MIN_VO2)              \
    X(MIN_VCO2) X(MIN_Calories) X(VT_HeartRate) X(VT_VO2) X(VT_VCO2) X(VT_Calories) X(Rec_1_HR) X(Rec_1_VO2)        \
    X(Rec_2_HR) X(Rec_2_VO2) X(Slope) X(Y_Intercept) X(Usr_AT_Index) X(Usr_VT_Index) X(Usr_Peak_Index)             \
    X(Goal_Weight_Kg) X(Weight_To_Lose_Kg) X(RMR) X(Pred_RMR) X(Percent_Pred_RMR) X(Total_MR) X(Activity_Cals)      \
    X(Exercise_Cals) X(Starvation_Cals) X(Maintenance_Cals) X(Total_Cals) X(Time_To_Goal) X(Time_To_Goal_Ex) X(FFM) \
    X(FM) X(Body_Fat) X(VO2) X(VCO2) X(RQ) X(FeO2) X(FeCO2) X(WasPrinted) X(ConvertVeVO2)

// A test with a distinct value in every stored field: negative ones in signed fields and
// values above 32767 in unsigned ones, so a sign or width slip shows.
TPatientInformation FullTest(uint16_t serial, uint16_t testId, int samples)
{
    // Every slot is filled, including samples past Samples and all zones and levels, so a field
    // the storage drops or mixes up comes back different.
    TPatientInformation p;
    TPulsavoTestRecord &r = p.TestRecord;
    int n = 1;
// n counts fields in STORED_FIELDS order, so field k gets -(k*37) cast to its type.
// Goal_Weight_Kg, the 41st, gets -1517, which becomes 64019 as uint16_t. Weight_To_Lose_Kg, the
// 42nd, gets -1554.
#define FILL(f) r.f = static_cast<decltype(r.f)>(-(n++ * 37));
    STORED_FIELDS(FILL)
#undef FILL
    r.Serial_Num = serial;
    r.Test_ID = testId;
    // BMI is not in STORED_FIELDS and is checked on its own.
    r.BMI = 23.45f;
    // Each zone index gets its own pair, so a shifted or swapped entry would not match after a
    // reload.
    for (int z = 0; z < kZoneCount; ++z) {
        r.HR_Zone[z] = {int16_t(100 + z), int16_t(-110 - z)};
        r.Cal_Zone[z] = {int16_t(300 + z), int16_t(400 + z)};
    }
    for (int i = 0; i < kMetabolicLevels; ++i)
        r.Metabolic_Level_Table[i] = {int16_t(90 + i), int16_t(-200 - i), int16_t(i)};
    // Only the first Samples slots are expected as sample rows: 100 gives 100 rows, and 0 gives
    // none.
    r.Samples = uint16_t(samples);
    for (int i = 0; i < kMaxSamples; ++i) {
        T15SecDataSample &s = r.Timed_15_Second_Data[i];
        s.VO2 = int16_t(1000 + i);
        s.VCO2 = int16_t(-900 - i);
        s.VeVO2 = int16_t(2500 + i);
        s.VeVCO2 = int16_t(2600 + i);
        s.FeO2 = int16_t(1650 + i);
        s.FeCO2 = int16_t(400 + i);
        // VE lies above 32767 and VCO2 is negative, so a signed or unsigned column slip shows in
        // the samples too.
        s.VE = uint16_t(60000 + i);
        s.HR = int16_t(80 + i);
        s.Delta = int16_t(-i);
        // Mode changes at index 80, so a test with more than 80 samples holds two different modes.
        s.Mode = uint8_t(i < 80 ? 2 : 3);
        s.State = uint8_t(200 + i % 50);
        s.Error = uint8_t(i % 7);
        // The first member is the wattage: sample 0 is expected stored as WATTS "25.0", and each
        // further index adds 0.25.
        s.WorkLoad = {25.0f + i * 0.25f, 8.5f, 1.75f, 0, QString()};
    }
    p.WinVer = "3.05.36";
    p.RZVer = "3.03.00";
    // The stored form of this time is expected as "2024-03-09 13:45:59". Several identity tests
    // rely on every FullTest carrying this same time.
    p.DateTime = EncodeDateTime(2024, 3, 9, 13, 45, 59);
    p.WATTS_UNIT = 0;
    p.SPEED_UNIT = 1;
    p.GRADE_UNIT = -1;
    p.T_UPLOADED = 1;
    // APP_ID and APP_PIN hold apostrophes so that quoting of text values is exercised. They must
    // load back unchanged.
    p.APP_ID = "o'neil@example.com";
    p.APP_PIN = "12'34";
    return p;
}

// USERKEY starts at -2, and the key read after SaveToDataBase(true) is what tests link as P_KEY or
// T_KEY. EXPECT_TRUE is used because gtest's ASSERT macros cannot return from a function that
// returns a value.
int NewPerson(const QString &first, const QString &last, bool trainer, int activity = 1)
{
    TPatientData p;
    p.USERKEY = -2;
    p.FNAME = first;
    p.LNAME = last;
    p.ISTRAINER = trainer;
    p.P_ACTIVITY_FACTOR = activity;
    EXPECT_TRUE(p.SaveToDataBase(true));
    return p.USERKEY;
}

class TestStorageTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(DBase->OpenProgramDataBase()); }
    void TearDown() override { DBase->Close(); }

    // The table name and condition are spliced into the SQL text, while values bind to its ?
    // placeholders in order. The result is the single number the count query yields.
    static int Count(const char *table, const QString &where = QStringLiteral("1=1"), const TSqlParams &values = {})
    {
        return DBase->Exec(QStringLiteral("select count(*) from %1 where %2;").arg(QLatin1String(table), where), true, values);
    }
    // Opens its own reader on the database file and dumps every table TDBase names. Comparing two
    // dumps shows whether anything at all changed.
    QStringList Dump()
    {
        RawDb raw(DataBaseFilePath());
        return raw.dump(TDBase::TableNames());
    }
    // SQLite triggers fire per row, so UPDATES_SEEN gains one row for each updated row in the
    // three tables. Inserts and deletes add nothing.
    void CountUpdates()
    {
        DBase->Exec("CREATE TABLE UPDATES_SEEN (T TEXT);");
        for (const char *t : {"TEST_RESULTS", "TIMED_15_SEC_DATA_TABLE", "METABOLIC_LEVEL_TABLE"})
            DBase->Exec(QStringLiteral("CREATE TRIGGER U_%1 AFTER UPDATE ON %1 BEGIN INSERT INTO UPDATES_SEEN VALUES ('%1'); END;")
                            .arg(QLatin1String(t)));
    }
    int UpdatesSeen() { return DBase->Exec("SELECT COUNT(*) FROM UPDATES_SEEN;", true); }

    TempProgramFolder folder;
};

// Links a customer with a non-ASCII first name, a trainer and a category, so the reload's joined
// values are checked together with the record.
TEST_F(TestStorageTest, SavedTestLoadsBackWhole)
{
    TPatientInformation test = FullTest(1234, 56, 100);
    test.P_KEY = NewPerson("Seán", "O'Neil", false, 3);
    test.T_KEY = NewPerson("Tia", "Coach", true);
    test.T_CATEGORY = DBase->StoreCategory(-1, "Athletes");
    ASSERT_TRUE(test.SaveToDataBase());
    ASSERT_GT(test.TESTKEY, 0);
    EXPECT_EQ(test.TestIdKey(), "1234-000056");
    EXPECT_EQ(Count("TEST_RESULTS", "TESTIDKEY = ?", {"1234-000056"}), 1);
    EXPECT_EQ(Count("TIMED_15_SEC_DATA_TABLE", "TESTKEY = ?", {test.TESTKEY}), 100);
    // Sample rows are keyed "<TESTKEY>-<index>". With 100 samples, the last one is index 99.
    EXPECT_EQ(Count("TIMED_15_SEC_DATA_TABLE", "ENTRYKEY = ?", {QStringLiteral("%1-99").arg(test.TESTKEY)}), 1);
    // The 21 level rows are stored whatever the sample count.
    EXPECT_EQ(Count("METABOLIC_LEVEL_TABLE", "TESTKEY = ?", {test.TESTKEY}), 21);

    TPatientInformation loaded;
    // Rest_Index is preset before the load to show that loading leaves it untouched.
    loaded.TestRecord.Rest_Index = 7;
    loaded.LoadFromDataBase(test.TESTKEY);
    const TPulsavoTestRecord &a = test.TestRecord, &b = loaded.TestRecord;
#define SAME(f) EXPECT_EQ(b.f, a.f) << #f;
    STORED_FIELDS(SAME)
#undef SAME
    EXPECT_EQ(b.Weight_To_Lose_Kg, int16_t(-42 * 37));
    EXPECT_FLOAT_EQ(b.BMI, 23.45f);
    EXPECT_EQ(b.Samples, 100);
    EXPECT_EQ(b.Rest_Index, 7);   // computed, never stored
    EXPECT_EQ(b.MetricUnits, 1);
    // Expected as 3, the P_ACTIVITY_FACTOR NewPerson gave the customer, not anything saved in the
    // record.
    EXPECT_EQ(b.Activity_Fact, 3);   // from the customer
    // The database keeps workloads exactly.
    ExpectSameTables(a, b);
    EXPECT_EQ(loaded.TESTKEY, test.TESTKEY);
    EXPECT_EQ(loaded.WinVer, "3.05.36");
    EXPECT_EQ(loaded.RZVer, "3.03.00");
    EXPECT_EQ(FormatDateTimeISO(loaded.DateTime), "2024-03-09 13:45:59");
    EXPECT_EQ(loaded.P_KEY, test.P_KEY);
    EXPECT_EQ(loaded.T_KEY, test.T_KEY);
    EXPECT_EQ(loaded.Patient.First, "Seán");
    EXPECT_EQ(loaded.Patient.Last, "O'Neil");
    EXPECT_EQ(loaded.Trainer.Last, "Coach");
    EXPECT_EQ(loaded.Category, "Athletes");
    EXPECT_EQ(loaded.T_CATEGORY, test.T_CATEGORY);
    EXPECT_EQ(loaded.SPEED_UNIT, 1);
    EXPECT_EQ(loaded.GRADE_UNIT, -1);
    EXPECT_EQ(loaded.T_UPLOADED, 1);
    EXPECT_EQ(loaded.TRASHED, 0);
    EXPECT_EQ(loaded.APP_ID, "o'neil@example.com");
    EXPECT_EQ(loaded.APP_PIN, "12'34");
    EXPECT_EQ(loaded.VO2_Max_Type, -1);
}

// Reads columns raw so the text, number and date forms on disk are pinned, not only the values a
// reload gives.
TEST_F(TestStorageTest, StoredFormsMatchTheFileLayout)
{
    TPatientInformation test = FullTest(7, 3, 2);
    // 150.126 is expected on disk as "150.13" and loads back as 150.13f, so wattage keeps two
    // decimals.
    test.TestRecord.Timed_15_Second_Data[1].WorkLoad.Watts = 150.126f;
    test.TestRecord.BMI = 23.4f;
    test.TRASHED = 1;   // the test row takes the flag; its sample and level rows are written as 0
    ASSERT_TRUE(test.SaveToDataBase());
    RawDb raw(DataBaseFilePath());
    // UNIT_SN is checked as SQLite type text. P_GOAL_WEIGHT_KG is expected as 64019, the unsigned
    // reading of Goal_Weight_Kg.
    EXPECT_EQ(raw.rows(QStringLiteral("select TESTIDKEY, UNIT_SN, typeof(UNIT_SN), TESTTIME, P_BMI, P_GOAL_WEIGHT_KG, TRASHED from TEST_RESULTS")),
              QStringList{"7-000003|7|text|2024-03-09 13:45:59|23.4|" + QString::number(uint16_t(-41 * 37)) + "|1"});
    EXPECT_EQ(raw.rows(QStringLiteral("select distinct TRASHED from METABOLIC_LEVEL_TABLE")), QStringList{"0"});
    EXPECT_EQ(raw.rows(QStringLiteral("select ENTRYKEY, SAMP_IDX, WATTS, TRASHED from TIMED_15_SEC_DATA_TABLE order by SAMP_IDX")),
              (QStringList{QStringLiteral("%1-0|0|25.0|0").arg(test.TESTKEY), QStringLiteral("%1-1|1|150.13|0").arg(test.TESTKEY)}));

    TPatientInformation loaded;
    loaded.LoadFromDataBase(test.TESTKEY);
    EXPECT_FLOAT_EQ(loaded.TestRecord.Timed_15_Second_Data[1].WorkLoad.Watts, 150.13f);
}

TEST_F(TestStorageTest, ZeroSampleTestAndRepeatedIdentity)
{
    // With no samples there are no sample rows, but the 21 level rows are still written.
    TPatientInformation first = FullTest(1, 9, 0);
    ASSERT_TRUE(first.SaveToDataBase());
    EXPECT_EQ(Count("TIMED_15_SEC_DATA_TABLE"), 0);
    EXPECT_EQ(Count("METABOLIC_LEVEL_TABLE"), 21);

    TPatientInformation again = FullTest(1, 9, 3);
    // FindInDataBase(false) gives the number of matching stored tests, and (true) gives a matching
    // key or -1.
    EXPECT_EQ(again.FindInDataBase(false), 1);
    EXPECT_EQ(again.FindInDataBase(true), first.TESTKEY);
    ASSERT_TRUE(again.SaveToDataBase());   // TESTKEY -1: a further row
    // The same identity and time match the first test, yet a save with TESTKEY -1 still adds a
    // second row. Afterwards both count, giving 2.
    EXPECT_GT(again.TESTKEY, first.TESTKEY);
    EXPECT_EQ(again.FindInDataBase(true), again.TESTKEY);
    EXPECT_EQ(again.FindInDataBase(false), 2);
    // Serial 2 differs from the stored serial 1, so the count is 0 and the key is -1.
    EXPECT_EQ(FullTest(2, 9, 0).FindInDataBase(true), -1);
    EXPECT_EQ(FullTest(2, 9, 0).FindInDataBase(false), 0);
}

// A stored test of the same identity is the same test when it has the same date and time to
// the second (the database and the test file keep whole seconds, a live test's clock more) or
// the same measurement: its type and the device's values of every sample (a download dates
// a test by the download). The device's test ids start from 1 again after a memory reset: a
// stored test of the same identity, another date and another measurement is another test,
// found by neither count nor key, and stored beside it with its own samples. A trashed copy
// counts; a stored time that makes no date matches nothing by its time.
TEST_F(TestStorageTest, TheSameTestHasTheSameIdentityAndDateOrMeasurement)
{
    // These two times are one second apart across a minute boundary, so only the seconds and
    // minutes differ.
    const TDateTime stored = EncodeDateTime(2024, 3, 9, 13, 45, 59);
    const TDateTime later = EncodeDateTime(2024, 3, 9, 13, 46, 0);
    enum Change { None, OtherType, OtherHeartRate, OtherMode };
    const struct {
        const char *name;
        uint16_t serial, id;
        TDateTime when;
        int samples;
        Change change;
        bool trashed;
        bool same;
    } cases[] = {
        {"same time and measurement", 7, 3, stored, 30, None, false, true},
        {"same second, other milliseconds and samples", 7, 3, EncodeDateTime(2024, 3, 9, 13, 45, 59, 400), 12, None, false, true},
        {"same time, in the trash", 7, 3, stored, 12, None, true, true},
        {"downloaded again: another time, same measurement", 7, 3, later, 30, None, false, true},
        {"one second later, fewer samples", 7, 3, later, 12, None, false, false},
        {"another day, another type", 7, 3, EncodeDateTime(2023, 3, 9, 13, 45, 59), 30, OtherType, false, false},
        {"another time, one heart rate differs", 7, 3, later, 30, OtherHeartRate, false, false},
        {"another time, one mode differs", 7, 3, later, 30, OtherMode, false, false},
        {"another test id", 7, 4, stored, 30, None, false, false},
        {"another device", 8, 3, stored, 30, None, false, false},
    };
    // Each case clears the test and sample rows, then stores the reference test 7-000003 with 30
    // samples at the stored time.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DBase->Exec(QStringLiteral("delete from TIMED_15_SEC_DATA_TABLE;"));
        DBase->Exec(QStringLiteral("delete from TEST_RESULTS;"));
        TPatientInformation first = FullTest(7, 3, 30);
        first.DateTime = stored;
        ASSERT_TRUE(first.SaveToDataBase());
        if (c.trashed) {
            ASSERT_TRUE(first.SetTrashed(true));
        }

        // The candidate starts as an exact copy except for serial, id, sample count and time. One
        // change below then breaks the measurement match.
        TPatientInformation next = FullTest(c.serial, c.id, c.samples);
        next.DateTime = c.when;
        // RMR changes the type, index 29 is the reference's last sample, and index 0 is its first.
        // Each breaks the match on one point that the device values compare.
        if (c.change == OtherType)
            next.TestRecord.Test_Type = ttRMR;
        else if (c.change == OtherHeartRate)
            next.TestRecord.Timed_15_Second_Data[29].HR += 1;
        else if (c.change == OtherMode)
            next.TestRecord.Timed_15_Second_Data[0].Mode = 9;
        EXPECT_EQ(next.FindInDataBase(false), c.same ? 1 : 0);
        EXPECT_EQ(next.FindInDataBase(true), c.same ? first.TESTKEY : -1);
        // TakeStoredTestKey sets TESTKEY to the found key or to -1, as the two FindInDataBase
        // checks above expect.
        next.TakeStoredTestKey();
        EXPECT_EQ(next.TESTKEY, c.same ? first.TESTKEY : -1);
        // A matching candidate is the stored test itself, so only the non-matching cases go on to
        // be saved.
        if (c.same)
            continue;
        // Saving a non-match adds its own row and samples, and the reference keeps its 30 sample
        // rows.
        ASSERT_TRUE(next.SaveToDataBase());
        EXPECT_NE(next.TESTKEY, first.TESTKEY);
        EXPECT_EQ(Count("TIMED_15_SEC_DATA_TABLE", QStringLiteral("TESTKEY = ?"), {first.TESTKEY}), 30);
        EXPECT_EQ(Count("TIMED_15_SEC_DATA_TABLE", QStringLiteral("TESTKEY = ?"), {next.TESTKEY}), c.samples);
        // Each is found as itself.
        EXPECT_EQ(next.FindInDataBase(true), next.TESTKEY);
        EXPECT_EQ(first.FindInDataBase(true), first.TESTKEY);
        EXPECT_EQ(first.FindInDataBase(false), 1);
    }

    // Stored times that make no date match nothing by time; a test without device identity
    // matches nothing at all.
    DBase->Exec(QStringLiteral("delete from TEST_RESULTS;"));
    // Both rows share the identity 7-000003, but a NULL time and the text 'garbage' make no date.
    // The candidate still matches neither.
    DBase->Exec(QStringLiteral("insert into TEST_RESULTS (TESTIDKEY, TESTTIME) values ('7-000003', NULL), ('7-000003', 'garbage');"));
    TPatientInformation test = FullTest(7, 3, 1);
    EXPECT_EQ(test.FindInDataBase(false), 0);
    EXPECT_EQ(test.FindInDataBase(true), -1);
    // Identity 0-0 is stored first, so the two checks after it show that a stored row of that
    // identity does not make it a duplicate.
    TPatientInformation kept = FullTest(0, 0, 1);
    ASSERT_TRUE(kept.SaveToDataBase());
    EXPECT_EQ(FullTest(0, 0, 1).FindInDataBase(false), 0);
    EXPECT_EQ(FullTest(0, 0, 1).FindInDataBase(true), -1);
}

// Samples kept from a run that never reached the download carry neither serial number nor
// test id: such a test is nobody's duplicate, and taking "its" stored key finds none, so
// every one of them is stored beside the others. A test with either number still is found.
TEST_F(TestStorageTest, TestWithoutDeviceIdentityIsNeverADuplicate)
{
    // With 2 and 5 samples, the two identity-less tests keep separate sample sets under their own
    // keys.
    TPatientInformation kept = FullTest(0, 0, 2);
    ASSERT_TRUE(kept.SaveToDataBase());
    TPatientInformation second = FullTest(0, 0, 5);
    EXPECT_EQ(second.FindInDataBase(false), 0);
    EXPECT_EQ(second.FindInDataBase(true), -1);
    second.TakeStoredTestKey();
    EXPECT_EQ(second.TESTKEY, -1);
    ASSERT_TRUE(second.SaveToDataBase());
    EXPECT_NE(second.TESTKEY, kept.TESTKEY);
    EXPECT_EQ(Count("TIMED_15_SEC_DATA_TABLE", QStringLiteral("TESTKEY = ?"), {kept.TESTKEY}), 2);
    EXPECT_EQ(Count("TIMED_15_SEC_DATA_TABLE", QStringLiteral("TESTKEY = ?"), {second.TESTKEY}), 5);

    // A zero serial with a nonzero id, and the reverse. One nonzero number is enough for a saved
    // test to be found again.
    for (const auto &[serial, id] : {std::pair<uint16_t, uint16_t>{0, 7}, {4711, 0}}) {
        SCOPED_TRACE(testing::Message() << serial << "-" << id);
        TPatientInformation device = FullTest(serial, id, 1);
        ASSERT_TRUE(device.SaveToDataBase());
        EXPECT_EQ(FullTest(serial, id, 1).FindInDataBase(false), 1);
        EXPECT_EQ(FullTest(serial, id, 1).FindInDataBase(true), device.TESTKEY);
    }
}
TEST_F(TestStorageTest, RewritingWritesOnlyWhatChanged)
{
    TPatientInformation test = FullTest(5, 5, 40);
    ASSERT_TRUE(test.SaveToDataBase());
    const int key = test.TESTKEY;
    // The triggers are created only after the first save, so its inserts are not counted.
    CountUpdates();

    TPatientInformation loaded;
    loaded.LoadFromDataBase(key);
    // Saving an unchanged loaded test keeps its key and updates no row.
    ASSERT_TRUE(loaded.SaveToDataBase());
    EXPECT_EQ(loaded.TESTKEY, key);
    EXPECT_EQ(UpdatesSeen(), 0);

    // MAX_VO2 and Usr_AT_Index both live in the test row, so they make one update. Samples 3 and 4
    // make two, level 20 makes one, and the 41st sample is an insert that the triggers skip. That
    // gives 4.
    loaded.TestRecord.MAX_VO2 = 512;
    loaded.TestRecord.Usr_AT_Index = 12;
    loaded.TestRecord.Timed_15_Second_Data[3].HR = 99;
    loaded.TestRecord.Timed_15_Second_Data[4].WorkLoad.Watts = 33.333f;
    loaded.TestRecord.Metabolic_Level_Table[20].Calories = 1;
    loaded.TestRecord.Samples = 41;   // one more sample row
    ASSERT_TRUE(loaded.SaveToDataBase());
    EXPECT_EQ(UpdatesSeen(), 4);   // one test row, two sample rows, one level row
    EXPECT_EQ(Count("TIMED_15_SEC_DATA_TABLE"), 41);
    ASSERT_TRUE(loaded.SaveToDataBase());
    EXPECT_EQ(UpdatesSeen(), 4);   // the "%f" value compares equal once written

    TPatientInformation check;
    check.LoadFromDataBase(key);
    EXPECT_EQ(check.TestRecord.MAX_VO2, 512);
    EXPECT_EQ(check.TestRecord.Usr_AT_Index, 12);
    EXPECT_EQ(check.TestRecord.Timed_15_Second_Data[3].HR, 99);
    EXPECT_FLOAT_EQ(check.TestRecord.Timed_15_Second_Data[4].WorkLoad.Watts, 33.333f);
    EXPECT_EQ(check.TestRecord.Metabolic_Level_Table[20].Calories, 1);
    EXPECT_EQ(check.TestRecord.Samples, 41);

    // A key whose row has gone is not stored anywhere.
    ASSERT_TRUE(test.DeleteFromDataBase(key));
    // After the row is deleted, saving a record that still carries its key fails, and no sample
    // rows are recreated for it.
    EXPECT_FALSE(check.SaveToDataBase());
    EXPECT_EQ(Count("TIMED_15_SEC_DATA_TABLE"), 0);
}

// A shorter test written over a stored one leaves no sample rows of the longer one behind,
// whichever way it came to carry the stored key; other tests keep theirs.
TEST_F(TestStorageTest, OverwritingWithFewerSamplesRemovesTheRest)
{
    TPatientInformation other = FullTest(6, 1, 30);
    ASSERT_TRUE(other.SaveToDataBase());
    TPatientInformation stored = FullTest(6, 2, 90);
    ASSERT_TRUE(stored.SaveToDataBase());
    const TSqlParams key{stored.TESTKEY};

    // Dropping from 90 to 60 samples in place must remove sample rows 60 through 89.
    stored.TestRecord.Samples = 60;   // rewritten in place
    ASSERT_TRUE(stored.SaveToDataBase());
    EXPECT_EQ(Count("TIMED_15_SEC_DATA_TABLE", QStringLiteral("TESTKEY = ?"), key), 60);

    // FindInDataBase(true) hands the fresh copy the stored key because identity and time match.
    // The save then has to clear indices 25 to 89.
    TPatientInformation shorter = FullTest(6, 2, 25);   // a new copy of the same test, as overwrite stores it
    shorter.TESTKEY = shorter.FindInDataBase(true);
    ASSERT_EQ(shorter.TESTKEY, stored.TESTKEY);
    ASSERT_TRUE(shorter.SaveToDataBase());
    EXPECT_EQ(Count("TIMED_15_SEC_DATA_TABLE", QStringLiteral("TESTKEY = ?"), key), 25);
    EXPECT_EQ(Count("TIMED_15_SEC_DATA_TABLE", QStringLiteral("TESTKEY = ? and SAMP_IDX >= 25"), key), 0);
    EXPECT_EQ(Count("TIMED_15_SEC_DATA_TABLE", QStringLiteral("TESTKEY = ?"), {other.TESTKEY}), 30);
    EXPECT_EQ(Count("METABOLIC_LEVEL_TABLE", QStringLiteral("TESTKEY = ?"), key), kMetabolicLevels);
}

TEST_F(TestStorageTest, SaveThatFailsHalfWayLeavesTheDatabaseAsBefore)
{
    TPatientInformation stored = FullTest(3, 1, 30);
    stored.P_KEY = NewPerson("Ann", "Lee", false);
    ASSERT_TRUE(stored.SaveToDataBase());
    // The insert trigger aborts on level index 20, the last of 21. A new test therefore fails
    // after its test row, samples and first 20 levels have already been written.
    DBase->Exec("CREATE TRIGGER FAIL_INSERT BEFORE INSERT ON METABOLIC_LEVEL_TABLE WHEN NEW.SAMP_IDX = 20 "
                "BEGIN SELECT RAISE(ABORT, 'forced'); END;");
    // This aborts any level update, so a rewrite fails once it reaches its changed level row.
    DBase->Exec("CREATE TRIGGER FAIL_UPDATE BEFORE UPDATE ON METABOLIC_LEVEL_TABLE "
                "BEGIN SELECT RAISE(ABORT, 'forced'); END;");
    // The snapshot is taken with both triggers present, so only the failed saves could make the
    // dumps differ.
    const QStringList before = Dump();

    TPatientInformation fresh = FullTest(3, 2, 100);
    EXPECT_FALSE(fresh.SaveToDataBase());
    // A failed insert leaves the record without a key, and a failed rewrite keeps the key it had.
    EXPECT_EQ(fresh.TESTKEY, -1);
    EXPECT_EQ(Dump(), before);

    stored.TestRecord.MAX_HeartRate = 190;
    stored.TestRecord.Timed_15_Second_Data[0].VO2 = 1;
    stored.TestRecord.Metabolic_Level_Table[0].Heart_Rate = 1;
    const int key = stored.TESTKEY;
    EXPECT_FALSE(stored.SaveToDataBase());
    EXPECT_EQ(stored.TESTKEY, key);
    EXPECT_EQ(Dump(), before);

    // The connection is usable afterwards.
    DBase->Exec("DROP TRIGGER FAIL_UPDATE;");
    // The rewrite touches level 0 by update only, so with FAIL_UPDATE gone it succeeds even though
    // FAIL_INSERT remains.
    EXPECT_TRUE(stored.SaveToDataBase());
}

TEST_F(TestStorageTest, SaveInsideTheCallersTransactionUndoesOnlyItsOwnWork)
{
    // The save runs inside a transaction the caller opened, and the first test's rows must survive
    // the second test's failure.
    ASSERT_TRUE(DBase->BeginTransaction());
    TPatientInformation first = FullTest(8, 1, 10);
    ASSERT_TRUE(first.SaveToDataBase());
    // Created after the first save, so only the second test's 21st level row aborts.
    DBase->Exec("CREATE TRIGGER FAIL_INSERT BEFORE INSERT ON METABOLIC_LEVEL_TABLE WHEN NEW.SAMP_IDX = 20 "
                "AND NEW.TESTKEY > 1 BEGIN SELECT RAISE(ABORT, 'forced'); END;");
    TPatientInformation second = FullTest(8, 2, 10);
    EXPECT_FALSE(second.SaveToDataBase());
    // The caller's transaction is still open after the failure, and committing it keeps only the
    // first test: 1 row, 10 samples and 21 levels.
    EXPECT_TRUE(DBase->InTransaction());
    ASSERT_TRUE(DBase->Commit());
    EXPECT_EQ(Count("TEST_RESULTS"), 1);
    EXPECT_EQ(Count("TIMED_15_SEC_DATA_TABLE"), 10);
    EXPECT_EQ(Count("METABOLIC_LEVEL_TABLE"), 21);
}

TEST_F(TestStorageTest, TrashRestorePurgeAndDelete)
{
    TPatientInformation keep = FullTest(1, 1, 10);
    TPatientInformation gone = FullTest(1, 2, 10);
    ASSERT_TRUE(keep.SaveToDataBase());
    ASSERT_TRUE(gone.SaveToDataBase());

    // A record never saved cannot be trashed or deleted. Its flag stays 0.
    TPatientInformation unsaved;
    unsaved.TRASHED = 0;
    EXPECT_FALSE(unsaved.SetTrashed(true));
    EXPECT_EQ(unsaved.TRASHED, 0);
    EXPECT_FALSE(unsaved.DeleteFromDataBase(-1));

    ASSERT_TRUE(gone.SetTrashed(true));
    EXPECT_EQ(gone.TRASHED, 1);
    // After trashing, every row flagged in each table belongs to the trashed test.
    for (const char *t : {"TEST_RESULTS", "TIMED_15_SEC_DATA_TABLE", "METABOLIC_LEVEL_TABLE"})
        EXPECT_EQ(Count(t, "TRASHED = 1"), Count(t, "TESTKEY = ?", {gone.TESTKEY})) << t;
    ASSERT_TRUE(gone.SetTrashed(false));
    EXPECT_EQ(Count("TEST_RESULTS", "TRASHED = 1") + Count("TIMED_15_SEC_DATA_TABLE", "TRASHED = 1"), 0);

    // Trashed, then saved again: the test row keeps the record's flag, its sample and level
    // rows are written as in use, and they still go with it when the trash is emptied.
    ASSERT_TRUE(gone.SetTrashed(true));
    gone.TestRecord.Timed_15_Second_Data[0].HR = 1;
    ASSERT_TRUE(gone.SaveToDataBase());
    EXPECT_EQ(Count("TEST_RESULTS", "TESTKEY = ? and TRASHED = 1", {gone.TESTKEY}), 1);
    for (const char *t : {"TIMED_15_SEC_DATA_TABLE", "METABOLIC_LEVEL_TABLE"})
        EXPECT_EQ(Count(t, "TRASHED = 1"), 0) << t;
    // Emptying the trash removes the trashed test's rows from all three tables, even its sample
    // and level rows flagged 0, and leaves the other test's rows.
    ASSERT_TRUE(gone.EmptyTrash());
    for (const char *t : {"TEST_RESULTS", "TIMED_15_SEC_DATA_TABLE", "METABOLIC_LEVEL_TABLE"}) {
        EXPECT_EQ(Count(t, "TESTKEY = ?", {gone.TESTKEY}), 0) << t;
        EXPECT_GT(Count(t, "TESTKEY = ?", {keep.TESTKEY}), 0) << t;
    }

    // Deleting by key removes the test row and its sample and level rows.
    ASSERT_TRUE(keep.DeleteFromDataBase(keep.TESTKEY));
    EXPECT_EQ(Count("TEST_RESULTS") + Count("TIMED_15_SEC_DATA_TABLE") + Count("METABOLIC_LEVEL_TABLE"), 0);
}

TEST_F(TestStorageTest, TrashedPeopleAreHiddenButTheirLinkIsKept)
{
    TPatientInformation test = FullTest(4, 4, 5);
    test.P_KEY = NewPerson("Ann", "Lee", false, 4);
    test.T_KEY = NewPerson("Tia", "Coach", true);
    ASSERT_TRUE(test.SaveToDataBase());
    // Both people are trashed before the reload below.
    TPatientData customer;
    customer.LoadFromDataBase(test.P_KEY);
    customer.SetTrashed(true);
    TPatientData trainer;
    trainer.LoadFromDataBase(test.T_KEY);
    trainer.SetTrashed(true);

    TPatientInformation loaded;
    // Patient.First is preset to show that the load leaves Patient as it was when the customer is
    // trashed.
    loaded.Patient.First = "previous";
    loaded.LoadFromDataBase(test.TESTKEY);
    EXPECT_EQ(loaded.P_KEY, -1);
    EXPECT_EQ(loaded.T_KEY, -1);
    // Without the customer, the activity factor comes back as 1 instead of the customer's 4.
    EXPECT_EQ(loaded.TestRecord.Activity_Fact, 1);
    EXPECT_EQ(loaded.Patient.First, "previous");

    loaded.TestRecord.MAX_HeartRate = 1;
    // The save still writes the stored P_KEY and T_KEY, even though the loaded record shows -1 for
    // both.
    ASSERT_TRUE(loaded.SaveToDataBase());
    EXPECT_EQ(Count("TEST_RESULTS", "P_KEY = ? and T_KEY = ? and MAX_HR = 1", {test.P_KEY, test.T_KEY}), 1);

    // Only the customer is restored, and the link, activity factor and name come back with them.
    customer.SetTrashed(false);
    loaded.LoadFromDataBase(test.TESTKEY);
    EXPECT_EQ(loaded.P_KEY, test.P_KEY);
    EXPECT_EQ(loaded.TestRecord.Activity_Fact, 4);
    EXPECT_EQ(loaded.Patient.First, "Ann");
}

TEST_F(TestStorageTest, LoadingOddRowsGivesDefaultsAndNeverOverruns)
{
    TPatientInformation none;
    // A key with no row still becomes the record's TESTKEY, and the other values take their
    // defaults.
    none.LoadFromDataBase(77);
    EXPECT_EQ(none.TESTKEY, 77);
    EXPECT_EQ(none.TestRecord.Samples, 0);
    EXPECT_EQ(none.RZVer, "9999");
    EXPECT_EQ(none.P_KEY, -1);
    EXPECT_EQ(none.T_CATEGORY, -1);
    EXPECT_TRUE(none.Category.isEmpty());

    // The row claims 250 samples and holds an impossible date. Sample rows exist only at indices
    // 99 and 100.
    DBase->Exec("insert into TEST_RESULTS (TESTKEY, TESTIDKEY, TESTTIME, TIMED_15_SEC_DATA) values (5, '1-000001', '2023-02-30 25:00', 250);");
    DBase->Exec("insert into TIMED_15_SEC_DATA_TABLE (ENTRYKEY, TESTKEY, SAMP_IDX, VO2) values ('5-99', 5, 99, 1234), ('5-100', 5, 100, 1);");
    TPatientInformation odd;
    const TDateTime before = Now();
    odd.LoadFromDataBase(5);
    // 250 is expected back as 100, with index 99 read from its row and index 0, which has no row,
    // left at 0.
    EXPECT_EQ(odd.TestRecord.Samples, 100);
    EXPECT_EQ(odd.TestRecord.Timed_15_Second_Data[99].VO2, 1234);
    EXPECT_EQ(odd.TestRecord.Timed_15_Second_Data[0].VO2, 0);
    // TDateTime counts days, so 1.0/86400 is one second of allowance before the load started.
    EXPECT_GE(odd.DateTime, before - 1.0 / 86400);   // a date that makes no date reads as now
}

TEST_F(TestStorageTest, OlderDateFormsSurviveLoadAndResave)
{
    TPatientInformation test = FullTest(5, 5, 10);
    ASSERT_TRUE(test.SaveToDataBase());
    // Older stored forms use dots in the time or slashes in the date. Both load as the same
    // moment, and a resave writes the ISO form.
    for (const char *stored : {"2010-05-05 10.20.30", "2010/05/05 10:20:30"}) {
        DBase->Exec(QStringLiteral("update TEST_RESULTS set TESTTIME = ?;"), false, {QString::fromLatin1(stored)});
        TPatientInformation loaded;
        loaded.LoadFromDataBase(test.TESTKEY);
        EXPECT_EQ(FormatDateTimeISO(loaded.DateTime), "2010-05-05 10:20:30") << stored;
        ASSERT_TRUE(loaded.SaveToDataBase());
        EXPECT_EQ(RawDb(DataBaseFilePath()).rows("select TESTTIME from TEST_RESULTS"), QStringList{"2010-05-05 10:20:30"}) << stored;
    }
}

TEST_F(TestStorageTest, LatestTestOfTheCustomer)
{
    const int customer = NewPerson("Ann", "Lee", false);
    struct Row {
        uint16_t type;
        TDateTime when;
    } rows[] = {
        {ttCycle, EncodeDateTime(2020, 1, 1, 9, 0, 0)},
        {ttTreadmill, EncodeDateTime(2022, 6, 1, 9, 0, 0)},
        {ttRMR, EncodeDateTime(2023, 1, 1, 9, 0, 0)},
        {ttStep, EncodeDateTime(2021, 1, 1, 9, 0, 0)},
    };
    int keys[4];
    for (int i = 0; i < 4; ++i) {
        TPatientInformation t = FullTest(1, uint16_t(i), 0);
        t.TestRecord.Test_Type = rows[i].type;
        t.DateTime = rows[i].when;
        t.P_KEY = customer;
        ASSERT_TRUE(t.SaveToDataBase());
        keys[i] = t.TESTKEY;
    }
    TPatientInformation rmr;
    rmr.LoadFromDataBase(keys[2]);
    // From the RMR test, false gives the 2022 treadmill test, the latest besides the RMR test, and
    // true gives the RMR test itself.
    EXPECT_EQ(rmr.LatestTestKey(ttRMR, false), keys[1]);
    EXPECT_EQ(rmr.LatestTestKey(ttRMR, true), keys[2]);
    EXPECT_EQ(rmr.LatestTestKey(ttOther, true), -1);
    TPatientInformation treadmill;
    treadmill.LoadFromDataBase(keys[1]);
    ASSERT_TRUE(treadmill.SetTrashed(true));   // trashed tests still count
    EXPECT_EQ(rmr.LatestTestKey(ttRMR, false), keys[1]);
    // Without a customer key, no test is found.
    rmr.P_KEY = -1;
    EXPECT_EQ(rmr.LatestTestKey(ttRMR, false), -1);
}

} // namespace
