#pragma once

#include <QFont>
#include <QGraphicsItem>
#include <QList>
#include <QMargins>
#include <QPointer>
#include <QRectF>
#include <QStringList>

#include <QLegendMarker>

class QAbstractAxis;
class QChart;
class QValueAxis;

// The ticks of an axis for its current range: where they stand, what they read, and where
// its grid lines run.
struct TAxisTicks {
    QList<double> values;
    QStringList labels;
    QList<double> grid;
};
TAxisTicks AxisTicks(const QValueAxis *axis);

// What a chart draws around its plot area: the title and the axes with their grid lines,
// ticks, labels and titles. The chart's own axes only carry the ranges and looks and stay
// out of its layout, where every change of a range would measure and lay out every label
// again. The frame works out the room its axes, the title and the legend take, leaves the
// plot area to the chart by its margins and puts the legend below the axes.
class TChartFrame : public QGraphicsItem
{
public:
    explicit TChartFrame(QChart *chart);

    // Space between the plot and the view's edge the caller asked for, kept apart from the
    // margins the frame gives the chart.
    QMargins OuterMargins;
    QString Title;
    bool TitleShown = true;
    // Qt::AlignLeft or centred.
    Qt::Alignment TitleAlignment = Qt::AlignHCenter;
    bool LegendShown = true;
    // Each legend entry carries a check box that tells whether its series is shown.
    bool LegendCheckBoxes = false;

    // Works out the room of title, axes and legend for the chart's size and gives the chart
    // its margins; true when they changed.
    bool LayOut();

    // The legend entry at a point of the chart, if any; where an entry stands.
    QLegendMarker *LegendEntryAt(const QPointF &point) const;
    QRectF LegendEntryRect(const QLegendMarker *marker) const;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    // An axis as the frame shows it, in the order it stands out from the plot on its side.
    struct Placed {
        const QValueAxis *axis = nullptr;
        Qt::Alignment side;
        qreal offset = 0.0;   // from the plot's edge to the axis line
        qreal extent = 0.0;   // room it takes from its line outward
        qreal labelRoom = 0.0;   // widest label (upright axis) or label height (along the bottom)
        TAxisTicks ticks;
    };
    QList<Placed> ShownAxes() const;
    // A legend entry where the last layout put it.
    struct Entry {
        QPointer<QLegendMarker> marker;
        QRectF rect;
    };
    QList<QLegendMarker *> LegendEntries() const;
    // Lays the entries out in rows across the width, as many rows as their texts need;
    // gives the room the rows take below the first.
    qreal LayOutLegend(const QList<QLegendMarker *> &entries, const QRectF &contents, qreal firstRow);
    void PaintLegend(QPainter *painter) const;
    void PaintAxis(QPainter *painter, const Placed &placed, const QRectF &plot) const;

    QChart *m_chart;
    QRectF m_titleRect;
    QList<Entry> m_legend;
    QList<Placed> m_axes;
};
