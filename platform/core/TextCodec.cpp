#include "TextCodec.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

QString FileRefusedMessage(const QString &path, TFileRead why)
{
    return why == TFileRead::TooLarge ? FileTooLargeMessage(path) : path + QStringLiteral(" cannot be opened.");
}

TFileRead ReadWholeFile(const QString &path, QByteArray &bytes)
{
    if (path.isEmpty())
        return TFileRead::Missing;
    // Opened without waiting: a FIFO would otherwise hold the open until a writer comes.
    // What was opened is judged by its handle, so a file swapped after a look at the name
    // cannot slip through.
    int fd;
    do
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? TFileRead::Missing : TFileRead::Unreadable;
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return TFileRead::Unreadable;
    if (!S_ISREG(st.st_mode))
        return TFileRead::NotRegularFile;
    if (st.st_size > kMaxReadFileBytes)
        return TFileRead::TooLarge;
    // The size is only a hint (a file may grow while it is read, and some report none):
    // reading stops one byte past the cap.
    QByteArray read;
    read.resize(qsizetype(st.st_size) + 1);
    qsizetype total = 0;
    for (;;) {
        if (total == read.size()) {
            if (total > kMaxReadFileBytes)
                return TFileRead::TooLarge;
            read.resize(std::min<qsizetype>(read.size() * 2 + 4096, kMaxReadFileBytes + 1));
        }
        const ssize_t n = ::read(fd, read.data() + total, size_t(read.size() - total));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return TFileRead::Unreadable;
        if (n == 0)
            break;
        total += n;
    }
    if (total > kMaxReadFileBytes)
        return TFileRead::TooLarge;
    read.truncate(total);
    bytes = std::move(read);
    return TFileRead::Read;
}

TFileRead ReadTextFile(const QString &path, QString &text)
{
    QByteArray bytes;
    const TFileRead result = ReadWholeFile(path, bytes);
    if (result == TFileRead::Read)
        text = DecodeText(bytes);
    return result;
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
