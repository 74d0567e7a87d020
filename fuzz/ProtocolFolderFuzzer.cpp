// Arbitrary bytes as a Protocols folder, scanned into a protocol table as at start-up.
//
// The input holds the folder's entries: the bytes up to the first line that starts with
// "==> " are the file "first.ptcl"; each such line names the next entry (letters, digits,
// blank, '.', '_' and '-' kept; a name that ends in '/' is a folder) and the lines up to the
// next one are its bytes.
//
// Besides crashes and sanitizer reports it checks that the scan takes exactly the protocol
// files whose extension is ".ptcl" in any case, up to the table's size, and that every slot
// it fills holds what a fresh protocol reads from one of them, whatever was in it before.
#include "FuzzSupport.h"
#include "device/Testprotocolunit.h"

#include <QByteArrayList>
#include <QSet>
#include <cstdlib>

namespace {

constexpr int kTableSize = 8;
constexpr int kMaxEntries = 16;

struct TEntry {
    QString name;
    bool folder = false;
    QByteArray bytes;
};

QString CleanName(const QByteArray &raw)
{
    QString name;
    for (char c : raw.left(40)) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' '
                          || c == '.' || c == '_' || c == '-';
        if (kept)
            name += QLatin1Char(c);
    }
    return name == QLatin1String(".") || name == QLatin1String("..") ? QString() : name;
}

QList<TEntry> Entries(const QByteArray &input)
{
    QList<TEntry> entries;
    TEntry current{QStringLiteral("first.ptcl"), false, {}};
    bool named = true;
    for (const QByteArray &line : input.split('\n')) {
        if (line.startsWith("==> ")) {
            if (named)
                entries.append(current);
            const QByteArray raw = line.mid(4).trimmed();
            current = {CleanName(raw), raw.endsWith('/'), {}};
            named = !current.name.isEmpty() && entries.size() < kMaxEntries;
            continue;
        }
        current.bytes += line + '\n';
    }
    if (named)
        entries.append(current);
    return entries;
}

// What a protocol's file turns into when a fresh protocol reads it; false for a file that
// holds no protocol.
bool FreshRead(const QString &path, QByteArray &bytes)
{
    TTestProtocol p;
    if (!p.LoadProtocolFile(path))
        return false;
    bytes = p.ProtocolFileBytes();
    return true;
}

// A protocol with every level and step in use, as an earlier scan may leave a slot.
void FillBusy(TTestProtocol &p)
{
    p.ClearProtocol();
    p.Title = QStringLiteral("stale");
    p.Equipment = QStringLiteral("Velotron");
    p.UseWatts = p.UseSpeed = p.UseGrade = true;
    while (p.LevelCount < kMaxProtocolLevels && p.AddProtocolLevel()) {
    }
    for (int l = 0; l < p.LevelCount; ++l)
        for (int s = 0; s < kMaxProtocolSteps; ++s)
            p.Levels[l].AddStep(float(s), 1.0f, 2.0f, 30, QStringLiteral("old"));
}

bool Taken(const TEntry &e)
{
    const QString upper = e.name.toUpper();
    return !e.folder && upper.endsWith(QLatin1String(".PTCL")) && upper != QLatin1String(".PTCL");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzApp();
    static TTestProtocol *table[kTableSize] = {};
    if (!table[0])
        for (TTestProtocol *&p : table)
            p = new TTestProtocol;

    const QString folder = FuzzScratchFolder() + QStringLiteral("/Protocols");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QDir dir(folder);
    QSet<QString> files;   // the file names written, each once
    for (const TEntry &e : Entries(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)))) {
        const QString path = dir.filePath(e.name);
        if (e.folder) {
            if (!QFileInfo(path).isFile())
                dir.mkpath(e.name);
            continue;
        }
        if (QFileInfo(path).isDir())
            continue;
        WriteFuzzFile(path, e.bytes);
        files.insert(e.name);
    }
    int taken = 0;
    QSet<QByteArray> fresh;
    for (const QString &name : files) {
        QByteArray bytes;
        if (Taken(TEntry{name, false, {}}) && FreshRead(dir.filePath(name), bytes)) {
            ++taken;
            fresh.insert(bytes);
        }
    }

    for (int max : {kTableSize, 2}) {
        for (TTestProtocol *p : table)
            FillBusy(*p);
        const int count = LoadProtocolFolder(folder, table, max);
        if (count != std::min(taken, max))
            std::abort();
        for (int i = 0; i < count; ++i) {
            const TTestProtocol &p = *table[i];
            if (p.LevelCount < 0 || p.LevelCount > kMaxProtocolLevels)
                std::abort();
            for (int l = 0; l < p.LevelCount; ++l)
                if (p.Levels[l].StepCount < 0 || p.Levels[l].StepCount > kMaxProtocolSteps)
                    std::abort();
            if (!fresh.contains(p.ProtocolFileBytes()))
                std::abort();
        }
    }
    return 0;
}
