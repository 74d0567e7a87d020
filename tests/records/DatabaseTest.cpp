/*
 * Tests the program's SQLite database through the global DBase. It covers the exact schema of a
 * new file and how older files gain missing columns with defaults. It also checks how open
 * failures and failed statements are reported, and how long a statement waits for another
 * program's lock. The rest covers settings in INI_SETTINGS, the Exec, Query and Field readers,
 * UpdateField and categories. Each test works in a TempProgramFolder so that DataBaseFilePath
 * points into a throwaway folder. Tests close DBase before opening the same file with RawDb, which
 * inspects or builds the file directly.
 */
#include "records/TarvexDataModule.h"

#include "RawDb.h"
#include "common/SlowDiskVfs.h"
#include "common/TempProgramFolder.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// The folder member is built before SetUp runs, so OpenProgramDataBase creates its file inside the
// temporary folder. TearDown closes it for the next test.
class DatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(DBase->OpenProgramDataBase()); }
    void TearDown() override { DBase->Close(); }

    // Counts the UPDATEs that reach a table, through a trigger writing into a side table.
    void CountUpdatesOf(const char *table)
    {
        // SQLite runs an AFTER UPDATE trigger once per updated row, so UPDATES_SEEN counts changed
        // rows. An UPDATE that writers skip, or one that matches no row, adds nothing.
        DBase->Exec(QStringLiteral("CREATE TABLE UPDATES_SEEN (N INTEGER);"));
        DBase->Exec(QStringLiteral("CREATE TRIGGER COUNT_UPDATES AFTER UPDATE ON %1 BEGIN "
                                   "INSERT INTO UPDATES_SEEN VALUES (1); END;")
                        .arg(QLatin1String(table)));
    }
    // Exec with true returns the single number the query selects, here the count of trigger rows.
    int UpdatesSeen() { return DBase->Exec(QStringLiteral("SELECT COUNT(*) FROM UPDATES_SEEN;"), true); }

    TempProgramFolder folder;
};

TEST_F(DatabaseTest, NewFileHasEveryTableWithExactColumnsTypesAndKeys)
{
    DBase->Close();
    RawDb raw(DataBaseFilePath());
    EXPECT_EQ(raw.rows(QStringLiteral("select count(*) from sqlite_master where type='table'")), QStringList{"7"});
    for (const QString &table : TDBase::TableNames()) {
        SCOPED_TRACE(table.toStdString());
        QStringList expected;
        for (const TColumnDef &c : TDBase::TableColumns(table))
            expected << QStringLiteral("%1|%2|%3").arg(QLatin1String(c.Name), QLatin1String(c.Type),
                                                      QLatin1String(c.Constraint) == QLatin1String("PRIMARY KEY") ? "1" : "0");
        EXPECT_EQ(raw.rows(QStringLiteral("select name, type, pk from pragma_table_info('%1')").arg(table)), expected);
    }
    EXPECT_EQ(TDBase::TableColumns(QStringLiteral("USER_INFO")).size(), 16);
    EXPECT_EQ(TDBase::TableColumns(QStringLiteral("TEST_RESULTS")).size(), 96);
    EXPECT_EQ(TDBase::TableColumns(QStringLiteral("METABOLIC_LEVEL_TABLE")).size(), 7);
    EXPECT_EQ(TDBase::TableColumns(QStringLiteral("TIMED_15_SEC_DATA_TABLE")).size(), 19);
    // TEST_RESULTS has 96 columns, so mid(90) leaves the last six, which must come in this order
    // at the end.
    EXPECT_EQ(raw.columns("TEST_RESULTS").mid(90), (QStringList{"TIMED_15_SEC_DATA", "TRASHED", "T_CATEGORY",
                                                                  "T_UPLOADED", "APP_ID", "APP_PIN"}));
    // Beside the keys only plain indexes, which a version that does not know them reads
    // and writes as it always did.
    EXPECT_EQ(raw.rows(QStringLiteral("select name, sql from sqlite_master where type='index' and sql is not null order by name")),
              (QStringList{"TEST_RESULTS_TESTIDKEY|CREATE INDEX TEST_RESULTS_TESTIDKEY ON TEST_RESULTS (TESTIDKEY)",
                           "USER_INFO_NAME|CREATE INDEX USER_INFO_NAME ON USER_INFO (LNAME, FNAME, MINITIAL)"}));
}

TEST_F(DatabaseTest, ReopeningAnUpToDateFileChangesNothing)
{
    // A row is written first so the file holds data. Any CREATE or ALTER on reopening would change
    // the stored SQL or raise schema_version, both compared below.
    DBase->WriteSettingString("Form", "Top", "12");
    DBase->Close();
    QStringList before;
    {
        RawDb raw(DataBaseFilePath());
        before = raw.rows(QStringLiteral("select sql from sqlite_master")) + raw.rows(QStringLiteral("pragma schema_version"));
    }
    ASSERT_TRUE(DBase->OpenProgramDataBase());
    DBase->Close();
    RawDb raw(DataBaseFilePath());
    EXPECT_EQ(raw.rows(QStringLiteral("select sql from sqlite_master")) + raw.rows(QStringLiteral("pragma schema_version")), before);
    // The stored key joins section and name with "-", so "Form"/"Top" is the row "Form-Top".
    EXPECT_EQ(raw.rows(QStringLiteral("select * from INI_SETTINGS")), QStringList{"Form-Top|12"});
}

// One older file layout: the statements that build it, the table checked, and the columns and rows
// expected after OpenProgramDataBase migrates it.
struct MigrationCase {
    const char *name;
    QList<const char *> setup;           // statements that build the old file
    const char *table;
    QStringList addedColumns;            // columns expected after the old ones, in order
    const char *check;                   // query over the migrated rows
    QStringList expectedRows;
};

class MigrationTest : public ::testing::TestWithParam<MigrationCase>
{
protected:
    TempProgramFolder folder;
};

TEST_P(MigrationTest, AddsMissingColumnsWithTheirDefaultsOnly)
{
    const MigrationCase &c = GetParam();
    QStringList oldColumns;
    {
        RawDb raw(DataBaseFilePath());
        for (const char *sql : c.setup)
            ASSERT_TRUE(raw.exec(sql)) << sql;
        oldColumns = raw.columns(c.table);
    }
    ASSERT_TRUE(DBase->OpenProgramDataBase());
    DBase->Close();

    RawDb raw(DataBaseFilePath());
    EXPECT_EQ(raw.columns(c.table), oldColumns + c.addedColumns);
    EXPECT_EQ(raw.rows(QString::fromLatin1(c.check)), c.expectedRows);
    // Migration also creates every missing table and both plain indexes.
    EXPECT_EQ(raw.rows(QStringLiteral("select count(*) from sqlite_master where type='table'")), QStringList{"7"});
    EXPECT_EQ(raw.rows(QStringLiteral("select count(*) from sqlite_master where type='index' and sql is not null")),
              QStringList{"2"});
}

// RawDb shows NULL as "<null>". Added columns get their defaults on existing rows: P_CATEGORY and
// T_CATEGORY -1, P_ACTIVITY_FACTOR 1, T_UPLOADED 0, the rest NULL. In the second case, the values
// 4 and 3 already stored stay as they were. In the last case, the existing TIMED_15_SEC_DATA_TABLE
// gains TRASHED as NULL too.
INSTANTIATE_TEST_SUITE_P(
    OlderFiles, MigrationTest,
    ::testing::Values(
        MigrationCase{"UserInfoWithTenColumns",
                      {"CREATE TABLE USER_INFO (USERKEY INTEGER PRIMARY KEY, FNAME CHAR(30) NULL, LNAME CHAR(30) NULL,"
                       " MINITIAL CHAR(5) NULL, BIRTHDAY DATE NULL, WEIGHT_KG INTEGER NULL, GOALWEIGHT_KG INTEGER NULL,"
                       " HEIGHT_CM INTEGER NULL, GENDER INTEGER NULL, ISTRAINER BOOLEAN NULL);",
                       "INSERT INTO USER_INFO (FNAME, LNAME) VALUES ('Ann', 'Lee'), ('Bo', 'Ng');"},
                      "USER_INFO",
                      {"USERID", "TRASHED", "P_CATEGORY", "APP_ID", "APP_PIN", "P_ACTIVITY_FACTOR"},
                      "select FNAME, USERID, TRASHED, P_CATEGORY, APP_ID, APP_PIN, P_ACTIVITY_FACTOR from USER_INFO order by USERKEY",
                      {"Ann|<null>|<null>|-1|<null>|<null>|1", "Bo|<null>|<null>|-1|<null>|<null>|1"}},
        MigrationCase{"UserInfoWithoutUploadIdentifiers",
                      {"CREATE TABLE USER_INFO (USERKEY INTEGER PRIMARY KEY, FNAME CHAR(30), LNAME CHAR(30), MINITIAL CHAR(5),"
                       " BIRTHDAY DATE, WEIGHT_KG INTEGER, GOALWEIGHT_KG INTEGER, HEIGHT_CM INTEGER, GENDER INTEGER,"
                       " ISTRAINER BOOLEAN, USERID CHAR(30), TRASHED BOOLEAN, P_CATEGORY INTEGER, P_ACTIVITY_FACTOR INTEGER);",
                       "INSERT INTO USER_INFO (FNAME, P_CATEGORY, P_ACTIVITY_FACTOR) VALUES ('Ann', 4, 3);"},
                      "USER_INFO",
                      {"APP_ID", "APP_PIN"},
                      "select FNAME, P_CATEGORY, P_ACTIVITY_FACTOR, APP_ID from USER_INFO",
                      {"Ann|4|3|<null>"}},
        MigrationCase{"TestResultsWithoutUploadFlag",
                      {"CREATE TABLE TEST_RESULTS (TESTKEY INTEGER PRIMARY KEY, TESTIDKEY CHAR(30), TRASHED BOOLEAN,"
                       " T_CATEGORY INTEGER);",
                       "INSERT INTO TEST_RESULTS VALUES (NULL, '1-000001', 0, 7);"},
                      "TEST_RESULTS",
                      {"T_UPLOADED", "APP_ID", "APP_PIN"},
                      "select TESTIDKEY, T_CATEGORY, T_UPLOADED from TEST_RESULTS",
                      {"1-000001|7|0"}},
        MigrationCase{"TestResultsWithoutTrashOrCategory",
                      {"CREATE TABLE TEST_RESULTS (TESTKEY INTEGER PRIMARY KEY, TESTIDKEY CHAR(30));",
                       "INSERT INTO TEST_RESULTS VALUES (NULL, '1-000001');",
                       "CREATE TABLE TIMED_15_SEC_DATA_TABLE (ENTRYKEY CHAR(30) PRIMARY KEY, TESTKEY INTEGER);",
                       "INSERT INTO TIMED_15_SEC_DATA_TABLE VALUES ('1-0', 1);"},
                      "TEST_RESULTS",
                      {"TRASHED", "T_CATEGORY", "T_UPLOADED", "APP_ID", "APP_PIN"},
                      "select T.TRASHED, T.T_CATEGORY, T.T_UPLOADED, S.TRASHED from TEST_RESULTS T, TIMED_15_SEC_DATA_TABLE S",
                      {"<null>|-1|0|<null>"}}),
    [](const ::testing::TestParamInfo<MigrationCase> &info) { return std::string(info.param.name); });

// Open, failed opens, and what each call gives while no database is open.
TEST(DatabaseOpenTest, FailuresTellTheTruth)
{
    TempProgramFolder folder;
    // The folder does not exist, so no file can be created there and Open fails.
    EXPECT_FALSE(DBase->Open(folder.filePath(QStringLiteral("no/such/folder/x.db"))));
    EXPECT_FALSE(DBase->IsOpen());
    // Without a database every statement fails quietly and readers give their defaults.
    EXPECT_EQ(DBase->Exec(QStringLiteral("SELECT COUNT(*) FROM INI_SETTINGS"), true), -1);
    EXPECT_EQ(DBase->Exec(QStringLiteral("DELETE FROM INI_SETTINGS;")), -1);
    // With nothing open, the setting reader returns the default it was handed.
    EXPECT_EQ(DBase->ReadSettingInteger("Form", "Top", 77), 77);
    EXPECT_FALSE(DBase->WriteSettingInteger("Form", "Top", 1));
    EXPECT_FALSE(DBase->Next());

    QFile junk(folder.filePath(QStringLiteral("junk.db")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // 4096 bytes of "x" are no SQLite header, so Open must refuse the file rather than report it
    // open.
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    EXPECT_FALSE(DBase->Open(junk.fileName()));
    EXPECT_FALSE(DBase->IsOpen());

    // A name that does not exist yet in an existing folder opens as a new database.
    EXPECT_TRUE(DBase->Open(folder.filePath(QStringLiteral("good.db"))));
    EXPECT_TRUE(DBase->IsOpen());
    EXPECT_TRUE(DBase->Close());
    EXPECT_FALSE(DBase->IsOpen());
}

// An index that cannot be made costs speed only: the file opens and its tests are found.
TEST(DatabaseOpenTest, FileWithoutRoomForAnIndexStillOpens)
{
    TempProgramFolder folder;
    {
        RawDb raw(DataBaseFilePath());
        // A table holding the name TEST_RESULTS_TESTIDKEY makes the CREATE INDEX of that name
        // fail, since tables and indexes share one namespace.
        ASSERT_TRUE(raw.exec("CREATE TABLE TEST_RESULTS_TESTIDKEY (X INTEGER);"));
    }
    ASSERT_TRUE(DBase->OpenProgramDataBase());
    // Exec without true returns the number of rows changed, here one inserted row.
    EXPECT_EQ(DBase->Exec(QStringLiteral("INSERT INTO TEST_RESULTS (TESTIDKEY) VALUES ('1-000001');")), 1);
    EXPECT_EQ(DBase->Exec(QStringLiteral("SELECT COUNT(*) FROM TEST_RESULTS WHERE TESTIDKEY = ?;"), true, {"1-000001"}), 1);
    DBase->Close();
    RawDb raw(DataBaseFilePath());
    EXPECT_EQ(raw.rows(QStringLiteral("select name from sqlite_master where type='index' and sql is not null")),
              QStringList{"USER_INFO_NAME"});
}

TEST(DatabaseOpenTest, MigrationFailingHalfWayLeavesTheFileAsItWas)
{
    TempProgramFolder folder;
    {
        RawDb raw(DataBaseFilePath());
        // An old USER_INFO with only two columns, so the opening check would both alter it and
        // create tables.
        ASSERT_TRUE(raw.exec("CREATE TABLE USER_INFO (USERKEY INTEGER PRIMARY KEY, FNAME CHAR(30));"));
        // A view of the name the check wants for a table makes its CREATE fail.
        ASSERT_TRUE(raw.exec("CREATE VIEW EVENT_LOG AS SELECT 1;"));
    }
    // Opening fails, and the checks below require every step already taken to be undone: USER_INFO
    // keeps its two columns and no table is added.
    EXPECT_FALSE(DBase->OpenProgramDataBase());
    EXPECT_FALSE(DBase->IsOpen());
    RawDb raw(DataBaseFilePath());
    EXPECT_EQ(raw.columns("USER_INFO"), (QStringList{"USERKEY", "FNAME"}));
    EXPECT_EQ(raw.rows(QStringLiteral("select count(*) from sqlite_master where type='table'")), QStringList{"1"});
}

// A failure tells a full disk (the disk refusing a write, or the file not allowed to grow)
// and a lock another program holds apart from the rest, so the user can be told the cause.
TEST(DatabaseOpenTest, FailuresNameAFullDiskOrAFileInUse)
{
    TempProgramFolder folder;
    TSlowDiskVfs disk;
    // TSlowDiskVfs stands between SQLite and the file. SkipSleeps makes it count lock waits
    // instead of sleeping them.
    disk.SkipSleeps(true);
    ASSERT_TRUE(DBase->OpenProgramDataBase());
    const QString insert = QStringLiteral("INSERT INTO EVENT_LOG VALUES (NULL, ?, '2024-01-01 00:00:00');");
    // Each insert carries 3000 characters, so within ten inserts the file needs a page more than
    // it may have.
    const QString bigText(3000, QLatin1Char('x'));

    disk.SetFull(true);
    // With the disk marked full, CanWrite fails and reports DiskFull without any statement being
    // run.
    EXPECT_FALSE(DBase->CanWrite());
    EXPECT_EQ(DBase->LastFailure(), TDBFailure::DiskFull);
    EXPECT_EQ(DBase->Exec(insert, false, {bigText}), -1);
    EXPECT_EQ(DBase->LastFailure(), TDBFailure::DiskFull);
    disk.SetFull(false);
    EXPECT_TRUE(DBase->CanWrite());

    const int pages = DBase->Exec(QStringLiteral("PRAGMA page_count;"), true);
    // Setting max_page_count to the current page count forbids the file to grow. The loop stops at
    // the first failing insert.
    ASSERT_GE(DBase->Exec(QStringLiteral("PRAGMA max_page_count = %1;").arg(pages)), 0);
    int result = 0;
    for (int i = 0; i < 10 && result >= 0; ++i)
        result = DBase->Exec(insert, false, {bigText});
    EXPECT_EQ(result, -1);
    EXPECT_EQ(DBase->LastFailure(), TDBFailure::DiskFull);

    // A statement that fails for any other cause reports Other.
    EXPECT_EQ(DBase->Exec(QStringLiteral("SELECT NOTHING FROM NOWHERE;")), -1);
    EXPECT_EQ(DBase->LastFailure(), TDBFailure::Other);

    RawDb other(DataBaseFilePath());
    // Another connection's exclusive lock makes even a read fail, reported as InUse.
    ASSERT_TRUE(other.exec("BEGIN EXCLUSIVE;"));
    EXPECT_EQ(DBase->Exec(QStringLiteral("SELECT COUNT(*) FROM EVENT_LOG;"), true), -1);
    EXPECT_EQ(DBase->LastFailure(), TDBFailure::InUse);
    ASSERT_TRUE(other.exec("COMMIT;"));
    DBase->Close();
}

// A lock held elsewhere keeps a statement waiting for the busy timeout: a minute for the work
// with the database, and only as long as asked for within a shorter wait's scope. The disk
// adds the waits up without waiting.
TEST(DatabaseOpenTest, ShortLockWaitLastsOnlyItsScope)
{
    TempProgramFolder folder;
    TSlowDiskVfs disk;
    disk.SkipSleeps(true);
    ASSERT_TRUE(DBase->OpenProgramDataBase());
    RawDb other(DataBaseFilePath());
    ASSERT_TRUE(other.exec("BEGIN EXCLUSIVE;"));
    {
        // TDBLockWait lowers the busy timeout to 2000 for its scope. The disk counts how long
        // SQLite slept while retrying.
        TDBLockWait brief(DBase, 2000);
        disk.ResetSleeps();
        EXPECT_EQ(DBase->Exec(QStringLiteral("SELECT COUNT(*) FROM INI_SETTINGS;"), true), -1);
        EXPECT_GT(disk.SleptMilliseconds(), 0);
        EXPECT_LE(disk.SleptMilliseconds(), 2000);
    }
    // Past the scope the wait is back to about a minute, which is why the counted total lands
    // between 59000 and 60000.
    disk.ResetSleeps();
    EXPECT_EQ(DBase->Exec(QStringLiteral("SELECT COUNT(*) FROM INI_SETTINGS;"), true), -1);
    EXPECT_GE(disk.SleptMilliseconds(), 59000);
    EXPECT_LE(disk.SleptMilliseconds(), 60000);
    ASSERT_TRUE(other.exec("COMMIT;"));
    // Once the other connection commits, the same read succeeds, giving the count 0.
    EXPECT_EQ(DBase->Exec(QStringLiteral("SELECT COUNT(*) FROM INI_SETTINGS;"), true), 0);
    DBase->Close();
}

TEST_F(DatabaseTest, SettingsRoundTripInTheirTextForms)
{
    // Every setting is stored as text: the integer as its digits, the bool as "1" and the float
    // with six decimals, as the stored list below shows.
    EXPECT_TRUE(DBase->WriteSettingInteger("Form", "Top", -120));
    EXPECT_TRUE(DBase->WriteSettingBool("Settings", "CO2_Mode", true));
    EXPECT_TRUE(DBase->WriteSettingFloat("Settings", "AT Level", 2.0));
    EXPECT_TRUE(DBase->WriteSettingString("Reports", "Logo File", "/home/o'neil/Logo.jpg"));
    EXPECT_TRUE(DBase->WriteSettingString("Plot_Settings", "VO2 Trend Auto", "x"));

    EXPECT_EQ(DBase->ReadSettingInteger("Form", "Top", 0), -120);
    EXPECT_TRUE(DBase->ReadSettingBool("Settings", "CO2_Mode", false));
    EXPECT_DOUBLE_EQ(DBase->ReadSettingFloat("Settings", "AT Level", 0.0), 2.0);
    EXPECT_EQ(DBase->ReadSettingString("Reports", "Logo File", ""), "/home/o'neil/Logo.jpg");
    // Missing rows give the default; a text that is no number reads as 0, not the default.
    EXPECT_EQ(DBase->ReadSettingInteger("Form", "Left", 33), 33);
    EXPECT_TRUE(DBase->ReadSettingBool("Form", "Missing", true));
    // Section and name are matched with case, so "form"/"top" finds no row.
    EXPECT_EQ(DBase->ReadSettingString("form", "top", "case matters"), "case matters");
    EXPECT_EQ(DBase->ReadSettingInteger("Plot_Settings", "VO2 Trend Auto", 5), 0);

    // Query positions on the first row, and the loop reads each row through Eof and Next.
    DBase->Query(QStringLiteral("SELECT FID, VAL FROM INI_SETTINGS ORDER BY FID;"));
    QStringList stored;
    while (!DBase->Eof()) {
        stored << DBase->FieldAsString("FID") + "=" + DBase->FieldAsString("VAL");
        DBase->Next();
    }
    EXPECT_EQ(stored, (QStringList{"Form-Top=-120", "Plot_Settings-VO2 Trend Auto=x",
                                   "Reports-Logo File=/home/o'neil/Logo.jpg", "Settings-AT Level=2.000000",
                                   "Settings-CO2_Mode=1"}));
}

// A write that would store the same text issues no UPDATE, and a changed one updates the existing
// row instead of adding a second.
TEST_F(DatabaseTest, SettingWritesUpdateOnlyWhatChangedAndKeepOneRowPerKey)
{
    CountUpdatesOf("INI_SETTINGS");
    EXPECT_TRUE(DBase->WriteSettingInteger("Form", "Top", 5));
    EXPECT_TRUE(DBase->WriteSettingInteger("Form", "Top", 5));
    EXPECT_EQ(UpdatesSeen(), 0);
    EXPECT_TRUE(DBase->WriteSettingInteger("Form", "Top", 6));
    EXPECT_EQ(UpdatesSeen(), 1);
    EXPECT_EQ(DBase->Exec(QStringLiteral("SELECT COUNT(*) FROM INI_SETTINGS WHERE FID = 'Form-Top';"), true), 1);
    EXPECT_EQ(DBase->ReadSettingInteger("Form", "Top", 0), 6);

    // An empty text where no row exists reads as equal: nothing is added.
    EXPECT_TRUE(DBase->WriteSettingString("Form", "Empty", ""));
    EXPECT_EQ(DBase->Exec(QStringLiteral("SELECT COUNT(*) FROM INI_SETTINGS;"), true), 1);
    EXPECT_EQ(DBase->ReadSettingString("Form", "Empty", "def"), "def");
}

TEST_F(DatabaseTest, ExecAndReadersGiveDefaultsAndNeverRunASecondStatement)
{
    // A SELECT with true gives its value, here 0. An UPDATE gives the rows it changed, here 0, and
    // a statement naming no table gives -1.
    EXPECT_EQ(DBase->Exec(QStringLiteral("SELECT COUNT(*) FROM INI_SETTINGS"), true), 0);
    EXPECT_EQ(DBase->Exec(QStringLiteral("UPDATE INI_SETTINGS SET VAL = 'a' WHERE FID = 'none';")), 0);
    EXPECT_EQ(DBase->Exec(QStringLiteral("UPDATE INI_SETTING SET VAL = 1;")), -1);
    // A text holding two statements is refused as a whole, so the DROP never runs and EVENT_LOG is
    // still there.
    EXPECT_EQ(DBase->Exec(QStringLiteral("SELECT 1; DROP TABLE EVENT_LOG;"), true), -1);
    EXPECT_EQ(DBase->Exec(QStringLiteral("DELETE FROM INI_SETTINGS; DROP TABLE EVENT_LOG;")), -1);
    EXPECT_TRUE(DBase->TableExists("EVENT_LOG"));
    // TableExists matches names with case.
    EXPECT_FALSE(DBase->TableExists("event_log"));

    DBase->Exec(QStringLiteral("INSERT INTO USER_INFO (USERKEY, FNAME, P_CATEGORY) VALUES (4, 'Ann', NULL);"));
    // Query returns false when no row matches, leaving Eof true and every field reader at its
    // default.
    EXPECT_FALSE(DBase->Query(QStringLiteral("SELECT * FROM USER_INFO WHERE USERKEY = ?;"), {99}));
    EXPECT_TRUE(DBase->Eof());
    EXPECT_EQ(DBase->FieldAsInteger("USERKEY", 7), 7);
    EXPECT_TRUE(DBase->FieldExists(" p_category "));   // columns are known even without rows

    ASSERT_TRUE(DBase->Query(QStringLiteral("SELECT USERKEY, FNAME, P_CATEGORY FROM USER_INFO;")));
    // Field names are matched without regard to case or surrounding spaces.
    EXPECT_EQ(DBase->FieldAsInteger("userkey "), 4);
    EXPECT_EQ(DBase->FieldAsInteger("P_CATEGORY", -1), -1);   // NULL
    EXPECT_EQ(DBase->FieldAsInteger("LNAME", -5), -5);        // not selected
    EXPECT_EQ(DBase->FieldAsString("FNAME", ""), "Ann");
    // Next past the last row returns false, and readers then give their defaults again.
    EXPECT_FALSE(DBase->Next());
    EXPECT_TRUE(DBase->Eof());
    EXPECT_EQ(DBase->FieldAsString("FNAME", "gone"), "gone");
}

TEST_F(DatabaseTest, DateTimesKeepTheirSecondsAndBadDatesReadAsTheDefault)
{
    // The bound value is written with seconds. February 30 and "yesterday" are no dates, and a
    // date without a time reads as midnight.
    DBase->Exec(QStringLiteral("INSERT INTO EVENT_LOG VALUES (1, 'a', ?), (2, 'b', '2023-02-30 10:00:00'),"
                               " (3, 'c', 'yesterday'), (4, 'd', '2021-07-04');"),
                false, {FormatDateTimeISO(EncodeDateTime(2024, 3, 9, 13, 45, 59))});
    DBase->Query(QStringLiteral("SELECT * FROM EVENT_LOG ORDER BY EVENTKEY;"));
    QList<TDateTime> read;
    while (!DBase->Eof()) {
        read << DBase->FieldAsDateTime("TIMEMARK", -1.0);
        DBase->Next();
    }
    ASSERT_EQ(read.size(), 4);
    EXPECT_EQ(FormatDateTimeISO(read[0]), "2024-03-09 13:45:59");
    EXPECT_EQ(read[1], -1.0);
    EXPECT_EQ(read[2], -1.0);
    EXPECT_EQ(FormatDateTimeISO(read[3]), "2021-07-04 00:00:00");

    const TDateTime withSeconds = EncodeDateTime(2020, 1, 2, 3, 4, 30);
    // UpdateFieldDateTime stores the seconds too, as the read-back shows.
    EXPECT_TRUE(DBase->UpdateFieldDateTime("EVENT_LOG", "EVENTKEY", "1", "TIMEMARK", withSeconds, false));
    DBase->Query(QStringLiteral("SELECT TIMEMARK FROM EVENT_LOG WHERE EVENTKEY = 1;"));
    EXPECT_EQ(FormatDateTimeISO(DBase->FieldAsDateTime("TIMEMARK", 0)), "2020-01-02 03:04:30");
}

TEST_F(DatabaseTest, UpdateFieldComparesFirstAndChecksNames)
{
    DBase->Exec(QStringLiteral("INSERT INTO USER_INFO (USERKEY, FNAME, WEIGHT_KG) VALUES (3, 'Ann', 700);"));
    CountUpdatesOf("USER_INFO");
    const QString t = "USER_INFO", k = "USERKEY";

    // Unchanged values issue no UPDATE. The column name matches without case, and a NULL column
    // counts as equal to empty text.
    EXPECT_TRUE(DBase->UpdateField(t, k, "3", "WEIGHT_KG", 700, false));
    EXPECT_TRUE(DBase->UpdateField(t, k, "3", "fname", "Ann", false));
    EXPECT_TRUE(DBase->UpdateField(t, k, "3", "USERID", "", false));   // NULL reads as empty text
    EXPECT_EQ(UpdatesSeen(), 0);
    // With the last argument true, the update runs even though 700 is already stored. This and the
    // three changed values below make the four counted updates.
    EXPECT_TRUE(DBase->UpdateField(t, k, "3", "WEIGHT_KG", 700, true));
    EXPECT_TRUE(DBase->UpdateField(t, k, "3", "FNAME", "O'Neil", false));
    EXPECT_TRUE(DBase->UpdateField(t, k, "3", "ISTRAINER", true, false));
    EXPECT_TRUE(DBase->UpdateField(t, k, "3", "GOALWEIGHT_KG", 2.5, false));
    EXPECT_EQ(UpdatesSeen(), 4);
    EXPECT_TRUE(DBase->UpdateField(t, k, "3", "GOALWEIGHT_KG", 2.5, false));
    EXPECT_EQ(UpdatesSeen(), 4);

    // A missing row, a column text that names no single column and a table text that names no
    // table are each refused with false.
    EXPECT_FALSE(DBase->UpdateField(t, k, "99", "WEIGHT_KG", 1, false));          // no row
    EXPECT_FALSE(DBase->UpdateField(t, k, "3", "WEIGHT_KG = 0, FNAME", 1, true));  // not a column
    EXPECT_FALSE(DBase->UpdateField("USER_INFO; DROP TABLE X", k, "3", "FNAME", "a", true));

    DBase->Query(QStringLiteral("SELECT * FROM USER_INFO WHERE USERKEY = 3;"));
    EXPECT_EQ(DBase->FieldAsString("FNAME"), "O'Neil");
    EXPECT_TRUE(DBase->FieldAsBool("ISTRAINER", false));
    EXPECT_EQ(DBase->FieldAsInteger("WEIGHT_KG"), 700);
    EXPECT_DOUBLE_EQ(DBase->FieldAsFloat("GOALWEIGHT_KG", 0), 2.5);
    EXPECT_EQ(DBase->FieldAsString("USERID", "null"), "null");
}

TEST_F(DatabaseTest, CategoriesAndDistinctColumnValues)
{
    // -1 asks for a new category and gives its key. Later keys are larger, and passing an existing
    // key renames that category and returns the same key.
    const int a = DBase->StoreCategory(-1, "Athletes");
    const int b = DBase->StoreCategory(-1, "Rehab 'B'");
    EXPECT_GT(a, 0);
    EXPECT_GT(b, a);
    EXPECT_EQ(DBase->CategoryName(b, ""), "Rehab 'B'");
    EXPECT_EQ(DBase->StoreCategory(a, "Elite"), a);
    EXPECT_EQ(DBase->CategoryName(a, ""), "Elite");
    EXPECT_EQ(DBase->CategoryName(999, "None"), "None");
    // A name given twice: the older category's key, though the new row is still added.
    const int rows = DBase->Exec(QStringLiteral("select count(*) from CATEGORY_VALUES;"), true);
    EXPECT_EQ(DBase->StoreCategory(-1, "Elite"), a);
    EXPECT_EQ(DBase->Exec(QStringLiteral("select count(*) from CATEGORY_VALUES;"), true), rows + 1);

    DBase->Exec(QStringLiteral("INSERT INTO USER_INFO (FNAME, ISTRAINER) VALUES ('Ann', 1), ('Bo', 0), ('Ann', 0), ('ann', 0), ('Cy', 1), ('BO ', 0);"));
    QStringList names{"Cy"};
    // Table and column names match without case. Values are added once each, skipping those
    // already listed and those that differ only by case or a trailing space, so only Ann and Bo
    // join Cy.
    DBase->ListColumnValues("user_info", "fname", names);
    EXPECT_EQ(names, (QStringList{"Cy", "Ann", "Bo"}));

    QStringList trainers;
    // The condition's values are bound to its placeholders, and only trainers' names are listed.
    DBase->ListColumnValuesWhere("USER_INFO", "FNAME", "ISTRAINER", "ISTRAINER = ?", {1}, trainers);
    EXPECT_EQ(trainers, (QStringList{"Ann", "Cy"}));
    QStringList refused;
    // Neither call adds anything: the first condition carries a quoted literal, and the second
    // column text holds more than a column name.
    DBase->ListColumnValuesWhere("USER_INFO", "FNAME", "", "FNAME = 'Ann'", {}, refused);
    DBase->ListColumnValuesWhere("USER_INFO", "FNAME FROM USER_INFO --", "", "", {}, refused);
    EXPECT_TRUE(refused.isEmpty());
}

} // namespace
