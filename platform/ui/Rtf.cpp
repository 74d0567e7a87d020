/*
 * Converts rich text between a QTextDocument and RTF bytes in both directions. DocumentToRtf walks
 * the document's blocks and fragments and writes the body first, collecting the font and colour
 * tables as it goes; it then puts the tables in front of the body. RtfToDocument checks for the
 * RTF header, clears the document and runs TRtfReader. The reader scans the bytes once and keeps a
 * stack holding one TRtfState per open group. It gathers text into runs that are inserted once the
 * properties change, and it holds paragraph marks back until text follows. Pictures keep their
 * file bytes and kind in two user properties, so a document read from RTF writes the same picture
 * data back.
 */
#include "Rtf.h"

#include "platform/core/TextCodec.h"

#include <QBuffer>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <algorithm>
#include <utility>
#include <vector>

namespace {

// A picture keeps the bytes it was read from, so writing the file again does not re-encode it.
constexpr int kPictureBytes = QTextFormat::UserProperty + 1;
constexpr int kPictureKind = QTextFormat::UserProperty + 2;   // "pngblip" or "jpegblip"
// Twips per pixel at 96 dots per inch.
constexpr int kTwipsPerPixel = 15;

// Justify is tested first, then centre, then right; any other alignment, left or none, writes a
// plain \pard, which resets the paragraph properties.
QByteArray ParagraphStart(const QTextBlockFormat &format)
{
    const Qt::Alignment a = format.alignment();
    if (a & Qt::AlignJustify)
        return "\\pard\\qj ";
    if (a & Qt::AlignHCenter)
        return "\\pard\\qc ";
    if (a & Qt::AlignRight)
        return "\\pard\\qr ";
    return "\\pard ";
}

// The picture of an image character as a "pict" group; nothing when the document has no
// picture by its name.
QByteArray PictureGroup(const QTextDocument &document, const QTextImageFormat &format)
{
    // When both stored properties are present, those bytes are written as they are; otherwise the
    // picture is taken from the document's resource and encoded as PNG.
    QByteArray bytes = format.property(kPictureBytes).toByteArray();
    QByteArray kind = format.property(kPictureKind).toByteArray();
    QImage image;
    // The resource is looked up by the image format's name. A QImage is used directly and
    // QByteArray data is decoded; anything else leaves the image null.
    const QVariant resource = document.resource(QTextDocument::ImageResource, QUrl(format.name()));
    if (resource.userType() == QMetaType::QImage)
        image = resource.value<QImage>();
    else if (resource.userType() == QMetaType::QPixmap || resource.userType() == QMetaType::QByteArray)
        image = resource.userType() == QMetaType::QByteArray ? QImage::fromData(resource.toByteArray())
                                                             : resource.value<QImage>();
    // Without stored bytes and without a resource image, the result is empty and the picture drops
    // out of the RTF.
    if (bytes.isEmpty() || kind.isEmpty()) {
        if (image.isNull())
            return QByteArray();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        kind = "pngblip";
    }
    // The goal size is the format's size when it is set, else the picture's pixel size, in twips:
    // 200 px gives \picwgoal3000.
    const double w = format.width() > 0 ? format.width() : image.width();
    const double h = format.height() > 0 ? format.height() : image.height();
    QByteArray out = "{\\pict\\" + kind + "\\picw" + QByteArray::number(image.width()) + "\\pich"
                     + QByteArray::number(image.height()) + "\\picwgoal" + QByteArray::number(qRound(w * kTwipsPerPixel))
                     + "\\pichgoal" + QByteArray::number(qRound(h * kTwipsPerPixel)) + "\r\n";
    // The bytes go out as hex in lines of 128 digits (64 bytes), each ended by CRLF.
    const QByteArray hex = bytes.toHex();
    for (qsizetype at = 0; at < hex.size(); at += 128)
        out += hex.mid(at, 128) + "\r\n";
    return out + '}';
}

// A font's name: the letters a table entry cannot hold as they are are escaped, ';' included.
QByteArray EscapeText(const QString &text, bool fontName = false)
{
    QByteArray out;
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += char(c);
        } else if (fontName && c == ';') {
            out += "\\'3b";
        } else if (fontName && (c < 0x20 || c >= 0x80)) {
            out += "\\u" + QByteArray::number(int(int16_t(c))) + '?';
        } else if (c == '\t') {
            out += "\\tab ";
        } else if (c == QChar::LineSeparator) {
            out += "\\line ";
        } else if (c >= 0x20 && c < 0x80) {
            out += char(c);
        } else {
            // Signed 16-bit as the format counts, with '?' for readers without Unicode.
            out += "\\u" + QByteArray::number(int(int16_t(c))) + '?';
        }
    }
    return out;
}

} // namespace

QByteArray DocumentToRtf(const QTextDocument &document)
{
    QStringList fonts;
    QList<QColor> colors{QColor(Qt::black)};
    // Fonts are numbered in the order they are first met, so every fragment of the same family
    // gets the same \f number.
    auto fontIndex = [&](const QString &family) {
        int i = int(fonts.indexOf(family));
        if (i < 0) {
            fonts.append(family);
            i = int(fonts.size()) - 1;
        }
        return i;
    };
    // The colour table starts with an empty automatic entry, so list index i is table entry i+1.
    // The list is seeded with black, which therefore is always \cf1.
    auto colorIndex = [&](const QColor &c) {
        int i = int(colors.indexOf(c));
        if (i < 0) {
            colors.append(c);
            i = int(colors.size()) - 1;
        }
        return i + 1;   // entry 0 is the automatic colour
    };
    // The default font fills in the family and size of fragments that set neither.
    const QFont base = document.defaultFont();
    QByteArray body;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        body += ParagraphStart(block.blockFormat());
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat f = fragment.charFormat();
            // An image fragment may cover several replacement characters, and each of them writes
            // the picture group once.
            if (f.isImageFormat()) {
                const QByteArray picture = PictureGroup(document, f.toImageFormat());
                for (qsizetype k = 0; k < fragment.length(); ++k)
                    body += picture;
                continue;
            }
            const QStringList families = f.fontFamilies().toStringList();
            const QString family = !families.isEmpty() ? families.first() : base.family();
            const double points = f.fontPointSize() > 0 ? f.fontPointSize() : base.pointSizeF();
            // Each fragment is its own group, so its properties end with it. \fs counts half
            // points: 10.5 pt gives \fs21.
            body += "{\\f" + QByteArray::number(fontIndex(family)) + "\\fs" + QByteArray::number(qRound(points * 2));
            if (f.fontWeight() >= QFont::Bold)
                body += "\\b";
            if (f.fontItalic())
                body += "\\i";
            if (f.fontUnderline())
                body += "\\ul";
            // Only a fragment with an explicit foreground gets \cf; the others print in the
            // reader's default colour.
            if (f.hasProperty(QTextFormat::ForegroundBrush))
                body += "\\cf" + QByteArray::number(colorIndex(f.foreground().color()));
            body += ' ' + EscapeText(fragment.text()) + '}';
        }
        // The last block's mark is the \par appended after the body.
        if (block.next().isValid())
            body += "\\par\r\n";
    }
    // With no text fragment the table still gets an entry 0, which \deff0 refers to.
    if (fonts.isEmpty())
        fonts.append(base.family());
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
    for (int i = 0; i < fonts.size(); ++i)
        out += "{\\f" + QByteArray::number(i) + "\\fnil " + EscapeText(fonts[i], true) + ";}";
    out += "}\r\n{\\colortbl ;";
    for (const QColor &c : colors)
        out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue"
               + QByteArray::number(c.blue()) + ';';
    out += "}\r\n" + body + "\\par\r\n}\r\n";
    return out;
}

namespace {

// The character and paragraph properties of a group.
struct TRtfState {
    // These defaults match what \plain restores.
    int font = 0;
    double points = 12;
    bool bold = false, italic = false, underline = false;
    int color = 0;
    Qt::Alignment align = Qt::AlignLeft;
    // A group copies its parent's state on '{', so every group inside a skipped destination is
    // skipped too.
    bool skip = false;   // inside a destination whose text is not shown
    int unicodeSkip = 1;

    // Only character properties are compared; alignment and skip do not split a run.
    bool SameRun(const TRtfState &o) const
    {
        return font == o.font && points == o.points && bold == o.bold && italic == o.italic
               && underline == o.underline && color == o.color;
    }
};

// Deeper groups than this are read as text of the deepest one, so a file of braces cannot
// take memory without end.
constexpr size_t kMaxDepth = 1000;
// The size a picture is shown at, in pixels either way at most.
constexpr double kMaxPictureSide = 5000;

// The reader keeps a reference to the input bytes, so they must outlive it.
class TRtfReader
{
public:
    TRtfReader(const QByteArray &rtf, QTextDocument &doc, qsizetype maxCharacters)
        : m_in(rtf), m_doc(doc), m_cursor(&doc), m_limit(maxCharacters)
    {
    }

    void Run()
    {
        // The bottom state is never popped, so extra closing braces cannot empty the stack.
        std::vector<TRtfState> stack{TRtfState()};
        // Braces opened past the depth limit are counted, and their closing braces use up the
        // count first, so the depth stays in step.
        size_t overflow = 0;   // groups opened beyond kMaxDepth
        int pendingSkip = 0;
        enum { Body, FontTable, ColorTable } table = Body;
        // The stack size when \fonttbl or \colortbl was read; the table ends when the group of
        // that size closes.
        size_t tableDepth = 0;
        QString fontName;
        int fontNumber = 0;
        int red = 0, green = 0, blue = 0;
        // Reading stops at the character limit, which counts text, paragraph marks and pictures;
        // what was read so far is kept.
        while (m_pos < m_in.size() && (m_limit < 0 || m_count < m_limit)) {
            const char c = m_in[m_pos++];
            if (c == '{') {
                if (stack.size() < kMaxDepth)
                    stack.push_back(stack.back());
                else
                    ++overflow;
                continue;
            }
            if (c == '}') {
                if (overflow > 0) {
                    --overflow;
                    continue;
                }
                // The table group's own brace returns to the body before the name check, so only
                // an entry group closing inside the table, as in "{\f1 Arial}", saves a name that
                // had no ';'.
                if (table != Body && stack.size() == tableDepth)
                    table = Body;
                if (table == FontTable && !fontName.isEmpty()) {
                    m_fonts[fontNumber] = fontName.trimmed();
                    fontName.clear();
                }
                // The picture ends when its own group closes, and EndPicture gets that group's
                // state for placing the image.
                if (m_picture.depth > 0 && stack.size() == m_picture.depth)
                    EndPicture(stack.back());
                if (stack.size() > 1)
                    stack.pop_back();
                continue;
            }
            TRtfState &st = stack.back();
            // Line breaks are dropped before the picture check, so hex data split over lines stays
            // contiguous.
            if (c == '\r' || c == '\n')
                continue;
            // A character goes where the reader stands: into a font's name, the colour table or
            // the text. Only a ';' as it stands ends a table entry; an escaped one is a letter.
            auto put = [&](QChar ch, bool escaped) {
                if (table == FontTable) {
                    if (st.skip)
                        return;
                    if (ch == QLatin1Char(';') && !escaped) {
                        m_fonts[fontNumber] = fontName.trimmed();
                        fontName.clear();
                    } else {
                        fontName += ch;
                    }
                } else if (table == ColorTable) {
                    if (ch == QLatin1Char(';') && !escaped) {
                        m_colors.append(QColor(red, green, blue));
                        red = green = blue = 0;
                    }
                } else if (!st.skip) {
                    Emit(st, ch);
                }
            };
            if (c != '\\') {
                if (pendingSkip > 0)
                    --pendingSkip;
                else if (m_picture.depth > 0 && stack.size() == m_picture.depth)
                    m_picture.hex += c;
                else
                    put(DecodeWindows1252Byte(c), false);
                continue;
            }
            // A control word, symbol or escaped character.
            if (m_pos >= m_in.size())
                break;
            const char n = m_in[m_pos];
            // A control symbol: \'hh takes two hex digits, and a malformed pair reads as 0. Other
            // symbols, such as \- or \_, are ignored.
            if (!isalpha(uchar(n))) {
                ++m_pos;
                if (n == '\'') {
                    const int code = m_in.mid(m_pos, 2).toInt(nullptr, 16);
                    m_pos += 2;
                    if (pendingSkip > 0)
                        --pendingSkip;
                    else
                        put(DecodeWindows1252Byte(char(code)), true);
                } else if (n == '*') {
                    // \* marks the current group as a destination whose text is not shown;
                    // \shppict clears this again.
                    st.skip = true;
                } else if (n == '\\' || n == '{' || n == '}') {
                    put(QChar::fromLatin1(n), true);
                } else if (n == '~') {
                    put(QChar(0xA0), true);
                }
                continue;
            }
            // A control word is letters, an optional signed number and one delimiting space:
            // "\fs24 Hello" gives fs with 24 and the text "Hello". "\b0" has a parameter of 0, so
            // it turns bold off.
            const qsizetype wordStart = m_pos;
            while (m_pos < m_in.size() && isalpha(uchar(m_in[m_pos])))
                ++m_pos;
            const QByteArray word = m_in.mid(wordStart, m_pos - wordStart);
            bool hasParam = false;
            int param = 0;
            const qsizetype start = m_pos;
            if (m_pos < m_in.size() && (m_in[m_pos] == '-' || isdigit(uchar(m_in[m_pos])))) {
                ++m_pos;
                while (m_pos < m_in.size() && isdigit(uchar(m_in[m_pos])))
                    ++m_pos;
                param = m_in.mid(start, m_pos - start).toInt();
                hasParam = true;
            }
            if (m_pos < m_in.size() && m_in[m_pos] == ' ')
                ++m_pos;
            if (word == "bin") {
                // Raw bytes follow; they are picture data or skipped.
                const qsizetype count = std::clamp<qsizetype>(param, 0, m_in.size() - m_pos);
                if (m_picture.depth > 0 && stack.size() == m_picture.depth)
                    m_picture.binary += m_in.mid(m_pos, count);
                m_pos += count;
            } else if (word == "u") {
                put(QChar(char16_t(uint16_t(int16_t(param)))), true);
                pendingSkip = st.unicodeSkip;
            } else if (word == "fonttbl") {
                table = FontTable;
                tableDepth = stack.size();
            } else if (word == "colortbl") {
                table = ColorTable;
                tableDepth = stack.size();
            } else if (table == FontTable) {
                if (word == "f")
                    fontNumber = param;
            } else if (table == ColorTable) {
                if (word == "red")
                    red = qBound(0, param, 255);
                else if (word == "green")
                    green = qBound(0, param, 255);
                else if (word == "blue")
                    blue = qBound(0, param, 255);
            } else if (word == "pict") {
                StartPicture(stack.size(), st.skip);
                st.skip = true;
            } else if (m_picture.depth > 0 && stack.size() == m_picture.depth) {
                PictureWord(word, param);
            } else if (word == "shppict") {
                // The picture of a newer word processor, marked with "\*" for older readers.
                st.skip = false;
            } else if (word == "stylesheet" || word == "info" || word == "object" || word == "header"
                       || word == "footer" || word == "listtable" || word == "themedata" || word == "latentstyles"
                       || word == "generator" || word == "nonshppict") {
                st.skip = true;
            } else if (word == "par" || word == "sect" || word == "page") {
                if (!st.skip)
                    EndParagraph(st);
            } else if (word == "pard") {
                st.align = Qt::AlignLeft;
            } else if (word == "ql" || word == "qc" || word == "qr" || word == "qj") {
                // Alignment lives in the group's state, so closing a group restores the alignment
                // of the enclosing one.
                st.align = word == "qc" ? Qt::AlignHCenter
                           : word == "qr" ? Qt::AlignRight
                           : word == "qj" ? Qt::AlignJustify
                                          : Qt::AlignLeft;
            } else if (word == "line") {
                if (!st.skip)
                    Emit(st, QChar(QChar::LineSeparator));
            } else if (word == "tab") {
                if (!st.skip)
                    Emit(st, QChar('\t'));
            } else if (word == "uc") {
                // Limited to 0 through 10 fallback characters.
                st.unicodeSkip = qBound(0, param, 10);
            } else if (word == "plain") {
                st.bold = st.italic = st.underline = false;
                st.points = 12;
                st.font = 0;
                st.color = 0;
            } else if (word == "f") {
                st.font = param;
            } else if (word == "fs") {
                // Half points: \fs24 is 12 pt. The size is capped at 1638 pt, and zero or a
                // negative value gives 12.
                st.points = param > 0 ? qMin(param, 3276) / 2.0 : 12;
            } else if (word == "b") {
                st.bold = !hasParam || param != 0;
            } else if (word == "i") {
                st.italic = !hasParam || param != 0;
            } else if (word == "ul") {
                st.underline = !hasParam || param != 0;
            } else if (word == "ulnone") {
                st.underline = false;
            } else if (word == "cf") {
                // The index is checked against the colour table only when the run is flushed.
                st.color = param;
            }
        }
        // The last run goes into the document after the last byte or the limit.
        Flush();
        // The last mark ends the last paragraph; marks before it end empty ones.
        for (; m_pendingBreaks > 1; --m_pendingBreaks)
            m_cursor.insertBlock();
    }

private:
    struct TPicture {
        size_t depth = 0;   // the group of the picture; 0 when none is open
        // Set when the picture opened inside a destination already skipped; such a picture is
        // discarded.
        bool skipped = false;
        QByteArray kind, hex, binary;
        // Goals are in twips and scales are percentages.
        int goalW = 0, goalH = 0, scaleX = 100, scaleY = 100;
    };

    // A paragraph mark ends a paragraph with the alignment in force at the mark; the next one
    // starts only when text follows, so the final mark of a file adds no empty line.
    void EndParagraph(const TRtfState &st)
    {
        // Only the first mark of a row flushes the run and fixes the alignment; the marks after it
        // are only counted.
        if (m_pendingBreaks == 0) {
            Flush();
            SetAlignment(st.align);
        }
        ++m_pendingBreaks;
        ++m_count;
    }

    // Text goes into the document a run at a time: one insertion per character would make
    // reading a long paragraph take time in the square of its length.
    void Emit(const TRtfState &st, QChar ch)
    {
        // StartText compares against the previous run's state, so m_runState is updated only
        // afterwards.
        StartText(st);
        m_runState = st;
        m_run += ch;
        ++m_count;
    }

    // Before text of these properties: the run so far ends when they differ, a paragraph that
    // waits starts, and a paragraph's first text gives it its alignment.
    void StartText(const TRtfState &st)
    {
        // A waiting paragraph, or different properties, ends the current run.
        if (m_pendingBreaks > 0 || !m_runState.SameRun(st))
            Flush();
        if (m_pendingBreaks > 0) {
            for (; m_pendingBreaks > 0; --m_pendingBreaks)
                m_cursor.insertBlock();
            SetAlignment(st.align);
        } else if (m_run.isEmpty() && m_cursor.block().length() == 1) {
            SetAlignment(st.align);
        }
    }

    void Flush()
    {
        if (m_run.isEmpty())
            return;
        QTextCharFormat f;
        // A font number missing from the table falls back to Arial, and colour 0 or an index out
        // of range leaves the foreground unset.
        f.setFontFamilies({m_fonts.value(m_runState.font, QStringLiteral("Arial"))});
        f.setFontPointSize(m_runState.points);
        f.setFontWeight(m_runState.bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(m_runState.italic);
        f.setFontUnderline(m_runState.underline);
        if (m_runState.color > 0 && m_runState.color < m_colors.size())
            f.setForeground(m_colors[m_runState.color]);
        m_cursor.insertText(m_run, f);
        m_run.clear();
    }

    void SetAlignment(Qt::Alignment align)
    {
        QTextBlockFormat f = m_cursor.blockFormat();
        if (f.alignment() != align) {
            f.setAlignment(align);
            m_cursor.setBlockFormat(f);
        }
    }

    void StartPicture(size_t depth, bool skipped)
    {
        // A new \pict replaces any picture still open.
        m_picture = TPicture();
        m_picture.depth = depth;
        m_picture.skipped = skipped;
    }

    void PictureWord(const QByteArray &word, int param)
    {
        if (word == "pngblip" || word == "jpegblip")
            m_picture.kind = word;
        else if (word == "picwgoal")
            m_picture.goalW = param;
        else if (word == "pichgoal")
            m_picture.goalH = param;
        else if (word == "picscalex")
            m_picture.scaleX = param;
        else if (word == "picscaley")
            m_picture.scaleY = param;
    }

    // A PNG or JPEG picture goes into the text at its place and size; other kinds are left out.
    void EndPicture(const TRtfState &group)
    {
        // m_picture is reset before anything is inserted, so its depth is 0 during insertion.
        const TPicture p = std::exchange(m_picture, TPicture());
        if (p.skipped || p.kind.isEmpty())
            return;
        // \bin data takes precedence over hex digits.
        const QByteArray bytes = p.binary.isEmpty() ? QByteArray::fromHex(p.hex) : p.binary;
        const QImage image = QImage::fromData(bytes);
        if (image.isNull())
            return;
        // Goal twips divided by 15, or else the natural pixels, times the scale percentage
        // (non-positive means 100), clamped to 1 through 5000: a goal of 3000 twips at 50% gives
        // 100 px.
        auto side = [](int goal, int scale, int natural) {
            const double px = goal > 0 ? goal / double(kTwipsPerPixel) : natural;
            return std::clamp(px * (scale > 0 ? scale : 100) / 100.0, 1.0, kMaxPictureSide);
        };
        // Names are numbered per reading, so the pictures of one reading never share a name.
        const QString name = QStringLiteral("rtf-picture-%1").arg(++m_pictures);
        m_doc.addResource(QTextDocument::ImageResource, QUrl(name), image);
        QTextImageFormat f;
        f.setName(name);
        f.setWidth(side(p.goalW, p.scaleX, image.width()));
        f.setHeight(side(p.goalH, p.scaleY, image.height()));
        // The original bytes and kind let DocumentToRtf write the picture back without encoding it
        // again.
        f.setProperty(kPictureBytes, bytes);
        f.setProperty(kPictureKind, p.kind);
        // StartText opens a waiting paragraph and ends a run with different properties, and Flush
        // writes the text before the image, so order is kept.
        StartText(group);
        Flush();
        m_cursor.insertImage(f);
        ++m_count;
    }

    const QByteArray &m_in;
    qsizetype m_pos = 0;
    QTextDocument &m_doc;
    QTextCursor m_cursor;
    QHash<int, QString> m_fonts;
    QList<QColor> m_colors;   // entry 0 is the automatic colour
    int m_pendingBreaks = 0;
    QString m_run;
    TRtfState m_runState;
    TPicture m_picture;
    int m_pictures = 0;
    const qsizetype m_limit;   // characters to read at most; -1: all
    qsizetype m_count = 0;     // characters, paragraph marks and pictures read so far
};

} // namespace

bool RtfToDocument(const QByteArray &rtf, QTextDocument &document, qsizetype maxCharacters)
{
    // Leading whitespace is allowed. Without the header the document is left untouched; otherwise
    // it is cleared and the result is true whatever follows.
    if (!rtf.trimmed().startsWith("{\\rtf"))
        return false;
    document.clear();
    TRtfReader reader(rtf, document, maxCharacters);
    reader.Run();
    return true;
}
