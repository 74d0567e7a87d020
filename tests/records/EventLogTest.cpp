#include "records/EventLogWriter.h"
#include "records/PatientInformation.h"
#include "records/TarvexDataModule.h"

#include "RawDb.h"
#include "common/SlowDiskVfs.h"
#include "common/TempProgramFolder.h"
#include "common/TestRecords.h"
#include "common/WaitUntil.h"
#include "platform/core/NumberFormat.h"

#include <csignal>
#include <thread>
#include <gtest/gtest.h>

namespace {

constexpr int kWait = 60000;

QString Line(int i)
{
    return FormatC("Status Update: %d", i);
}

// Row i is stamped i seconds after the first.
TDateTime When(int i)
{
    return EncodeDateTime(2024, 3, 1, 9, 0, 0) + i / 86400.0;
}

// The rows as "text|time", oldest key first.
QStringList Rows(const QString &path)
{
    RawDb raw(path);
    return raw.rows(QStringLiteral("select EVENT, TIMEMARK from EVENT_LOG order by EVENTKEY"));
}

QStringList Expected(int first, int count)
{
    QStringList out;
    for (int i = first; i < first + count; ++i)
        out << Line(i) + QLatin1Char('|') + FormatDateTimeISO(When(i));
    return out;
}

void Log(TDBase &db, int first, int count)
{
    for (int i = first; i < first + count; ++i)
        db.LogEvent(Line(i), When(i));
}

void Log(TEventLogWriter &writer, int first, int count)
{
    for (int i = first; i < first + count; ++i)
        writer.Append(Line(i), When(i));
}

class EventLogTest : public ::testing::Test
{
protected:
    void TearDown() override { DBase->Close(); }
    // The program's database file with its tables, closed, for a writer of the test's own.
    static QString ClosedDataBase()
    {
        EXPECT_TRUE(DBase->OpenProgramDataBase());
        DBase->Close();
        return DataBaseFilePath();
    }

    TempProgramFolder folder;
};

} // namespace

TEST_F(EventLogTest, StoresRowsInTheOrderLoggedWithTheirOwnTimes)
{
    ASSERT_TRUE(DBase->OpenProgramDataBase());
    Log(*DBase, 0, 300);
    DBase->FlushEventLog();
    EXPECT_EQ(Rows(DataBaseFilePath()), Expected(0, 300));
    // Still a rollback-journal file, as every earlier version of the program reads it.
    EXPECT_EQ(RawDb(DataBaseFilePath()).rows(QStringLiteral("pragma journal_mode")), QStringList{"delete"});
    // Closed, the log takes nothing and keeps what it has.
    DBase->Close();
    Log(*DBase, 300, 1);
    EXPECT_EQ(Rows(DataBaseFilePath()), Expected(0, 300));
}

TEST_F(EventLogTest, LoggingNeverWaitsForTheDisk)
{
    TSlowDiskVfs disk;
    ASSERT_TRUE(DBase->OpenProgramDataBase());
    disk.CloseGate();
    Log(*DBase, 0, 1);
    // The writer is stuck on the disk; the window goes on logging.
    ASSERT_TRUE(WaitUntil([&] { return disk.SyncsWaiting() > 0; }, kWait));
    Log(*DBase, 1, 49);
    disk.OpenGate();
    DBase->FlushEventLog();
    EXPECT_EQ(Rows(DataBaseFilePath()), Expected(0, 50));
    DBase->Close();
}

TEST_F(EventLogTest, ClosingStoresEveryRowStillQueued)
{
    TSlowDiskVfs disk;
    const QString path = ClosedDataBase();
    TEventLogWriter writer;
    ASSERT_TRUE(writer.Open(path));
    disk.CloseGate();
    Log(writer, 0, 1);
    ASSERT_TRUE(WaitUntil([&] { return disk.SyncsWaiting() > 0; }, kWait));
    Log(writer, 1, 99);
    // The disk lets the writer go on only once the close has begun.
    std::thread opener([&] {
        while (writer.IsOpen())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        disk.OpenGate();
    });
    writer.Close();
    opener.join();
    EXPECT_EQ(Rows(path), Expected(0, 100));
}

TEST_F(EventLogTest, RowsWaitWhileAnotherConnectionHoldsTheFile)
{
    TSlowDiskVfs disk;
    const QString path = ClosedDataBase();
    RawDb holder(path);
    ASSERT_TRUE(holder.exec("BEGIN EXCLUSIVE;"));
    TEventLogWriter writer;
    // No busy wait: every try meets the lock at once, and the rows must outlast the refusals.
    ASSERT_TRUE(writer.Open(path, 0));
    Log(writer, 0, 10);
    ASSERT_TRUE(WaitUntil([&] { return disk.RefusedLocks() >= 3; }, kWait));
    ASSERT_TRUE(holder.exec("COMMIT;"));
    writer.Flush();
    writer.Close();
    EXPECT_EQ(Rows(path), Expected(0, 10));
}

TEST_F(EventLogTest, SavesAndTheLogShareTheFile)
{
    TSlowDiskVfs disk;
    ASSERT_TRUE(DBase->OpenProgramDataBase());
    // Each commit of the log takes a while, so the saves meet it holding the file.
    disk.SetSyncDelay(std::chrono::milliseconds(2));
    for (int k = 0; k < 5; ++k) {
        Log(*DBase, 40 * k, 40);
        TPatientInformation test = ExerciseFixture(true);
        test.TestRecord.Test_ID = uint16_t(100 + k);
        EXPECT_TRUE(test.SaveToDataBase()) << k;
    }
    DBase->FlushEventLog();
    EXPECT_EQ(DBase->Exec(QStringLiteral("select count(*) from TEST_RESULTS;"), true), 5);
    DBase->Close();
    EXPECT_EQ(Rows(DataBaseFilePath()), Expected(0, 200));
}

TEST_F(EventLogTest, ACrashKeepsEveryStoredRowAndAnUnbrokenFile)
{
    const QString path = folder.filePath(QStringLiteral("crash.db"));
    // The child process logs, waits for the first rows to be stored, logs on and is killed
    // while its writer may be in the middle of a batch.
    EXPECT_EXIT(
        {
            TDBase db;
            if (!db.Open(path))
                std::_Exit(1);
            Log(db, 0, 100);
            db.FlushEventLog();
            Log(db, 100, 100);
            std::raise(SIGKILL);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    {
        RawDb raw(path);
        EXPECT_EQ(raw.rows(QStringLiteral("pragma integrity_check")), QStringList{"ok"});
    }
    const QStringList stored = Rows(path);
    ASSERT_GE(stored.size(), 100);
    // Whatever came after the last wait is there from its start, in order, without gaps.
    EXPECT_EQ(stored, Expected(0, int(stored.size())));
    ASSERT_TRUE(DBase->Open(path));
    Log(*DBase, 200, 1);
    DBase->Close();
    EXPECT_EQ(Rows(path).size(), stored.size() + 1);
}
