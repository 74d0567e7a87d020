/*
 * Keeps data series of a chart and draws them: TChartSeries collects points and, on Commit, hands
 * them to a TSeriesItem, which maps them through the axes attached to the chart's series object
 * and paints them into the plot area. The chart's series object never receives these points. It
 * carries the name, pen, brush, markers and axes, plus a property pointing back to its
 * TChartSeries, so SeriesOwner and SeriesPoints can find it. ListInLegend stores each legend
 * choice as a property on the series, so it can be read back before legend markers exist.
 * TChartShape is a plain two-point line series.
 */
#include "ChartSeries.h"

#include "platform/ui/Chart.h"

#include <QAreaSeries>
#include <QGraphicsItem>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QPointer>
#include <QScatterSeries>
#include <QValueAxis>
#include <cmath>

namespace {

// Dynamic property on the chart's series object that holds the TChartSeries owning it; SeriesOwner
// reads it back.
const char kOwnerProperty[] = "pulsavoChartSeries";
// Dynamic property holding the choice made by ListInLegend; ListedInLegend prefers it over the
// marker's own visibility.
const char kListedProperty[] = "pulsavoListed";

// Series items of the chart sit at this height, above grid and axes, below the legend.
constexpr qreal kSeriesZ = 4.0;
// Marker pictures are kept for this many positions per pixel in each direction.
constexpr int kPhases = 4;

} // namespace

// The points of one series drawn into the plot area, mapped through the axes the chart's
// series object is attached to, with that object's pen, brush and markers. Lines and areas
// are clipped to the plot area, markers too.
class TSeriesItem : public QGraphicsItem
{
public:
    // The chart becomes the parent item, which deletes the item with it. The current plot area is
    // taken at once, because later changes arrive only through PlotAreaChanged.
    TSeriesItem(QChart *chart, TSeriesKind kind, QAbstractSeries *series, QXYSeries *line)
        : QGraphicsItem(chart), m_kind(kind), m_series(series), m_line(line)
    {
        setZValue(kSeriesZ);
        // Takes no mouse buttons, so clicks pass on to the items beneath it.
        setAcceptedMouseButtons(Qt::NoButton);
        PlotAreaChanged(chart->plotArea());
    }

    // Points in axis values, already spelled out into steps for a stairs area; set by
    // TChartSeries::Commit.
    QList<QPointF> Points;

    // Marker pictures are made when the colour is set, not at the first live point.
    void ColorChanged()
    {
        // Only the marker kinds keep pictures; for exactly these kinds the constructor of
        // TChartSeries makes m_series a QScatterSeries, so the cast holds.
        if (m_kind == TSeriesKind::Points || m_kind == TSeriesKind::Diamonds) {
            auto *scatter = static_cast<QScatterSeries *>(m_series.data());
            PrepareSprites(scatter->color(), scatter->markerSize());
        }
        update();
    }

    void PlotAreaChanged(const QRectF &area)
    {
        // Must come before the size changes, so the scene drops the old bounding rectangle.
        prepareGeometryChange();
        setPos(area.topLeft());
        m_size = area.size();
    }

    QRectF boundingRect() const override
    {
        // Pens and markers reach a little beyond the plot area's edge.
        return QRectF(QPointF(0, 0), m_size).adjusted(-8, -8, 8, 8);
    }

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        // Draws nothing before the first Commit, after the series object is gone, or while the
        // plot has no area.
        if (!m_series || Points.isEmpty() || m_size.isEmpty())
            return;
        const QValueAxis *h = AttachedAxis(m_series, Qt::Horizontal);
        const QValueAxis *v = AttachedAxis(m_series, Qt::Vertical);
        // An axis whose max is not above its min would divide by zero or flip the mapping, so
        // nothing is drawn; NaN ranges fail this test too.
        if (!h || !v || !(h->max() > h->min()) || !(v->max() > v->min()))
            return;
        const double minX = h->min(), minY = v->min();
        // Pixels per axis unit. For example, a width of 400 over the range 0..100 gives dx 4, so x
        // 25 lands 100 pixels from the plot's left edge.
        const double dx = m_size.width() / (h->max() - minX);
        const double dy = m_size.height() / (v->max() - minY);
        const double height = m_size.height();
        // Y is flipped: minY maps to the bottom of the plot (height) and the axis max maps to 0.
        auto at = [&](const QPointF &p) { return QPointF((p.x() - minX) * dx, (p.y() - minY) * -dy + height); };

        painter->save();
        painter->setClipRect(QRectF(QPointF(0, 0), m_size), Qt::IntersectClip);
        switch (m_kind) {
        case TSeriesKind::Line: {
            QList<QLineF> segments;
            segments.reserve(Points.size());
            // A single point yields no segment and draws nothing; all segments go out in one
            // drawLines call.
            QPointF previous = at(Points.first());
            for (int i = 1; i < Points.size(); ++i) {
                const QPointF next = at(Points[i]);
                segments.append(QLineF(previous, next));
                previous = next;
            }
            painter->setPen(m_line->pen());
            painter->setBrush(Qt::NoBrush);
            painter->drawLines(segments);
            break;
        }
        case TSeriesKind::StairsArea: {
            // Pen and brush come from the area series, where SetColor puts them, rather than from
            // its upper line.
            auto *area = static_cast<QAreaSeries *>(m_series.data());
            QPolygonF polygon;
            polygon.reserve(Points.size() + 2);
            for (const QPointF &p : Points)
                polygon.append(at(p));
            // Closed along the value 0.
            polygon.append(at(QPointF(Points.last().x(), 0.0)));
            polygon.append(at(QPointF(Points.first().x(), 0.0)));
            painter->setPen(area->pen());
            painter->setBrush(area->brush());
            painter->drawPolygon(polygon);
            break;
        }
        case TSeriesKind::Points:
        case TSeriesKind::Diamonds:
            PaintMarkers(painter, at);
            break;
        // Bars never get an item, so nothing is drawn for them.
        case TSeriesKind::Bars:
            break;
        }
        painter->restore();
    }

private:
    template <typename Map>
    void PaintMarkers(QPainter *painter, const Map &at)
    {
        auto *scatter = static_cast<QScatterSeries *>(m_series.data());
        const qreal size = scatter->markerSize();
        const QColor color = scatter->color();
        const QPen pen = scatter->pen();
        const QTransform &t = painter->transform();
        // On screen a marker is a picture made once for each quarter-pixel position; scaled
        // (printing) or outlined, each is drawn as a shape.
        if (t.type() > QTransform::TxTranslate || pen.style() != Qt::NoPen) {
            painter->setPen(pen);
            painter->setBrush(color);
            for (const QPointF &p : Points)
                DrawMarker(painter, at(p), size);
            return;
        }
        // Rebuilds the pictures only when the colour or size differs from the cached ones.
        PrepareSprites(color, size);
        // Positions are taken in device pixels, so a picture's phase matches where the point
        // really lands, and the shift is removed again when drawing.
        const QPointF shift(t.dx(), t.dy());
        for (const QPointF &p : Points) {
            const QPointF device = at(p) + shift;
            double fx = std::floor(device.x()), fy = std::floor(device.y());
            // The fraction of a pixel is rounded to quarters. Device x 10.8 gives fx 10 and qx 3;
            // x 10.9 rounds to 4, which wraps to qx 0 at fx 11.
            int qx = int(std::lround((device.x() - fx) * kPhases)), qy = int(std::lround((device.y() - fy) * kPhases));
            if (qx == kPhases) {
                qx = 0;
                fx += 1.0;
            }
            if (qy == kPhases) {
                qy = 0;
                fy += 1.0;
            }
            // The picture's top-left sits m_spriteOrigin pixels up and to the left, so the
            // marker's centre falls on the point; the index is row qy, column qx.
            painter->drawImage(QPointF(fx - m_spriteOrigin, fy - m_spriteOrigin) - shift, m_sprites[qy * kPhases + qx]);
        }
    }

    // A circle for Points, otherwise a diamond with its corners r from the centre along the axes;
    // used both for the pictures and for direct drawing.
    void DrawMarker(QPainter *painter, const QPointF &centre, qreal size) const
    {
        const qreal r = size / 2.0;
        if (m_kind == TSeriesKind::Points) {
            painter->drawEllipse(QRectF(centre.x() - r, centre.y() - r, size, size));
            return;
        }
        const QPointF diamond[4] = {{centre.x(), centre.y() - r}, {centre.x() + r, centre.y()},
                                    {centre.x(), centre.y() + r}, {centre.x() - r, centre.y()}};
        painter->drawPolygon(diamond, 4);
    }

    void PrepareSprites(const QColor &color, qreal size)
    {
        if (!m_sprites.isEmpty() && color == m_spriteColor && size == m_spriteSize)
            return;
        m_spriteColor = color;
        m_spriteSize = size;
        // The origin leaves half the marker plus a pixel of margin. Size 7 gives origin 5 and a
        // side of 12, enough for a centre moved up to three quarters of a pixel.
        m_spriteOrigin = int(std::ceil(size / 2.0)) + 1;
        const int side = 2 * m_spriteOrigin + 2;
        m_sprites.clear();
        // Sixteen pictures, one for each quarter-pixel offset in x and y, stored in the order qy *
        // kPhases + qx.
        for (int qy = 0; qy < kPhases; ++qy)
            for (int qx = 0; qx < kPhases; ++qx) {
                QImage sprite(side, side, QImage::Format_ARGB32_Premultiplied);
                sprite.fill(Qt::transparent);
                QPainter p(&sprite);
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(Qt::NoPen);
                p.setBrush(color);
                DrawMarker(&p, QPointF(m_spriteOrigin + qreal(qx) / kPhases, m_spriteOrigin + qreal(qy) / kPhases), size);
                p.end();
                m_sprites.append(sprite);
            }
    }

    TSeriesKind m_kind;
    QPointer<QAbstractSeries> m_series;
    QXYSeries *m_line;
    QSizeF m_size;
    QList<QImage> m_sprites;
    QColor m_spriteColor;
    qreal m_spriteSize = 0.0;
    int m_spriteOrigin = 0;
};

// Makes the chart series object for the kind, adds it to the chart and attaches the bottom axis,
// plus the vertical one if given. For every kind but Bars it also adds the TSeriesItem that does
// the drawing.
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
        // The upper line is parented to this object and never gets points; the area made from it
        // goes to the chart.
        auto *upper = new QLineSeries(this);
        m_line = upper;
        auto *a = new QAreaSeries(upper);
        m_series = a;
        break;
    }
    case TSeriesKind::Line:
    case TSeriesKind::Bars:
        // Bars keep a line series only for a name and a pen; it is hidden below.
        m_line = new QLineSeries;
        m_series = m_line;
        break;
    }
    m_series->setName(title);
    c->addSeries(m_series);
    m_series->attachAxis(chart->BottomAxis());
    if (vertAxis)
        m_series->attachAxis(vertAxis);
    if (kind == TSeriesKind::Bars)
        m_series->setVisible(false);
    // The legend choice is stored on the series, so it holds even before markers exist.
    ShowLegendEntry();
    m_series->setProperty(kOwnerProperty, QVariant::fromValue(static_cast<QObject *>(this)));
    // m_colorSet is still false, so SetColor applies the colour even though m_color already equals
    // it.
    SetColor(color);
    if (kind != TSeriesKind::Bars) {
        // Made after the colour is set, so ColorChanged can build the marker pictures at once.
        m_item = new TSeriesItem(c, kind, m_series, m_line);
        m_item->ColorChanged();
        connect(c, &QChart::plotAreaChanged, this, [item = m_item](const QRectF &area) { item->PlotAreaChanged(area); });
        // The curves follow their axes.
        ConnectAxis(chart->BottomAxis());
        ConnectAxis(vertAxis);
    }
}

// Skipped for a null axis and for Bars, which have no item; each connection repaints the item
// whenever the axis range changes.
void TChartSeries::ConnectAxis(QValueAxis *axis)
{
    if (axis && m_item)
        connect(axis, &QValueAxis::rangeChanged, this, [item = m_item]() { item->update(); });
}

// The screen changes only at the next Commit.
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

// Zero for an empty series; otherwise the first point seeds the search, so data that lies only
// below zero is not clamped to 0.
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
    // The first call always applies, even when it matches the default true; later calls with an
    // unchanged value do nothing.
    if (m_activeSet && active == m_active)
        return;
    m_activeSet = true;
    m_active = active;
    if (m_kind != TSeriesKind::Bars)
        m_series->setVisible(active);
    if (m_item)
        m_item->setVisible(active);
    ShowLegendEntry();
}

void TChartSeries::SetListedWhenOff(bool listed)
{
    m_listed = listed;
    ShowLegendEntry();
}

void TChartSeries::KeepOutOfLegend()
{
    m_inLegend = false;
    ShowLegendEntry();
}

// Listed while active, or while switched off if SetListedWhenOff(true) was called; never after
// KeepOutOfLegend, and never for Bars.
bool TChartSeries::Listed() const
{
    return (m_active || m_listed) && m_inLegend && m_kind != TSeriesKind::Bars;
}

void TChartSeries::ShowLegendEntry()
{
    ListInLegend(m_series, Listed());
}

void TChartSeries::SetVertAxis(QValueAxis *axis)
{
    if (axis == m_vertAxis)
        return;
    if (m_vertAxis) {
        m_series->detachAxis(m_vertAxis);
        // Drops every connection from the old axis's rangeChanged to this object before the new
        // axis is connected.
        disconnect(m_vertAxis, &QValueAxis::rangeChanged, this, nullptr);
    }
    m_vertAxis = axis;
    if (axis) {
        m_series->attachAxis(axis);
        ConnectAxis(axis);
    }
    if (m_item)
        m_item->update();
}

void TChartSeries::SetTitle(const QString &title)
{
    m_title = title;
    m_series->setName(title);
}

void TChartSeries::SetColor(TColor color)
{
    // The first call always applies; later calls with the same colour do nothing.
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
        // The fill is half transparent (alpha 128 of 255); the edge is full colour at width 1.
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
    if (m_item)
        m_item->ColorChanged();
}

double TChartSeries::XScreenToValue(int x) const
{
    return m_chart->XScreenToValue(x, m_series);
}

void TChartSeries::Commit()
{
    // Does nothing unless points changed since the last Commit; Bars have no item, so their points
    // never reach the screen.
    if (!m_dirty || !m_item)
        return;
    m_dirty = false;
    if (m_kind != TSeriesKind::StairsArea) {
        m_item->Points = m_points;
        m_item->update();
        return;
    }
    // Each value holds until the next sample's time.
    QList<QPointF> stairs;
    // For example, (0,2),(1,5),(3,4) become (0,2),(1,2),(1,5),(3,5),(3,4), so n points give 2n-1.
    stairs.reserve(m_points.size() * 2);
    for (int i = 0; i < m_points.size(); ++i) {
        stairs.append(m_points[i]);
        if (i + 1 < m_points.size())
            stairs.append(QPointF(m_points[i + 1].x(), m_points[i].y()));
    }
    m_item->Points = stairs;
    m_item->update();
}

const QList<QPointF> &TChartSeries::DrawnPoints() const
{
    static const QList<QPointF> none;
    // Bars get a shared empty list. Otherwise this is a reference into the item, so its contents
    // change at the next Commit.
    return m_item ? m_item->Points : none;
}

QValueAxis *AttachedAxis(QAbstractSeries *series, Qt::Orientation orientation)
{
    // Returns the first attached axis of that orientation, or null when that axis is not a
    // QValueAxis; the search stops at the first match.
    for (QAbstractAxis *a : series->attachedAxes())
        if (a->orientation() == orientation)
            return qobject_cast<QValueAxis *>(a);
    return nullptr;
}

TChartSeries *SeriesOwner(const QAbstractSeries *series)
{
    // Null for a null series, for a series without the property, or when the stored object is not
    // a TChartSeries.
    return series ? qobject_cast<TChartSeries *>(series->property(kOwnerProperty).value<QObject *>()) : nullptr;
}

void ListInLegend(QAbstractSeries *series, bool listed)
{
    // Set first, so the choice holds for a series not yet in a chart; the markers of the chart's
    // legend follow it at once.
    series->setProperty(kListedProperty, listed);
    if (QChart *chart = series->chart())
        for (QLegendMarker *m : chart->legend()->markers(series))
            m->setVisible(listed);
}

bool ListedInLegend(const QAbstractSeries *series, const QLegendMarker *entry)
{
    const QVariant listed = series->property(kListedProperty);
    return listed.isValid() ? listed.toBool() : entry->isVisible();
}

QList<QPointF> SeriesPoints(const QAbstractSeries *series)
{
    if (!series)
        return {};
    // Tries our series first (stairs spelled out), then an area's upper edge, then any XY series;
    // other kinds give no points.
    if (TChartSeries *owner = SeriesOwner(series))
        return owner->DrawnPoints();
    if (auto *area = qobject_cast<const QAreaSeries *>(series))
        return area->upperSeries() ? area->upperSeries()->points() : QList<QPointF>();
    if (auto *xy = qobject_cast<const QXYSeries *>(series))
        return xy->points();
    return {};
}

// Always attached to the bottom and left axes; the line has no points until Update.
TChartShape::TChartShape(TChart *chart, const QString &title, TColor color, int width, bool dotted, bool inLegend)
    : QObject(chart), m_chart(chart), m_series(new QLineSeries), m_inLegend(inLegend)
{
    m_series->setName(title);
    chart->Chart()->addSeries(m_series);
    m_series->attachAxis(chart->BottomAxis());
    m_series->attachAxis(chart->LeftAxis());
    QPen pen(TColorToQColor(color, Qt::black), width);
    if (dotted)
        pen.setStyle(Qt::DotLine);
    m_series->setPen(pen);
    ListInLegend(m_series, inLegend);
}

void TChartShape::Update()
{
    // Replaces both points in one call.
    m_series->replace(QList<QPointF>{QPointF(X0, Y0), QPointF(X1, Y1)});
}

void TChartShape::SetActive(bool active)
{
    m_active = active;
    m_series->setVisible(active);
    // Showing the line shows its legend entry again; a shape kept out of the legend stays out.
    ListInLegend(m_series, active && m_inLegend);
}

void TChartShape::SetColor(TColor color)
{
    // Keeps the width and dash style and changes only the colour.
    QPen pen = m_series->pen();
    pen.setColor(TColorToQColor(color, Qt::black));
    m_series->setPen(pen);
}

QList<TChartSeries *> ChartDataSeries(const TChart *chart)
{
    // Finds the data series by parentage, since each TChartSeries is a direct QObject child of its
    // TChart.
    return chart->findChildren<TChartSeries *>(QString(), Qt::FindDirectChildrenOnly);
}
