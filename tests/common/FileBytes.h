#pragma once

#include "platform/core/TextCodec.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>
#include <sys/stat.h>

// A file's bytes as stored; empty when it cannot be read.
inline QByteArray ReadFileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes bytes as they are, for files a test hands to the code under test.
inline void WriteFileBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file beyond any size the program reads, starting with the given bytes. It is made sparse,
// so it costs no disk space and no time.
inline void WriteTooLargeFile(const QString &path, const QByteArray &start = QByteArray())
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(start);
    ASSERT_TRUE(f.resize(kMaxReadFileBytes + 1));
}

// Names that are no regular files, which the program must never wait on: a FIFO that nobody
// writes to (opening it to read waits for a writer) and a link to a device without end.
struct SpecialFileKind {
    const char *name;
    void (*make)(const QString &path);
};
inline void MakeFifo(const QString &path)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
}
inline void LinkToZeroDevice(const QString &path)
{
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path));
}
inline const SpecialFileKind kSpecialFiles[] = {
    {"FIFO", MakeFifo},
    {"link to /dev/zero", LinkToZeroDevice},
};
