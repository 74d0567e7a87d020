/*
 * TChart is a chart view whose axes, title and legend are drawn by a TChartFrame over the chart.
 * The chart's own axes and legend are kept out of sight: an axis's shown state lives in a dynamic
 * property, and every change that alters what the frame draws leads to RequestLayOut. While the
 * view is hidden, layout work is only noted in m_layoutDeferred, both by TViewChart's size hints
 * and by the event filter on the chart. LayOutDeferred does the work on show and before anything
 * that needs current positions: mapping, images and legend rectangles. A time bottom axis replaces
 * the value axis with a category axis, whose labels RelabelTimeAxis rewrites when the range or the
 * width changes.
 */
#include "Chart.h"

#include "platform/core/NumberFormat.h"
#include "platform/ui/ChartFrame.h"
#include "platform/ui/ChartSeries.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QCategoryAxis>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <cmath>
#include <QClipboard>
#include <QGraphicsLayout>
#include <QLegend>
#include <QLegendMarker>
#include <QMouseEvent>
#include <QPainter>
#include <QValueAxis>

namespace {
// Dynamic properties on each axis: the owner lets the static SetAxisShown find the chart to lay
// out, and a missing shown property counts as shown.
const char kOwnerProperty[] = "pulsavoChart";
const char kShownProperty[] = "pulsavoShown";

// Axis, tick and grid lines one pixel wide whatever the scale: such a line is drawn and
// bounded without outlining its stroke, which every repaint of a live chart would do.
void UseHairlines(QAbstractAxis *axis)
{
    // Each pair is the getter and setter member pointers of one of the axis's three pens.
    for (auto [get, set] : {std::pair{&QAbstractAxis::linePen, &QAbstractAxis::setLinePen},
                            std::pair{&QAbstractAxis::gridLinePen, &QAbstractAxis::setGridLinePen},
                            std::pair{&QAbstractAxis::minorGridLinePen, &QAbstractAxis::setMinorGridLinePen}}) {
        QPen pen = (axis->*get)();
        // A width of 0 is Qt's cosmetic pen, one pixel wide at any transform.
        pen.setWidth(0);
        (axis->*set)(pen);
    }
}
// The chart of a view: while the view is hidden, a change of the chart's size hints is only
// noted, for the view to lay the chart out when it is shown; working out the hints measures
// every axis label.
class TViewChart : public QChart
{
public:
    // deferred points to the owning view's m_layoutDeferred; the view owns the chart and so
    // outlives it.
    TViewChart(const QWidget *view, bool *deferred) : m_view(view), m_deferred(deferred) {}

protected:
    void updateGeometry() override
    {
        if (m_view->isVisible()) {
            QChart::updateGeometry();
            return;
        }
        // The base item's version only drops the cached hints, without the layout request that
        // QChart's would send; the flag has the layout done on show.
        QGraphicsLayoutItem::updateGeometry();
        *m_deferred = true;
    }

private:
    const QWidget *m_view;
    bool *m_deferred;
};

} // namespace

TChart::TChart(QWidget *parent)
    : QChartView(new TViewChart(this, &m_layoutDeferred), parent)
{
    setRenderHint(QPainter::Antialiasing);
    // The items of a chart move with every new point: a spatial index of them would be
    // rebuilt on every change for no gain.
    scene()->setItemIndexMethod(QGraphicsScene::NoIndex);
    QChart *c = chart();
    c->setBackgroundRoundness(0);
    c->setAnimationOptions(QChart::NoAnimation);
    c->legend()->setAlignment(Qt::AlignBottom);
    // The frame draws the legend from the chart's entries, below the axes it draws; the
    // chart's own legend is kept out of its layout and out of sight.
    c->legend()->detachFromChart();
    // Placed far above the visible scene, so it has a geometry but never shows.
    c->legend()->setGeometry(QRectF(0, -1e6, 400, 40));
    // The filter sees markers being added and removed as children of the legend.
    c->legend()->installEventFilter(this);
    connect(c->legend(), &QLegend::fontChanged, this, [this]() { RequestLayOut(); });
    connect(c->legend(), &QLegend::labelColorChanged, this, [this]() { RequestLayOut(); });
    m_frame = new TChartFrame(c);
    // The frame starts from the chart's default margins.
    m_frame->OuterMargins = c->margins();
    // The chart takes new margins on its own later: a repaint that came between would leave
    // the labels of the old plot area standing and cut the new ones to the plot.
    connect(c, &QChart::plotAreaChanged, this, [frame = m_frame]() { frame->update(); });
    m_left = new QValueAxis(c);
    m_bottom = new QValueAxis(c);
    AddAxis(m_left, Qt::AlignLeft);
    AddAxis(m_bottom, Qt::AlignBottom);
    // A hidden chart is laid out when it is shown, not after each change made to it. Its size
    // is the view's, given when the view is laid out, never one of its own making.
    c->setAttribute(Qt::WA_Resized);
    c->installEventFilter(this);
    // Ensures the first show lays the frame out.
    m_layoutDeferred = true;
}

void TChart::AddAxis(QValueAxis *axis, Qt::Alignment side)
{
    chart()->addAxis(axis, side);
    UseHairlines(axis);
    // Adopting hides the axis itself; the frame draws it from its shown property.
    AdoptAxis(axis);
}

void TChart::AdoptAxis(QAbstractAxis *axis)
{
    axis->setProperty(kOwnerProperty, QVariant::fromValue(static_cast<QObject *>(this)));
    axis->setVisible(false);
    const auto relayOut = [this]() { RequestLayOut(); };
    // Shown by the frame, however a caller shows it.
    connect(axis, &QAbstractAxis::visibleChanged, this, [axis](bool visible) {
        // A caller's setVisible(true) becomes the shown state, and the axis is hidden again;
        // setVisible(false) leaves the shown state as it is.
        if (visible) {
            axis->setVisible(false);
            SetAxisShown(axis, true);
        }
    });
    connect(axis, &QAbstractAxis::titleTextChanged, this, relayOut);
    connect(axis, &QAbstractAxis::labelsFontChanged, this, relayOut);
    connect(axis, &QAbstractAxis::titleFontChanged, this, relayOut);
    connect(axis, &QAbstractAxis::labelsVisibleChanged, this, relayOut);
    connect(axis, &QAbstractAxis::titleVisibleChanged, this, relayOut);
    connect(axis, &QAbstractAxis::gridVisibleChanged, this, relayOut);
    connect(axis, &QAbstractAxis::lineVisibleChanged, this, relayOut);
    connect(axis, &QAbstractAxis::labelsBrushChanged, this, relayOut);
    connect(axis, &QAbstractAxis::titleBrushChanged, this, relayOut);
    connect(axis, &QAbstractAxis::linePenChanged, this, relayOut);
    connect(axis, &QAbstractAxis::gridLinePenChanged, this, relayOut);
    // QCategoryAxis derives from QValueAxis, so a category axis is connected by both blocks.
    if (auto *v = qobject_cast<QValueAxis *>(axis)) {
        connect(v, &QValueAxis::rangeChanged, this, relayOut);
        connect(v, &QValueAxis::tickCountChanged, this, relayOut);
        connect(v, &QValueAxis::tickIntervalChanged, this, relayOut);
        connect(v, &QValueAxis::tickAnchorChanged, this, relayOut);
        connect(v, &QValueAxis::tickTypeChanged, this, relayOut);
        connect(v, &QValueAxis::labelFormatChanged, this, relayOut);
    }
    if (auto *c = qobject_cast<QCategoryAxis *>(axis)) {
        connect(c, &QCategoryAxis::categoriesChanged, this, relayOut);
        connect(c, &QCategoryAxis::labelsPositionChanged, this, relayOut);
    }
    RequestLayOut();
}

void TChart::SetAxisShown(QAbstractAxis *axis, bool shown)
{
    // A null axis or an unchanged state asks for no layout; an axis never adopted has no owner and
    // only its property changes.
    if (!axis || AxisShown(axis) == shown)
        return;
    axis->setProperty(kShownProperty, shown);
    if (auto *owner = qobject_cast<TChart *>(axis->property(kOwnerProperty).value<QObject *>()))
        owner->RequestLayOut();
}

void TChart::CopyAxisLooks(const QValueAxis *from, QValueAxis *to)
{
    to->setTitleText(from->titleText());
    to->setTitleFont(from->titleFont());
    to->setTitleBrush(from->titleBrush());
    to->setTitleVisible(from->isTitleVisible());
    to->setLabelsFont(from->labelsFont());
    to->setLabelsColor(from->labelsColor());
    to->setLinePen(from->linePen());
    to->setGridLinePen(from->gridLinePen());
    to->setGridLineVisible(from->isGridLineVisible());
    // Visibility of adopted axes is always false, so the shown property is what is copied.
    SetAxisShown(to, AxisShown(from));
    to->setLabelsVisible(from->labelsVisible());
    to->setReverse(from->isReverse());
}

bool TChart::AxisShown(const QAbstractAxis *axis)
{
    if (!axis)
        return false;
    const QVariant shown = axis->property(kShownProperty);
    // An axis with no property set is shown, adopted axes included.
    return !shown.isValid() || shown.toBool();
}

void TChart::RequestLayOut()
{
    // Hidden: only noted, so that nothing is measured until the view is shown.
    if (!isVisible()) {
        m_layoutDeferred = true;
        return;
    }
    LayOutFrame();
}

void TChart::LayOutFrame() const
{
    // Giving the chart its margins may call back; once is enough.
    if (m_layingOut)
        return;
    // Reset after the frame's work so later requests are served again.
    m_layingOut = true;
    m_frame->LayOut();
    m_layingOut = false;
}

void TChart::LayOutNow()
{
    // Setting the flag makes LayOutDeferred do the work even when nothing was pending.
    m_layoutDeferred = true;
    LayOutDeferred();
}

void TChart::WatchLegendEntries()
{
    for (QLegendMarker *m : chart()->legend()->markers()) {
        // UniqueConnection keeps repeated calls from connecting a marker twice.
        connect(m, &QLegendMarker::visibleChanged, this, &TChart::RequestLayOut, Qt::UniqueConnection);
        connect(m, &QLegendMarker::labelChanged, this, &TChart::RequestLayOut, Qt::UniqueConnection);
        connect(m, &QLegendMarker::brushChanged, this, &TChart::RequestLayOut, Qt::UniqueConnection);
        connect(m, &QLegendMarker::penChanged, this, &TChart::RequestLayOut, Qt::UniqueConnection);
    }
    RequestLayOut();
}

bool TChart::eventFilter(QObject *watched, QEvent *event)
{
    // Series come and go with their legend entries.
    if (watched == chart()->legend()) {
        // Queued, so the markers are listed only after the legend has finished adding or removing
        // them.
        if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved)
            QMetaObject::invokeMethod(this, &TChart::WatchLegendEntries, Qt::QueuedConnection);
        return QChartView::eventFilter(watched, event);
    }
    // While hidden, the chart's own layout requests and resizes are swallowed and left for the
    // show.
    if (watched == chart() && !isVisible()
        && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::GraphicsSceneResize)) {
        m_layoutDeferred = true;
        return true;
    }
    return QChartView::eventFilter(watched, event);
}

void TChart::LayOutDeferred() const
{
    if (!m_layoutDeferred)
        return;
    // After the frame sets the margins, the chart's layout is run at once so its plot area is
    // current for callers that map positions.
    m_layoutDeferred = false;
    LayOutFrame();
    if (QGraphicsLayout *layout = chart()->layout()) {
        layout->invalidate();
        layout->activate();
    }
}

void TChart::showEvent(QShowEvent *event)
{
    QChartView::showEvent(event);
    LayOutDeferred();
}

void TChart::SetTitle(const QString &title)
{
    m_frame->Title = title;
    RequestLayOut();
}

QString TChart::Title() const
{
    return m_frame->Title;
}

void TChart::SetTitleVisible(bool visible)
{
    m_frame->TitleShown = visible;
    RequestLayOut();
}

bool TChart::TitleVisible() const
{
    return m_frame->TitleShown;
}

void TChart::SetTitleAlignment(Qt::Alignment alignment)
{
    m_frame->TitleAlignment = alignment;
    RequestLayOut();
}

Qt::Alignment TChart::TitleAlignment() const
{
    return m_frame->TitleAlignment;
}

void TChart::SetTitleFontPointSize(int points)
{
    QFont f = chart()->titleFont();
    f.setPointSize(points);
    // The title font is always made bold, whatever the chart's font was.
    f.setBold(true);
    chart()->setTitleFont(f);
    RequestLayOut();
}

void TChart::SetMargins(int left, int top, int right, int bottom)
{
    // The chart's layout margins are zeroed, so only the frame's outer margins space the chart.
    chart()->layout()->setContentsMargins(0, 0, 0, 0);
    SetOuterMargins(QMargins(left, top, right, bottom));
}

void TChart::SetOuterMargins(const QMargins &margins)
{
    m_frame->OuterMargins = margins;
    RequestLayOut();
}

QMargins TChart::Margins() const
{
    return m_frame->OuterMargins;
}

void TChart::SetTopAxisVisible(bool visible)
{
    // Remembered, but applied here only to top axes that already exist.
    m_topAxisVisible = visible;
    for (QAbstractAxis *a : chart()->axes(Qt::Horizontal))
        if (a->alignment() == Qt::AlignTop)
            SetAxisShown(a, visible);
}

void TChart::SetBackgroundColor(const QColor &color)
{
    chart()->setBackgroundBrush(color);
    // With the plot area's background off, the one colour fills the whole chart.
    chart()->setPlotAreaBackgroundVisible(false);
}

void TChart::SetLegendVisible(bool visible)
{
    m_frame->LegendShown = visible;
    RequestLayOut();
}

bool TChart::LegendVisible() const
{
    return m_frame->LegendShown;
}

void TChart::SetLegendCheckBoxes(bool on)
{
    m_frame->LegendCheckBoxes = on;
    RequestLayOut();
}

bool TChart::LegendCheckBoxes() const
{
    return m_frame->LegendCheckBoxes;
}

QRect TChart::LegendEntryRect(const QAbstractSeries *series) const
{
    LayOutDeferred();
    // markers takes a non-const series, hence the cast; the first marker of the series stands for
    // its entry.
    const QList<QLegendMarker *> markers = chart()->legend()->markers(const_cast<QAbstractSeries *>(series));
    const QRectF entry = markers.isEmpty() ? QRectF() : m_frame->LegendEntryRect(markers.first());
    if (entry.isEmpty())
        return QRect();
    // Maps from chart to scene to view; an empty rectangle when the series has no entry or the
    // frame gives none.
    return mapFromScene(chart()->mapToScene(entry)).boundingRect();
}

void TChart::mousePressEvent(QMouseEvent *event)
{
    if (m_frame->LegendCheckBoxes && event->button() == Qt::LeftButton) {
        // The click is mapped from view to scene to chart coordinates, where the frame keeps its
        // entries.
        const QPointF at = chart()->mapFromScene(mapToScene(event->position().toPoint()));
        if (QLegendMarker *entry = m_frame->LegendEntryAt(at); entry && entry->series()) {
            QAbstractSeries *series = entry->series();
            // A series of ours is toggled through its owner's active state, any other by its
            // visibility.
            if (TChartSeries *ours = SeriesOwner(series))
                ours->SetActive(!ours->Active());
            else
                series->setVisible(!series->isVisible());
            m_frame->update();
            event->accept();
            return;
        }
    }
    QChartView::mousePressEvent(event);
}

QImage TChart::ToImage(const QSize &size) const
{
    LayOutDeferred();
    // An invalid size means the view's current size; the white fill lies under any transparent
    // part.
    const QSize s = size.isValid() ? size : this->size();
    QImage image(s, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // render is not const, hence the cast; the whole widget is scaled into the image.
    const_cast<TChart *>(this)->render(&p, QRectF(QPointF(0, 0), QSizeF(s)), rect());
    return image;
}

void TChart::CopyToClipboard() const
{
    QApplication::clipboard()->setImage(ToImage());
}

QValueAxis *TChart::RightAxis()
{
    // Made on first use only, and kept.
    if (!m_right) {
        m_right = new QValueAxis(chart());
        AddAxis(m_right, Qt::AlignRight);
    }
    return m_right;
}

QValueAxis *TChart::AddCustomAxis(Qt::Alignment side, bool visible)
{
    auto *axis = new QValueAxis(chart());
    AddAxis(axis, side);
    SetAxisShown(axis, visible);
    m_custom.append(axis);
    return axis;
}

QValueAxis *TChart::CustomAxis(int index) const
{
    // An index out of range gives null.
    return index >= 0 && index < m_custom.size() ? m_custom[index] : nullptr;
}

void TChart::SetBottomAxisTime()
{
    if (m_timeAxis)
        return;
    auto *axis = new QCategoryAxis(chart());
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // The looks are copied before the old axis goes, and its shown state goes with them.
    CopyAxisLooks(m_bottom, axis);
    chart()->removeAxis(m_bottom);
    // After removeAxis the chart no longer owns the axis, so it is deleted here.
    delete m_bottom;
    m_bottom = axis;
    AddAxis(m_bottom, Qt::AlignBottom);
    m_timeAxis = true;
    connect(m_bottom, &QValueAxis::rangeChanged, this, [this]() { RelabelTimeAxis(); });
    RelabelTimeAxis();
}

void TChart::SetTimeLabelFormat(const QString &format)
{
    if (format == m_timeFormat)
        return;
    m_timeFormat = format;
    if (m_timeAxis) {
        // Same positions, new texts: drop the old labels so they are written again.
        auto *axis = static_cast<QCategoryAxis *>(m_bottom);
        // With the labels gone, the comparison in RelabelTimeAxis fails and new texts are written,
        // unless the new list is empty too.
        for (const QString &label : axis->categoriesLabels())
            axis->remove(label);
        RelabelTimeAxis();
    }
}

void TChart::RelabelTimeAxis()
{
    auto *axis = static_cast<QCategoryAxis *>(m_bottom);
    // Axis values are in days, so one minute is 1/1440. The small tolerances keep a value at an
    // exact minute from losing one.
    constexpr double kMinute = 1.0 / 1440.0;
    const double min = axis->min(), max = axis->max();
    const int minutes = int((max - min) / kMinute + 1e-6);
    // About 45 pixels per label keeps "mm:ss" texts apart on a small chart.
    const int room = qMax(1, (width() > 0 ? width() - 60 : 400) / 45);
    // With a span of 60 minutes and room 9, steps of 1, 2 and 5 give 60, 30 and 12 labels and 10
    // gives 6, so 10 is chosen; 60 is used when even 30 is too fine.
    int step = 60;
    for (int s : {1, 2, 5, 10, 15, 30}) {
        if (minutes / s <= room) {
            step = s;
            break;
        }
    }
    QStringList labels;
    QList<double> values;
    const int first = int(std::ceil(min / kMinute - 1e-6));
    // Starts at the first multiple of step not below first: first 7 with step 5 gives (7+4)/5*5 =
    // 10.
    for (int m = (first + step - 1) / step * step; m * kMinute <= max + 1e-9; m += step) {
        if (m_timeFormat == QLatin1String("n"))
            labels.append(FormatC("%d", m));
        else if (m_timeFormat == QLatin1String("h:nn"))
            labels.append(FormatC("%d:%02d", m / 60, m % 60));
        else
            labels.append(FormatC("%d:00", m));
        values.append(m * kMinute);
    }
    // Relabelling makes the chart lay its axis out again: only when the labels change.
    if (labels == axis->categoriesLabels() && axis->startValue() == min)
        return;
    // The chart hears of the new labels once, not once for every label taken out and put in.
    {
        const QSignalBlocker quiet(axis);
        for (const QString &label : axis->categoriesLabels())
            axis->remove(label);
        // The first category starts at the range's minimum.
        axis->setStartValue(min);
        for (int i = 0; i < labels.size(); ++i)
            axis->append(labels[i], values[i]);
    }
    // The signals were blocked above, so the change is announced once by hand, which also requests
    // a layout through AdoptAxis.
    emit axis->categoriesChanged();
}

void TChart::resizeEvent(QResizeEvent *event)
{
    QChartView::resizeEvent(event);
    // Only a change of width alters the room for labels.
    if (m_timeAxis && event->oldSize().width() != event->size().width())
        RelabelTimeAxis();
    RequestLayOut();
}

void TChart::SetAxisRange(QValueAxis *axis, double min, double max)
{
    if (!axis)
        return;
    // Marks the range as set by hand, which AxisAutomatic reports.
    axis->setProperty("Automatic", false);
    // Every change makes the chart lay out again; an unchanged range is left alone.
    if (axis->min() != min || axis->max() != max)
        axis->setRange(min, max);
    if (qobject_cast<QCategoryAxis *>(axis))
        return;
    // Labels at round values, about five of them, whatever the range's own ends.
    const double span = max - min;
    // A zero, negative or NaN span sets the range but leaves the ticks alone.
    if (!(span > 0.0))
        return;
    // From 0 to 37, raw is 7.4 and magnitude 1, so the first step of at least 7.4 is 10, labelled
    // "%.0f"; from 0 to 0.3, raw 0.06 gives step 0.1, labelled "%.1f".
    const double raw = span / 5.0;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    double step = magnitude;
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        step = m * magnitude;
        if (step >= raw)
            break;
    }
    // Each setter runs only on a change, since each change makes the chart lay out again.
    if (axis->tickType() != QValueAxis::TicksDynamic)
        axis->setTickType(QValueAxis::TicksDynamic);
    if (axis->tickAnchor() != 0.0)
        axis->setTickAnchor(0.0);
    if (axis->tickInterval() != step)
        axis->setTickInterval(step);
    const QString format = step >= 1.0 ? QStringLiteral("%.0f") : step >= 0.1 ? QStringLiteral("%.1f") : QStringLiteral("%.2f");
    if (axis->labelFormat() != format)
        axis->setLabelFormat(format);
}

bool TChart::AxisAutomatic(const QValueAxis *axis)
{
    // A null axis, or one never set by hand, counts as automatic.
    if (!axis)
        return true;
    const QVariant automatic = axis->property("Automatic");
    return !automatic.isValid() || automatic.toBool();
}

double TChart::XScreenToValue(int x, QAbstractSeries *through) const
{
    // Lays out first, so the plot area used by the mapping is current.
    LayOutDeferred();
    const QPointF scene = mapToScene(QPoint(x, 0));
    const QPointF item = chart()->mapFromScene(scene);
    return chart()->mapToValue(item, through).x();
}

int TChart::XValueToScreen(double x, QAbstractSeries *through) const
{
    LayOutDeferred();
    const QPointF item = chart()->mapToPosition(QPointF(x, 0), through);
    return mapFromScene(chart()->mapToScene(item)).x();
}
