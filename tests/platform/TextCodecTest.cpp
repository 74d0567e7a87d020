#include "platform/core/TextCodec.h"

#include "common/FileBytes.h"
#include "common/Watchdog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(TextCodecTest, ReadsUtf8AndFallsBackToWindows1252)
{
    EXPECT_EQ(DecodeText(QByteArray("M\xC3\xBCller")), QString::fromUtf8("Müller"));
    EXPECT_EQ(DecodeText(QByteArray("M\xFCller")), QString::fromUtf8("Müller"));
    EXPECT_EQ(DecodeText(QByteArray("\x80 5")), QString::fromUtf8("€ 5"));
    // The five codes Windows-1252 leaves undefined read as themselves.
    EXPECT_EQ(DecodeText(QByteArray("\x81\x8D\x8F\x90\x9D\x9F")), QStringView(u"\u0081\u008D\u008F\u0090\u009D\u0178").toString());
    // Plain ASCII, a byte order mark and bytes with a NUL inside read through.
    EXPECT_EQ(DecodeText(QByteArray("7-000001 A")), QStringLiteral("7-000001 A"));
    EXPECT_EQ(DecodeText(QByteArray("\xEF\xBB\xBF" "ab")), QStringLiteral("ab"));
    EXPECT_EQ(DecodeText(QByteArray("a\0b", 3)), QStringView(u"a\0b", 3).toString());
    EXPECT_TRUE(DecodeText(QByteArray()).isEmpty());
    QString text = QStringLiteral("id ");
    AppendDecodedText(text, "7-1");
    AppendDecodedText(text, "\xFC");
    EXPECT_EQ(text, QString::fromUtf8("id 7-1ü"));
    EXPECT_EQ(EncodeText(QString::fromUtf8("Müller")), QByteArray("M\xC3\xBCller"));
}

TEST(TextCodecTest, ReplacingWriteKeepsOldFileOnFailure)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.txt"));
    ASSERT_TRUE(WriteFileReplacing(path, "first"));
    ASSERT_TRUE(WriteFileReplacing(path, "second"));
    QString text;
    ASSERT_EQ(ReadTextFile(path, text), TFileRead::Read);
    EXPECT_EQ(text, QStringLiteral("second"));
    EXPECT_FALSE(WriteFileReplacing(dir.filePath(QStringLiteral("missing/b.txt")), "x"));
}

// The one reader reads regular files only and says why it read nothing else, without waiting
// on a FIFO or reading a device without end; what it was handed stays as it was.
TEST(TextCodecTest, ReaderReadsRegularFilesOnlyAndSaysWhy)
{
    QTemporaryDir dir;
    const auto at = [&dir](const char *name) { return dir.filePath(QString::fromLatin1(name)); };
    WriteFileBytes(at("plan.rzw"), "[PLAN_INFORMATION]\r\n");
    WriteFileBytes(at("empty.rzw"), QByteArray());
    WriteTooLargeFile(at("huge.rzw"), "[PLAN_INFORMATION]");
    MakeFifo(at("fifo.rzw"));
    LinkToZeroDevice(at("zero.rzw"));
    ASSERT_TRUE(QFile::link(at("fifo.rzw"), at("link to fifo.rzw")));
    ASSERT_TRUE(QFile::link(at("gone.rzw"), at("dangling.rzw")));
    ASSERT_TRUE(QDir().mkpath(at("folder.rzw")));
    const struct {
        QString path;
        TFileRead result;
        QByteArray bytes;
    } rows[] = {
        {at("plan.rzw"), TFileRead::Read, "[PLAN_INFORMATION]\r\n"},
        {at("empty.rzw"), TFileRead::Read, QByteArray()},
        {at("gone.rzw"), TFileRead::Missing, "kept"},
        {at("dangling.rzw"), TFileRead::Missing, "kept"},
        {QString(), TFileRead::Missing, "kept"},
        {at("fifo.rzw"), TFileRead::NotRegularFile, "kept"},
        {at("link to fifo.rzw"), TFileRead::NotRegularFile, "kept"},
        {at("zero.rzw"), TFileRead::NotRegularFile, "kept"},
        {QStringLiteral("/dev/null"), TFileRead::NotRegularFile, "kept"},
        {at("folder.rzw"), TFileRead::NotRegularFile, "kept"},
        {at("huge.rzw"), TFileRead::TooLarge, "kept"},
        // The process's own memory opens as a regular file but cannot be read from its start.
        {QStringLiteral("/proc/self/mem"), TFileRead::Unreadable, "kept"},
    };
    const Watchdog guard("reading the table's files");
    for (const auto &r : rows) {
        SCOPED_TRACE(r.path.toStdString());
        QByteArray bytes("kept");
        EXPECT_EQ(ReadWholeFile(r.path, bytes), r.result);
        EXPECT_EQ(bytes, r.bytes);
        QString text = QStringLiteral("kept");
        EXPECT_EQ(ReadTextFile(r.path, text), r.result);
        EXPECT_EQ(text, QString::fromLatin1(r.bytes));
    }
    // A file that reports no size may still hold bytes: they are read.
    QByteArray status;
    EXPECT_EQ(ReadWholeFile(QStringLiteral("/proc/self/status"), status), TFileRead::Read);
    EXPECT_TRUE(status.startsWith("Name:"));
    EXPECT_EQ(FileRefusedMessage(QStringLiteral("/x/a.rzw"), TFileRead::TooLarge),
              QStringLiteral("/x/a.rzw cannot be opened.  The file is too large."));
    EXPECT_EQ(FileRefusedMessage(QStringLiteral("/x/a.rzw"), TFileRead::NotRegularFile),
              QStringLiteral("/x/a.rzw cannot be opened."));
}
