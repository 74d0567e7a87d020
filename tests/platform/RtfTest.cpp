/*
 * Tests the RTF converter pair, DocumentToRtf and RtfToDocument, against QTextDocument. The first
 * test writes a document and reads it back, checking its text, paragraphs and character formats.
 * Two tests read RTF built by hand: one for what is kept from a richer file, one for the optional
 * character limit. The last reads centred and right-aligned paragraphs and a PNG picture, then
 * sends the document through two write and read cycles per round. The helpers PngHex and Pictures
 * build the picture's hexadecimal digits and collect the document's image formats.
 */
#include "platform/ui/Rtf.h"

#include <QBuffer>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <gtest/gtest.h>

// What the office-information editor writes comes back with its text and attributes.
TEST(Rtf, EditorTextSurvivesWriteAndRead)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat plain;
    plain.setFontFamilies({QStringLiteral("Arial")});
    plain.setFontPointSize(10);
    // Ampersand, braces and backslash are characters RTF treats specially, so the writer must
    // escape them and the reader must undo that for the plain-text comparison to hold.
    c.insertText(QStringLiteral("Fit & Well {Clinic} \\ "), plain);
    QTextCharFormat bold = plain;
    bold.setFontWeight(QFont::Bold);
    bold.setFontPointSize(14);
    bold.setForeground(QColor(0x80, 0, 0));
    // ü and € lie outside ASCII, so the written RTF must carry them in escaped form and still read
    // back as the same characters.
    c.insertText(QStringLiteral("Dr. Müller €"), bold);
    // Starting a second block is what the later check of two blocks in the read document expects.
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
    // charFormat gives the format of the character just before the cursor. The prefix is 22
    // characters, so position 23 lands after the "D" and reads the bold run's format.
    at.setPosition(QStringLiteral("Fit & Well {Clinic} \\ D").size());
    const QTextCharFormat b = at.charFormat();
    EXPECT_EQ(b.fontWeight(), QFont::Bold);
    EXPECT_EQ(b.fontPointSize(), 14);
    EXPECT_EQ(b.foreground().color(), QColor(0x80, 0, 0));
    // Two characters into the last block, the cursor follows the second "5" of "555-0100", inside
    // the Courier New run.
    at.setPosition(back.lastBlock().position() + 2);
    const QTextCharFormat s = at.charFormat();
    EXPECT_EQ(s.fontFamilies().toStringList().value(0), QStringLiteral("Courier New"));
    EXPECT_TRUE(s.fontItalic());
    EXPECT_TRUE(s.fontUnderline());
    // The run keeps the size of 10 it took from plain, so sizes are stored per run and not carried
    // over from the bold 14.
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
    // Escaped bytes read as Windows-1252, its undefined codes as themselves.
    QTextDocument codes;
    // Per the expected string, byte 0x80 becomes €, 0x81 and 0x9D stay as those code points, and
    // 0x9F becomes Ÿ.
    ASSERT_TRUE(RtfToDocument("{\\rtf1 \\'80\\'81\\'9d\\'9f}", codes));
    EXPECT_EQ(codes.toPlainText(), QStringView(u"\u20AC\u0081\u009D\u0178").toString());
    QTextDocument none;
    // Input that does not open as an RTF group is refused with false.
    EXPECT_FALSE(RtfToDocument("plain words", none));
}

// Read with a limit, a file gives its first characters only, a paragraph mark counting as one.
TEST(Rtf, LimitKeepsTheFirstCharacters)
{
    const QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Caf\\'e9 Nord\\par next line\\par}";
    // Each row pairs a limit with the text expected. -1 reads everything and 0 reads nothing. With
    // 10, "Café Nord" plus its paragraph mark fill the limit and no empty block follows. With 12,
    // the mark and "ne" from the next line fit.
    const struct {
        qsizetype limit;
        const char16_t *text;
    } rows[] = {{-1, u"Café Nord\nnext line"}, {0, u""}, {4, u"Café"}, {10, u"Café Nord"}, {12, u"Café Nord\nne"}};
    for (const auto &row : rows) {
        QTextDocument doc;
        // The escaped é counts as one character toward the limit, as the row for 4 giving "Café"
        // shows.
        ASSERT_TRUE(RtfToDocument(rtf, doc, row.limit)) << row.limit;
        EXPECT_EQ(doc.toPlainText(), QStringView(row.text).toString()) << row.limit;
    }
}

namespace {

// A small PNG picture as a word processor stores it: hexadecimal digits.
QByteArray PngHex(QSize size, QColor color)
{
    // A single-colour RGB32 image is saved as PNG into an in-memory buffer, and toHex turns the
    // bytes into the digits a \pict group holds.
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png.toHex();
}

// Walks every fragment of every block in document order and keeps those whose character format is
// an image.
QList<QTextImageFormat> Pictures(const QTextDocument &doc)
{
    QList<QTextImageFormat> out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                out << it.fragment().charFormat().toImageFormat();
    return out;
}

} // namespace

// Centred and right-aligned paragraphs and a word processor's PNG picture are read, and
// written back as they were read; its stand-in picture for older readers is left out.
TEST(Rtf, AlignmentAndPicturesSurvive)
{
    // The \shppict group holds the PNG and \nonshppict holds a metafile for older readers. The
    // test expects one picture only, so the reader must take the first and skip the second.
    const QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\n"
                           "\\pard\\qc\\f0\\fs28 Fit & Well Clinic\\par\n"
                           "\\pard\\qr\\fs20 Main Street 1\\par\n"
                           "\\pard {\\*\\shppict{\\pict\\pngblip\\picw40\\pich20\\picwgoal600\\pichgoal300\n"
                           + PngHex(QSize(40, 20), Qt::red)
                           + "}}{\\nonshppict{\\pict\\wmetafile8\\picw40\\pich20 0100090000}}\\par\n"
                             "\\pard left again\\par}";
    QTextDocument doc;
    ASSERT_TRUE(RtfToDocument(rtf, doc));
    // Each round checks doc, then writes it and reads it into back, then writes back and reads it
    // into doc again. The second round therefore checks a document that went through two write and
    // read cycles.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(doc.blockCount(), 4) << round;
        EXPECT_EQ(doc.begin().text(), QStringLiteral("Fit & Well Clinic"));
        EXPECT_EQ(doc.begin().blockFormat().alignment(), Qt::AlignHCenter) << round;
        EXPECT_EQ(doc.begin().next().blockFormat().alignment(), Qt::AlignRight) << round;
        EXPECT_EQ(doc.lastBlock().text(), QStringLiteral("left again"));
        EXPECT_EQ(doc.lastBlock().blockFormat().alignment(), Qt::AlignLeft) << round;
        const QList<QTextImageFormat> pictures = Pictures(doc);
        ASSERT_EQ(pictures.size(), 1) << round;
        // 600 twips are 40 pixels at 96 dots per inch.
        EXPECT_EQ(pictures[0].width(), 40);
        EXPECT_EQ(pictures[0].height(), 20);
        // The picture's pixels live in the document as an image resource stored under the image
        // format's name.
        const QImage image =
            doc.resource(QTextDocument::ImageResource, QUrl(pictures[0].name())).value<QImage>();
        ASSERT_EQ(image.size(), QSize(40, 20)) << round;
        EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::red));
        QTextDocument back;
        ASSERT_TRUE(RtfToDocument(DocumentToRtf(doc), back));
        // Reading into the already filled doc must replace its content, or the next round's check
        // for four blocks would fail.
        ASSERT_TRUE(RtfToDocument(DocumentToRtf(back), doc));
    }
}
