#pragma once

#include "EventLogWriter.h"
#include "SettingRows.h"
#include "Sqlite3queryclass.h"

#include <QString>
#include <QStringList>
#include <functional>

// The database file beside the program, named after the program.
QString DataBaseFilePath();

// One column of a table: its name, declared type and constraint.
struct TColumnDef {
    const char *Name;
    const char *Type;
    const char *Constraint;
};

// The database: customers, trainers, tests, settings, categories and the event log. One
// instance, DBase, serves the whole program on the GUI thread through one connection; the
// event log alone is written by a writer with a thread and a connection of its own.
//
// Values always travel as bound parameters ('?' in the text, the values in TSqlParams);
// table and column names, which cannot be bound, are checked against the schema.
class TDBase
{
public:
    TDBase();
    ~TDBase();
    TDBase(const TDBase &) = delete;
    TDBase &operator=(const TDBase &) = delete;

    // Opens (or creates) the file and brings its tables up to date. False when the file
    // cannot be opened or its tables cannot be made; the database is then closed.
    bool Open(const QString &path);
    // Why the last Open failed; after one that succeeded, what keeps the file from taking
    // tests (a table lacking a column this program cannot add). Empty when all is well.
    QString Problem() const { return m_problem; }
    // Whether the open file takes writes (tried with a write that is rolled back): false for
    // a read-only file or folder and for a file of a newer format.
    bool CanWrite();
    // Opens the database file beside the program.
    bool OpenProgramDataBase() { return Open(DataBaseFilePath()); }
    bool IsOpen() const { return m_query.IsOpen(); }
    bool Close();
    // Creates missing tables and indexes and adds the columns that later versions introduced.
    // False when a table or column cannot be made; the file is then left as it was. An index
    // that cannot be made is only left out; a table lacking a column that cannot be added is
    // noted in Problem().
    bool CheckTables();

    bool TableExists(const QString &table) { return m_query.TableExists(table); }
    // Whether the open query has a result column of that name (case and blanks ignored).
    bool FieldExists(const QString &column) const { return m_query.FieldIndex(column) >= 0; }

    int Exec(const QString &sql, bool scalar = false, const TSqlParams &params = {});
    bool Query(const QString &sql, const TSqlParams &params = {});
    void CloseQuery() { m_query.CloseQuery(); }
    bool Next() { return m_query.NextRow(); }
    bool Eof() const { return m_query.Eof(); }

    int FieldAsInteger(const QString &column, int def = -1) const { return m_query.FieldAsInteger(column, def); }
    QString FieldAsString(const QString &column, const QString &def = QString()) const { return m_query.FieldAsString(column, def); }
    TDateTime FieldAsDateTime(const QString &column, TDateTime def) const { return m_query.FieldAsDateTime(column, def); }
    double FieldAsFloat(const QString &column, double def) const { return m_query.FieldAsFloat(column, def); }
    bool FieldAsBool(const QString &column, bool def) const { return FieldAsInteger(column, def ? 1 : 0) != 0; }
    // The open query, for readers that look their columns up once rather than per row.
    const TSQLite3Query &Cursor() const { return m_query; }
    // True also when there is no current row or no such column.
    bool FieldIsNull(const QString &column) const { return m_query.FieldIsNull(m_query.FieldIndex(column)); }

    // Sets one column of the rows whose key column holds the key value. Unless forced, the
    // stored value of the first such row is read first and nothing is written when it
    // already equals the value. False when no row changed or the names are not in the schema.
    bool UpdateField(const QString &table, const QString &keyColumn, const QString &keyValue,
                     const QString &column, const QString &value, bool force);
    bool UpdateField(const QString &table, const QString &keyColumn, const QString &keyValue,
                     const QString &column, double value, bool force);
    bool UpdateField(const QString &table, const QString &keyColumn, const QString &keyValue,
                     const QString &column, int value, bool force);
    bool UpdateField(const QString &table, const QString &keyColumn, const QString &keyValue,
                     const QString &column, bool value, bool force);
    // TDateTime is a double, so the date-time form has a name of its own; compared and
    // written as "yyyy-mm-dd hh:nn:ss".
    bool UpdateFieldDateTime(const QString &table, const QString &keyColumn, const QString &keyValue,
                             const QString &column, TDateTime value, bool force);
    // A text literal must not pick the bool form.
    bool UpdateField(const QString &table, const QString &keyColumn, const QString &keyValue,
                     const QString &column, const char *value, bool force)
    {
        return UpdateField(table, keyColumn, keyValue, column, QString::fromUtf8(value), force);
    }

    // Settings, one row of INI_SETTINGS per section and key.
    QString ReadSettingString(const QString &section, const QString &key, const QString &def);
    double ReadSettingFloat(const QString &section, const QString &key, double def);
    int ReadSettingInteger(const QString &section, const QString &key, int def);
    bool ReadSettingBool(const QString &section, const QString &key, bool def);
    // A serial port, stored by its system name or path; empty (or the old "0") is none.
    QString ReadPortSetting(const QString &section, const QString &key);
    bool WriteSettingString(const QString &section, const QString &key, const QString &value);
    bool WriteSettingFloat(const QString &section, const QString &key, double value);
    bool WriteSettingInteger(const QString &section, const QString &key, int value);
    bool WriteSettingBool(const QString &section, const QString &key, bool value);
    // Removes a setting, so that its default applies again; false when the statement failed.
    bool DeleteSetting(const QString &section, const QString &key);
    // Settings written or removed while the database is closed are not lost: the newest of
    // each key is held here (the write still gives false) until the program takes them to
    // store once the file opens.
    TSettingRows TakeHeldSettings();

    // Adds to the list each value of the column not already in it (stripped, whatever its case),
    // walking the rows in the order they were stored.
    void ListColumnValues(const QString &table, const QString &column, QStringList &list);
    // The same over the rows that meet the condition. The condition names columns and holds
    // '?' for each value; a condition with a quote or a semicolon in it is refused.
    void ListColumnValuesWhere(const QString &table, const QString &column, const QString &secondColumn,
                               const QString &condition, const TSqlParams &values, QStringList &list);

    QString CategoryName(int categoryId, const QString &def);
    // id below 0 adds a category and returns the key of the oldest category of that name
    // (its new key unless the name existed; 0 when it could not be added); otherwise renames
    // category id and returns the id.
    int StoreCategory(int categoryId, const QString &name);

    // Queues one event-log row stamped with the given time; it is stored in order by the
    // event log's writer, never holding up the caller. Ignored while the database is closed.
    void LogEvent(const QString &text, TDateTime when) { m_eventLog.Append(text, when); }
    // Returns once every event-log row queued so far is stored.
    void FlushEventLog() { m_eventLog.Flush(); }

    // One transaction on the connection. Never let the event loop run inside one.
    bool BeginTransaction() { return m_query.BeginTransaction(); }
    bool Commit() { return m_query.Commit(); }
    void Rollback() { m_query.Rollback(); }
    bool InTransaction() const { return m_query.InTransaction(); }
    int64_t LastInsertRowId() const { return m_query.LastInsertRowId(); }
    QString LastError() const { return m_query.LastError(); }
    // Why the last statement (or Open) failed, where the user can act on it.
    TDBFailure LastFailure() const { return m_query.LastFailure(); }
    void RollbackToSavepoint(const QString &name) { m_query.RollbackToSavepoint(name); }

    // How long a statement waits for a lock another program holds (milliseconds); a minute
    // unless set otherwise.
    void SetBusyTimeout(int milliseconds) { m_query.SetBusyTimeout(milliseconds); }
    int BusyTimeout() const { return m_query.BusyTimeout(); }

    // The schema, for the checks on names and for tests.
    static QStringList TableNames();
    static QList<TColumnDef> TableColumns(const QString &table);
    static bool IsKnownTable(const QString &table);
    static bool IsKnownColumn(const QString &table, const QString &column);
    static QString CreateTableStatement(const QString &table);

private:
    bool UpdateValue(const QString &table, const QString &keyColumn, const QString &keyValue,
                     const QString &column, const QVariant &value, bool force,
                     const std::function<bool()> &storedEquals);

    TSQLite3Query m_query;
    QString m_problem;
    TEventLogWriter m_eventLog;
    TSettingRows m_heldSettings;
};

// The program's one database.
extern TDBase *const DBase;

// Makes statements wait for a lock at most this long while it lives, then the wait before
// is back; for work that must not be held up long (the window's start).
class TDBLockWait
{
public:
    TDBLockWait(TDBase *db, int milliseconds)
        : m_db(db)
        , m_before(db->BusyTimeout())
    {
        m_db->SetBusyTimeout(milliseconds);
    }
    ~TDBLockWait() { m_db->SetBusyTimeout(m_before); }
    TDBLockWait(const TDBLockWait &) = delete;
    TDBLockWait &operator=(const TDBLockWait &) = delete;

private:
    TDBase *m_db;
    int m_before;
};

// Rolls an open transaction back unless it was committed; for early returns. Inside a
// transaction the caller already holds it becomes a savepoint, so a save can be part of a
// larger unit (an import) and still undo only its own work when it fails.
class TDBTransaction
{
public:
    explicit TDBTransaction(TDBase *db);
    ~TDBTransaction();
    bool Active() const { return m_active; }
    bool Commit();

private:
    TDBase *m_db;
    bool m_nested = false;
    bool m_active = false;
};
