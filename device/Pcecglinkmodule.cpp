#include "Pcecglinkmodule.h"

#include "platform/core/NumberFormat.h"
#include "platform/core/TextCodec.h"

#include <QFileInfo>
#include <QTimer>

TPCECGLink::TPCECGLink(QObject *parent)
    : QObject(parent)
{
    const QString programFiles = qEnvironmentVariable("PROGRAMFILES");
    const QString profile = qEnvironmentVariable("USERPROFILE");
    CandidatePaths << programFiles + QStringLiteral("\\PCECG\\trnsf.txt")
                   << QStringLiteral("C:\\Program Files\\PCECG\\trnsf.txt")
                   << QStringLiteral("C:\\Program Files (x86)\\PCECG\\trnsf.txt")
                   << profile + QStringLiteral("\\AppData\\Local\\VirtualStore\\Program Files\\PCECG\\trnsf.txt")
                   << profile + QStringLiteral("\\AppData\\Local\\VirtualStore\\Program Files (x86)\\PCECG\\trnsf.txt");
    PollTimer = new QTimer(this);
    PollTimer->setInterval(100);
    connect(PollTimer, &QTimer::timeout, this, &TPCECGLink::PollTransferFile);
}

std::optional<float> TPCECGLink::ParseLabelValue(const QString &line)
{
    const int colon = line.indexOf(QLatin1Char(':'));
    double v = 0.0;
    if (!TryStrToFloat(colon < 0 ? line : line.mid(colon + 1), v))
        return std::nullopt;
    return float(v);
}

void TPCECGLink::PollTransferFile()
{
    if (TransferFilePath.isEmpty())
        return;
    const QFileInfo info(TransferFilePath);
    if (!info.exists())
        return;
    const QDateTime modified = info.lastModified();
    const qint64 size = info.size();
    if (modified == m_readModified && size == m_readSize)
        return;

    // Read only as a regular file: a FIFO or device under that name would hold the window.
    QByteArray bytes;
    const TFileRead read = ReadWholeFile(TransferFilePath, bytes);
    if (read == TFileRead::Missing)
        return;
    if (read == TFileRead::TooLarge) {
        ++ReadErrorCount;
        return;
    }
    if (read != TFileRead::Read) {
        ++OpenErrorCount;
        return;
    }
    m_readModified = modified;
    m_readSize = size;
    QString text = DecodeText(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Lines = text.split(QLatin1Char('\n'));
    if (Lines.size() > 0 && Lines.last().isEmpty())
        Lines.removeLast();

    for (int k = 0; k < 4 && k < Lines.size(); ++k) {
        const std::optional<float> v = ParseLabelValue(Lines[k]);
        if (!v) {
            ++ReadErrorCount;
            // The values after a line that does not parse stay as they were.
            if (k == 0)
                return;   // the first value, the one the statistics follow, did not come
            break;
        }
        Values[k] = *v;
    }
    if (Lines.isEmpty())
        return;
    Stats.Add(Values[0]);
    if (OnDataAvailable)
        OnDataAvailable();
}
