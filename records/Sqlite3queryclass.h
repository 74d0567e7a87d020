#pragma once

#include "platform/core/DateTime.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <cstdint>

struct sqlite3;
struct sqlite3_stmt;

// Values for the '?' placeholders of a statement, in order. Texts are bound as UTF-8,
// integers and bools as integers, floats and doubles as reals, a null QVariant as NULL.
using TSqlParams = QVariantList;

// The cause of a failure, where the user can do something about it.
enum class TDBFailure {
    Other,
    DiskFull,   // no room left for the file or its journal
    InUse,      // another program held the file locked beyond the busy timeout
};

// One SQLite connection and at most one open query on it. Statements are prepared once
// and kept, so a statement that runs again (a sample row, a setting) is only re-bound.
// Failures are quiet values: a statement that fails gives -1 or false, a query that fails
// yields no rows, and every reader gives the caller's default for a missing row, a
// missing column or NULL.
class TSQLite3Query
{
public:
    enum { ftInteger = 1, ftFloat = 2, ftText = 3, ftBlob = 4, ftNull = 5 };

    TSQLite3Query();
    ~TSQLite3Query();
    TSQLite3Query(const TSQLite3Query &) = delete;
    TSQLite3Query &operator=(const TSQLite3Query &) = delete;

    // False (with a warning) when no database is open.
    bool CheckDatabase() const;
    // False (with a warning) when no query is open.
    bool CheckQuery() const;

    bool OpenDatabase(const QString &path);
    void CloseDatabase();
    bool IsOpen() const { return m_db != nullptr; }
    void SetBusyTimeout(int milliseconds);
    int BusyTimeout() const { return m_busyTimeout; }

    // Runs one statement. Plain: the number of rows changed, -1 on failure. Scalar: the
    // first column of the first row as an integer, -1 when there is none or it is no integer.
    // A text holding more than one statement is refused (-1).
    int ExecSQL(const QString &sql, bool scalar, const TSqlParams &params = {});
    int ColumnCount() const { return m_columnCount; }
    bool TableExists(const QString &name);

    // Opens a query and steps to its first row; true when there is one.
    bool OpenQuery(const QString &sql, const TSqlParams &params = {});
    void CloseQuery();
    bool NextRow();
    bool Eof() const { return m_eof; }

    int FieldIndex(const QString &name) const;
    QString FieldName(int index) const;
    int FieldType(int index) const;
    bool FieldIsNull(int index) const;
    QString FieldText(int index) const;
    // The stored text's bytes without a copy, valid until the next row; empty for NULL.
    // For readers of many rows that decode only what they show.
    QByteArrayView FieldBytes(int index) const;

    int FieldAsInteger(int index, int def) const;
    double FieldAsFloat(int index, double def) const;
    QString FieldAsString(int index, const QString &def) const;
    // A stored text that makes no valid date gives the default.
    TDateTime FieldAsDateTime(int index, TDateTime def) const;

    int FieldAsInteger(const QString &name, int def) const { return FieldAsInteger(FieldIndex(name), def); }
    double FieldAsFloat(const QString &name, double def) const { return FieldAsFloat(FieldIndex(name), def); }
    QString FieldAsString(const QString &name, const QString &def) const { return FieldAsString(FieldIndex(name), def); }
    TDateTime FieldAsDateTime(const QString &name, TDateTime def) const { return FieldAsDateTime(FieldIndex(name), def); }

    // Transactions. Commit returns false (and rolls back) when the commit fails.
    bool BeginTransaction();
    bool Commit();
    void Rollback();
    bool InTransaction() const;
    // Undoes the work since the savepoint and ends it; the failure noted before stays the
    // last one, so the caller still learns why the work failed.
    void RollbackToSavepoint(const QString &name);

    // Key of the row added by the last successful INSERT on this connection.
    int64_t LastInsertRowId() const;
    // The library's message for the last failure, for logs and tests.
    QString LastError() const { return m_lastError; }
    // The library's result code of the last failure (SQLITE_BUSY when another connection
    // held the file too long).
    int LastErrorCode() const { return m_lastErrorCode; }
    TDBFailure LastFailure() const;

private:
    sqlite3_stmt *PrepareStatement(const QString &sql);
    bool Bind(sqlite3_stmt *stmt, const TSqlParams &params);
    void ReleaseStatement();
    void FinalizeAll();
    bool ValidColumn(int index) const;
    void NoteError();
    void NoteMisuse(const QString &message);

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    bool m_eof = true;
    int m_columnCount = 0;
    int m_busyTimeout = 60000;
    QString m_lastError;
    int m_lastErrorCode = 0;
    QHash<QString, sqlite3_stmt *> m_prepared;
    QList<QString> m_names;   // upper-cased column names of the open query
};
