#include "Chart.h"

#include <QApplication>
#include <QClipboard>
#include <QGraphicsLayout>
#include <QPainter>
#include <QValueAxis>

TChart::TChart(QWidget *parent)
    : QChartView(new QChart(), parent)
{
    setRenderHint(QPainter::Antialiasing);
    QChart *c = chart();
    c->setBackgroundRoundness(0);
    c->setAnimationOptions(QChart::NoAnimation);
    c->legend()->setAlignment(Qt::AlignBottom);
    m_left = new QValueAxis(c);
    m_bottom = new QValueAxis(c);
    c->addAxis(m_left, Qt::AlignLeft);
    c->addAxis(m_bottom, Qt::AlignBottom);
}

void TChart::SetTitle(const QString &title)
{
    chart()->setTitle(title);
}

QString TChart::Title() const
{
    return chart()->title();
}

void TChart::SetTitleFontPointSize(int points)
{
    QFont f = chart()->titleFont();
    f.setPointSize(points);
    f.setBold(true);
    chart()->setTitleFont(f);
}

void TChart::SetMargins(int left, int top, int right, int bottom)
{
    chart()->setMargins(QMargins(left, top, right, bottom));
    chart()->layout()->setContentsMargins(0, 0, 0, 0);
}

QMargins TChart::Margins() const
{
    return chart()->margins();
}

void TChart::SetTopAxisVisible(bool visible)
{
    m_topAxisVisible = visible;
    for (QAbstractAxis *a : chart()->axes(Qt::Horizontal))
        if (a->alignment() == Qt::AlignTop)
            a->setVisible(visible);
}

void TChart::SetBackgroundColor(const QColor &color)
{
    chart()->setBackgroundBrush(color);
    chart()->setPlotAreaBackgroundVisible(false);
}

void TChart::SetLegendVisible(bool visible)
{
    chart()->legend()->setVisible(visible);
}

QImage TChart::ToImage(const QSize &size) const
{
    const QSize s = size.isValid() ? size : this->size();
    QImage image(s, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const_cast<TChart *>(this)->render(&p, QRectF(QPointF(0, 0), QSizeF(s)), rect());
    return image;
}

void TChart::CopyToClipboard() const
{
    QApplication::clipboard()->setImage(ToImage());
}
