#pragma once

#include <QByteArray>
#include <QString>

// Files and database texts are UTF-8; bytes that are not valid UTF-8 come from the
// original Windows program and are read as Windows-1252.
QString DecodeText(const QByteArray &bytes);
QByteArray EncodeText(const QString &text);
bool IsValidUtf8(const QByteArray &bytes);
QString DecodeWindows1252(const QByteArray &bytes);

// Reads a whole text file; false when it cannot be read.
bool ReadTextFile(const QString &path, QString &text);
// Writes to a temporary file beside the target and replaces the target only after a
// complete write; false (and the old file untouched) on any failure.
bool WriteFileReplacing(const QString &path, const QByteArray &bytes);
