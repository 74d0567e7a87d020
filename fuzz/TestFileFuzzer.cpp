// Feeds arbitrary bytes as a file to the INI-style reader and to the test file reader, and
// writes the upload file of what was read.
// Besides crashes and sanitizer reports it checks that a test read from any file survives
// its own save and load unchanged.

#include "FuzzSupport.h"
#include "records/PatientInformation.h"
#include "records/Quickinireader.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void exerciseReader(const QString &path, const QByteArray &bytes)
{
    TQuickIniReader ini(path);
    // Section and key names taken from the input itself, plus the test file's own.
    QStringList sections = {QStringLiteral("VERSION"), QStringLiteral("PATIENT_INFO"),
                            QStringLiteral("Timed_15_Second_Data"), QString()};
    QStringList keys = {QStringLiteral("Samples"), QStringLiteral("MetricUnits"), QStringLiteral("DateTime")};
    for (const QByteArray &line : bytes.split('\n')) {
        const QString text = QString::fromLatin1(line).trimmed();
        if (text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']')) && sections.size() < 12)
            sections.append(text.mid(1, text.size() - 2));
        else if (const qsizetype eq = text.indexOf(QLatin1Char('=')); eq >= 0 && keys.size() < 12)
            keys.append(text.left(eq));
    }
    for (const QString &s : sections) {
        ini.SectionExists(s);
        for (const QString &k : keys) {
            (void)ini.ReadIniInteger(s, k, 7);
            (void)ini.ReadIniFloat(s, k, 7.0f);
            (void)ini.ReadIniBool(s, k, true);
            (void)ini.ReadIniString(s, k, QStringLiteral("d"));
        }
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString input = FuzzScratchFolder() + QStringLiteral("/input.rz3");
    const QString first = FuzzScratchFolder() + QStringLiteral("/first.rz3");
    const QString second = FuzzScratchFolder() + QStringLiteral("/second.rz3");
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    WriteFuzzFile(input, bytes);

    exerciseReader(input, bytes);

    // The result only says whether a sample has CO2 data.
    TPatientInformation p;
    const bool co2 = p.LoadFromFile(input);
    if (co2 != p.HasCO2Data() || p.TestRecord.Samples > kMaxSamples)
        std::abort();
    if (!p.SaveToFile(first))
        std::abort();
    // Whatever a file holds, the upload file of the test can be written.
    if (!p.WriteUploadFile(FuzzScratchFolder() + QStringLiteral("/tempfile.rza")))
        std::abort();

    // Texts lose their outer blanks once (a missing name reads as one blank), so the file a
    // loaded test writes is stable from its second save on.
    TPatientInformation q, r;
    if (q.LoadFromFile(first) != co2 || !q.SaveToFile(second))
        std::abort();
    if (r.LoadFromFile(second) != co2 || !r.SaveToFile(first))
        std::abort();
    const QByteArray a = readAll(second), b = readAll(first);
    if (a != b) {
        std::fprintf(stderr, "save/load/save differs\n--- before\n%s\n--- after\n%s\n", a.constData(), b.constData());
        std::abort();
    }
    return 0;
}
