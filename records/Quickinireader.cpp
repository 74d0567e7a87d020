#include "Quickinireader.h"

#include "platform/core/NumberFormat.h"
#include "platform/core/TextCodec.h"

#include <cfloat>
#include <cmath>

namespace {
bool isBlankOrControl(QChar c)
{
    return c.unicode() <= 32;
}

QString trimBlanksAndControls(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlankOrControl(s[b]))
        ++b;
    while (e > b && isBlankOrControl(s[e - 1]))
        --e;
    return s.mid(b, e - b).toString();
}

// Lines end at CR LF, a lone LF or a lone CR; a line end at the very end adds no empty line.
QStringList splitLines(const QString &text)
{
    QStringList lines;
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines.append(text.mid(start, i - start));
            if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

// Only a line whose first non-blank character is '[' and that holds a ']' starts a section:
// a value that merely contains brackets ("Smith [Jr]") must not cut its section short.
bool isHeaderLine(const QString &line)
{
    qsizetype i = 0;
    while (i < line.size() && isBlankOrControl(line[i]))
        ++i;
    return i < line.size() && line[i] == QLatin1Char('[') && line.indexOf(QLatin1Char(']'), i + 1) >= 0;
}
}

TQuickIniReader::TQuickIniReader(const QString &path)
{
    Clear();
    LoadIniFile(path);
}

void TQuickIniReader::Clear()
{
    Lines.clear();
    LastLineEnded = false;
    CurrentStart = 0;
    Keys.clear();
    Values.clear();
    KeyIndex.clear();
    SectionCount = 0;
    CurrentSection.clear();
    FileLoaded = false;
    Result = TFileRead::Missing;
}

bool TQuickIniReader::LoadIniFile(const QString &path)
{
    Clear();
    QString text;
    // A file that cannot be read counts as missing: every look-up gives its default and the
    // caller can tell from the result.
    Result = ReadTextFile(path, text);
    if (Result != TFileRead::Read)
        return false;
    Lines = splitLines(text);
    LastLineEnded = text.endsWith(QLatin1Char('\r')) || text.endsWith(QLatin1Char('\n'));
    FileLoaded = true;
    IndexSections();
    return FileLoaded;
}

void TQuickIniReader::IndexSections()
{
    if (!FileLoaded)
        return;
    SectionCount = 0;
    const int32_t lineCount = static_cast<int32_t>(Lines.size());
    for (int32_t i = 0; i < lineCount; ++i) {
        // Header lines past the table's room are left out; the last section runs on to the end.
        if (SectionCount >= kMaxSectionEntries - 1)
            break;
        if (isHeaderLine(Lines[i]))
            SectionStart[SectionCount++] = i;
    }
    SectionStart[SectionCount] = lineCount;
}

QString TQuickIniReader::LineKey(const QString &line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return trimBlanksAndControls(eq < 0 ? QStringView(line) : QStringView(line).left(eq));
}

QString TQuickIniReader::LineValue(const QString &line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return trimBlanksAndControls(eq < 0 ? QStringView(line) : QStringView(line).mid(eq + 1));
}

void TQuickIniReader::SelectSection(const QString &section)
{
    if (!FileLoaded || section == CurrentSection)
        return;
    Keys.clear();
    Values.clear();
    KeyIndex.clear();
    CurrentSection.clear();

    const QString header = QLatin1Char('[') + section + QLatin1Char(']');
    for (int32_t k = 0; k < SectionCount; ++k) {
        if (Lines[SectionStart[k]] != header)
            continue;
        CurrentSection = section;
        CurrentStart = SectionStart[k];
        const int32_t end = SectionStart[k + 1];
        Keys.reserve(end - SectionStart[k]);
        Values.reserve(end - SectionStart[k]);
        for (int32_t i = SectionStart[k]; i < end; ++i) {
            const QString key = LineKey(Lines[i]);
            const QString folded = key.toCaseFolded();
            // The first occurrence of a key wins.
            if (!KeyIndex.contains(folded))
                KeyIndex.insert(folded, static_cast<int>(Keys.size()));
            Keys.append(key);
            Values.append(LineValue(Lines[i]));
        }
        return;
    }
}

int TQuickIniReader::FindKey(const QString &key) const
{
    return KeyIndex.value(key.toCaseFolded(), -1);
}

const QString *TQuickIniReader::FindValue(const QString &section, const QString &key)
{
    SelectSection(section);
    if (CurrentSection != section || !FileLoaded)
        return nullptr;
    const int pos = FindKey(key);
    return pos < 0 ? nullptr : &Values[pos];
}

bool TQuickIniReader::SectionExists(const QString &section)
{
    SelectSection(section);
    // A selected section always holds at least its header line.
    return FileLoaded && CurrentSection == section && !Keys.isEmpty();
}

bool TQuickIniReader::HasValue(const QString &section, const QString &key)
{
    const QString *value = FindValue(section, key);
    return value && !value->isEmpty();
}

bool TQuickIniReader::HasKey(const QString &section, const QString &key)
{
    return FindValue(section, key) != nullptr;
}

QString TQuickIniReader::FinalHeader() const
{
    if (!FileLoaded || SectionCount == 0)
        return QString();
    return Lines[SectionStart[SectionCount - 1]];
}

QString TQuickIniReader::UnendedLastLine() const
{
    return FileLoaded && !LastLineEnded && !Lines.isEmpty() ? Lines.last() : QString();
}

int32_t TQuickIniReader::ReadIniInteger(const QString &section, const QString &key, int32_t def)
{
    const QString *value = FindValue(section, key);
    if (!value || value->isEmpty())
        return def;
    return StrToIntDef(*value, def);
}

float TQuickIniReader::ReadIniFloat(const QString &section, const QString &key, float def)
{
    const QString *value = FindValue(section, key);
    double v = 0.0;
    if (!value || value->isEmpty() || !TryStrToFloat(*value, v))
        return def;
    // A number beyond single precision does not convert.
    if (std::fabs(v) > FLT_MAX)
        return def;
    return static_cast<float>(v);
}

bool TQuickIniReader::ReadIniBool(const QString &section, const QString &key, bool def)
{
    return ReadIniInteger(section, key, def ? 1 : 0) > 0;
}

QString TQuickIniReader::ReadIniString(const QString &section, const QString &key, const QString &def)
{
    const QString *value = FindValue(section, key);
    return value ? *value : def;
}
