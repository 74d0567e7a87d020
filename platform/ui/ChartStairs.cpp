/*
 * Adds step areas, labelled marks and text axes to a TChart. TChartStairs collects points, each
 * with a colour. On Commit it replaces its area series with one area per distinct colour, built
 * from rectangles that run from one point's x to the next point's x at the next point's height.
 * TChartMarks collects labelled points, shows them as small down triangles in one scatter series,
 * and places their texts by hand so they do not overlap, again at each change of the plot area.
 * AddTextAxis and SetTextAxisLabels put named values on the left in place of the numeric axis.
 */
#include "ChartStairs.h"

#include "platform/ui/Chart.h"
#include "platform/ui/ChartSeries.h"

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QFont>
#include <QGraphicsSimpleTextItem>
#include <QLineSeries>
#include <QPainter>
#include <QScatterSeries>
#include <QValueAxis>
#include <algorithm>

namespace {

// Takes each series out of the chart before deleting it, then empties the list so no stale pointer
// is left.
template <class S>
void RemoveAll(QChart *chart, QList<S *> &series)
{
    for (S *s : series) {
        chart->removeSeries(s);
        delete s;
    }
    series.clear();
}

// A black filled triangle pointing down, its tip at the bottom centre; used as the picture of each
// mark.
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

// Gives the index k whose span [x_k, x_k+1) holds x, by linear search. Returns -1 before the first
// point, at or after the last, or with fewer than two points.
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
    // Collects colours in order of first use. Index 0 is skipped because each step takes the
    // colour of the point that ends it.
    for (int i = 1; i < m_colors.size(); ++i)
        if (!used.contains(m_colors[i]))
            used.append(m_colors[i]);
    for (TColor color : used) {
        auto *upper = new QLineSeries;
        // Each step is a rectangle rising from 0 and returning to 0, so neighbouring steps of one
        // colour stay separate. For example, points (0,·) and (2,5) add (0,0),(0,5),(2,5),(2,0).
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
        // The area owns its upper line, so deleting the area in RemoveAll deletes the line too.
        upper->setParent(area);
        const QColor q = TColorToQColor(color, Qt::lightGray);
        area->setBrush(q);
        area->setPen(QPen(q.darker(130), 1));
        c->addSeries(area);
        area->attachAxis(m_chart->BottomAxis());
        if (m_vertAxis)
            area->attachAxis(m_vertAxis);
        // Areas stay out of the legend; their clicks are passed on as this object's signals.
        ListInLegend(area, false);
        connect(area, &QAreaSeries::clicked, this, &TChartStairs::Clicked);
        connect(area, &QAreaSeries::doubleClicked, this, &TChartStairs::DoubleClicked);
        m_areas.append(area);
    }
}

TChartMarks::TChartMarks(TChart *chart, QValueAxis *vertAxis)
    : QObject(chart), m_chart(chart), m_vertAxis(vertAxis)
{
    // The texts are placed by hand, so they follow every new size of the plot.
    connect(chart->Chart(), &QChart::plotAreaChanged, this, &TChartMarks::PlaceTexts);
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
    // Rebuilds everything: the old series is removed and the old texts deleted, then one scatter
    // series and one text per non-empty label are made.
    RemoveAll(c, m_series);
    for (const auto &t : m_texts)
        delete t.first;
    m_texts.clear();
    auto *s = new QScatterSeries;
    s->setMarkerSize(4);
    s->setLightMarker(DownTriangle(8));
    s->append(m_points);
    c->addSeries(s);
    s->attachAxis(m_chart->BottomAxis());
    if (m_vertAxis)
        s->attachAxis(m_vertAxis);
    ListInLegend(s, false);
    m_series.append(s);
    // The series' own point labels would be written where they fall, over each other when two
    // short steps stand side by side; these texts are placed one by one.
    QFont font;
    font.setPointSize(m_fontSize);
    for (int i = 0; i < m_points.size(); ++i) {
        if (m_labels[i].isEmpty())
            continue;
        auto *text = new QGraphicsSimpleTextItem(m_labels[i], c);
        text->setFont(font);
        text->setBrush(Qt::black);
        // A high z keeps the texts above the series and grid.
        text->setZValue(1000);
        m_texts.append({text, i});
    }
    PlaceTexts();
}

void TChartMarks::PlaceTexts()
{
    // Does nothing before the first Commit, because mapping a point needs the series.
    if (m_series.isEmpty())
        return;
    QChart *c = m_chart->Chart();
    // Over the plot and the room above it, clear of the axes' texts and of a title.
    const QRectF plot = c->plotArea();
    // With a title shown the texts stay below the plot's top; otherwise they may use the room up
    // to the chart's top edge.
    const double top = m_chart->TitleVisible() && !m_chart->Title().isEmpty() ? plot.top() : c->rect().top();
    const QRectF room(QPointF(plot.left(), top), QPointF(c->rect().right(), plot.bottom()));
    QList<QRectF> taken;
    // Texts are placed in point order, so earlier ones win; a later text that finds no free place
    // is hidden.
    for (const auto &[text, point] : m_texts) {
        const QPointF at = c->mapToPosition(m_points[point], m_series.first());
        const QSizeF size = text->boundingRect().size();
        // Centred on the triangle, moved in from the plot's sides: just above it, else just
        // below it (inside the step), else a line higher than the first place.
        const double left = std::clamp(at.x() - size.width() / 2.0, room.left(), std::max(room.left(), room.right() - size.width()));
        // A 40-wide text at x 100 starts at 80, clamped inside the room; when the room is narrower
        // than the text, it starts at the room's left.
        const QRectF places[] = {
            QRectF(QPointF(left, at.y() - 3.0 - size.height()), size),
            QRectF(QPointF(left, at.y() + 3.0), size),
            QRectF(QPointF(left, at.y() - 4.0 - 2.0 * size.height()), size),
        };
        const QRectF *chosen = nullptr;
        for (const QRectF &box : places) {
            // Two texts on one line need a pixel of air between them, or they read as one.
            const QRectF spaced = box.adjusted(-1.0, 0.0, 1.0, 0.0);
            // A place must lie wholly inside the room and, widened by a pixel on each side, touch
            // no text already placed.
            if (room.contains(box)
                && std::none_of(taken.cbegin(), taken.cend(), [&](const QRectF &t) { return t.intersects(spaced); })) {
                chosen = &box;
                break;
            }
        }
        text->setVisible(chosen != nullptr);
        if (chosen) {
            text->setPos(chosen->topLeft());
            taken.append(*chosen);
        }
    }
}

// The category axis takes the left side; the numeric left axis is only hidden, not removed.
QCategoryAxis *AddTextAxis(TChart *chart)
{
    auto *axis = new QCategoryAxis(chart->Chart());
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    chart->AddAxis(axis, Qt::AlignLeft);
    TChart::SetAxisShown(chart->LeftAxis(), false);
    return axis;
}

// Removes every category, then appends one per label in the given order; the values must rise,
// since QCategoryAxis rejects an end value that does not exceed the previous one.
void SetTextAxisLabels(QCategoryAxis *axis, const QList<QPair<double, QString>> &labels)
{
    for (const QString &l : axis->categoriesLabels())
        axis->remove(l);
    if (!labels.isEmpty())
        axis->setStartValue(labels.first().first - 1e-6);   // each label ends a category above the start
    for (const auto &l : labels)
        axis->append(l.second, l.first);
}
