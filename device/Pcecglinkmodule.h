#pragma once

#include "device/Signalstats.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <functional>
#include <optional>

class QTimer;

// The link to an external stress-ECG program, which writes its readings into a transfer
// text file that is polled here. Built inert: nothing sets the path or starts the timer.
class TPCECGLink : public QObject
{
    Q_OBJECT
public:
    explicit TPCECGLink(QObject *parent = nullptr);

    // The poll timer's handler: reads the file when it changed since the last read.
    void PollTransferFile();
    // The number after the first ':' of a line (the whole line without one); none when
    // that text is not a number.
    static std::optional<float> ParseLabelValue(const QString &line);

    QString TransferFilePath;
    QStringList CandidatePaths;
    int LastCandidateIndex = 4;
    int CandidateFlag = 1;
    QStringList Lines;
    QTimer *PollTimer = nullptr;
    int OpenErrorCount = 0;
    int ReadErrorCount = 0;
    float Values[4] = {};
    TSignalStats Stats;
    std::function<void()> OnDataAvailable;

private:
    // The file's change marker as last read: modification time and size. Noted before
    // reading, so a write that lands during the read is seen on the next poll.
    QDateTime m_readModified;
    qint64 m_readSize = -1;
};
