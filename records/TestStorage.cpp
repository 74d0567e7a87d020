// Storing tests in the database: one row of TEST_RESULTS, one row per measured sample and
// 21 metabolic level rows, written in one transaction.

#include "PatientInformation.h"
#include "Patientdetails.h"
#include "TarvexDataModule.h"
#include "TestAnalysis.h"

#include "platform/core/DateTime.h"
#include "platform/core/NumberFormat.h"

#include <QHash>
#include <QStringList>
#include <optional>
#include <type_traits>

namespace {

enum TColumnKind {
    ckInt,      // decimal; compared as an integer
    ckFlag,     // 0 or 1; read as a bool
    ckText,
    ckTime,     // "yyyy-mm-dd hh:nn:ss"
    ckBmi,      // written as the "0.00" text; the column keeps the number
    ckFixed,    // integer written only with the new row
    ckSerial,   // the serial number, written only with the new row as its decimal text
};

// One column of TEST_RESULTS and its field of the record.
struct TTestColumn {
    const char *Name;
    TColumnKind Kind;
    int IntDefault;
    QVariant (*Get)(const TPatientInformation &);
    void (*Set)(TPatientInformation &, const QVariant &);
};

template <typename T>
T Narrow(const QVariant &v)
{
    // Integers are stored back into their field's width, so unsigned values keep their bits.
    return static_cast<T>(v.toInt());
}

#define COL(NAME, KIND, DEF, EXPR)                                                                   \
    TTestColumn                                                                                      \
    {                                                                                                \
        NAME, KIND, DEF, [](const TPatientInformation &p) -> QVariant { return int(p.EXPR); },       \
            [](TPatientInformation &p, const QVariant &v) {                                          \
                p.EXPR = Narrow<std::remove_reference_t<decltype(p.EXPR)>>(v);                       \
            }                                                                                        \
    }
#define REC(NAME, FIELD) COL(NAME, ckInt, 0, TestRecord.FIELD)

// Columns 3 .. 96 of TEST_RESULTS (the key and the identity text come first).
const QList<TTestColumn> &TestColumns()
{
    static const QList<TTestColumn> columns = {
        {"WVERSION", ckText, 0, [](const TPatientInformation &p) -> QVariant { return p.WinVer; },
         [](TPatientInformation &p, const QVariant &v) { p.WinVer = v.toString(); }},
        {"RZVERSION", ckText, 0, [](const TPatientInformation &p) -> QVariant { return p.RZVer; },
         [](TPatientInformation &p, const QVariant &v) { p.RZVer = v.toString(); }},
        {"TESTTIME", ckTime, 0, [](const TPatientInformation &p) -> QVariant { return FormatDateTimeISO(p.DateTime); },
         [](TPatientInformation &p, const QVariant &v) { p.DateTime = v.toDouble(); }},
        {"UNIT_SN", ckSerial, 0, [](const TPatientInformation &p) -> QVariant { return FormatC("%d", int(p.TestRecord.Serial_Num)); },
         [](TPatientInformation &p, const QVariant &v) { p.TestRecord.Serial_Num = Narrow<uint16_t>(v); }},
        COL("TEST_ID", ckFixed, 0, TestRecord.Test_ID),
        REC("TESTTYPE", Test_Type),
        COL("T_KEY", ckInt, -1, T_KEY),
        COL("P_KEY", ckInt, -1, P_KEY),
        REC("P_GENDER", Gender),
        REC("P_AGE", Age),
        REC("P_HEIGHT_CM", Height_Cm),
        REC("P_WEIGHT_KG", Weight_Kg),
        {"P_BMI", ckBmi, 0, [](const TPatientInformation &p) -> QVariant { return FormatFloat(QStringLiteral("0.00"), p.TestRecord.BMI); },
         [](TPatientInformation &p, const QVariant &v) { p.TestRecord.BMI = float(v.toDouble()); }},
        REC("P_GOAL_WEIGHT_KG", Goal_Weight_Kg),
        REC("P_LOSE_WEIGHT_KG", Weight_To_Lose_Kg),
        REC("BARO_PRESS", BaroPress),
        REC("REL_HUM", RelHum),
        REC("TEMP_C", Temp),
        REC("DURRATION", Durration),
        REC("FITNESS_LEVEL", FitnessLevel),
        REC("MAX_HR", MAX_HeartRate),
        REC("MAX_VO2", MAX_VO2),
        REC("MAX_VCO2", MAX_VCO2),
        REC("MAX_CAL", MAX_Calories),
        REC("AT_HR", AT_HeartRate),
        REC("AT_VO2", AT_VO2),
        REC("AT_VCO2", AT_VCO2),
        REC("AT_CAL", AT_Calories),
        REC("VT_HR", VT_HeartRate),
        REC("VT_VO2", VT_VO2),
        REC("VT_VCO2", VT_VCO2),
        REC("VT_CAL", VT_Calories),
        REC("MIN_HR", MIN_HeartRate),
        REC("MIN_VO2", MIN_VO2),
        REC("MIN_VCO2", MIN_VCO2),
        REC("MIN_CAL", MIN_Calories),
        REC("REC_1MIN_HR", Rec_1_HR),
        REC("REC_1MIN_VO2", Rec_1_VO2),
        REC("REC_2MIN_HR", Rec_2_HR),
        REC("REC_2MIN_VO2", Rec_2_VO2),
        REC("AT_INDEX", AT_Index),
        REC("VT_INDEX", VT_Index),
        REC("PEAK_INDEX", Peak_Index),
        REC("USR_AT_INDEX", Usr_AT_Index),
        REC("USR_VT_INDEX", Usr_VT_Index),
        REC("USR_PEAK_INDEX", Usr_Peak_Index),
        REC("WAS_PRINTED", WasPrinted),
        REC("CONV_VEVO2", ConvertVeVO2),
        REC("SLOPE", Slope),
        REC("Y_INTERCEPT", Y_Intercept),
        REC("HRZ_Z0_HR_LOW", HR_Zone[0].Low),
        REC("HRZ_Z0_CAL_LOW", Cal_Zone[0].Low),
        REC("HRZ_Z0_HR_HIGH", HR_Zone[0].High),
        REC("HRZ_Z0_CAL_HIGH", Cal_Zone[0].High),
        REC("HRZ_Z1_HR_LOW", HR_Zone[1].Low),
        REC("HRZ_Z1_CAL_LOW", Cal_Zone[1].Low),
        REC("HRZ_Z1_HR_HIGH", HR_Zone[1].High),
        REC("HRZ_Z1_CAL_HIGH", Cal_Zone[1].High),
        REC("HRZ_Z2_HR_LOW", HR_Zone[2].Low),
        REC("HRZ_Z2_CAL_LOW", Cal_Zone[2].Low),
        REC("HRZ_Z2_HR_HIGH", HR_Zone[2].High),
        REC("HRZ_Z2_CAL_HIGH", Cal_Zone[2].High),
        REC("HRZ_Z3_HR_LOW", HR_Zone[3].Low),
        REC("HRZ_Z3_CAL_LOW", Cal_Zone[3].Low),
        REC("HRZ_Z3_HR_HIGH", HR_Zone[3].High),
        REC("HRZ_Z3_CAL_HIGH", Cal_Zone[3].High),
        COL("WATTS_UNIT", ckInt, 0, WATTS_UNIT),
        COL("SPEED_UNIT", ckInt, 0, SPEED_UNIT),
        COL("GRADE_UNIT", ckInt, 0, GRADE_UNIT),
        REC("TIME_TO_GOAL", Time_To_Goal),
        REC("TIME_TO_GOAL_EX", Time_To_Goal_Ex),
        REC("RMR", RMR),
        REC("PRED_RMR", Pred_RMR),
        REC("PERCENT_PRED", Percent_Pred_RMR),
        REC("TOTAL_MR", Total_MR),
        REC("ACTIVITY_CALS", Activity_Cals),
        REC("EXERCISE_CALS", Exercise_Cals),
        REC("STARVATION_CALS", Starvation_Cals),
        REC("MAINTENANCE_CALS", Maintenance_Cals),
        REC("TOTAL_CALS", Total_Cals),
        REC("FFM", FFM),
        REC("FM", FM),
        REC("BODY_FAT", Body_Fat),
        REC("VO2", VO2),
        REC("VCO2", VCO2),
        REC("RQ", RQ),
        REC("FEO2", FeO2),
        REC("FECO2", FeCO2),
        REC("TIMED_15_SEC_DATA", Samples),
        {"TRASHED", ckFlag, 0, [](const TPatientInformation &p) -> QVariant { return p.TRASHED ? 1 : 0; },
         [](TPatientInformation &p, const QVariant &v) { p.TRASHED = v.toInt() ? 1 : 0; }},
        COL("T_CATEGORY", ckInt, -1, T_CATEGORY),
        {"T_UPLOADED", ckFlag, 0, [](const TPatientInformation &p) -> QVariant { return p.T_UPLOADED ? 1 : 0; },
         [](TPatientInformation &p, const QVariant &v) { p.T_UPLOADED = v.toInt() ? 1 : 0; }},
        {"APP_ID", ckText, 0, [](const TPatientInformation &p) -> QVariant { return p.APP_ID; },
         [](TPatientInformation &p, const QVariant &v) { p.APP_ID = v.toString(); }},
        {"APP_PIN", ckText, 0, [](const TPatientInformation &p) -> QVariant { return p.APP_PIN; },
         [](TPatientInformation &p, const QVariant &v) { p.APP_PIN = v.toString(); }},
    };
    return columns;
}

#undef REC
#undef COL

// The sample row's integer columns in table order, then the workload.
const char *const kSampleIntColumns[] = {"VO2",       "HR",         "DELTA", "VEVO2", "VE",    "FEO2",
                                         "TEST_MODE", "TEST_STATE", "ERROR_CODE", "VCO2", "FECO2", "VEVCO2"};
const char *const kSampleFloatColumns[] = {"WATTS", "SPEED", "GRADE"};
const char *const kLevelColumns[] = {"HEART_RATE", "CALORIES", "P_CARBS"};

void SampleInts(const T15SecDataSample &s, int out[12])
{
    const int v[12] = {s.VO2, s.HR, s.Delta, s.VeVO2, s.VE, s.FeO2, s.Mode, s.State, s.Error, s.VCO2, s.FeCO2, s.VeVCO2};
    std::copy(v, v + 12, out);
}

T15SecDataSample SampleFrom(const int v[12], const double f[3])
{
    T15SecDataSample s;
    s.VO2 = int16_t(v[0]);
    s.HR = int16_t(v[1]);
    s.Delta = int16_t(v[2]);
    s.VeVO2 = int16_t(v[3]);
    s.VE = uint16_t(v[4]);
    s.FeO2 = int16_t(v[5]);
    s.Mode = uint8_t(v[6]);
    s.State = uint8_t(v[7]);
    s.Error = uint8_t(v[8]);
    s.VCO2 = int16_t(v[9]);
    s.FeCO2 = int16_t(v[10]);
    s.VeVCO2 = int16_t(v[11]);
    s.WorkLoad.Watts = float(f[0]);
    s.WorkLoad.Speed = float(f[1]);
    s.WorkLoad.Grade = float(f[2]);
    return s;
}

QString EntryKey(int testKey, int index)
{
    return FormatC("%d-%d", testKey, index);
}

// The rows of one test in a sample or level table, by row index. Rows are found by their
// entry key, which is what makes them the test's.
struct TStoredRow {
    QString Entry;         // the row's own key text
    QVariant Values[16];   // the compared columns in table order; null when NULL
};

QHash<int, TStoredRow> StoredRows(const QString &table, int testKey, const QStringList &columns)
{
    QHash<int, TStoredRow> rows;
    // Every key "k-i" lies between "k-" and "k." ('.' follows '-'), so the lookup runs on
    // the key's own index rather than over every sample of every test.
    const QString prefix = FormatC("%d-", testKey);
    DBase->Query(QStringLiteral("select * from %1 where ENTRYKEY >= ? and ENTRYKEY < ?;").arg(table),
                 {prefix, FormatC("%d.", testKey)});
    const TSQLite3Query &q = DBase->Cursor();
    const int entryColumn = q.FieldIndex(QStringLiteral("ENTRYKEY"));
    QList<int> at;
    QList<bool> isFloat;
    for (const QString &name : columns) {
        at << q.FieldIndex(name);
        isFloat << (name == QLatin1String("WATTS") || name == QLatin1String("SPEED") || name == QLatin1String("GRADE"));
    }
    while (!DBase->Eof()) {
        const QString entry = q.FieldAsString(entryColumn, QString());
        int index = -1;
        if (entry.startsWith(prefix) && TryStrToInt(entry.mid(prefix.size()), index) && index >= 0) {
            TStoredRow row;
            row.Entry = entry;
            for (int c = 0; c < columns.size(); ++c) {
                if (q.FieldIsNull(at[c]))
                    continue;
                row.Values[c] = isFloat[c] ? QVariant(q.FieldAsFloat(at[c], 0.0)) : QVariant(q.FieldAsInteger(at[c], 0));
            }
            rows.insert(index, row);
        }
        DBase->Next();
    }
    DBase->CloseQuery();
    return rows;
}

bool SameFloat(const QVariant &stored, float value)
{
    // Rewritten values are written with "%f", so compare in that form.
    return !stored.isNull() && (stored.toDouble() == double(value) || FormatC("%f", stored.toDouble()) == FormatC("%f", double(value)));
}

// Inserts or rewrites the rows 0 .. count-1 of a sample or level table; a stored row gets
// an UPDATE only of the columns that differ. Stored rows from count on are removed: they
// belonged to a longer test this one replaces.
bool StoreRows(const QString &table, int testKey, int count, const QStringList &intColumns,
               const QStringList &floatColumns, int trashed,
               const std::function<void(int, int *, float *)> &valuesOf)
{
    QStringList columns = intColumns + floatColumns;
    columns << QStringLiteral("TRASHED");
    const QHash<int, TStoredRow> stored = StoredRows(table, testKey, columns);

    QString insert = QStringLiteral("insert into %1 values(?, ?, ?").arg(table);
    for (int c = 0; c < columns.size(); ++c)
        insert += QStringLiteral(", ?");
    insert += QStringLiteral(");");

    int ints[16];
    float floats[3] = {0, 0, 0};
    for (int i = 0; i < count; ++i) {
        valuesOf(i, ints, floats);
        const QString entry = EntryKey(testKey, i);
        const auto found = stored.constFind(i);
        if (found == stored.constEnd()) {
            TSqlParams values{entry, testKey, i};
            for (int c = 0; c < intColumns.size(); ++c)
                values << ints[c];
            for (int c = 0; c < floatColumns.size(); ++c)
                values << FormatFloat(QStringLiteral("0.00"), floats[c]);
            values << trashed;
            if (DBase->Exec(insert, false, values) != 1)
                return false;
            continue;
        }
        QStringList sets;
        TSqlParams values;
        for (int c = 0; c < intColumns.size(); ++c) {
            const QVariant &old = found->Values[c];
            if (old.isNull() || old.toInt() != ints[c]) {
                sets << intColumns.at(c) + QStringLiteral(" = ?");
                values << ints[c];
            }
        }
        for (int c = 0; c < floatColumns.size(); ++c) {
            if (!SameFloat(found->Values[intColumns.size() + c], floats[c])) {
                sets << floatColumns.at(c) + QStringLiteral(" = ?");
                values << FormatC("%f", double(floats[c]));
            }
        }
        const QVariant &oldTrash = found->Values[columns.size() - 1];
        if (oldTrash.isNull() || oldTrash.toInt() != trashed) {
            sets << QStringLiteral("TRASHED = ?");
            values << trashed;
        }
        if (sets.isEmpty())
            continue;
        values << entry;
        if (DBase->Exec(QStringLiteral("update %1 set %2 where ENTRYKEY = ?;").arg(table, sets.join(QStringLiteral(", "))),
                        false, values)
            != 1)
            return false;
    }
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        if (it.key() >= count
            && DBase->Exec(QStringLiteral("delete from %1 where ENTRYKEY = ?;").arg(table), false, {it->Entry}) < 0)
            return false;
    return true;
}

QStringList Names(const char *const *names, int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << QString::fromLatin1(names[i]);
    return list;
}

bool PersonIsTrashed(int key)
{
    return key >= 0
        && DBase->Exec(QStringLiteral("select count(*) from USER_INFO where USERKEY = ? and TRASHED = 1;"), true, {key}) > 0;
}

// A stored test of the same identity (serial number and test id) as the one in hand.
struct TStoredCandidate {
    int Key = -1;
    int Patient = -1;
    int Trainer = -1;
    int Type = -1;
    std::optional<TDateTime> When;   // none when the stored time makes no date
};

// Whether the stored test holds the test's measurement: its type and, sample by sample, the
// values every record layout of the device gives. Nothing in the program changes them.
bool SameMeasurement(const TPatientInformation &test, const TStoredCandidate &stored)
{
    const TPulsavoTestRecord &r = test.TestRecord;
    if (stored.Type != r.Test_Type)
        return false;
    const int count = ValidSampleCount(r);
    const QHash<int, TStoredRow> rows = StoredRows(
        QStringLiteral("TIMED_15_SEC_DATA_TABLE"), stored.Key,
        {QStringLiteral("VO2"), QStringLiteral("HR"), QStringLiteral("VEVO2"), QStringLiteral("TEST_MODE"), QStringLiteral("TEST_STATE")});
    if (rows.size() != count)
        return false;
    for (int i = 0; i < count; ++i) {
        const auto found = rows.constFind(i);
        if (found == rows.constEnd())
            return false;
        const T15SecDataSample &s = r.Timed_15_Second_Data[i];
        const int values[5] = {s.VO2, s.HR, s.VeVO2, s.Mode, s.State};
        for (int c = 0; c < 5; ++c)
            if (found->Values[c].isNull() || found->Values[c].toInt() != values[c])
                return false;
    }
    return true;
}

// The stored copies of one test. The device numbers its tests from 1 again after a memory
// reset, so the identity alone does not make the same test: a stored test of that identity
// is this test when it has the same date and time to the second (as the database and the
// test file keep it), or the same measurement. A test downloaded from the device is dated by
// the download, so downloaded again it is known by its measurement alone.
struct TStoredCopies {
    int Count = 0;
    int Newest = -1;   // the highest key, trashed or not; -1 when none
    int Patient = -1;
    int Trainer = -1;
};

TStoredCopies StoredCopiesOf(const TPatientInformation &test)
{
    TStoredCopies copies;
    if (!test.HasDeviceIdentity())
        return copies;
    QList<TStoredCandidate> candidates;
    DBase->Query(QStringLiteral("select TESTKEY, TESTTIME, TESTTYPE, P_KEY, T_KEY from TEST_RESULTS where TESTIDKEY = ? order by TESTKEY desc;"),
                 {test.TestIdKey()});
    for (; !DBase->Eof(); DBase->Next()) {
        TStoredCandidate c;
        c.Key = DBase->FieldAsInteger(QStringLiteral("TESTKEY"), -1);
        c.Patient = DBase->FieldAsInteger(QStringLiteral("P_KEY"), -1);
        c.Trainer = DBase->FieldAsInteger(QStringLiteral("T_KEY"), -1);
        c.Type = DBase->FieldAsInteger(QStringLiteral("TESTTYPE"), -1);
        c.When = ScanDateTime(DBase->FieldAsString(QStringLiteral("TESTTIME")));
        candidates << c;
    }
    DBase->CloseQuery();

    const QString when = FormatDateTimeISO(test.DateTime);
    for (const TStoredCandidate &c : std::as_const(candidates)) {
        const bool sameTime = c.When && FormatDateTimeISO(*c.When) == when;
        if (!sameTime && !SameMeasurement(test, c))
            continue;
        if (copies.Count++ == 0) {
            copies.Newest = c.Key;
            copies.Patient = c.Patient;
            copies.Trainer = c.Trainer;
        }
    }
    return copies;
}

} // namespace

QString TPatientInformation::TestIdKey() const
{
    return FormatC("%d-%06d", int(TestRecord.Serial_Num), int(TestRecord.Test_ID));
}

int TPatientInformation::FindInDataBase(bool wantKey) const
{
    const TStoredCopies copies = StoredCopiesOf(*this);
    return wantKey ? copies.Newest : copies.Count;
}

void TPatientInformation::TakeStoredTestKey()
{
    const TStoredCopies stored = StoredCopiesOf(*this);
    TESTKEY = stored.Newest;
    if (TESTKEY < 0)
        return;
    if (P_KEY == -1 && !PersonIsTrashed(stored.Patient))
        P_KEY = stored.Patient;
    if (T_KEY == -1 && !PersonIsTrashed(stored.Trainer))
        T_KEY = stored.Trainer;
}

bool TPatientInformation::SaveToDataBase()
{
    const QList<TTestColumn> &columns = TestColumns();
    TDBTransaction transaction(DBase);
    if (!transaction.Active())
        return false;

    int32_t key = TESTKEY;
    if (key <= 0) {
        // The key comes from the insert itself; a failed insert never adopts another test's row.
        QStringList names{QStringLiteral("TESTKEY"), QStringLiteral("TESTIDKEY")};
        TSqlParams values{QVariant(), TestIdKey()};
        for (const TTestColumn &c : columns) {
            names << QString::fromLatin1(c.Name);
            values << c.Get(*this);
        }
        QStringList marks;
        for (int i = 0; i < names.size(); ++i)
            marks << QStringLiteral("?");
        if (DBase->Exec(QStringLiteral("insert into TEST_RESULTS (%1) values(%2);").arg(names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                        false, values)
            != 1)
            return false;
        key = int32_t(DBase->LastInsertRowId());
    } else {
        // Rewrite only what differs from the stored row.
        if (!DBase->Query(QStringLiteral("select * from TEST_RESULTS where TESTKEY = ?;"), {key}))
            return false;   // the row has gone: nothing to rewrite
        QStringList sets;
        TSqlParams values;
        int storedPatient = -1, storedTrainer = -1;
        for (const TTestColumn &c : columns) {
            const QString name = QString::fromLatin1(c.Name);
            const QVariant value = c.Get(*this);
            bool same = true;
            switch (c.Kind) {
            case ckFixed:
            case ckSerial:
                continue;
            case ckInt:
                same = DBase->FieldAsInteger(name, -99999) == value.toInt();
                break;
            case ckFlag:
                same = DBase->FieldAsInteger(name, -1) == value.toInt();
                break;
            case ckText:
                same = DBase->FieldAsString(name, QString()) == value.toString();
                break;
            case ckTime:
                same = !DBase->FieldIsNull(name) && DBase->FieldAsString(name) == value.toString();
                break;
            case ckBmi:
                same = !DBase->FieldIsNull(name)
                    && (DBase->FieldAsString(name) == value.toString()
                        || DBase->FieldAsFloat(name, 0.0) == StrToFloatDef(value.toString(), 0.0));
                break;
            }
            if (name == QLatin1String("P_KEY"))
                storedPatient = DBase->FieldAsInteger(name, -1);
            else if (name == QLatin1String("T_KEY"))
                storedTrainer = DBase->FieldAsInteger(name, -1);
            if (!same) {
                sets << name + QStringLiteral(" = ?");
                values << value;
            }
        }
        DBase->CloseQuery();
        // A loaded test shows a trashed customer or trainer as none (-1); saving it must not
        // cut the stored link to that person.
        auto keepLink = [&](const char *column, int32_t inMemory, int stored) {
            if (inMemory != -1 || !PersonIsTrashed(stored))
                return;
            const int at = sets.indexOf(QString::fromLatin1(column) + QStringLiteral(" = ?"));
            if (at >= 0) {
                sets.removeAt(at);
                values.removeAt(at);
            }
        };
        keepLink("P_KEY", P_KEY, storedPatient);
        keepLink("T_KEY", T_KEY, storedTrainer);
        if (!sets.isEmpty()) {
            values << key;
            if (DBase->Exec(QStringLiteral("update TEST_RESULTS set %1 where TESTKEY = ?;").arg(sets.join(QStringLiteral(", "))),
                            false, values)
                != 1)
                return false;
        }
    }

    // Saved sample and level rows are always in use (0); only SetTrashed flags them, and
    // emptying the trash takes them with their test whatever their own flag holds.
    const int trashed = 0;
    const bool samplesStored = StoreRows(
        QStringLiteral("TIMED_15_SEC_DATA_TABLE"), key, ValidSampleCount(TestRecord), Names(kSampleIntColumns, 12),
        Names(kSampleFloatColumns, 3), trashed, [this](int i, int *ints, float *floats) {
            const T15SecDataSample &s = TestRecord.Timed_15_Second_Data[i];
            SampleInts(s, ints);
            floats[0] = s.WorkLoad.Watts;
            floats[1] = s.WorkLoad.Speed;
            floats[2] = s.WorkLoad.Grade;
        });
    if (!samplesStored)
        return false;
    const bool levelsStored = StoreRows(
        QStringLiteral("METABOLIC_LEVEL_TABLE"), key, kMetabolicLevels, Names(kLevelColumns, 3), {}, trashed,
        [this](int i, int *ints, float *) {
            const TMetabolicLevel &l = TestRecord.Metabolic_Level_Table[i];
            ints[0] = l.Heart_Rate;
            ints[1] = l.Calories;
            ints[2] = l.pCarbs;
        });
    if (!levelsStored || !transaction.Commit())
        return false;
    TESTKEY = key;
    return true;
}

void TPatientInformation::LoadFromDataBase(int testKey)
{
    DBase->Query(QStringLiteral("select * from TEST_RESULTS where TESTKEY = ?;"), {testKey});
    TESTKEY = testKey;
    for (const TTestColumn &c : TestColumns()) {
        const QString name = QString::fromLatin1(c.Name);
        switch (c.Kind) {
        case ckInt:
        case ckFixed:
        case ckSerial:
            c.Set(*this, DBase->FieldAsInteger(name, c.IntDefault));
            break;
        case ckFlag:
            c.Set(*this, DBase->FieldAsBool(name, false) ? 1 : 0);
            break;
        case ckText:
            c.Set(*this, DBase->FieldAsString(name, name == QLatin1String("RZVERSION") ? QStringLiteral("9999") : QString()));
            break;
        case ckTime:
            c.Set(*this, DBase->FieldAsDateTime(name, Now()));
            break;
        case ckBmi:
            c.Set(*this, DBase->FieldAsFloat(name, 0.0));
            break;
        }
    }
    DBase->CloseQuery();
    TestRecord.MetricUnits = 1;
    VO2_Max_Type = -1;
    // A count beyond the record's capacity would read past its samples.
    if (TestRecord.Samples > kMaxSamples)
        TestRecord.Samples = kMaxSamples;

    const QStringList sampleColumns = Names(kSampleIntColumns, 12) + Names(kSampleFloatColumns, 3);
    const QHash<int, TStoredRow> samples = StoredRows(QStringLiteral("TIMED_15_SEC_DATA_TABLE"), testKey, sampleColumns);
    for (int i = 0; i < TestRecord.Samples; ++i) {
        int ints[12] = {};
        double floats[3] = {};
        const auto found = samples.constFind(i);
        if (found != samples.constEnd()) {
            for (int c = 0; c < 12; ++c)
                ints[c] = found->Values[c].toInt();
            for (int c = 0; c < 3; ++c)
                floats[c] = found->Values[12 + c].toDouble();
        }
        TestRecord.Timed_15_Second_Data[i] = SampleFrom(ints, floats);
    }
    const QHash<int, TStoredRow> levels = StoredRows(QStringLiteral("METABOLIC_LEVEL_TABLE"), testKey, Names(kLevelColumns, 3));
    for (int i = 0; i < kMetabolicLevels; ++i) {
        const auto found = levels.constFind(i);
        TMetabolicLevel &l = TestRecord.Metabolic_Level_Table[i];
        l.Heart_Rate = found != levels.constEnd() ? int16_t(found->Values[0].toInt()) : 0;
        l.Calories = found != levels.constEnd() ? int16_t(found->Values[1].toInt()) : 0;
        l.pCarbs = found != levels.constEnd() ? int16_t(found->Values[2].toInt()) : 0;
    }

    TPatientData person;
    person.Clear();
    person.LoadFromDataBase(T_KEY);
    if (person.TRASHED)
        T_KEY = -1;
    else
        Trainer = {person.FNAME, person.LNAME, person.MINITIAL};

    person.Clear();
    person.LoadFromDataBase(P_KEY);
    if (person.TRASHED) {
        P_KEY = -1;
        TestRecord.Activity_Fact = 1;
    } else {
        Patient = {person.FNAME, person.LNAME, person.MINITIAL};
        TestRecord.Activity_Fact = uint16_t(person.P_ACTIVITY_FACTOR);
    }

    Category = T_CATEGORY >= 0 ? DBase->CategoryName(T_CATEGORY, QString()) : QString();
}

bool TPatientInformation::SetTrashed(bool trashed)
{
    if (TESTKEY < 0)
        return false;
    TDBTransaction transaction(DBase);
    if (!transaction.Active())
        return false;
    for (const char *table : {"TEST_RESULTS", "TIMED_15_SEC_DATA_TABLE", "METABOLIC_LEVEL_TABLE"})
        if (DBase->Exec(QStringLiteral("update %1 set TRASHED = ? where TESTKEY = ?;").arg(QLatin1String(table)), false,
                        {trashed ? 1 : 0, TESTKEY})
            < 0)
            return false;
    if (!transaction.Commit())
        return false;
    TRASHED = trashed ? 1 : 0;
    return true;
}

bool TPatientInformation::DeleteFromDataBase(int testKey)
{
    if (testKey < 0)
        return false;
    TDBTransaction transaction(DBase);
    if (!transaction.Active())
        return false;
    for (const char *table : {"METABOLIC_LEVEL_TABLE", "TIMED_15_SEC_DATA_TABLE", "TEST_RESULTS"})
        if (DBase->Exec(QStringLiteral("delete from %1 where TESTKEY = ?;").arg(QLatin1String(table)), false, {testKey}) < 0)
            return false;
    return transaction.Commit();
}

bool TPatientInformation::EmptyTrash()
{
    TDBTransaction transaction(DBase);
    if (!transaction.Active())
        return false;
    // Rows go with their test; a row flagged on its own goes only when its test is not stored.
    for (const char *table : {"METABOLIC_LEVEL_TABLE", "TIMED_15_SEC_DATA_TABLE"})
        if (DBase->Exec(QStringLiteral("delete from %1 where TESTKEY in (select TESTKEY from TEST_RESULTS where TRASHED = 1)"
                                       " or (TRASHED = 1 and TESTKEY not in (select TESTKEY from TEST_RESULTS));")
                            .arg(QLatin1String(table)))
            < 0)
            return false;
    if (DBase->Exec(QStringLiteral("delete from TEST_RESULTS where TRASHED = 1;")) < 0)
        return false;
    return transaction.Commit();
}

int TPatientInformation::LatestTestKey(int testType, bool sameType) const
{
    if (P_KEY < 0)
        return -1;
    // The stored "yyyy-mm-dd hh:nn:ss" texts sort in time order; trashed tests count too.
    DBase->Query(QStringLiteral("select TESTKEY, TESTIDKEY, TESTTIME, TESTTYPE, P_KEY from TEST_RESULTS"
                                " where P_KEY = ? and TESTTYPE %1 ? order by TESTTIME desc, TESTKEY desc;")
                     .arg(sameType ? QStringLiteral("=") : QStringLiteral("!=")),
                 {P_KEY, testType});
    const int key = DBase->FieldAsInteger(QStringLiteral("TESTKEY"), -1);
    DBase->CloseQuery();
    return key;
}
