#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Files and database texts are written as UTF-8. Bytes that are not valid UTF-8 come from
// files and databases of older versions, written as Windows-1252, and are read as such.
QString DecodeText(QByteArrayView bytes);
// Appends DecodeText(bytes) to out, without a string of its own for plain ASCII.
void AppendDecodedText(QString &out, QByteArrayView bytes);
QByteArray EncodeText(const QString &text);
bool IsValidUtf8(QByteArrayView bytes);
QString DecodeWindows1252(QByteArrayView bytes);
// One Windows-1252 byte; the five codes the code page leaves undefined read as themselves.
QChar DecodeWindows1252Byte(char byte);

// Every file the program reads from outside (tests, protocols, workouts, plans, the office
// information) is far smaller than this: the largest real one, a plan file with all its
// workouts, is under 1 MB. A larger file is refused before it is read, so that a stray one
// can neither hold up the window nor fill the memory.
constexpr qint64 kMaxReadFileBytes = 64 * 1024 * 1024;
// Whether path names a file beyond that size.
bool IsFileTooLarge(const QString &path);
// The message that refuses such a file, naming it.
QString FileTooLargeMessage(const QString &path);

// What became of reading a file. Only a regular file is read: a pipe or a device (a FIFO, a link
// to /dev/zero) would block or never end, and is refused without waiting on it.
enum class TFileRead {
    Read,
    Missing,
    NotRegularFile,
    TooLarge,
    Unreadable,
};
// The message that refuses a file for that reason, naming it: the one for a file too large,
// else "cannot be opened.".
QString FileRefusedMessage(const QString &path, TFileRead why);

// Reads a whole file, never more than kMaxReadFileBytes; bytes is left as it was unless Read.
TFileRead ReadWholeFile(const QString &path, QByteArray &bytes);
// Reads a whole text file, as ReadWholeFile.
TFileRead ReadTextFile(const QString &path, QString &text);
// Writes to a temporary file beside the target and replaces the target only after a
// complete write; false (and the old file untouched) on any failure.
bool WriteFileReplacing(const QString &path, const QByteArray &bytes);
