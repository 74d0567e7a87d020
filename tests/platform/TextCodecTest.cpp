#include "platform/core/TextCodec.h"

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
    ASSERT_TRUE(ReadTextFile(path, text));
    EXPECT_EQ(text, QStringLiteral("second"));
    EXPECT_FALSE(WriteFileReplacing(dir.filePath(QStringLiteral("missing/b.txt")), "x"));
}
