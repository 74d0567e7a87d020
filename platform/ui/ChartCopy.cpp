/*
 * Rebuilds the target chart as a copy of the source. CopyChart clears the target's series and
 * carries over the title, margins and legend settings. It pairs each source axis with the target
 * axis in the same place and copies ticks, range and looks through CopyAxis. Each area or XY
 * series is cloned by CloneXY with its points, added to the target and attached to the paired
 * axes; other series kinds are skipped. The copy is painted on white.
 */
#include "ChartCopy.h"

#include "Chart.h"
#include "ChartSeries.h"

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QLegendMarker>
#include <QLineSeries>
#include <QScatterSeries>
#include <QSplineSeries>
#include <QValueAxis>

namespace {

// Looks are copied first, then ticks and range. A category axis copies its categories only onto
// another category axis; onto a plain value axis it stops after the looks. The target's old
// categories are removed before the source's are appended, so repeated copies do not pile them up.
void CopyAxis(const QValueAxis *from, QValueAxis *to)
{
    if (!from || !to)
        return;
    TChart::CopyAxisLooks(from, to);
    if (auto *fromCat = qobject_cast<QCategoryAxis *>(const_cast<QValueAxis *>(from))) {
        auto *toCat = qobject_cast<QCategoryAxis *>(to);
        if (!toCat)
            return;
        toCat->setRange(from->min(), from->max());
        for (const QString &label : toCat->categoriesLabels())
            toCat->remove(label);
        toCat->setStartValue(fromCat->startValue());
        toCat->setLabelsPosition(fromCat->labelsPosition());
        for (const QString &label : fromCat->categoriesLabels())
            toCat->append(label, fromCat->endValue(label));
        return;
    }
    to->setTickType(from->tickType());
    to->setTickAnchor(from->tickAnchor());
    to->setTickInterval(from->tickInterval());
    to->setTickCount(from->tickCount());
    to->setMinorTickCount(from->minorTickCount());
    to->setLabelFormat(from->labelFormat());
    to->setRange(from->min(), from->max());
}

// The clone's kind follows the source: scatter (with marker shape, size and border), spline, or a
// line series for any other XY kind. The points come from the caller, not from s. The new series
// is in no chart until the caller adds it.
QXYSeries *CloneXY(const QXYSeries *s, const QList<QPointF> &points)
{
    QXYSeries *copy = nullptr;
    if (auto *scatter = qobject_cast<const QScatterSeries *>(s)) {
        auto *c = new QScatterSeries;
        c->setMarkerShape(scatter->markerShape());
        c->setMarkerSize(scatter->markerSize());
        c->setBorderColor(scatter->borderColor());
        copy = c;
    } else if (qobject_cast<const QSplineSeries *>(s)) {
        copy = new QSplineSeries;
    } else {
        copy = new QLineSeries;
    }
    copy->setPen(s->pen());
    copy->setBrush(s->brush());
    copy->setPointsVisible(s->pointsVisible());
    copy->replace(points);
    return copy;
}

} // namespace

void CopyChart(const TChart &source, TChart &target)
{
    QChart *from = source.Chart();
    QChart *to = target.Chart();
    // Old clones go first, so copying into the same target again does not add to them.
    to->removeAllSeries();
    // This runs before any series attaches to the bottom axis, as the time axis requires.
    if (source.BottomAxisIsTime())
        target.SetBottomAxisTime();
    target.SetTitle(source.Title());
    target.SetTitleVisible(source.TitleVisible());
    target.SetTitleAlignment(source.TitleAlignment());
    to->setTitleFont(from->titleFont());
    to->setTitleBrush(from->titleBrush());
    target.SetOuterMargins(source.Margins());
    target.SetLegendVisible(source.LegendVisible());
    to->legend()->setAlignment(from->legend()->alignment());
    to->legend()->setFont(from->legend()->font());
    to->setPlotAreaBackgroundVisible(false);
    to->setBackgroundBrush(Qt::white);
    target.setBackgroundBrush(Qt::white);

    // Axes correspond by their place: left, bottom, right, then the further ones in order.
    QHash<const QAbstractAxis *, QValueAxis *> axes;
    axes.insert(source.LeftAxis(), target.LeftAxis());
    axes.insert(source.BottomAxis(), target.BottomAxis());
    // RightAxis() makes the axis on first use, so the source's is read only when it exists; the
    // target gets one made to match.
    if (source.HasRightAxis())
        axes.insert(const_cast<TChart &>(source).RightAxis(), target.RightAxis());
    for (int i = 0; i < source.CustomAxisCount(); ++i) {
        const QValueAxis *axis = source.CustomAxis(i);
        // A target custom axis at the same index is reused. Past the target's count, a new one is
        // made on the source axis's side with its shown state.
        QValueAxis *copy = i < target.CustomAxisCount() ? target.CustomAxis(i)
                                                         : target.AddCustomAxis(axis->alignment(), TChart::AxisShown(axis));
        axes.insert(axis, copy);
    }
    for (auto it = axes.begin(); it != axes.end(); ++it)
        CopyAxis(qobject_cast<const QValueAxis *>(it.key()), it.value());
    target.SetTopAxisVisible(source.TopAxisVisible());

    for (QAbstractSeries *s : from->series()) {
        QAbstractSeries *copy = nullptr;
        if (auto *area = qobject_cast<QAreaSeries *>(s)) {
            auto *upper = area->upperSeries() ? CloneXY(area->upperSeries(), SeriesPoints(area)) : nullptr;
            auto *lower = area->lowerSeries() ? CloneXY(area->lowerSeries(), area->lowerSeries()->points()) : nullptr;
            auto *a = new QAreaSeries(static_cast<QLineSeries *>(upper), static_cast<QLineSeries *>(lower));
            a->setPen(area->pen());
            a->setBrush(area->brush());
            copy = a;
        } else if (auto *xy = qobject_cast<QXYSeries *>(s)) {
            copy = CloneXY(xy, SeriesPoints(xy));
        } else {
            continue;
        }
        copy->setName(s->name());
        copy->setOpacity(s->opacity());
        to->addSeries(copy);
        // An axis with no pair in the map looks up as null and is not attached.
        for (QAbstractAxis *axis : s->attachedAxes())
            if (QValueAxis *mine = axes.value(axis))
                copy->attachAxis(mine);
        // Series drawn on neither the left nor the right axis are left out of the print.
        bool standard = false;
        // The last vertical axis in the attached list decides. For example, a series drawn only on
        // a custom axis is hidden in the copy even when it is shown in the source.
        for (QAbstractAxis *axis : s->attachedAxes())
            if (axis->orientation() == Qt::Vertical)
                standard = axis == source.LeftAxis() || (source.HasRightAxis() && axis == const_cast<TChart &>(source).RightAxis());
        copy->setVisible(s->isVisible() && standard);
        // Markers pair up by index, as far as the shorter list goes.
        const QList<QLegendMarker *> fromMarkers = from->legend()->markers(s);
        const QList<QLegendMarker *> toMarkers = to->legend()->markers(copy);
        // The series says itself whether it is listed: the entries of a chart that was never
        // shown do not count as visible yet.
        for (int i = 0; i < fromMarkers.size() && i < toMarkers.size(); ++i)
            toMarkers[i]->setVisible(ListedInLegend(s, fromMarkers[i]));
    }
}
