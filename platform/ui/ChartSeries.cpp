#include "ChartSeries.h"

#include "platform/ui/Chart.h"

#include <QAreaSeries>
#include <QLegendMarker>
#include <QLineSeries>
#include <QScatterSeries>
#include <QValueAxis>

namespace {
void HideFromLegend(QChart *chart, QAbstractSeries *series)
{
    for (QLegendMarker *m : chart->legend()->markers(series))
        m->setVisible(false);
}
}

TChartSeries::TChartSeries(TChart *chart, TSeriesKind kind, const QString &title, QValueAxis *vertAxis,
                           TColor color)
    : QObject(chart), m_chart(chart), m_kind(kind), m_title(title), m_vertAxis(vertAxis), m_color(color)
{
    QChart *c = chart->Chart();
    switch (kind) {
    case TSeriesKind::Points:
    case TSeriesKind::Diamonds: {
        auto *s = new QScatterSeries;
        s->setMarkerShape(kind == TSeriesKind::Points ? QScatterSeries::MarkerShapeCircle
                                                      : QScatterSeries::MarkerShapeRotatedRectangle);
        s->setMarkerSize(7);
        s->setPen(Qt::NoPen);
        m_line = s;
        m_series = s;
        break;
    }
    case TSeriesKind::StairsArea: {
        auto *upper = new QLineSeries(this);
        m_line = upper;
        auto *a = new QAreaSeries(upper);
        m_series = a;
        break;
    }
    case TSeriesKind::Line:
    case TSeriesKind::Bars:
        m_line = new QLineSeries;
        m_series = m_line;
        break;
    }
    m_series->setName(title);
    c->addSeries(m_series);
    m_series->attachAxis(chart->BottomAxis());
    if (vertAxis)
        m_series->attachAxis(vertAxis);
    if (kind == TSeriesKind::Bars) {
        m_series->setVisible(false);
        HideFromLegend(c, m_series);
    }
    SetColor(color);
}

void TChartSeries::Clear()
{
    m_points.clear();
    m_dirty = true;
}

void TChartSeries::AddXY(double x, double y)
{
    m_points.append(QPointF(x, y));
    m_dirty = true;
}

double TChartSeries::MaxYValue() const
{
    double best = 0.0;
    for (int i = 0; i < m_points.size(); ++i)
        if (i == 0 || m_points[i].y() > best)
            best = m_points[i].y();
    return best;
}

double TChartSeries::MinYValue() const
{
    double best = 0.0;
    for (int i = 0; i < m_points.size(); ++i)
        if (i == 0 || m_points[i].y() < best)
            best = m_points[i].y();
    return best;
}

void TChartSeries::SetActive(bool active)
{
    if (m_activeSet && active == m_active)
        return;
    m_activeSet = true;
    m_active = active;
    if (m_kind != TSeriesKind::Bars)
        m_series->setVisible(active);
    // A switched-off series leaves the legend as well.
    for (QLegendMarker *m : m_chart->Chart()->legend()->markers(m_series))
        m->setVisible(active && m_kind != TSeriesKind::Bars);
}

void TChartSeries::SetVertAxis(QValueAxis *axis)
{
    if (axis == m_vertAxis)
        return;
    if (m_vertAxis)
        m_series->detachAxis(m_vertAxis);
    m_vertAxis = axis;
    if (axis)
        m_series->attachAxis(axis);
}

void TChartSeries::SetTitle(const QString &title)
{
    m_title = title;
    m_series->setName(title);
}

void TChartSeries::SetColor(TColor color)
{
    if (m_colorSet && color == m_color)
        return;
    m_colorSet = true;
    m_color = color;
    const QColor c = TColorToQColor(color, Qt::black);
    switch (m_kind) {
    case TSeriesKind::Points:
    case TSeriesKind::Diamonds:
        static_cast<QScatterSeries *>(m_series)->setColor(c);
        static_cast<QScatterSeries *>(m_series)->setBorderColor(c);
        break;
    case TSeriesKind::StairsArea: {
        auto *a = static_cast<QAreaSeries *>(m_series);
        QColor fill = c;
        fill.setAlpha(128);
        a->setBrush(fill);
        a->setPen(QPen(c, 1));
        break;
    }
    case TSeriesKind::Line:
    case TSeriesKind::Bars:
        m_line->setPen(QPen(c, 3));
        break;
    }
}

double TChartSeries::XScreenToValue(int x) const
{
    return m_chart->XScreenToValue(x, m_series);
}

void TChartSeries::Commit()
{
    if (!m_dirty)
        return;
    m_dirty = false;
    if (m_kind != TSeriesKind::StairsArea) {
        m_line->replace(m_points);
        return;
    }
    // Each value holds until the next sample's time.
    QList<QPointF> stairs;
    stairs.reserve(m_points.size() * 2);
    for (int i = 0; i < m_points.size(); ++i) {
        stairs.append(m_points[i]);
        if (i + 1 < m_points.size())
            stairs.append(QPointF(m_points[i + 1].x(), m_points[i].y()));
    }
    m_line->replace(stairs);
}

TChartShape::TChartShape(TChart *chart, const QString &title, TColor color, int width, bool dotted, bool inLegend)
    : QObject(chart), m_chart(chart), m_series(new QLineSeries)
{
    m_series->setName(title);
    chart->Chart()->addSeries(m_series);
    m_series->attachAxis(chart->BottomAxis());
    m_series->attachAxis(chart->LeftAxis());
    QPen pen(TColorToQColor(color, Qt::black), width);
    if (dotted)
        pen.setStyle(Qt::DotLine);
    m_series->setPen(pen);
    if (!inLegend)
        HideFromLegend(chart->Chart(), m_series);
}

void TChartShape::Update()
{
    m_series->replace(QList<QPointF>{QPointF(X0, Y0), QPointF(X1, Y1)});
}

void TChartShape::SetActive(bool active)
{
    m_active = active;
    m_series->setVisible(active);
}

void TChartShape::SetColor(TColor color)
{
    QPen pen = m_series->pen();
    pen.setColor(TColorToQColor(color, Qt::black));
    m_series->setPen(pen);
}

QList<TChartSeries *> ChartDataSeries(const TChart *chart)
{
    return chart->findChildren<TChartSeries *>(QString(), Qt::FindDirectChildrenOnly);
}
