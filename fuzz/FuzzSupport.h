#pragma once

// What the fuzz targets share: the application object, a scratch folder per process and
// the files a run writes there.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdlib>
#include <unistd.h>

// The application object the event loop and file access need, made once.
inline QCoreApplication &FuzzApp()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// A folder of this process for the files a run writes, in memory where there is /dev/shm;
// removed at exit.
inline QString FuzzScratchFolder()
{
    static const QString folder = [] {
        const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        const QString f = base + QStringLiteral("/pulsavo-fuzz-") + QString::number(getpid());
        QDir().mkpath(f);
        return f;
    }();
    static const bool cleanedAtExit = std::atexit([] { QDir(FuzzScratchFolder()).removeRecursively(); }) == 0;
    (void)cleanedAtExit;
    return folder;
}

// Writes bytes to a scratch file, replacing what it held; a run that cannot stops at once,
// since it would otherwise exercise whatever the file held before.
inline void WriteFuzzFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        std::abort();
}

// Removes a scratch database file with its journal and write-ahead files.
inline void RemoveFuzzDataBase(const QString &path)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QString::fromLatin1(suffix));
}
