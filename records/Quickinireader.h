#pragma once

#include "platform/core/TextCodec.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

// Read-only reader of the INI-style text files the program writes (test files, protocol and
// workout files). The whole file is read once; a section is split into keys and values when a
// look-up first asks for it and kept until a look-up asks for another one, so callers read
// their keys section by section. Every look-up returns the caller's default when the section,
// the key or a usable value is missing.
class TQuickIniReader
{
public:
    explicit TQuickIniReader(const QString &path);
    ~TQuickIniReader() = default;

    TQuickIniReader(const TQuickIniReader &) = delete;
    TQuickIniReader &operator=(const TQuickIniReader &) = delete;

    // Reads the file when it is a regular file; false when it is missing, is no regular file,
    // cannot be read or is too large to be one of the program's files.
    bool LoadIniFile(const QString &path);
    bool IsFileLoaded() const { return FileLoaded; }
    // Why the last load read the file or not.
    TFileRead ReadResult() const { return Result; }

    // Whether the file holds the header line "[section]"; leaves that section selected.
    bool SectionExists(const QString &section);

    // Whether the section holds the key with a value that is not empty.
    bool HasValue(const QString &section, const QString &key);
    // Whether the section holds a line of the key, whatever its value.
    bool HasKey(const QString &section, const QString &key);
    // The header line of the section the file ends in ("[name]"); empty when it has none.
    QString FinalHeader() const;
    // The file's last line when it has no line end (the file may stop inside it); else empty.
    QString UnendedLastLine() const;

    int32_t ReadIniInteger(const QString &section, const QString &key, int32_t def);
    float ReadIniFloat(const QString &section, const QString &key, float def);
    bool ReadIniBool(const QString &section, const QString &key, bool def);
    QString ReadIniString(const QString &section, const QString &key, const QString &def);

    // Room for 199 header lines and the end mark.
    static constexpr int kMaxSectionEntries = 200;

private:
    void Clear();
    void IndexSections();
    void SelectSection(const QString &section);
    static QString LineKey(const QString &line);
    static QString LineValue(const QString &line);
    // Position of the key in the current section, or -1.
    int FindKey(const QString &key) const;
    // The value of the key in the section, or nullptr when the section or key is missing.
    const QString *FindValue(const QString &section, const QString &key);

    bool FileLoaded = false;
    TFileRead Result = TFileRead::Missing;
    QStringList Lines;
    bool LastLineEnded = false;   // the file's last line has its line end
    int32_t CurrentStart = 0;     // line of the current section's header
    std::array<int32_t, kMaxSectionEntries> SectionStart{};
    int32_t SectionCount = 0;
    QStringList Keys;
    QStringList Values;
    QString CurrentSection;
    // Case-folded key -> first position in Keys; a big samples section has some 1500 keys.
    QHash<QString, int> KeyIndex;
};
