#include "Sqlite3queryclass.h"

#include "platform/core/NumberFormat.h"
#include "platform/core/TextCodec.h"

#include <QDebug>
#include <sqlite3.h>

namespace {

// Prepared statements kept per connection before the cache is flushed; callers that
// still build their text from values would otherwise grow it without bound.
constexpr int kMaxPreparedStatements = 200;

bool OnlyBlanksOrSemicolons(const char *tail)
{
    for (const char *p = tail; p && *p; ++p)
        if (!(*p == ';' || *p == ' ' || *p == '\t' || *p == '\r' || *p == '\n'))
            return false;
    return true;
}

} // namespace

TSQLite3Query::TSQLite3Query() = default;

TSQLite3Query::~TSQLite3Query()
{
    CloseDatabase();
}

bool TSQLite3Query::CheckDatabase() const
{
    if (m_db)
        return true;
    qWarning("Database not open");
    return false;
}

bool TSQLite3Query::CheckQuery() const
{
    if (m_stmt)
        return true;
    qWarning("Query not open");
    return false;
}

void TSQLite3Query::NoteError()
{
    m_lastError = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("Database not open");
    m_lastErrorCode = m_db ? sqlite3_errcode(m_db) : SQLITE_MISUSE;
}

void TSQLite3Query::NoteMisuse(const QString &message)
{
    m_lastError = message;
    m_lastErrorCode = SQLITE_MISUSE;
}

bool TSQLite3Query::OpenDatabase(const QString &path)
{
    CloseDatabase();
    sqlite3 *db = nullptr;
    const QByteArray file = path.toUtf8();
    const int rc = sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        m_lastError = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        m_lastErrorCode = rc;
        // The library may hand back a connection even on failure; it must never count as open.
        sqlite3_close(db);
        return false;
    }
    m_db = db;
    sqlite3_busy_timeout(m_db, m_busyTimeout);
    return true;
}

void TSQLite3Query::CloseDatabase()
{
    if (!m_db)
        return;
    FinalizeAll();
    sqlite3_close(m_db);
    m_db = nullptr;
}

void TSQLite3Query::SetBusyTimeout(int milliseconds)
{
    m_busyTimeout = milliseconds;
    if (m_db)
        sqlite3_busy_timeout(m_db, milliseconds);
}

sqlite3_stmt *TSQLite3Query::PrepareStatement(const QString &sql)
{
    if (!CheckDatabase())
        return nullptr;
    if (sqlite3_stmt *cached = m_prepared.value(sql, nullptr))
        return cached;
    if (m_prepared.size() >= kMaxPreparedStatements)
        FinalizeAll();

    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    const char *tail = nullptr;
    if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &stmt, &tail) != SQLITE_OK || !stmt) {
        NoteError();
        sqlite3_finalize(stmt);
        return nullptr;
    }
    // One statement per call: nothing in a text can end it and start another one.
    if (!OnlyBlanksOrSemicolons(tail)) {
        NoteMisuse(QStringLiteral("more than one statement in one call"));
        sqlite3_finalize(stmt);
        return nullptr;
    }
    m_prepared.insert(sql, stmt);
    return stmt;
}

bool TSQLite3Query::Bind(sqlite3_stmt *stmt, const TSqlParams &params)
{
    if (sqlite3_bind_parameter_count(stmt) != params.size()) {
        NoteMisuse(QStringLiteral("wrong number of values for the statement"));
        return false;
    }
    for (int i = 0; i < params.size(); ++i) {
        const QVariant &v = params.at(i);
        const int n = i + 1;
        int rc = SQLITE_OK;
        if (v.isNull()) {
            rc = sqlite3_bind_null(stmt, n);
        } else {
            switch (v.typeId()) {
            case QMetaType::Bool:
                rc = sqlite3_bind_int(stmt, n, v.toBool() ? 1 : 0);
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::Char:
            case QMetaType::SChar:
            case QMetaType::UChar:
            case QMetaType::Long:
            case QMetaType::LongLong:
            case QMetaType::ULong:
            case QMetaType::ULongLong:
                rc = sqlite3_bind_int64(stmt, n, v.toLongLong());
                break;
            case QMetaType::Float:
            case QMetaType::Double:
                rc = sqlite3_bind_double(stmt, n, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                rc = sqlite3_bind_text(stmt, n, b.constData(), int(b.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QByteArray b = EncodeText(v.toString());
                rc = sqlite3_bind_text(stmt, n, b.constData(), int(b.size()), SQLITE_TRANSIENT);
                break;
            }
            }
        }
        if (rc != SQLITE_OK) {
            NoteError();
            return false;
        }
    }
    return true;
}

void TSQLite3Query::ReleaseStatement()
{
    if (m_stmt) {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        m_stmt = nullptr;
    }
    m_eof = true;
    m_columnCount = 0;
    m_names.clear();
}

void TSQLite3Query::FinalizeAll()
{
    ReleaseStatement();
    for (sqlite3_stmt *stmt : std::as_const(m_prepared))
        sqlite3_finalize(stmt);
    m_prepared.clear();
}

int TSQLite3Query::ExecSQL(const QString &sql, bool scalar, const TSqlParams &params)
{
    if (!CheckDatabase())
        return -1;
    ReleaseStatement();
    if (scalar) {
        int result = -1;
        if (OpenQuery(sql, params) && m_columnCount > 0 && !FieldIsNull(0))
            result = StrToIntDef(FieldText(0), -1);
        ReleaseStatement();
        return result;
    }

    sqlite3_stmt *stmt = PrepareStatement(sql);
    if (!stmt)
        return -1;
    if (!Bind(stmt, params)) {
        sqlite3_clear_bindings(stmt);
        return -1;
    }
    int rc;
    do {
        rc = sqlite3_step(stmt);
    } while (rc == SQLITE_ROW);
    if (rc != SQLITE_DONE)
        NoteError();
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return rc == SQLITE_DONE ? sqlite3_changes(m_db) : -1;
}

bool TSQLite3Query::TableExists(const QString &name)
{
    return ExecSQL(QStringLiteral("select count(*) from sqlite_master where type='table' and name=?;"), true,
                   {name}) > 0;
}

bool TSQLite3Query::OpenQuery(const QString &sql, const TSqlParams &params)
{
    if (!CheckDatabase())
        return false;
    ReleaseStatement();
    sqlite3_stmt *stmt = PrepareStatement(sql);
    if (!stmt)
        return false;
    if (!Bind(stmt, params)) {
        sqlite3_clear_bindings(stmt);
        return false;
    }
    m_stmt = stmt;
    const int rc = sqlite3_step(stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        NoteError();
        ReleaseStatement();
        return false;
    }
    m_columnCount = sqlite3_column_count(stmt);
    m_names.resize(m_columnCount);
    for (int i = 0; i < m_columnCount; ++i)
        m_names[i] = QString::fromUtf8(sqlite3_column_name(stmt, i)).trimmed().toUpper();
    m_eof = rc != SQLITE_ROW;
    return !m_eof;
}

void TSQLite3Query::CloseQuery()
{
    ReleaseStatement();
}

bool TSQLite3Query::NextRow()
{
    if (!CheckDatabase() || !CheckQuery())
        return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE) {
        m_eof = true;
        return false;
    }
    NoteError();
    ReleaseStatement();
    return false;
}

bool TSQLite3Query::ValidColumn(int index) const
{
    return m_stmt && index >= 0 && index < m_columnCount;
}

QString TSQLite3Query::FieldName(int index) const
{
    return ValidColumn(index) ? m_names.at(index) : QString();
}

int TSQLite3Query::FieldIndex(const QString &name) const
{
    if (!m_stmt)
        return -1;
    const QString wanted = name.trimmed().toUpper();
    if (wanted.isEmpty())
        return -1;
    for (int i = 0; i < m_columnCount; ++i)
        if (m_names.at(i) == wanted)
            return i;
    return -1;
}

int TSQLite3Query::FieldType(int index) const
{
    if (!ValidColumn(index) || m_eof)
        return ftNull;
    return sqlite3_column_type(m_stmt, index);
}

bool TSQLite3Query::FieldIsNull(int index) const
{
    return FieldType(index) == ftNull;
}

QString TSQLite3Query::FieldText(int index) const
{
    const QByteArrayView bytes = FieldBytes(index);
    return bytes.isNull() ? QString() : DecodeText(bytes);
}

QByteArrayView TSQLite3Query::FieldBytes(int index) const
{
    if (!ValidColumn(index) || m_eof)
        return {};
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, index));
    const int size = sqlite3_column_bytes(m_stmt, index);
    return text ? QByteArrayView(text, size) : QByteArrayView();
}

int TSQLite3Query::FieldAsInteger(int index, int def) const
{
    if (!ValidColumn(index) || m_eof)
        return def;
    // Only a 0 can be a NULL: the type is asked for then alone (each call takes the lock).
    const int value = sqlite3_column_int(m_stmt, index);
    return value == 0 && sqlite3_column_type(m_stmt, index) == SQLITE_NULL ? def : value;
}

double TSQLite3Query::FieldAsFloat(int index, double def) const
{
    if (FieldIsNull(index))
        return def;
    return sqlite3_column_double(m_stmt, index);
}

QString TSQLite3Query::FieldAsString(int index, const QString &def) const
{
    if (FieldIsNull(index))
        return def;
    return FieldText(index);
}

TDateTime TSQLite3Query::FieldAsDateTime(int index, TDateTime def) const
{
    if (FieldIsNull(index))
        return def;
    const std::optional<TDateTime> value = ScanDateTime(FieldText(index));
    return value ? *value : def;
}

bool TSQLite3Query::BeginTransaction()
{
    // Take the write lock at once, so a second writer waits here rather than failing later.
    return ExecSQL(QStringLiteral("BEGIN IMMEDIATE;"), false) >= 0;
}

bool TSQLite3Query::Commit()
{
    if (ExecSQL(QStringLiteral("COMMIT;"), false) >= 0)
        return true;
    Rollback();
    return false;
}

void TSQLite3Query::Rollback()
{
    if (!InTransaction())
        return;
    ReleaseStatement();
    const QString error = m_lastError;
    const int code = m_lastErrorCode;
    ExecSQL(QStringLiteral("ROLLBACK;"), false);
    m_lastError = error;
    m_lastErrorCode = code;
}

void TSQLite3Query::RollbackToSavepoint(const QString &name)
{
    const QString error = m_lastError;
    const int code = m_lastErrorCode;
    // Both fail harmlessly when the library already rolled the whole transaction back.
    ExecSQL(QStringLiteral("ROLLBACK TO %1;").arg(name), false);
    ExecSQL(QStringLiteral("RELEASE %1;").arg(name), false);
    m_lastError = error;
    m_lastErrorCode = code;
}

TDBFailure TSQLite3Query::LastFailure() const
{
    switch (m_lastErrorCode & 0xff) {
    case SQLITE_FULL: return TDBFailure::DiskFull;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return TDBFailure::InUse;
    default: return TDBFailure::Other;
    }
}

bool TSQLite3Query::InTransaction() const
{
    return m_db && !sqlite3_get_autocommit(m_db);
}

int64_t TSQLite3Query::LastInsertRowId() const
{
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}
