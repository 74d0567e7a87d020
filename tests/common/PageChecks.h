#pragma once

#include "platform/ui/Report.h"

#include <QFile>
#include <QImage>
#include <QRect>
#include <QStringList>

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

// Where the report's last building of its pages put a text on another text or on a picture, or
// outside the page's printable area: one line per fault, none when every text keeps to its
// place. Two texts on one line need a pixel of air on either side, or they read as one.
inline QStringList TextsThatMeet(const TReport &report)
{
    QStringList faults;
    const double k = kReportDpi / 25.4;
    const QMarginsF m = report.MarginsMm * k;
    const QRectF area = QRectF(QPointF(0, 0), report.PageSizePixels()).marginsRemoved(m).adjusted(-0.5, -0.5, 0.5, 0.5);
    const QList<TDrawnBox> &d = report.Drawn;
    auto name = [](const TDrawnBox &b) {
        return b.Text.isEmpty() ? QStringLiteral("a picture") : QLatin1Char('"') + b.Text + QLatin1Char('"');
    };
    for (qsizetype i = 0; i < d.size(); ++i) {
        if (!area.contains(d[i].Box))
            faults << QStringLiteral("page %1: %2 leaves the page").arg(d[i].Page).arg(name(d[i]));
        for (qsizetype j = i + 1; j < d.size(); ++j) {
            if (d[i].Page != d[j].Page || d[i].Item == d[j].Item || (d[i].Text.isEmpty() && d[j].Text.isEmpty()))
                continue;
            if (d[i].Box.adjusted(-1, 0, 1, 0).intersects(d[j].Box))
                faults << QStringLiteral("page %1: %2 meets %3").arg(d[i].Page).arg(name(d[i]), name(d[j]));
        }
    }
    return faults;
}

// The texts a page of the report's last building shows.
inline QStringList PageTexts(const TReport &report, int page)
{
    QStringList texts;
    for (const TDrawnBox &b : report.Drawn)
        if (b.Page == page && !b.Text.isEmpty())
            texts << b.Text;
    return texts;
}
