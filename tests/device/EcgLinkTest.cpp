#include "device/Pcecglinkmodule.h"
#include "device/Signalstats.h"

#include "common/FileBytes.h"
#include "common/Watchdog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(SignalStats, BlocksOfFiveShareTheirEdgeValue)
{
    TSignalStats s;
    EXPECT_EQ(s.BlockMean, TSignalStats::kNotSet);
    EXPECT_EQ(s.Minimum, TSignalStats::kNotSet);
    // The first value is its own block mean until the first block of five closes.
    const float expectedBlockMean[9] = {1, 1, 1, 1, 3, 3, 3, 3, 7};
    for (int v = 1; v <= 9; ++v) {
        s.Add(float(v));
        EXPECT_EQ(s.BlockMean, expectedBlockMean[v - 1]) << "after " << v;
    }
    EXPECT_EQ(s.Minimum, 1.0f);
    EXPECT_EQ(s.Maximum, 9.0f);
    EXPECT_EQ(s.Count, 9.0f);
    EXPECT_EQ(s.Mean, 5.0f);
    EXPECT_EQ(s.LastValue, 9.0f);
}

TEST(SignalStats, NotSetValueAndResetKeepTheRange)
{
    TSignalStats s;
    s.Add(10);
    s.Add(20);
    // A value that is not set only marks the block mean.
    s.Add(TSignalStats::kNotSet);
    EXPECT_EQ(s.BlockMean, TSignalStats::kNotSet);
    EXPECT_EQ(s.Count, 2.0f);
    EXPECT_EQ(s.Mean, 15.0f);
    // After a reset the mean waits for a further value, while minimum and maximum carry on.
    s.Reset();
    EXPECT_EQ(s.Mean, TSignalStats::kNotSet);
    s.Add(4);
    EXPECT_EQ(s.Sum, 4.0f);
    EXPECT_EQ(s.Count, 1.0f);
    EXPECT_EQ(s.Minimum, 4.0f);
    EXPECT_EQ(s.Maximum, 20.0f);
    s.Add(6);
    EXPECT_EQ(s.Mean, 5.0f);
}

TEST(EcgLink, ParsesTheNumberAfterTheFirstColon)
{
    const struct { const char *line; bool ok; float value; } cases[] = {
        {"HR: 72.5", true, 72.5f},
        {"72.5", true, 72.5f},
        {"ST:-0.1", true, -0.1f},
        {"A: 1: 2", false, 0},
        {"HR: ---", false, 0},
        {"HR:", false, 0},
        {"", false, 0},
    };
    for (const auto &c : cases) {
        const std::optional<float> v = TPCECGLink::ParseLabelValue(QString::fromLatin1(c.line));
        EXPECT_EQ(v.has_value(), c.ok) << c.line;
        if (c.ok && v) {
            EXPECT_EQ(*v, c.value) << c.line;
        }
    }
}

TEST(EcgLink, IsBuiltInert)
{
    TPCECGLink link;
    EXPECT_TRUE(link.TransferFilePath.isEmpty());
    ASSERT_NE(link.PollTimer, nullptr);
    EXPECT_FALSE(link.PollTimer->isActive());
    EXPECT_EQ(link.PollTimer->interval(), 100);
    ASSERT_EQ(link.CandidatePaths.size(), 5);
    EXPECT_EQ(link.CandidatePaths[1], QStringLiteral("C:\\Program Files\\PCECG\\trnsf.txt"));
    EXPECT_TRUE(link.CandidatePaths[4].endsWith(QStringLiteral("\\AppData\\Local\\VirtualStore\\Program Files (x86)\\PCECG\\trnsf.txt")));
    // Without a path a poll reads nothing.
    link.PollTransferFile();
    EXPECT_EQ(link.Stats.Count, 0.0f);
    EXPECT_TRUE(link.Lines.isEmpty());
}

class EcgTransferFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        link.TransferFilePath = dir.filePath(QStringLiteral("trnsf.txt"));
        link.OnDataAvailable = [this]() { ++events; };
    }

    // Writes the file and dates it a given number of seconds after a fixed moment, as
    // the ECG program's next write would.
    void Write(const QByteArray &bytes, int second)
    {
        QFile f(link.TransferFilePath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        // Written out first, or the flush at close would stamp the file with the clock again.
        ASSERT_TRUE(f.flush());
        ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2026, 1, 2), QTime(10, 0, second)), QFileDevice::FileModificationTime));
    }

    QTemporaryDir dir;
    TPCECGLink link;
    int events = 0;
};

TEST_F(EcgTransferFile, ReadsOnlyAFileThatChangedSinceTheLastRead)
{
    link.PollTransferFile();   // no file yet
    EXPECT_EQ(link.Stats.Count, 0.0f);

    Write("HR: 72.5\r\nST: -0.2\r\nX:3\r\nY:4\r\nextra\r\n", 0);
    link.PollTransferFile();
    EXPECT_EQ(link.Lines.size(), 5);
    EXPECT_EQ(link.Values[0], 72.5f);
    EXPECT_EQ(link.Values[1], -0.2f);
    EXPECT_EQ(link.Values[3], 4.0f);
    EXPECT_EQ(link.Stats.Count, 1.0f);
    EXPECT_EQ(events, 1);

    // Unchanged: not read again.
    link.PollTransferFile();
    link.PollTransferFile();
    EXPECT_EQ(link.Stats.Count, 1.0f);
    EXPECT_EQ(events, 1);

    // The next write is read.
    Write("HR: 80\r\n", 1);
    link.PollTransferFile();
    EXPECT_EQ(link.Lines, QStringList{QStringLiteral("HR: 80")});
    EXPECT_EQ(link.Values[0], 80.0f);
    EXPECT_EQ(link.Values[1], -0.2f);   // lines the file lacks leave their values
    EXPECT_EQ(link.Stats.Count, 2.0f);
    EXPECT_EQ(link.Stats.Mean, 76.25f);
    EXPECT_EQ(events, 2);
    EXPECT_EQ(link.ReadErrorCount, 0);
    EXPECT_EQ(link.OpenErrorCount, 0);
}

TEST_F(EcgTransferFile, OnlyAFailedFirstLineOrOpenKeepsTheStatisticsOut)
{
    Write("HR: 70\n", 0);
    link.PollTransferFile();
    ASSERT_EQ(link.Stats.Count, 1.0f);

    // The second line does not parse: the values before it are taken, the first value still
    // reaches the statistics and the listener, and the same file is not read again.
    Write("HR: 90\nST: n/a\nX: 5\n", 1);
    link.PollTransferFile();
    EXPECT_EQ(link.ReadErrorCount, 1);
    EXPECT_EQ(link.Values[0], 90.0f);
    EXPECT_EQ(link.Values[2], 0.0f);
    EXPECT_EQ(link.Stats.Count, 2.0f);
    EXPECT_EQ(link.Stats.LastValue, 90.0f);
    EXPECT_EQ(events, 2);
    link.PollTransferFile();
    EXPECT_EQ(link.ReadErrorCount, 1);

    // A failed first line keeps the old first value out of the statistics.
    Write("HR: --\n", 2);
    link.PollTransferFile();
    EXPECT_EQ(link.ReadErrorCount, 2);
    EXPECT_EQ(link.Stats.Count, 2.0f);
    EXPECT_EQ(events, 2);

    // A transfer path that cannot be opened as a file counts as an open error, and the
    // file written there afterwards is read.
    ASSERT_TRUE(QFile::remove(link.TransferFilePath));
    ASSERT_TRUE(QDir().mkdir(link.TransferFilePath));
    link.PollTransferFile();
    EXPECT_EQ(link.OpenErrorCount, 1);
    EXPECT_EQ(link.Stats.Count, 2.0f);
    ASSERT_TRUE(QDir().rmdir(link.TransferFilePath));
    Write("HR: 75\n", 3);
    link.PollTransferFile();
    EXPECT_EQ(link.Stats.Count, 3.0f);
    EXPECT_EQ(link.Stats.LastValue, 75.0f);
    EXPECT_EQ(events, 3);
}

// A FIFO or a device under the transfer file's name is never waited on: it counts as a
// file that cannot be opened, and nothing is read from it.
TEST_F(EcgTransferFile, NoRegularFileIsAnOpenErrorAndNeverWaitedOn)
{
    for (const SpecialFileKind &kind : kSpecialFiles) {
        SCOPED_TRACE(kind.name);
        QFile::remove(link.TransferFilePath);
        kind.make(link.TransferFilePath);
        const int openErrors = link.OpenErrorCount;
        {
            Watchdog guard(std::string("the ECG transfer file as a ") + kind.name);
            link.PollTransferFile();
        }
        EXPECT_EQ(link.OpenErrorCount, openErrors + 1);
        EXPECT_TRUE(link.Lines.isEmpty());
        EXPECT_EQ(link.Stats.Count, 0.0f);
    }
}

} // namespace
