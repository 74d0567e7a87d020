#include "Rtf.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <vector>

namespace {

QByteArray EscapeText(const QString &text)
{
    QByteArray out;
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += char(c);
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
    auto fontIndex = [&](const QString &family) {
        int i = int(fonts.indexOf(family));
        if (i < 0) {
            fonts.append(family);
            i = int(fonts.size()) - 1;
        }
        return i;
    };
    auto colorIndex = [&](const QColor &c) {
        int i = int(colors.indexOf(c));
        if (i < 0) {
            colors.append(c);
            i = int(colors.size()) - 1;
        }
        return i + 1;   // entry 0 is the automatic colour
    };
    const QFont base = document.defaultFont();
    QByteArray body;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat f = fragment.charFormat();
            const QStringList families = f.fontFamilies().toStringList();
            const QString family = !families.isEmpty() ? families.first() : base.family();
            const double points = f.fontPointSize() > 0 ? f.fontPointSize() : base.pointSizeF();
            body += "{\\f" + QByteArray::number(fontIndex(family)) + "\\fs" + QByteArray::number(qRound(points * 2));
            if (f.fontWeight() >= QFont::Bold)
                body += "\\b";
            if (f.fontItalic())
                body += "\\i";
            if (f.fontUnderline())
                body += "\\ul";
            if (f.hasProperty(QTextFormat::ForegroundBrush))
                body += "\\cf" + QByteArray::number(colorIndex(f.foreground().color()));
            body += ' ' + EscapeText(fragment.text()) + '}';
        }
        if (block.next().isValid())
            body += "\\par\r\n";
    }
    if (fonts.isEmpty())
        fonts.append(base.family());
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
    for (int i = 0; i < fonts.size(); ++i)
        out += "{\\f" + QByteArray::number(i) + "\\fnil " + EscapeText(fonts[i]) + ";}";
    out += "}\r\n{\\colortbl ;";
    for (const QColor &c : colors)
        out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue"
               + QByteArray::number(c.blue()) + ';';
    out += "}\r\n\\pard " + body + "\\par\r\n}\r\n";
    return out;
}

namespace {

struct TRtfState {
    int font = 0;
    double points = 12;
    bool bold = false, italic = false, underline = false;
    int color = 0;
    bool skip = false;   // inside a destination whose text is not shown
    int unicodeSkip = 1;
};

class TRtfReader
{
public:
    TRtfReader(const QByteArray &rtf, QTextDocument &doc)
        : m_in(rtf), m_cursor(&doc)
    {
    }

    void Run()
    {
        std::vector<TRtfState> stack{TRtfState()};
        int pendingSkip = 0;
        enum { Body, FontTable, ColorTable } table = Body;
        int tableDepth = 0;
        QByteArray fontName;
        int fontNumber = 0;
        int red = 0, green = 0, blue = 0;
        while (m_pos < m_in.size()) {
            const char c = m_in[m_pos++];
            TRtfState &st = stack.back();
            if (c == '{') {
                stack.push_back(stack.back());
                continue;
            }
            if (c == '}') {
                if (table != Body && int(stack.size()) == tableDepth) {
                    table = Body;
                }
                if (table == FontTable && !fontName.isEmpty()) {
                    m_fonts[fontNumber] = QString::fromLatin1(fontName).trimmed();
                    fontName.clear();
                }
                if (stack.size() > 1)
                    stack.pop_back();
                continue;
            }
            if (c == '\r' || c == '\n')
                continue;
            if (c != '\\') {
                if (pendingSkip > 0) {
                    --pendingSkip;
                    continue;
                }
                if (table == FontTable) {
                    if (c == ';') {
                        m_fonts[fontNumber] = QString::fromLatin1(fontName).trimmed();
                        fontName.clear();
                    } else {
                        fontName += c;
                    }
                } else if (table == ColorTable) {
                    if (c == ';') {
                        m_colors.append(QColor(red, green, blue));
                        red = green = blue = 0;
                    }
                } else if (!st.skip) {
                    Emit(st, QString(QChar::fromLatin1(c)));
                }
                continue;
            }
            // A control word, symbol or escaped character.
            if (m_pos >= m_in.size())
                break;
            const char n = m_in[m_pos];
            if (!isalpha(uchar(n))) {
                ++m_pos;
                if (n == '\'') {
                    const int code = m_in.mid(m_pos, 2).toInt(nullptr, 16);
                    m_pos += 2;
                    if (pendingSkip > 0) {
                        --pendingSkip;
                    } else if (!st.skip && table == Body) {
                        Emit(st, Cp1252(char(code)));
                    }
                } else if (n == '*') {
                    st.skip = true;
                } else if ((n == '\\' || n == '{' || n == '}') && !st.skip && table == Body) {
                    Emit(st, QString(QChar::fromLatin1(n)));
                } else if (n == '~' && !st.skip && table == Body) {
                    Emit(st, QString(QChar(0xA0)));
                }
                continue;
            }
            QByteArray word;
            while (m_pos < m_in.size() && isalpha(uchar(m_in[m_pos])))
                word += m_in[m_pos++];
            bool hasParam = false;
            int param = 0;
            int start = m_pos;
            if (m_pos < m_in.size() && (m_in[m_pos] == '-' || isdigit(uchar(m_in[m_pos])))) {
                ++m_pos;
                while (m_pos < m_in.size() && isdigit(uchar(m_in[m_pos])))
                    ++m_pos;
                param = m_in.mid(start, m_pos - start).toInt();
                hasParam = true;
            }
            if (m_pos < m_in.size() && m_in[m_pos] == ' ')
                ++m_pos;
            if (word == "fonttbl") {
                table = FontTable;
                tableDepth = int(stack.size());
            } else if (word == "colortbl") {
                table = ColorTable;
                tableDepth = int(stack.size());
            } else if (table == FontTable) {
                if (word == "f")
                    fontNumber = param;
            } else if (table == ColorTable) {
                if (word == "red")
                    red = param;
                else if (word == "green")
                    green = param;
                else if (word == "blue")
                    blue = param;
            } else if (word == "stylesheet" || word == "info" || word == "pict" || word == "object"
                       || word == "header" || word == "footer" || word == "listtable" || word == "themedata"
                       || word == "latentstyles" || word == "generator") {
                st.skip = true;
            } else if (word == "par" || word == "sect" || word == "page") {
                if (!st.skip)
                    NewParagraph();
            } else if (word == "line") {
                if (!st.skip)
                    Emit(st, QString(QChar::LineSeparator));
            } else if (word == "tab") {
                if (!st.skip)
                    Emit(st, QStringLiteral("\t"));
            } else if (word == "u") {
                if (!st.skip)
                    Emit(st, QString(QChar(char16_t(uint16_t(int16_t(param))))));
                pendingSkip = st.unicodeSkip;
            } else if (word == "uc") {
                st.unicodeSkip = param;
            } else if (word == "plain") {
                st.bold = st.italic = st.underline = false;
                st.points = 12;
                st.font = 0;
                st.color = 0;
            } else if (word == "f") {
                st.font = param;
            } else if (word == "fs") {
                st.points = param / 2.0;
            } else if (word == "b") {
                st.bold = !hasParam || param != 0;
            } else if (word == "i") {
                st.italic = !hasParam || param != 0;
            } else if (word == "ul") {
                st.underline = !hasParam || param != 0;
            } else if (word == "ulnone") {
                st.underline = false;
            } else if (word == "cf") {
                st.color = param;
            }
        }
    }

private:
    static QString Cp1252(char byte)
    {
        static const char16_t high[32] = {0x20AC, 0x81, 0x201A, 0x192, 0x201E, 0x2026, 0x2020, 0x2021,
                                          0x2C6, 0x2030, 0x160, 0x2039, 0x152, 0x8D, 0x17D, 0x8F,
                                          0x90, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                          0x2DC, 0x2122, 0x161, 0x203A, 0x153, 0x9D, 0x17E, 0x178};
        const uchar b = uchar(byte);
        return QString(QChar(b >= 0x80 && b < 0xA0 ? high[b - 0x80] : char16_t(b)));
    }

    // A paragraph mark ends a paragraph; the next one starts only when text follows, so the
    // final mark of a file adds no empty line.
    void NewParagraph() { ++m_pendingBreaks; }

    void Emit(const TRtfState &st, const QString &text)
    {
        if (text.isEmpty())
            return;
        for (; m_pendingBreaks > 0; --m_pendingBreaks)
            m_cursor.insertBlock();
        QTextCharFormat f;
        f.setFontFamilies({m_fonts.value(st.font, QStringLiteral("Arial"))});
        f.setFontPointSize(st.points);
        f.setFontWeight(st.bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(st.italic);
        f.setFontUnderline(st.underline);
        if (st.color > 0 && st.color < m_colors.size())
            f.setForeground(m_colors[st.color]);
        m_cursor.insertText(text, f);
    }

    const QByteArray &m_in;
    qsizetype m_pos = 0;
    QTextCursor m_cursor;
    QHash<int, QString> m_fonts;
    QList<QColor> m_colors;   // entry 0 is the automatic colour
    int m_pendingBreaks = 0;
};

} // namespace

bool RtfToDocument(const QByteArray &rtf, QTextDocument &document)
{
    if (!rtf.trimmed().startsWith("{\\rtf"))
        return false;
    document.clear();
    TRtfReader reader(rtf, document);
    reader.Run();
    return true;
}
