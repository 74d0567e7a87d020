/*
 * Holds one person's stored details and moves them between the USER_INFO table, a downloaded test
 * and display texts. Clear resets everything except category, user id and activity level.
 * AssignFromTest and LoadFromDataBase fill the fields, and SaveToDataBase writes them back,
 * inserting a row first for a new person. Keys carry meaning: -1 is no person, below -1 a person
 * not yet stored (or, when loading, the caller's open query row), and 0 and above a stored row.
 */
#include "Patientdetails.h"

#include "PatientInformation.h"
#include "TarvexDataModule.h"

#include <QStringList>

QString MiddleInitialToText(char mi)
{
    // A 0 initial shows as a blank, the same text a blank initial gives, so this always returns
    // exactly one character.
    if (mi == 0)
        return QStringLiteral(" ");
    return QString(QChar::fromLatin1(mi));
}

char MiddleInitialFromText(const QString &text)
{
    if (text.isEmpty())
        return ' ';
    // Only the first character is kept. One outside Latin-1 becomes 0 under QChar::toLatin1, which
    // MiddleInitialToText then shows as a blank.
    return text.at(0).toLatin1();
}

TPatientData::TPatientData() = default;

void TPatientData::Clear()
{
    USERKEY = -1;
    FNAME.clear();
    LNAME.clear();
    MINITIAL = ' ';
    BIRTHDAY = 0.0;
    WEIGHT_KG = 0;
    GOALWEIGHT_KG = 0;
    HEIGHT_CM = 0;
    // GENDER -1, together with the zero birthday and measures, means "none": SaveToDataBase then
    // leaves those columns as stored.
    GENDER = -1;
    ISTRAINER = false;
    TRASHED = false;
    APP_ID.clear();
    APP_PIN.clear();
    // P_ACTIVITY_FACTOR, USERID and P_CATEGORY carry over: a new person starts with the
    // category and activity level of the one shown before.
}

QString TPatientData::MiddleInitialText() const
{
    return MiddleInitialToText(MINITIAL);
}

bool TPatientData::AssignFromTest(TPatientInformation test)
{
    Clear();
    USERKEY = test.P_KEY;
    FNAME = test.Patient.First;
    LNAME = test.Patient.Last;
    MINITIAL = test.Patient.MI == 0 ? ' ' : test.Patient.MI;
    if (test.DateTime > 0) {
        int year, month, day;
        DecodeDate(test.DateTime, year, month, day);
        // The test holds only an age, so the birthday is estimated as January 1 of the test's year
        // minus Age. Age() read later in that same year gives the test's age back: for Age 40, the
        // span is between 40 and 41 years, which truncates to 40.
        BIRTHDAY = EncodeDate(year - test.TestRecord.Age, 1, 1);
    } else {
        // Without a test date the birthday becomes now, so Age() returns 0 rather than its default
        // of 30.
        BIRTHDAY = Now();
    }
    const TPulsavoTestRecord &r = test.TestRecord;
    WEIGHT_KG = r.Weight_Kg;
    GOALWEIGHT_KG = r.Goal_Weight_Kg;
    HEIGHT_CM = r.Height_Cm;
    GENDER = r.Gender;
    P_ACTIVITY_FACTOR = r.Activity_Fact;
    ISTRAINER = false;
    TRASHED = false;
    return true;
}

bool TPatientData::LoadFromDataBase(int key)
{
    Clear();
    // -1 loads no one: a cleared person with activity factor 1, ready to be entered as new.
    if (key == -1) {
        P_ACTIVITY_FACTOR = 1;
        return true;
    }
    if (key < -1) {
        // Below -1 no query runs. The fields come from the row the caller's open query stands on,
        // and USERKEY comes from that row too.
        USERKEY = DBase->FieldAsInteger(QStringLiteral("USERKEY"), -1);
    } else {
        DBase->Query(QStringLiteral("select * from USER_INFO where USERKEY = ?;"), {key});
        // USERKEY takes the requested key without checking that a row was found.
        USERKEY = key;
    }
    FNAME = DBase->FieldAsString(QStringLiteral("FNAME"), QStringLiteral(" "));
    LNAME = DBase->FieldAsString(QStringLiteral("LNAME"), QStringLiteral(" "));
    MINITIAL = MiddleInitialFromText(DBase->FieldAsString(QStringLiteral("MINITIAL"), QStringLiteral(" ")));
    BIRTHDAY = DBase->FieldAsDateTime(QStringLiteral("BIRTHDAY"), 0.0);
    WEIGHT_KG = DBase->FieldAsInteger(QStringLiteral("WEIGHT_KG"), 0);
    GOALWEIGHT_KG = DBase->FieldAsInteger(QStringLiteral("GOALWEIGHT_KG"), 0);
    HEIGHT_CM = DBase->FieldAsInteger(QStringLiteral("HEIGHT_CM"), 0);
    GENDER = DBase->FieldAsInteger(QStringLiteral("GENDER"), -1);
    ISTRAINER = DBase->FieldAsBool(QStringLiteral("ISTRAINER"), false);
    USERID = DBase->FieldAsString(QStringLiteral("USERID"), QString());
    TRASHED = DBase->FieldAsBool(QStringLiteral("TRASHED"), false);
    P_CATEGORY = DBase->FieldAsInteger(QStringLiteral("P_CATEGORY"), -1);
    APP_ID = DBase->FieldAsString(QStringLiteral("APP_ID"), QString());
    APP_PIN = DBase->FieldAsString(QStringLiteral("APP_PIN"), QString());
    P_ACTIVITY_FACTOR = DBase->FieldAsInteger(QStringLiteral("P_ACTIVITY_FACTOR"), 1);
    if (key >= 0)
        DBase->CloseQuery();   // a caller's own query (key below -1) stays open
    return true;
}

bool TPatientData::SaveToDataBase(bool writeTrainerFlag)
{
    // -1 is no person. A key below -1 is a person who must be inserted first.
    if (USERKEY == -1)
        return false;

    TDBTransaction transaction(DBase);
    if (!transaction.Active())
        return false;

    int32_t key = USERKEY;
    if (key < -1) {
        // The new key comes from the insert itself, never from a look-up by name, so a
        // failed insert can never send this person's data into someone else's row.
        if (DBase->Exec(QStringLiteral("insert into USER_INFO(USERKEY, FNAME, LNAME, MINITIAL) values(NULL, ?, ?, ?);"),
                        false, {FNAME, LNAME, MiddleInitialText()})
            != 1)
            return false;
        // The update below then fills the new row under this key.
        key = int32_t(DBase->LastInsertRowId());
    }

    // A value that means "none" never overwrites what the row holds.
    QStringList sets{QStringLiteral("FNAME = ?"), QStringLiteral("LNAME = ?"), QStringLiteral("MINITIAL = ?"),
                     QStringLiteral("USERID = ?"), QStringLiteral("TRASHED = ?"), QStringLiteral("P_ACTIVITY_FACTOR = ?")};
    TSqlParams values{FNAME, LNAME, MiddleInitialText(), USERID, TRASHED ? 1 : 0, P_ACTIVITY_FACTOR};
    auto add = [&](const char *column, const QVariant &value) {
        sets << QString::fromLatin1(column) + QStringLiteral(" = ?");
        values << value;
    };
    // Optional columns join the update only when they hold a real value, each appended to sets and
    // values in the same order; the key goes last, for the where clause. For example, a new person
    // with GENDER -1 and WEIGHT_KG 0 gets only the six base columns.
    if (BIRTHDAY > 0)
        add("BIRTHDAY", FormatDateISO(BIRTHDAY));
    if (WEIGHT_KG > 0)
        add("WEIGHT_KG", WEIGHT_KG);
    if (GOALWEIGHT_KG > 0)
        add("GOALWEIGHT_KG", GOALWEIGHT_KG);
    if (HEIGHT_CM > 0)
        add("HEIGHT_CM", HEIGHT_CM);
    if (writeTrainerFlag)
        add("ISTRAINER", ISTRAINER ? 1 : 0);
    if (GENDER >= 0)
        add("GENDER", GENDER);
    if (P_CATEGORY >= 0)
        add("P_CATEGORY", P_CATEGORY);
    if (!APP_ID.isEmpty())
        add("APP_ID", APP_ID);
    if (!APP_PIN.isEmpty())
        add("APP_PIN", APP_PIN);
    values << key;
    if (DBase->Exec(QStringLiteral("update USER_INFO set ") + sets.join(QStringLiteral(", "))
                        + QStringLiteral(" where USERKEY = ?;"),
                    false, values)
        != 1)
        return false;   // a failed statement, or a person no longer stored
    if (!transaction.Commit())
        return false;
    // USERKEY changes only after the commit, so after any failure a new person keeps its below -1
    // key and can be saved again.
    USERKEY = key;
    return true;
}

int TPatientData::FindByName(const QString &first, const QString &last, const QString &middleInitial) const
{
    const QString f = first.isEmpty() ? FNAME : first;
    const QString l = last.isEmpty() ? LNAME : last;
    const QString m = middleInitial.isEmpty() ? MiddleInitialText() : middleInitial;
    // Empty arguments fall back to this person's own fields. A name blank in all three parts
    // matches no one.
    if (f.trimmed().isEmpty() && l.trimmed().isEmpty() && m.trimmed().isEmpty())
        return -1;
    // One pass over the people: a second match is all it takes to know the name is shared.
    DBase->Query(QStringLiteral("select USERKEY from USER_INFO where FNAME = ? and LNAME = ? and MINITIAL = ? limit 2;"),
                 {f, l, m});
    // The result is the key of the only match, -2 for no match, or -3 for more than one.
    int key = -2;
    if (!DBase->Eof()) {
        key = DBase->FieldAsInteger(QStringLiteral("USERKEY"), -1);
        if (DBase->Next())
            key = -3;
    }
    DBase->CloseQuery();
    return key;
}

QString TPatientData::DisplayName(bool lastNameFirst) const
{
    // A single blank counts as empty, because loading defaults missing names to one blank.
    auto blank = [](const QString &s) { return s.isEmpty() || s == QLatin1String(" "); };
    if (blank(LNAME) && blank(FNAME))
        return QStringLiteral("-----");
    if (lastNameFirst)
        return LNAME + QStringLiteral(", ") + FNAME + QLatin1Char(' ') + MiddleInitialText();
    return FNAME + QLatin1Char(' ') + MiddleInitialText() + QLatin1Char(' ') + LNAME;
}

int TPatientData::Age() const
{
    // Without a birthday the age defaults to 30. Otherwise the days since birth, divided by
    // 365.2422, truncate to whole years.
    if (BIRTHDAY <= 0)
        return 30;
    return static_cast<int>((Now() - BIRTHDAY) * (1.0 / 365.2422));
}

bool TPatientData::SetTrashed(bool trashed)
{
    if (USERKEY < 0)
        return false;
    // Only a failing statement returns false; a key that matches no row still counts as done and
    // sets TRASHED.
    if (DBase->Exec(QStringLiteral("update USER_INFO set TRASHED = ? where USERKEY = ?;"), false, {trashed ? 1 : 0, USERKEY}) < 0)
        return false;
    TRASHED = trashed;
    return true;
}

bool TPatientData::DeleteFromDataBase(int key)
{
    if (key < 0)
        return false;
    // Only the USER_INFO row is deleted here.
    return DBase->Exec(QStringLiteral("delete from USER_INFO where USERKEY = ?;"), false, {key}) >= 0;
}

bool TPatientData::EmptyTrash()
{
    return DBase->Exec(QStringLiteral("delete from USER_INFO where TRASHED = 1;")) >= 0;
}
