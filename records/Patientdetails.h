#pragma once

#include "platform/core/DateTime.h"

#include <QString>
#include <cstdint>

class TPatientInformation;

// One customer or trainer: a row of USER_INFO. The trainer flag tells them apart.
class TPatientData
{
public:
    TPatientData();

    // Resets everything but the activity level, the identifier and the category.
    void Clear();
    // Fills the record with the customer of a test (for the test import).
    bool AssignFromTest(TPatientInformation test);
    // key -1: a cleared record with activity level 1, no database work;
    // key below -1: the current row of a query the caller holds open on USER_INFO;
    // key 0 or above: that person's row (a key without a row gives the defaults).
    bool LoadFromDataBase(int key);
    // Stores the record, inserting it first when USERKEY is below -1. False when nothing
    // could be stored: no key, or a statement failed (the database is then unchanged).
    bool SaveToDataBase(bool writeTrainerFlag);
    // USERKEY of the one person with exactly these names; empty arguments take the record's
    // own. -1 when all are empty, -2 when nobody has them, -3 when several have them.
    int FindByName(const QString &first, const QString &last, const QString &middleInitial) const;
    QString DisplayName(bool lastNameFirst) const;
    // Whole years since the birthday; 30 without one.
    int Age() const;
    bool SetTrashed(bool trashed);
    bool DeleteFromDataBase(int key);
    bool EmptyTrash();

    // The middle initial as stored: one character, a blank for none.
    QString MiddleInitialText() const;

    int32_t USERKEY = -1;
    QString FNAME;
    QString LNAME;
    char MINITIAL = ' ';
    TDateTime BIRTHDAY = 0.0;
    int32_t WEIGHT_KG = 0;       // 0.1 kg
    int32_t GOALWEIGHT_KG = 0;   // 0.1 kg
    int32_t HEIGHT_CM = 0;
    int32_t GENDER = -1;
    bool ISTRAINER = false;
    int32_t P_ACTIVITY_FACTOR = 1;
    bool TRASHED = false;
    QString USERID;
    int32_t P_CATEGORY = -1;
    QString APP_ID;
    QString APP_PIN;
};

// A middle initial character as a one-character text, and back; 0 counts as none.
QString MiddleInitialToText(char mi);
char MiddleInitialFromText(const QString &text);
