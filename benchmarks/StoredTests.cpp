#include "StoredTests.h"

#include "TempDataBase.h"
#include "platform/core/DateTime.h"
#include "platform/core/NumberFormat.h"
#include "records/PatientInformation.h"

#include <map>
#include <memory>
#include <sqlite3.h>

namespace {

constexpr int kStoredSamples = 60;
constexpr int kTestsPerCustomer = 10;
constexpr int kTrainers = 20;
constexpr int kCategories = 8;

} // namespace

TBareInsert::TBareInsert(sqlite3 *db, const char *table)
    : m_columns(int(TDBase::TableColumns(QString::fromLatin1(table)).size()))
{
    QString sql = QStringLiteral("insert into %1 values(?").arg(QString::fromLatin1(table));
    for (int c = 1; c < m_columns; ++c)
        sql += QStringLiteral(",?");
    sql += QStringLiteral(");");
    sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &m_stmt, nullptr);
}

TBareInsert::~TBareInsert()
{
    sqlite3_finalize(m_stmt);
}

TBareInsert &TBareInsert::Null(int column)
{
    sqlite3_bind_null(m_stmt, column);
    return *this;
}

TBareInsert &TBareInsert::Int(int column, long long value)
{
    sqlite3_bind_int64(m_stmt, column, value);
    return *this;
}

TBareInsert &TBareInsert::Text(int column, const QString &value)
{
    const QByteArray b = value.toUtf8();
    sqlite3_bind_text(m_stmt, column, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    return *this;
}

TBareInsert &TBareInsert::Real(int column, double value)
{
    sqlite3_bind_double(m_stmt, column, value);
    return *this;
}

bool TBareInsert::Step()
{
    const bool done = sqlite3_step(m_stmt) == SQLITE_DONE;
    sqlite3_reset(m_stmt);
    return done;
}

namespace {

bool Fill(sqlite3 *db, int tests)
{
    const int customers = (tests + kTestsPerCustomer - 1) / kTestsPerCustomer;
    TBareInsert category(db, "CATEGORY_VALUES");
    TBareInsert user(db, "USER_INFO");
    TBareInsert test(db, "TEST_RESULTS");
    TBareInsert sample(db, "TIMED_15_SEC_DATA_TABLE");
    TBareInsert level(db, "METABOLIC_LEVEL_TABLE");
    bool ok = true;
    for (int c = 1; c <= kCategories; ++c)
        ok = category.Int(1, c).Text(2, FormatC("Group %d", c)).Step() && ok;
    // Customers have keys 1 .. customers, the trainers the keys after them.
    for (int p = 1; p <= customers + kTrainers; ++p) {
        const bool trainer = p > customers;
        user.Int(1, p).Text(2, FormatC("Stored%d", p)).Text(3, FormatC("Person%05d", p)).Text(4, QStringLiteral("K"));
        user.Text(5, QStringLiteral("1980-05-17")).Int(6, 700 + p % 300).Int(7, 680).Int(8, 150 + p % 50);
        user.Int(9, 1 + p % 2).Int(10, trainer ? 1 : 0).Text(11, QString()).Int(12, 0).Int(13, 1 + p % kCategories);
        user.Text(14, QString()).Text(15, QString()).Int(16, 1 + p % 4);
        ok = user.Step() && ok;
    }
    const TDateTime first = EncodeDate(2010, 1, 1);
    for (int k = 1; k <= tests; ++k) {
        const int serial = 100 + k % 7;
        const int trashed = k % 50 == 0 ? 1 : 0;
        test.Int(1, k).Text(2, FormatC("%d-%06d", serial, k)).Text(3, QStringLiteral("3.05.36")).Text(4, QStringLiteral("3.03.00"));
        test.Text(5, FormatDateTimeISO(first + k * 0.11 + 0.3)).Text(6, FormatC("%d", serial)).Int(7, k).Int(8, 1 + k % 5);
        test.Int(9, customers + 1 + k % kTrainers).Int(10, 1 + (k - 1) / kTestsPerCustomer);
        for (int c = 11; c <= test.Columns(); ++c)
            test.Int(c, (k * 31 + c * 7) % 400);
        test.Int(91, kStoredSamples).Int(92, trashed).Int(93, 1 + k % kCategories).Int(94, 0);
        test.Text(95, QString()).Text(96, QString());
        ok = test.Step() && ok;
        for (int i = 0; i < kStoredSamples; ++i) {
            sample.Text(1, FormatC("%d-%d", k, i)).Int(2, k).Int(3, i);
            for (int c = 4; c <= 15; ++c)
                sample.Int(c, 500 + i * 10 + c);
            sample.Real(16, 25.0 + i).Real(17, 6.5).Real(18, 1.5);
            for (int c = 19; c <= sample.Columns(); ++c)
                sample.Int(c, trashed);
            ok = sample.Step() && ok;
        }
        for (int i = 0; i < kMetabolicLevels; ++i) {
            level.Text(1, FormatC("%d-%d", k, i)).Int(2, k).Int(3, i).Int(4, 90 + 5 * i).Int(5, 300 + 20 * i).Int(6, 20 + 3 * i);
            for (int c = 7; c <= level.Columns(); ++c)
                level.Int(c, trashed);
            ok = level.Step() && ok;
        }
    }
    return ok;
}

} // namespace

QString StoredTestsFile(int tests)
{
    struct TMade {
        std::unique_ptr<QTemporaryDir> Dir;
        QString Path;
    };
    static std::map<int, TMade> made;
    const auto found = made.find(tests);
    if (found != made.end())
        return found->second.Path;

    TMade file;
    {
        // The program makes the schema, so the file is what this version writes.
        TempDataBase schema;
        if (!schema.ok())
            return QString();
        DBase->Close();
        file.Dir = std::make_unique<QTemporaryDir>();
        file.Path = file.Dir->filePath(QStringLiteral("stored.db"));
        if (!QFile::copy(DataBaseFilePath(), file.Path))
            return QString();
    }
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open(file.Path.toUtf8().constData(), &db) == SQLITE_OK;
    ok = ok && sqlite3_exec(db, "PRAGMA synchronous=OFF; BEGIN;", nullptr, nullptr, nullptr) == SQLITE_OK;
    ok = ok && Fill(db, tests);
    ok = ok && sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    if (!ok)
        return QString();
    const QString path = file.Path;
    made.emplace(tests, std::move(file));
    return path;
}
