#include "TarvexDataModule.h"

#include "platform/core/NumberFormat.h"
#include "platform/core/ProgramFolder.h"

#include <QSet>
#include <utility>

namespace {

struct TTableDef {
    const char *Name;
    QList<TColumnDef> Columns;
};

// Declared types are kept exactly: the library takes each column's affinity from them,
// and files written by earlier versions carry the same texts.
const QList<TTableDef> &Schema()
{
    static const QList<TTableDef> tables = {
        {"USER_INFO",
         {{"USERKEY", "INTEGER", "PRIMARY KEY"},
          {"FNAME", "CHAR(30)", "NULL"},
          {"LNAME", "CHAR(30)", "NULL"},
          {"MINITIAL", "CHAR(5)", "NULL"},
          {"BIRTHDAY", "DATE", "NULL"},
          {"WEIGHT_KG", "INTEGER", "NULL"},
          {"GOALWEIGHT_KG", "INTEGER", "NULL"},
          {"HEIGHT_CM", "INTEGER", "NULL"},
          {"GENDER", "INTEGER", "NULL"},
          {"ISTRAINER", "BOOLEAN", "NULL"},
          {"USERID", "CHAR(30)", "NULL"},
          {"TRASHED", "BOOLEAN", "NULL"},
          {"P_CATEGORY", "INTEGER", "NULL"},
          {"APP_ID", "CHAR(200)", "NULL"},
          {"APP_PIN", "CHAR(20)", "NULL"},
          {"P_ACTIVITY_FACTOR", "INTEGER", "NULL"}}},
        {"TEST_RESULTS",
         {{"TESTKEY", "INTEGER", "PRIMARY KEY"},
          {"TESTIDKEY", "CHAR(30)", "NULL"},
          {"WVERSION", "CHAR(15)", "NULL"},
          {"RZVERSION", "CHAR(15)", "NULL"},
          {"TESTTIME", "DATETIME", "NULL"},
          {"UNIT_SN", "CHAR(25)", "NULL"},
          {"TEST_ID", "INTEGER", "NULL"},
          {"TESTTYPE", "INTEGER", "NULL"},
          {"T_KEY", "INTEGER", "NULL"},
          {"P_KEY", "INTEGER", "NULL"},
          {"P_GENDER", "INTEGER", "NULL"},
          {"P_AGE", "INTEGER", "NULL"},
          {"P_HEIGHT_CM", "INTEGER", "NULL"},
          {"P_WEIGHT_KG", "INTEGER", "NULL"},
          {"P_BMI", "DOUBLE(8)", "NULL"},
          {"P_GOAL_WEIGHT_KG", "INTEGER", "NULL"},
          {"P_LOSE_WEIGHT_KG", "INTEGER", "NULL"},
          {"BARO_PRESS", "INTEGER", "NULL"},
          {"REL_HUM", "INTEGER", "NULL"},
          {"TEMP_C", "INTEGER", "NULL"},
          {"DURRATION", "INTEGER", "NULL"},
          {"FITNESS_LEVEL", "INTEGER", "NULL"},
          {"MAX_HR", "INTEGER", "NULL"},
          {"MAX_VO2", "INTEGER", "NULL"},
          {"MAX_VCO2", "INTEGER", "NULL"},
          {"MAX_CAL", "INTEGER", "NULL"},
          {"AT_HR", "INTEGER", "NULL"},
          {"AT_VO2", "INTEGER", "NULL"},
          {"AT_VCO2", "INTEGER", "NULL"},
          {"AT_CAL", "INTEGER", "NULL"},
          {"VT_HR", "INTEGER", "NULL"},
          {"VT_VO2", "INTEGER", "NULL"},
          {"VT_VCO2", "INTEGER", "NULL"},
          {"VT_CAL", "INTEGER", "NULL"},
          {"MIN_HR", "INTEGER", "NULL"},
          {"MIN_VO2", "INTEGER", "NULL"},
          {"MIN_VCO2", "INTEGER", "NULL"},
          {"MIN_CAL", "INTEGER", "NULL"},
          {"REC_1MIN_HR", "INTEGER", "NULL"},
          {"REC_1MIN_VO2", "INTEGER", "NULL"},
          {"REC_2MIN_HR", "INTEGER", "NULL"},
          {"REC_2MIN_VO2", "INTEGER", "NULL"},
          {"AT_INDEX", "INTEGER", "NULL"},
          {"VT_INDEX", "INTEGER", "NULL"},
          {"PEAK_INDEX", "INTEGER", "NULL"},
          {"USR_AT_INDEX", "INTEGER", "NULL"},
          {"USR_VT_INDEX", "INTEGER", "NULL"},
          {"USR_PEAK_INDEX", "INTEGER", "NULL"},
          {"WAS_PRINTED", "BOOLEAN", "NULL"},
          {"CONV_VEVO2", "BOOLEAN", "NULL"},
          {"SLOPE", "INTEGER", "NULL"},
          {"Y_INTERCEPT", "INTEGER", "NULL"},
          {"HRZ_Z0_HR_LOW", "INTEGER", "NULL"},
          {"HRZ_Z0_CAL_LOW", "INTEGER", "NULL"},
          {"HRZ_Z0_HR_HIGH", "INTEGER", "NULL"},
          {"HRZ_Z0_CAL_HIGH", "INTEGER", "NULL"},
          {"HRZ_Z1_HR_LOW", "INTEGER", "NULL"},
          {"HRZ_Z1_CAL_LOW", "INTEGER", "NULL"},
          {"HRZ_Z1_HR_HIGH", "INTEGER", "NULL"},
          {"HRZ_Z1_CAL_HIGH", "INTEGER", "NULL"},
          {"HRZ_Z2_HR_LOW", "INTEGER", "NULL"},
          {"HRZ_Z2_CAL_LOW", "INTEGER", "NULL"},
          {"HRZ_Z2_HR_HIGH", "INTEGER", "NULL"},
          {"HRZ_Z2_CAL_HIGH", "INTEGER", "NULL"},
          {"HRZ_Z3_HR_LOW", "INTEGER", "NULL"},
          {"HRZ_Z3_CAL_LOW", "INTEGER", "NULL"},
          {"HRZ_Z3_HR_HIGH", "INTEGER", "NULL"},
          {"HRZ_Z3_CAL_HIGH", "INTEGER", "NULL"},
          {"WATTS_UNIT", "INTEGER", "NULL"},
          {"SPEED_UNIT", "INTEGER", "NULL"},
          {"GRADE_UNIT", "INTEGER", "NULL"},
          {"TIME_TO_GOAL", "INTEGER", "NULL"},
          {"TIME_TO_GOAL_EX", "INTEGER", "NULL"},
          {"RMR", "INTEGER", "NULL"},
          {"PRED_RMR", "INTEGER", "NULL"},
          {"PERCENT_PRED", "INTEGER", "NULL"},
          {"TOTAL_MR", "INTEGER", "NULL"},
          {"ACTIVITY_CALS", "INTEGER", "NULL"},
          {"EXERCISE_CALS", "INTEGER", "NULL"},
          {"STARVATION_CALS", "INTEGER", "NULL"},
          {"MAINTENANCE_CALS", "INTEGER", "NULL"},
          {"TOTAL_CALS", "INTEGER", "NULL"},
          {"FFM", "INTEGER", "NULL"},
          {"FM", "INTEGER", "NULL"},
          {"BODY_FAT", "INTEGER", "NULL"},
          {"VO2", "INTEGER", "NULL"},
          {"VCO2", "INTEGER", "NULL"},
          {"RQ", "INTEGER", "NULL"},
          {"FEO2", "INTEGER", "NULL"},
          {"FECO2", "INTEGER", "NULL"},
          {"TIMED_15_SEC_DATA", "INTEGER", "NULL"},
          {"TRASHED", "BOOLEAN", "NULL"},
          {"T_CATEGORY", "INTEGER", "NULL"},
          {"T_UPLOADED", "BOOLEAN", "NULL"},
          {"APP_ID", "CHAR(200)", "NULL"},
          {"APP_PIN", "CHAR(20)", "NULL"}}},
        {"METABOLIC_LEVEL_TABLE",
         {{"ENTRYKEY", "CHAR(30)", "PRIMARY KEY"},
          {"TESTKEY", "INTEGER", "NULL"},
          {"SAMP_IDX", "INTEGER", "NULL"},
          {"HEART_RATE", "INTEGER", "NULL"},
          {"CALORIES", "INTEGER", "NULL"},
          {"P_CARBS", "INTEGER", "NULL"},
          {"TRASHED", "BOOLEAN", "NULL"}}},
        {"TIMED_15_SEC_DATA_TABLE",
         {{"ENTRYKEY", "CHAR(30)", "PRIMARY KEY"},
          {"TESTKEY", "INTEGER", "NULL"},
          {"SAMP_IDX", "INTEGER", "NULL"},
          {"VO2", "INTEGER", "NULL"},
          {"HR", "INTEGER", "NULL"},
          {"DELTA", "INTEGER", "NULL"},
          {"VEVO2", "INTEGER", "NULL"},
          {"VE", "INTEGER", "NULL"},
          {"FEO2", "INTEGER", "NULL"},
          {"TEST_MODE", "INTEGER", "NULL"},
          {"TEST_STATE", "INTEGER", "NULL"},
          {"ERROR_CODE", "INTEGER", "NULL"},
          {"VCO2", "INTEGER", "NULL"},
          {"FECO2", "INTEGER", "NULL"},
          {"VEVCO2", "INTEGER", "NULL"},
          {"WATTS", "REAL", "NULL"},
          {"SPEED", "REAL", "NULL"},
          {"GRADE", "REAL", "NULL"},
          {"TRASHED", "BOOLEAN", "NULL"}}},
        {"INI_SETTINGS", {{"FID", "CHAR(50)", "PRIMARY KEY"}, {"VAL", "CHAR(250)", "NULL"}}},
        {"CATEGORY_VALUES", {{"FID", "INTEGER", "PRIMARY KEY"}, {"VAL", "CHAR(30)", "NULL"}}},
        {"EVENT_LOG",
         {{"EVENTKEY", "INTEGER", "PRIMARY KEY"}, {"EVENT", "CHAR(250)", "NULL"}, {"TIMEMARK", "DATETIME", "NULL"}}},
    };
    return tables;
}

// Columns that later versions added, in the order they are added, with the value older
// rows get.
struct TAddedColumn {
    const char *Table;
    const char *Column;
    const char *Alter;
    const char *Default;   // nullptr: older rows keep NULL
};

const TAddedColumn kAddedColumns[] = {
    {"USER_INFO", "USERID", "ALTER TABLE USER_INFO ADD USERID CHAR(30)", nullptr},
    {"USER_INFO", "TRASHED", "ALTER TABLE USER_INFO ADD TRASHED BOOLEAN", nullptr},
    {"USER_INFO", "P_CATEGORY", "ALTER TABLE USER_INFO ADD P_CATEGORY INTEGER", "UPDATE USER_INFO SET P_CATEGORY=-1;"},
    {"USER_INFO", "APP_ID", "ALTER TABLE USER_INFO ADD APP_ID CHAR(200)", nullptr},
    {"USER_INFO", "APP_PIN", "ALTER TABLE USER_INFO ADD APP_PIN CHAR(20)", nullptr},
    {"USER_INFO", "P_ACTIVITY_FACTOR", "ALTER TABLE USER_INFO ADD P_ACTIVITY_FACTOR INTEGER",
     "UPDATE USER_INFO SET P_ACTIVITY_FACTOR=1;"},
    {"TEST_RESULTS", "TRASHED", "ALTER TABLE TEST_RESULTS ADD TRASHED BOOLEAN", nullptr},
    {"TEST_RESULTS", "T_CATEGORY", "ALTER TABLE TEST_RESULTS ADD T_CATEGORY INTEGER",
     "UPDATE TEST_RESULTS SET T_CATEGORY=-1;"},
    {"TEST_RESULTS", "T_UPLOADED", "ALTER TABLE TEST_RESULTS ADD T_UPLOADED BOOLEAN",
     "UPDATE TEST_RESULTS SET T_UPLOADED=0;"},
    {"TEST_RESULTS", "APP_ID", "ALTER TABLE TEST_RESULTS ADD APP_ID CHAR(200)", nullptr},
    {"TEST_RESULTS", "APP_PIN", "ALTER TABLE TEST_RESULTS ADD APP_PIN CHAR(20)", nullptr},
    {"METABOLIC_LEVEL_TABLE", "TRASHED", "ALTER TABLE METABOLIC_LEVEL_TABLE ADD TRASHED BOOLEAN", nullptr},
    {"TIMED_15_SEC_DATA_TABLE", "TRASHED", "ALTER TABLE TIMED_15_SEC_DATA_TABLE ADD TRASHED BOOLEAN", nullptr},
};

// Indexes beyond the keys. A test's identity is looked up for every save and every imported
// file, and an imported file's customer and trainer by their names; without these indexes
// each lookup reads every stored test or person, so an import slows down as the clinic's
// file grows. A plain index changes nothing for a reader that does not know it, and the
// library keeps it up to date whoever writes the file.
struct TIndexDef {
    const char *Name;
    const char *Create;
};

const TIndexDef kIndexes[] = {
    {"TEST_RESULTS_TESTIDKEY", "CREATE INDEX TEST_RESULTS_TESTIDKEY ON TEST_RESULTS (TESTIDKEY);"},
    {"USER_INFO_NAME", "CREATE INDEX USER_INFO_NAME ON USER_INFO (LNAME, FNAME, MINITIAL);"},
};

const TTableDef *FindTable(const QString &name)
{
    const QString upper = name.trimmed().toUpper();
    for (const TTableDef &t : Schema())
        if (upper == QLatin1String(t.Name))
            return &t;
    return nullptr;
}

QString SettingId(const QString &section, const QString &key)
{
    return section + QLatin1Char('-') + key;
}

TDBase g_dbase;

} // namespace

TDBase *const DBase = &g_dbase;

QString DataBaseFilePath()
{
    return ProgramNamedFile(QStringLiteral(".db"));
}

TDBase::TDBase() = default;
TDBase::~TDBase() = default;

QStringList TDBase::TableNames()
{
    QStringList names;
    for (const TTableDef &t : Schema())
        names << QString::fromLatin1(t.Name);
    return names;
}

QList<TColumnDef> TDBase::TableColumns(const QString &table)
{
    const TTableDef *t = FindTable(table);
    return t ? t->Columns : QList<TColumnDef>();
}

bool TDBase::IsKnownTable(const QString &table)
{
    return FindTable(table) != nullptr;
}

bool TDBase::IsKnownColumn(const QString &table, const QString &column)
{
    const TTableDef *t = FindTable(table);
    if (!t)
        return false;
    const QString upper = column.trimmed().toUpper();
    for (const TColumnDef &c : t->Columns)
        if (upper == QLatin1String(c.Name))
            return true;
    return false;
}

QString TDBase::CreateTableStatement(const QString &table)
{
    const TTableDef *t = FindTable(table);
    if (!t)
        return QString();
    QStringList defs;
    for (const TColumnDef &c : t->Columns)
        defs << QStringLiteral(" %1 %2 %3").arg(QLatin1String(c.Name), QLatin1String(c.Type), QLatin1String(c.Constraint));
    return QStringLiteral("CREATE TABLE %1 (%2);").arg(QLatin1String(t->Name), defs.join(QLatin1Char(',')));
}

bool TDBase::Open(const QString &path)
{
    Close();
    m_problem.clear();
    if (!m_query.OpenDatabase(path)) {
        m_problem = m_query.LastError();
        return false;
    }
    if (!CheckTables()) {
        if (m_problem.isEmpty())
            m_problem = m_query.LastError();
        m_query.CloseDatabase();
        return false;
    }
    // The tables are there now; without its writer the event log is only lost, never wrong.
    m_eventLog.Open(path);
    return true;
}

bool TDBase::CanWrite()
{
    if (!IsOpen())
        return false;
    TDBTransaction probe(this);
    if (!probe.Active())
        return false;
    // Writing the file's own user version back touches its first page and needs the journal,
    // so it fails on a read-only file or folder; the probe's end rolls it back.
    const int version = Exec(QStringLiteral("PRAGMA user_version;"), true);
    return version >= 0 && Exec(QStringLiteral("PRAGMA user_version = %1;").arg(version)) >= 0;
}

bool TDBase::Close()
{
    // This connection goes first, so no read of it can keep the writer's last batch waiting.
    m_query.CloseDatabase();
    m_eventLog.Close();
    return true;
}

bool TDBase::CheckTables()
{
    if (!IsOpen())
        return false;

    // Find what is missing first, then make it all in one transaction, so a failure
    // half-way never leaves a column added without its default.
    QStringList statements;
    for (const TTableDef &t : Schema()) {
        const QString name = QString::fromLatin1(t.Name);
        const int exists = Exec(QStringLiteral("select count(*) from sqlite_master where type='table' and name=?;"),
                                true, {name});
        if (exists < 0)
            return false;
        if (exists == 0) {
            statements << CreateTableStatement(name);
            continue;
        }
        Query(QStringLiteral("SELECT * FROM %1;").arg(name));
        if (m_query.ColumnCount() <= 0)
            return false;   // the probe failed: which columns are there is unknown
        QSet<QString> present;
        for (int i = 0; i < m_query.ColumnCount(); ++i)
            present.insert(m_query.FieldName(i).trimmed().toUpper());
        CloseQuery();
        for (const TAddedColumn &a : kAddedColumns) {
            if (name != QLatin1String(a.Table) || present.contains(QLatin1String(a.Column)))
                continue;
            statements << QString::fromLatin1(a.Alter);
            if (a.Default)
                statements << QString::fromLatin1(a.Default);
            present.insert(QLatin1String(a.Column));
        }
        // Only the columns of later versions can be added; a table without one of the others
        // is of no version of this program: its rows can be read, but storing a test fails.
        for (const TColumnDef &c : t.Columns)
            if (m_problem.isEmpty() && !present.contains(QLatin1String(c.Name)))
                m_problem = QStringLiteral("the table %1 has no column %2").arg(name, QLatin1String(c.Name));
    }
    if (!statements.isEmpty()) {
        TDBTransaction transaction(this);
        if (!transaction.Active())
            return false;
        for (const QString &sql : std::as_const(statements))
            if (Exec(sql) < 0)
                return false;
        if (!transaction.Commit())
            return false;
    }
    // An index only saves time: a file where one cannot be made (read-only, say) still
    // opens and works as before.
    for (const TIndexDef &index : kIndexes)
        if (Exec(QStringLiteral("select count(*) from sqlite_master where type='index' and name=?;"), true,
                 {QString::fromLatin1(index.Name)})
                == 0
            && Exec(QString::fromLatin1(index.Create)) < 0)
            qWarning("Index %s could not be made: %s", index.Name, qPrintable(LastError()));
    return true;
}

int TDBase::Exec(const QString &sql, bool scalar, const TSqlParams &params)
{
    return m_query.ExecSQL(sql, scalar, params);
}

bool TDBase::Query(const QString &sql, const TSqlParams &params)
{
    return m_query.OpenQuery(sql, params);
}

bool TDBase::UpdateValue(const QString &table, const QString &keyColumn, const QString &keyValue,
                         const QString &column, const QVariant &value, bool force,
                         const std::function<bool()> &storedEquals)
{
    if (!IsKnownColumn(table, keyColumn) || !IsKnownColumn(table, column))
        return false;
    const QString t = table.trimmed().toUpper();
    const QString k = keyColumn.trimmed().toUpper();
    const QString c = column.trimmed().toUpper();
    if (!force) {
        // The key goes in as text; the library compares it with an integer key as a number.
        Query(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?;").arg(t, k), {keyValue});
        const bool same = storedEquals();
        CloseQuery();
        if (same)
            return true;
    }
    return Exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?;").arg(t, c, k), false, {value, keyValue}) > 0;
}

bool TDBase::UpdateField(const QString &table, const QString &keyColumn, const QString &keyValue,
                         const QString &column, const QString &value, bool force)
{
    return UpdateValue(table, keyColumn, keyValue, column, value, force,
                       [&] { return FieldAsString(column, QString()) == value; });
}

bool TDBase::UpdateFieldDateTime(const QString &table, const QString &keyColumn, const QString &keyValue,
                                 const QString &column, TDateTime value, bool force)
{
    // Compared as the stored text, to the second.
    const QString text = FormatDateTimeISO(value);
    return UpdateValue(table, keyColumn, keyValue, column, text, force,
                       [&] { return !m_query.FieldIsNull(m_query.FieldIndex(column)) && FieldAsString(column) == text; });
}

bool TDBase::UpdateField(const QString &table, const QString &keyColumn, const QString &keyValue,
                         const QString &column, double value, bool force)
{
    // Written as "%f" text; a numeric column turns it into its number.
    const QString text = FormatC("%f", value);
    return UpdateValue(table, keyColumn, keyValue, column, text, force, [&] {
        const int i = m_query.FieldIndex(column);
        if (m_query.FieldIsNull(i))
            return false;
        return m_query.FieldAsFloat(i, 0.0) == value || m_query.FieldText(i) == text;
    });
}

bool TDBase::UpdateField(const QString &table, const QString &keyColumn, const QString &keyValue,
                         const QString &column, int value, bool force)
{
    return UpdateValue(table, keyColumn, keyValue, column, value, force,
                       [&] { return FieldAsInteger(column, -99999) == value; });
}

bool TDBase::UpdateField(const QString &table, const QString &keyColumn, const QString &keyValue,
                         const QString &column, bool value, bool force)
{
    const int number = value ? 1 : 0;
    return UpdateValue(table, keyColumn, keyValue, column, number, force,
                       [&] { return FieldAsInteger(column, -1) == number; });
}

QString TDBase::ReadSettingString(const QString &section, const QString &key, const QString &def)
{
    Query(QStringLiteral("SELECT * FROM INI_SETTINGS WHERE FID = ?;"), {SettingId(section, key)});
    const QString value = FieldAsString(QStringLiteral("VAL"), def);
    CloseQuery();
    return value;
}

QString TDBase::ReadPortSetting(const QString &section, const QString &key)
{
    const QString port = ReadSettingString(section, key, QString()).trimmed();
    return port == QLatin1String("0") ? QString() : port;
}

double TDBase::ReadSettingFloat(const QString &section, const QString &key, double def)
{
    Query(QStringLiteral("SELECT * FROM INI_SETTINGS WHERE FID = ?;"), {SettingId(section, key)});
    const double value = FieldAsFloat(QStringLiteral("VAL"), def);
    CloseQuery();
    return value;
}

int TDBase::ReadSettingInteger(const QString &section, const QString &key, int def)
{
    Query(QStringLiteral("SELECT * FROM INI_SETTINGS WHERE FID = ?;"), {SettingId(section, key)});
    const int value = FieldAsInteger(QStringLiteral("VAL"), def);
    CloseQuery();
    return value;
}

bool TDBase::ReadSettingBool(const QString &section, const QString &key, bool def)
{
    return ReadSettingInteger(section, key, def ? 1 : 0) != 0;
}

bool TDBase::WriteSettingString(const QString &section, const QString &key, const QString &value)
{
    if (!IsOpen()) {
        m_heldSettings.insert({section, key}, value);
        return false;
    }
    if (ReadSettingString(section, key, QString()) == value)
        return true;
    const QString id = SettingId(section, key);
    if (Exec(QStringLiteral("UPDATE INI_SETTINGS SET VAL = ? WHERE FID = ?;"), false, {value, id}) > 0)
        return true;
    return Exec(QStringLiteral("INSERT INTO INI_SETTINGS values(?, ?);"), false, {id, value}) > 0;
}

bool TDBase::WriteSettingFloat(const QString &section, const QString &key, double value)
{
    return WriteSettingString(section, key, FormatC("%f", value));
}

bool TDBase::WriteSettingInteger(const QString &section, const QString &key, int value)
{
    return WriteSettingString(section, key, FormatC("%d", value));
}

bool TDBase::WriteSettingBool(const QString &section, const QString &key, bool value)
{
    return WriteSettingString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TDBase::DeleteSetting(const QString &section, const QString &key)
{
    if (!IsOpen()) {
        m_heldSettings.insert({section, key}, std::nullopt);
        return false;
    }
    return Exec(QStringLiteral("DELETE FROM INI_SETTINGS WHERE FID = ?;"), false, {SettingId(section, key)}) >= 0;
}

TSettingRows TDBase::TakeHeldSettings()
{
    return std::exchange(m_heldSettings, {});
}

void TDBase::ListColumnValues(const QString &table, const QString &column, QStringList &list)
{
    ListColumnValuesWhere(table, column, QString(), QString(), {}, list);
}

void TDBase::ListColumnValuesWhere(const QString &table, const QString &column, const QString &secondColumn,
                                   const QString &condition, const TSqlParams &values, QStringList &list)
{
    if (!IsKnownColumn(table, column) || (!secondColumn.isEmpty() && !IsKnownColumn(table, secondColumn)))
        return;
    // Values belong in the parameters; a literal in the condition is refused.
    if (condition.contains(QLatin1Char('\'')) || condition.contains(QLatin1Char('"'))
        || condition.contains(QLatin1Char(';')) || condition.contains(QLatin1String("--"))
        || condition.contains(QLatin1String("/*")))
        return;
    QString sql = QStringLiteral("SELECT ") + column.trimmed().toUpper();
    if (!secondColumn.isEmpty())
        sql += QStringLiteral(", ") + secondColumn.trimmed().toUpper();
    sql += QStringLiteral(" FROM ") + table.trimmed().toUpper();
    if (!condition.isEmpty())
        sql += QStringLiteral(" WHERE ") + condition;
    // Rows in the order they were stored, which an index holding the column would change.
    sql += QStringLiteral(" ORDER BY rowid;");

    Query(sql, values);
    while (!Eof()) {
        const QString value = m_query.FieldAsString(0, QString());
        // "Ann" and "ann" are one entry of a filter list.
        if (!list.contains(value.trimmed(), Qt::CaseInsensitive))
            list.append(value);
        Next();
    }
    CloseQuery();
}

QString TDBase::CategoryName(int categoryId, const QString &def)
{
    Query(QStringLiteral("select * from CATEGORY_VALUES where FID = ?;"), {categoryId});
    const QString name = FieldAsString(QStringLiteral("VAL"), def);
    CloseQuery();
    return name;
}

int TDBase::StoreCategory(int categoryId, const QString &name)
{
    if (categoryId < 0) {
        if (Exec(QStringLiteral("INSERT INTO CATEGORY_VALUES values(NULL, ?);"), false, {name}) <= 0)
            return 0;
        // A name that existed already keeps meaning the older category.
        Query(QStringLiteral("select * from CATEGORY_VALUES where VAL = ? order by FID;"), {name});
        const int key = FieldAsInteger(QStringLiteral("FID"), -1);
        CloseQuery();
        return key;
    }
    UpdateField(QStringLiteral("CATEGORY_VALUES"), QStringLiteral("FID"), FormatC("%d", categoryId),
                QStringLiteral("VAL"), name, false);
    return categoryId;
}

TDBTransaction::TDBTransaction(TDBase *db)
    : m_db(db)
    , m_nested(db->InTransaction())
{
    m_active = m_nested ? m_db->Exec(QStringLiteral("SAVEPOINT PULSAVO_UNIT;")) >= 0 : m_db->BeginTransaction();
}

TDBTransaction::~TDBTransaction()
{
    if (!m_active)
        return;
    if (m_nested) {
        m_db->RollbackToSavepoint(QStringLiteral("PULSAVO_UNIT"));
    } else {
        m_db->Rollback();
    }
}

bool TDBTransaction::Commit()
{
    if (!m_active)
        return false;
    if (m_nested) {
        if (m_db->Exec(QStringLiteral("RELEASE PULSAVO_UNIT;")) < 0)
            return false;   // the destructor rolls the savepoint back
        m_active = false;
        return true;
    }
    m_active = false;
    return m_db->Commit();
}
