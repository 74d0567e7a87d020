#pragma once

#include <QString>

struct sqlite3;
struct sqlite3_stmt;

// A database file that already holds `tests` stored tests, as a clinic's file does after
// years of use: every test row filled, 60 sample rows and 21 level rows per test, ten tests
// per customer, 20 trainers, 8 categories, tests spread over the days and seven devices
// (serial numbers 100 to 106, so they never share an identity with a benchmark's own tests).
// Made once per size with bare inserts; open copies of it with TempDataBase.
QString StoredTestsFile(int tests);

// A prepared insert of whole rows into one table of the schema on a bare connection; values
// are bound by column number from 1 to Columns(), and Step runs it and readies it for the
// next row.
class TBareInsert
{
public:
    TBareInsert(sqlite3 *db, const char *table);
    ~TBareInsert();
    TBareInsert(const TBareInsert &) = delete;
    TBareInsert &operator=(const TBareInsert &) = delete;
    TBareInsert &Null(int column);
    TBareInsert &Int(int column, long long value);
    TBareInsert &Text(int column, const QString &value);
    TBareInsert &Real(int column, double value);
    bool Step();
    int Columns() const { return m_columns; }

private:
    int m_columns;
    sqlite3_stmt *m_stmt = nullptr;
};
