#pragma once

#include <QString>
#include <QStringList>
#include <sqlite3.h>

// Runs statements on a file without the program's layer, to build old files and look inside.
class RawDb
{
public:
    explicit RawDb(const QString &path) { sqlite3_open(path.toUtf8().constData(), &m_db); }
    ~RawDb() { sqlite3_close(m_db); }
    bool exec(const char *sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    // Rows of a query, each as "a|b|c" with NULL shown as "<null>".
    QStringList rows(const QString &sql)
    {
        QStringList out;
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            return {QStringLiteral("<error>")};
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList cells;
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                cells << (sqlite3_column_type(st, i) == SQLITE_NULL
                              ? QStringLiteral("<null>")
                              : QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i))));
            out << cells.join(QLatin1Char('|'));
        }
        sqlite3_finalize(st);
        return out;
    }
    // Every row of every listed table, for before-and-after comparisons.
    QStringList dump(const QStringList &tables)
    {
        QStringList out;
        for (const QString &t : tables)
            out << QStringLiteral("[%1]").arg(t) << rows(QStringLiteral("select * from %1 order by 1").arg(t));
        return out;
    }
    QStringList columns(const char *table) { return rows(QStringLiteral("select name from pragma_table_info('%1')").arg(QLatin1String(table))); }

private:
    sqlite3 *m_db = nullptr;
};
