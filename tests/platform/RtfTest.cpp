#include "platform/ui/Rtf.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

// What the office-information editor writes comes back with its text and attributes.
TEST(Rtf, EditorTextSurvivesWriteAndRead)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat plain;
    plain.setFontFamilies({QStringLiteral("Arial")});
    plain.setFontPointSize(10);
    c.insertText(QStringLiteral("Fit & Well {Clinic} \\ "), plain);
    QTextCharFormat bold = plain;
    bold.setFontWeight(QFont::Bold);
    bold.setFontPointSize(14);
    bold.setForeground(QColor(0x80, 0, 0));
    c.insertText(QStringLiteral("Dr. Müller €"), bold);
    c.insertBlock();
    QTextCharFormat styled = plain;
    styled.setFontFamilies({QStringLiteral("Courier New")});
    styled.setFontItalic(true);
    styled.setFontUnderline(true);
    c.insertText(QStringLiteral("555-0100"), styled);

    const QByteArray rtf = DocumentToRtf(doc);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    QTextDocument back;
    ASSERT_TRUE(RtfToDocument(rtf, back));
    EXPECT_EQ(back.toPlainText(), doc.toPlainText());
    ASSERT_EQ(back.blockCount(), 2);
    QTextCursor at(&back);
    at.setPosition(QStringLiteral("Fit & Well {Clinic} \\ D").size());
    const QTextCharFormat b = at.charFormat();
    EXPECT_EQ(b.fontWeight(), QFont::Bold);
    EXPECT_EQ(b.fontPointSize(), 14);
    EXPECT_EQ(b.foreground().color(), QColor(0x80, 0, 0));
    at.setPosition(back.lastBlock().position() + 2);
    const QTextCharFormat s = at.charFormat();
    EXPECT_EQ(s.fontFamilies().toStringList().value(0), QStringLiteral("Courier New"));
    EXPECT_TRUE(s.fontItalic());
    EXPECT_TRUE(s.fontUnderline());
    EXPECT_EQ(s.fontPointSize(), 10);
}

// A file from a richer word processor: its text is kept, styles, pictures and fields are not.
TEST(Rtf, RicherFileGivesItsText)
{
    const QByteArray rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}"
        "{\\stylesheet{\\s0 Normal;}}{\\info{\\author Someone}}{\\*\\generator Writer;}\n"
        "\\pard\\plain\\f0\\fs20 Caf\\'e9 \\cf1\\b Nord\\b0\\par\n"
        "{\\pict\\pngblip 89504e47}\\u8364?5\\line next\\par}";
    QTextDocument doc;
    ASSERT_TRUE(RtfToDocument(rtf, doc));
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("Café Nord\n€5\nnext"));
    QTextDocument none;
    EXPECT_FALSE(RtfToDocument("plain words", none));
}
