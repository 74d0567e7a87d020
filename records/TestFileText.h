#pragma once

#include <QByteArray>
#include <QString>

class TPatientInformation;
struct TPulsavoTestRecord;

// Builds an INI-style text file in memory: "[name]" headers, key=value lines, an empty line
// after each section, CR LF line ends, texts as UTF-8.
class TIniTextWriter
{
public:
    void Section(const char *name);
    void EndSection();
    void Line(const QByteArray &line);
    // key=text, with CR and LF in the text turned into blanks.
    void Text(const char *key, const QString &text);
    // Replaces the file only after a complete write.
    bool WriteTo(const QString &path) const;
    const QByteArray &Bytes() const { return Out; }

private:
    QByteArray Out;
};

// The path with its extension (after the last '.' of the file name) replaced, or appended.
QString ReplaceFileExtension(const QString &path, const QString &extension);

// Sections the test file and the results upload file share.
void WriteVersionSection(TIniTextWriter &w, const TPatientInformation &p);
void WriteZonesSection(TIniTextWriter &w, const TPulsavoTestRecord &r);
