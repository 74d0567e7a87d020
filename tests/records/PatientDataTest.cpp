#include "records/PatientInformation.h"
#include "records/Patientdetails.h"
#include "records/TarvexDataModule.h"

#include "common/TempProgramFolder.h"

#include <gtest/gtest.h>

namespace {

class PatientDataTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(DBase->OpenProgramDataBase()); }
    void TearDown() override { DBase->Close(); }

    static int Count(const char *where = "1=1")
    {
        return DBase->Exec(QStringLiteral("select count(*) from USER_INFO where %1;").arg(QLatin1String(where)), true);
    }

    static TPatientData NewPerson(const QString &first, const QString &last, char mi = ' ')
    {
        TPatientData p;
        p.USERKEY = -2;
        p.FNAME = first;
        p.LNAME = last;
        p.MINITIAL = mi;
        return p;
    }

    TempProgramFolder folder;
};

TEST_F(PatientDataTest, NewPersonSavesAndReloadsWhole)
{
    TPatientData p = NewPerson("Seán", "O'Neil", 'Q');
    p.BIRTHDAY = EncodeDate(1970, 5, 17);
    p.WEIGHT_KG = 754;
    p.GOALWEIGHT_KG = 700;
    p.HEIGHT_CM = 180;
    p.GENDER = gdMale;
    p.ISTRAINER = true;
    p.P_ACTIVITY_FACTOR = 3;
    p.USERID = "id-7";
    p.P_CATEGORY = 2;
    p.APP_ID = "sean@example.com";
    p.APP_PIN = "1234";
    ASSERT_TRUE(p.SaveToDataBase(true));
    ASSERT_GT(p.USERKEY, 0);

    TPatientData q;
    ASSERT_TRUE(q.LoadFromDataBase(p.USERKEY));
    EXPECT_EQ(q.USERKEY, p.USERKEY);
    EXPECT_EQ(q.FNAME, "Seán");
    EXPECT_EQ(q.LNAME, "O'Neil");
    EXPECT_EQ(q.MINITIAL, 'Q');
    EXPECT_EQ(FormatDateISO(q.BIRTHDAY), "1970-05-17");
    EXPECT_EQ(q.WEIGHT_KG, 754);
    EXPECT_EQ(q.GOALWEIGHT_KG, 700);
    EXPECT_EQ(q.HEIGHT_CM, 180);
    EXPECT_EQ(q.GENDER, 1);
    EXPECT_TRUE(q.ISTRAINER);
    EXPECT_FALSE(q.TRASHED);
    EXPECT_EQ(q.P_ACTIVITY_FACTOR, 3);
    EXPECT_EQ(q.USERID, "id-7");
    EXPECT_EQ(q.P_CATEGORY, 2);
    EXPECT_EQ(q.APP_ID, "sean@example.com");
    EXPECT_EQ(q.APP_PIN, "1234");
    EXPECT_EQ(q.DisplayName(true), "O'Neil, Seán Q");
    EXPECT_EQ(q.DisplayName(false), "Seán Q O'Neil");
}

TEST_F(PatientDataTest, SaveWritesOnlyValuesThatAreSet)
{
    TPatientData none;
    EXPECT_FALSE(none.SaveToDataBase(true));   // key -1: nothing to store
    EXPECT_EQ(Count(), 0);

    TPatientData p = NewPerson("Ann", "Lee");
    p.WEIGHT_KG = 600;
    p.GENDER = gdFemale;
    p.APP_ID = "ann@example.com";
    p.P_CATEGORY = 5;
    p.ISTRAINER = true;
    ASSERT_TRUE(p.SaveToDataBase(false));
    TPatientData twin = NewPerson("Ann", "Lee");
    ASSERT_TRUE(twin.SaveToDataBase(true));
    EXPECT_GT(twin.USERKEY, p.USERKEY);

    TPatientData loaded;
    loaded.LoadFromDataBase(p.USERKEY);
    EXPECT_FALSE(loaded.ISTRAINER);   // never written without the flag: NULL reads as false
    loaded.WEIGHT_KG = 0;
    loaded.GENDER = -1;
    loaded.APP_ID.clear();
    loaded.P_CATEGORY = -1;
    loaded.LNAME = "Lee-Smith";
    ASSERT_TRUE(loaded.SaveToDataBase(false));

    TPatientData again;
    again.LoadFromDataBase(p.USERKEY);
    EXPECT_EQ(again.LNAME, "Lee-Smith");
    EXPECT_EQ(again.WEIGHT_KG, 600);
    EXPECT_EQ(again.GENDER, 2);
    EXPECT_EQ(again.APP_ID, "ann@example.com");
    EXPECT_EQ(again.P_CATEGORY, 5);
    EXPECT_EQ(Count(), 2);
}

TEST_F(PatientDataTest, FailedInsertNeverTouchesAnotherPerson)
{
    TPatientData older = NewPerson("Bo", "Ng");
    older.WEIGHT_KG = 800;
    ASSERT_TRUE(older.SaveToDataBase(true));
    DBase->Exec(QStringLiteral("CREATE TRIGGER NO_INSERT BEFORE INSERT ON USER_INFO BEGIN SELECT RAISE(ABORT, 'full'); END;"));

    TPatientData p = NewPerson("Bo", "Ng");
    p.WEIGHT_KG = 950;
    EXPECT_FALSE(p.SaveToDataBase(true));
    EXPECT_EQ(p.USERKEY, -2);
    EXPECT_EQ(Count(), 1);
    TPatientData check;
    check.LoadFromDataBase(older.USERKEY);
    EXPECT_EQ(check.WEIGHT_KG, 800);

    // A person whose row has gone is not reported as stored.
    check.USERKEY = 999;
    EXPECT_FALSE(check.SaveToDataBase(true));
}

TEST_F(PatientDataTest, LoadGivesDefaultsForWhatIsMissing)
{
    TPatientData p;
    p.P_ACTIVITY_FACTOR = 4;
    p.P_CATEGORY = 3;
    ASSERT_TRUE(p.LoadFromDataBase(-1));
    EXPECT_EQ(p.USERKEY, -1);
    EXPECT_EQ(p.P_ACTIVITY_FACTOR, 1);
    EXPECT_EQ(p.P_CATEGORY, 3);   // kept by the reset

    ASSERT_TRUE(p.LoadFromDataBase(42));
    EXPECT_EQ(p.USERKEY, 42);
    EXPECT_EQ(p.FNAME, " ");
    EXPECT_EQ(p.LNAME, " ");
    EXPECT_EQ(p.MINITIAL, ' ');
    EXPECT_EQ(p.GENDER, -1);
    EXPECT_EQ(p.P_CATEGORY, -1);
    EXPECT_EQ(p.P_ACTIVITY_FACTOR, 1);

    // From the current row of the caller's query, with columns it did not select defaulted.
    DBase->Exec(QStringLiteral("insert into USER_INFO (USERKEY, FNAME, LNAME, MINITIAL, ISTRAINER, WEIGHT_KG) "
                               "values (7, 'Cy', 'Ott', '', 1, 650), (8, 'Di', 'Poe', 'R', 0, 700);"));
    QStringList seen;
    DBase->Query(QStringLiteral("SELECT USERKEY, FNAME, LNAME, MINITIAL, ISTRAINER from USER_INFO;"));
    while (!DBase->Eof()) {
        TPatientData row;
        row.LoadFromDataBase(-2);
        seen << QStringLiteral("%1 %2 %3 %4").arg(row.USERKEY).arg(row.DisplayName(true)).arg(int(row.ISTRAINER)).arg(row.WEIGHT_KG);
        DBase->Next();
    }
    EXPECT_EQ(seen, (QStringList{"7 Ott, Cy   1 0", "8 Poe, Di R 0 0"}));
}

TEST_F(PatientDataTest, FindByNameMatchesExactlyOneOrSaysWhyNot)
{
    TPatientData a = NewPerson("Ann", "Lee");
    a.SaveToDataBase(true);
    TPatientData b1 = NewPerson("Bo", "Ng", 'K');
    b1.SaveToDataBase(true);
    TPatientData b2 = NewPerson("Bo", "Ng", 'K');
    b2.SaveToDataBase(true);
    b2.SetTrashed(true);   // trashed people still count

    struct Row {
        const char *first, *last, *mi;
        int expected;
    } rows[] = {
        {"Ann", "Lee", " ", a.USERKEY},
        {"ann", "Lee", " ", -2},   // case matters
        {"Ann", "Lee", "X", -2},
        {"Bo", "Ng", "K", -3},
        {"O'Neil", "x'; drop table USER_INFO; --", " ", -2},
    };
    TPatientData cleared;
    for (const Row &r : rows)
        EXPECT_EQ(cleared.FindByName(r.first, r.last, r.mi), r.expected) << r.first << " " << r.last;
    EXPECT_EQ(cleared.FindByName("", "", ""), -1);
    EXPECT_EQ(a.FindByName("", "", ""), a.USERKEY);   // empty arguments take the record's names
    EXPECT_EQ(Count(), 3);
}

TEST_F(PatientDataTest, DisplayNameAndAge)
{
    TPatientData p;
    EXPECT_EQ(p.DisplayName(true), "-----");
    p.LNAME = "Lee";
    EXPECT_EQ(p.DisplayName(true), "Lee,   ");
    EXPECT_EQ(p.DisplayName(false), "   Lee");

    EXPECT_EQ(p.Age(), 30);
    int y, m, d;
    DecodeDate(Now(), y, m, d);
    p.BIRTHDAY = EncodeDate(y - 40, m, 1) - 31;   // forty years and about a month
    EXPECT_EQ(p.Age(), 40);
    p.BIRTHDAY = Now() - (40 * 365.2422 - 1);
    EXPECT_EQ(p.Age(), 39);

    TPatientInformation test;
    test.P_KEY = 12;
    test.Patient = {"Eve", "Roe", 0};
    test.DateTime = EncodeDateTime(2010, 6, 1, 9, 0, 0);
    test.TestRecord.Age = 45;
    test.TestRecord.Weight_Kg = 65535;   // widened without sign
    test.TestRecord.Activity_Fact = 2;
    ASSERT_TRUE(p.AssignFromTest(test));
    EXPECT_EQ(p.USERKEY, 12);
    EXPECT_EQ(p.DisplayName(false), "Eve   Roe");
    EXPECT_EQ(FormatDateISO(p.BIRTHDAY), "1965-01-01");
    EXPECT_EQ(p.WEIGHT_KG, 65535);
    EXPECT_EQ(p.P_ACTIVITY_FACTOR, 2);
    test.DateTime = 0;
    p.AssignFromTest(test);
    EXPECT_EQ(p.Age(), 0);
}

TEST_F(PatientDataTest, TrashRestoreDeleteAndEmptyTrashKeepTests)
{
    TPatientData a = NewPerson("Ann", "Lee");
    a.SaveToDataBase(true);
    TPatientData b = NewPerson("Bo", "Ng");
    b.ISTRAINER = true;
    b.SaveToDataBase(true);
    DBase->Exec(QStringLiteral("insert into TEST_RESULTS (TESTKEY, P_KEY, T_KEY) values (NULL, ?, ?);"), false,
                {a.USERKEY, b.USERKEY});

    TPatientData none;
    EXPECT_FALSE(none.SetTrashed(true));
    EXPECT_FALSE(none.TRASHED);
    EXPECT_FALSE(none.DeleteFromDataBase(-1));

    EXPECT_TRUE(a.SetTrashed(true));
    EXPECT_TRUE(a.SetTrashed(false));
    EXPECT_EQ(Count("TRASHED = 1"), 0);
    EXPECT_TRUE(a.SetTrashed(true));
    EXPECT_TRUE(b.SetTrashed(true));
    EXPECT_TRUE(none.EmptyTrash());
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(DBase->Exec(QStringLiteral("select count(*) from TEST_RESULTS where P_KEY = ?;"), true, {a.USERKEY}), 1);

    TPatientData c = NewPerson("Cy", "Ott");
    c.SaveToDataBase(true);
    EXPECT_TRUE(none.DeleteFromDataBase(c.USERKEY));
    EXPECT_EQ(Count(), 0);
}

} // namespace
