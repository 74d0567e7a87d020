#include "TextCodec.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace {
// 0x80..0x9F of Windows-1252; 0 marks the five undefined codes, which map to themselves.
const char16_t kCp1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};
}

bool IsValidUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString s = decoder.decode(bytes);
    return !decoder.hasError();
}

namespace {
bool IsAscii(QByteArrayView bytes)
{
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}
} // namespace

QChar DecodeWindows1252Byte(char byte)
{
    const unsigned char b = static_cast<unsigned char>(byte);
    if (b >= 0x80 && b <= 0x9F && kCp1252High[b - 0x80] != 0)
        return QChar(kCp1252High[b - 0x80]);
    return QChar(b);
}

QString DecodeWindows1252(QByteArrayView bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes)
        out.append(DecodeWindows1252Byte(c));
    return out;
}

QString DecodeText(QByteArrayView bytes)
{
    // Plain ASCII reads the same either way; most database texts are.
    if (!bytes.isEmpty() && IsAscii(bytes))
        return QString::fromLatin1(bytes);
    QByteArrayView body = bytes;
    if (body.startsWith("\xEF\xBB\xBF"))
        body = body.sliced(3);
    if (IsValidUtf8(body))
        return QString::fromUtf8(body);
    return DecodeWindows1252(body);
}

void AppendDecodedText(QString &out, QByteArrayView bytes)
{
    if (IsAscii(bytes))
        out.append(QLatin1StringView(bytes));
    else
        out.append(DecodeText(bytes));
}

QByteArray EncodeText(const QString &text)
{
    return text.toUtf8();
}

bool IsFileTooLarge(const QString &path)
{
    return QFileInfo(path).size() > kMaxReadFileBytes;
}

QString FileTooLargeMessage(const QString &path)
{
    return path + QStringLiteral(" cannot be opened.  The file is too large.");
}

bool ReadWholeFile(const QString &path, QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxReadFileBytes)
        return false;
    bytes = f.readAll();
    return f.error() == QFileDevice::NoError;
}

bool ReadTextFile(const QString &path, QString &text)
{
    QByteArray bytes;
    if (!ReadWholeFile(path, bytes))
        return false;
    text = DecodeText(bytes);
    return true;
}

bool WriteFileReplacing(const QString &path, const QByteArray &bytes)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}
