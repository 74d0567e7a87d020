#include "ChartStairs.h"

#include "platform/ui/Chart.h"
#include "platform/ui/ChartSeries.h"

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QLineSeries>
#include <QPainter>
#include <QScatterSeries>
#include <QValueAxis>

namespace {

template <class S>
void RemoveAll(QChart *chart, QList<S *> &series)
{
    for (S *s : series) {
        chart->removeSeries(s);
        delete s;
    }
    series.clear();
}

QImage DownTriangle(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPolygon(QPolygonF({QPointF(0, 0), QPointF(size, 0), QPointF(size / 2.0, size)}));
    return image;
}
}

TChartStairs::TChartStairs(TChart *chart, QValueAxis *vertAxis)
    : QObject(chart), m_chart(chart), m_vertAxis(vertAxis)
{
}

void TChartStairs::Clear()
{
    m_points.clear();
    m_colors.clear();
}

void TChartStairs::AddXY(double x, double y, TColor color)
{
    m_points.append(QPointF(x, y));
    m_colors.append(color);
}

int TChartStairs::StepAt(double x) const
{
    for (int k = 0; k + 1 < m_points.size(); ++k)
        if (x >= m_points[k].x() && x < m_points[k + 1].x())
            return k;
    return -1;
}

void TChartStairs::Commit()
{
    QChart *c = m_chart->Chart();
    RemoveAll(c, m_areas);
    QList<TColor> used;
    for (int i = 1; i < m_colors.size(); ++i)
        if (!used.contains(m_colors[i]))
            used.append(m_colors[i]);
    for (TColor color : used) {
        auto *upper = new QLineSeries;
        for (int i = 1; i < m_points.size(); ++i) {
            if (m_colors[i] != color)
                continue;
            const double x0 = m_points[i - 1].x(), x1 = m_points[i].x(), y = m_points[i].y();
            upper->append(x0, 0.0);
            upper->append(x0, y);
            upper->append(x1, y);
            upper->append(x1, 0.0);
        }
        auto *area = new QAreaSeries(upper);
        upper->setParent(area);
        const QColor q = TColorToQColor(color, Qt::lightGray);
        area->setBrush(q);
        area->setPen(QPen(q.darker(130), 1));
        c->addSeries(area);
        area->attachAxis(m_chart->BottomAxis());
        if (m_vertAxis)
            area->attachAxis(m_vertAxis);
        ListInLegend(area, false);
        connect(area, &QAreaSeries::clicked, this, &TChartStairs::Clicked);
        connect(area, &QAreaSeries::doubleClicked, this, &TChartStairs::DoubleClicked);
        m_areas.append(area);
    }
}

TChartMarks::TChartMarks(TChart *chart, QValueAxis *vertAxis)
    : QObject(chart), m_chart(chart), m_vertAxis(vertAxis)
{
}

void TChartMarks::Clear()
{
    m_points.clear();
    m_labels.clear();
}

void TChartMarks::AddXY(double x, double y, const QString &label)
{
    m_points.append(QPointF(x, y));
    m_labels.append(label);
}

void TChartMarks::Commit()
{
    QChart *c = m_chart->Chart();
    RemoveAll(c, m_series);
    // One drawn series per text: a series writes the same label at each of its points.
    QStringList texts;
    for (const QString &l : m_labels)
        if (!texts.contains(l))
            texts.append(l);
    for (const QString &text : texts) {
        auto *s = new QScatterSeries;
        s->setMarkerSize(4);
        s->setLightMarker(DownTriangle(8));
        for (int i = 0; i < m_points.size(); ++i)
            if (m_labels[i] == text)
                s->append(m_points[i]);
        if (!text.isEmpty()) {
            QString format = text;
            s->setPointLabelsFormat(format.replace(QLatin1Char('@'), QStringLiteral("@@")));
            s->setPointLabelsVisible(true);
            s->setPointLabelsClipping(false);
            QFont f = s->pointLabelsFont();
            f.setPointSize(m_fontSize);
            s->setPointLabelsFont(f);
            s->setPointLabelsColor(Qt::black);
        }
        c->addSeries(s);
        s->attachAxis(m_chart->BottomAxis());
        if (m_vertAxis)
            s->attachAxis(m_vertAxis);
        ListInLegend(s, false);
        m_series.append(s);
    }
}

QCategoryAxis *AddTextAxis(TChart *chart)
{
    auto *axis = new QCategoryAxis(chart->Chart());
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    chart->AddAxis(axis, Qt::AlignLeft);
    TChart::SetAxisShown(chart->LeftAxis(), false);
    return axis;
}

void SetTextAxisLabels(QCategoryAxis *axis, const QList<QPair<double, QString>> &labels)
{
    for (const QString &l : axis->categoriesLabels())
        axis->remove(l);
    if (!labels.isEmpty())
        axis->setStartValue(labels.first().first - 1e-6);   // each label ends a category above the start
    for (const auto &l : labels)
        axis->append(l.second, l.first);
}
