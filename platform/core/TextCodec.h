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

// Reads a whole text file; false when it cannot be read.
bool ReadTextFile(const QString &path, QString &text);
// Writes to a temporary file beside the target and replaces the target only after a
// complete write; false (and the old file untouched) on any failure.
bool WriteFileReplacing(const QString &path, const QByteArray &bytes);
