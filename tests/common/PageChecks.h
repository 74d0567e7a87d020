#pragma once

#include <QFile>
#include <QImage>
#include <QRect>

// What tests read back from printed pages.

// The pages of a PDF file by its page objects; -1 when the file cannot be read.
inline int PdfPageCount(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray data = f.readAll();
    int count = 0;
    for (qsizetype at = data.indexOf("/Type /Page"); at >= 0; at = data.indexOf("/Type /Page", at + 1))
        if (data.mid(at, 12) != "/Type /Pages")
            ++count;
    return count;
}

// Whether any pixel of the page inside the rectangle is not white.
inline bool Inked(const QImage &page, const QRect &r)
{
    for (int y = qMax(0, r.top()); y <= qMin(page.height() - 1, r.bottom()); ++y)
        for (int x = qMax(0, r.left()); x <= qMin(page.width() - 1, r.right()); ++x)
            if ((page.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                return true;
    return false;
}
