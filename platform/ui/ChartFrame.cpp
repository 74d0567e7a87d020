/*
 * Draws a chart's title, shown axes and legend itself, as a graphics item over the chart, and sets
 * the chart's margins to make room for them. LayOut measures each shown axis through ShownAxes and
 * AxisTicks, stacks axes outward side by side, and lays out the title band and the legend rows. It
 * stores the results in m_titleRect, m_axes and m_legend, then sets new margins. paint draws only
 * from those stored results, so a change shows after the next LayOut; legend hit tests read the
 * same rects. Text measurements and prepared texts are cached per font, shared by every frame.
 */
#include "ChartFrame.h"

#include "platform/ui/Chart.h"

#include <QCategoryAxis>
#include <QChart>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QHash>
#include <QLegend>
#include <QLegendMarker>
#include <QPainter>
#include <QStaticText>
#include <memory>
#include <vector>
#include <QValueAxis>
#include <cmath>

namespace {

constexpr qreal kTick = 5.0;        // tick marks, outward from the axis line
constexpr qreal kGap = 2.0;         // between tick and label
constexpr qreal kTitleGap = 5.0;    // between labels and the axis title
constexpr qreal kTitleEnd = 2.0;    // beyond the axis title
constexpr qreal kTitlePad = 4.5;    // above and below the chart's title
constexpr qreal kFrameZ = 3.0;      // above the plot area's background, below the curves
// Dynamic ticks are used only while the range holds fewer intervals than this; past it, the axis
// falls back to its tick count.
constexpr int kMostTicks = 500;

// Texts are measured and laid out once per font: the labels of a live chart repeat from
// sample to sample, and a chart repaints them all with every new point.
struct TFontTexts {
    QFont font;
    qreal height = 0.0;
    QHash<QString, qreal> widths;
    QHash<QString, QStaticText> laidOut;
    QHash<QString, QString> elided;   // by width and text
};

// Entries are found by comparing fonts one by one. Each entry sits behind a unique_ptr, so a
// returned reference survives the vector growing. Beyond 64 fonts the whole list is dropped and
// begun again, so a reference is good only until a call with a new font.
TFontTexts &TextsOf(const QFont &font)
{
    static std::vector<std::unique_ptr<TFontTexts>> fonts;
    for (const auto &f : fonts)
        if (f->font == font)
            return *f;
    if (fonts.size() > 64)
        fonts.clear();
    auto texts = std::make_unique<TFontTexts>();
    texts->font = font;
    texts->height = QFontMetricsF(font).height();
    fonts.push_back(std::move(texts));
    return *fonts.back();
}

qreal TextWidth(const QFont &font, const QString &text)
{
    TFontTexts &t = TextsOf(font);
    auto it = t.widths.constFind(text);
    if (it != t.widths.constEnd())
        return *it;
    const qreal w = QFontMetricsF(font).horizontalAdvance(text);
    // Once the width cache holds over 4096 texts it is dropped whole, not trimmed.
    if (t.widths.size() > 4096)
        t.widths.clear();
    t.widths.insert(text, w);
    return w;
}

qreal TextHeight(const QFont &font)
{
    return TextsOf(font).height;
}

// A text cut to a width, ending in "..." where it had to be cut.
QString Elided(const QFont &font, const QString &text, qreal width)
{
    if (TextWidth(font, text) <= width)
        return text;
    TFontTexts &t = TextsOf(font);
    // Widths are keyed in whole pixels. A width of 80.7 for "Pressure" gives the key
    // "80|Pressure", which every width from 80 up to just below 81 shares.
    const QString key = QString::number(int(width)) + QLatin1Char('|') + text;
    auto it = t.elided.constFind(key);
    if (it != t.elided.constEnd())
        return *it;
    QString cut = QStringLiteral("...");
    // Drops one character at a time from the end and keeps the longest start that fits with "...".
    // When not even one character fits, the result is "..." alone, which may itself be wider than
    // width.
    for (int n = int(text.size()) - 1; n > 0; --n) {
        const QString tried = text.left(n) + QStringLiteral("...");
        if (TextWidth(font, tried) <= width) {
            cut = tried;
            break;
        }
    }
    if (t.elided.size() > 1024)
        t.elided.clear();
    t.elided.insert(key, cut);
    return cut;
}

// Draws a one-line text with its top left at a point, in the painter's font, which must be font.
void DrawText(QPainter *painter, const QFont &font, const QPointF &topLeft, const QString &text)
{
    TFontTexts &t = TextsOf(font);
    auto it = t.laidOut.find(text);
    // Each text is prepared once with the font and no transform, then reused on later paints. The
    // cache is cleared whole past 4096 entries.
    if (it == t.laidOut.end()) {
        if (t.laidOut.size() > 4096)
            t.laidOut.clear();
        QStaticText laid(text);
        laid.setTextFormat(Qt::PlainText);
        laid.setPerformanceHint(QStaticText::AggressiveCaching);
        laid.prepare(QTransform(), font);
        it = t.laidOut.insert(text, laid);
    }
    painter->drawStaticText(topLeft, *it);
}

QString ValueLabel(const QString &format, double value, double step)
{
    if (value == 0.0)
        value = 0.0;   // no "-0"
    if (format.isEmpty()) {
        // With no format, the decimals follow the tick step. A step of 0.05 gives floor(log10
        // 0.05) = -2, so two decimals; any step of 1 or more gives none.
        const int decimals = step > 0.0 ? std::max(int(-std::floor(std::log10(step))), 0) : 0;
        return QString::number(value, 'f', decimals);
    }
    const QByteArray f = format.toLatin1();
    // A printf format containing d or i gets the value rounded to an int, so "%d" writes 2.6 as
    // "3". Any other format gets the double as it is.
    const bool integral = f.contains('d') || f.contains('i');
    return integral ? QString::asprintf(f.constData(), int(std::lround(value))) : QString::asprintf(f.constData(), value);
}

// A font as the chart keeps it, every property its own: a painter would otherwise take
// those the font never set from the view's font, and the boldness of titles with them.
QFont Whole(QFont font)
{
    font.setResolveMask(QFont::AllPropertiesResolved);
    return font;
}

bool Horizontal(Qt::Alignment side)
{
    return side == Qt::AlignBottom || side == Qt::AlignTop;
}

} // namespace

// Returns no ticks when the range is empty, inverted or not a number. eps, a billionth of the
// span, still counts bounds that land just outside the range through rounding.
TAxisTicks AxisTicks(const QValueAxis *axis)
{
    TAxisTicks t;
    const double min = axis->min(), max = axis->max();
    if (!(max > min))
        return t;
    const double eps = (max - min) * 1e-9;
    // On a category axis, grid lines go at the start value and at each category's end. Each label
    // goes at its end or, when labels are centred, at the middle of the part of the category
    // inside the range. With range 0..10, start 0, and categories ending at 4 and 12, centred
    // labels sit at 2 and 7 and the grid lines at 0 and 4.
    if (auto *cat = qobject_cast<QCategoryAxis *>(const_cast<QValueAxis *>(axis))) {
        const bool onValue = cat->labelsPosition() == QCategoryAxis::AxisLabelsPositionOnValue;
        double start = cat->startValue();
        if (start >= min - eps && start <= max + eps)
            t.grid.append(start);
        for (const QString &label : cat->categoriesLabels()) {
            const double end = cat->endValue(label);
            const double at = onValue ? end : (std::max(start, min) + std::min(end, max)) / 2.0;
            if (end >= min - eps && end <= max + eps)
                t.grid.append(end);
            if (at >= min - eps && at <= max + eps) {
                t.values.append(at);
                t.labels.append(label);
            }
            start = end;
        }
        return t;
    }
    double step = 0.0;
    if (axis->tickType() == QValueAxis::TicksDynamic && axis->tickInterval() > 0.0
        && (max - min) / axis->tickInterval() < kMostTicks) {
        step = axis->tickInterval();
        const double anchor = axis->tickAnchor();
        // The first tick is the first anchor + k*step at or above min. With anchor 0, step 5 and
        // range 3..17, ceil(0.6) = 1, so the ticks are 5, 10 and 15. The 1e-9 keeps a min that
        // already sits on a tick from being pushed a step on by rounding.
        const double first = anchor + std::ceil((min - anchor) / step - 1e-9) * step;
        for (int k = 0; first + k * step <= max + eps; ++k)
            t.values.append(first + k * step);
    } else {
        // Otherwise there are at least two ticks, spread evenly from min to max: range 0..10 with
        // a count of 6 gives step 2 and ticks 0, 2, ..., 10.
        const int n = std::max(axis->tickCount(), 2);
        step = (max - min) / (n - 1);
        for (int i = 0; i < n; ++i)
            t.values.append(min + i * step);
    }
    for (double v : t.values)
        t.labels.append(ValueLabel(axis->labelFormat(), v, step));
    t.grid = t.values;
    return t;
}

// Parented to the chart, so it sits in the chart's scene and its coordinates are the chart's.
TChartFrame::TChartFrame(QChart *chart)
    : QGraphicsItem(chart), m_chart(chart)
{
    setZValue(kFrameZ);
    // Takes no clicks, so presses reach the items beneath it.
    setAcceptedMouseButtons(Qt::NoButton);
}

// Only value axes (category axes among them) that TChart marks shown are placed. An axis's outward
// room is tick, gap and labels, plus a title band when it has a title. For example, an upright
// axis with a widest label of 30 and a title 14 high takes 5 + 2 + 30 + 5 + 14 + 2 = 58.
QList<TChartFrame::Placed> TChartFrame::ShownAxes() const
{
    QList<Placed> shown;
    for (QAbstractAxis *a : m_chart->axes()) {
        auto *axis = qobject_cast<QValueAxis *>(a);
        if (!axis || !TChart::AxisShown(axis))
            continue;
        Placed p;
        p.axis = axis;
        p.side = axis->alignment();
        p.ticks = AxisTicks(axis);
        const bool horizontal = Horizontal(p.side);
        const QFont labels = axis->labelsFont();
        if (axis->labelsVisible() && !p.ticks.labels.isEmpty()) {
            if (horizontal) {
                p.labelRoom = TextHeight(labels);
            } else {
                for (const QString &l : p.ticks.labels)
                    p.labelRoom = std::max(p.labelRoom, TextWidth(labels, l));
            }
        }
        p.extent = kTick + kGap + p.labelRoom;
        if (axis->isTitleVisible() && !axis->titleText().isEmpty())
            p.extent += kTitleGap + TextHeight(axis->titleFont()) + kTitleEnd;
        shown.append(p);
    }
    return shown;
}

// Returns true only when it gave the chart new margins. An empty chart leaves the previous layout
// untouched and returns false.
bool TChartFrame::LayOut()
{
    const QRectF whole(QPointF(0, 0), m_chart->size());
    if (whole.isEmpty())
        return false;
    qreal ll = 0, lt = 0, lr = 0, lb = 0;
    if (m_chart->layout())
        m_chart->layout()->getContentsMargins(&ll, &lt, &lr, &lb);
    // The chart layout's own contents margins come off first, then the outer margins, leaving the
    // area that title, axes and legend share.
    const QRectF background = whole.adjusted(ll, lt, -lr, -lb);
    const QRectF contents = background.adjusted(OuterMargins.left(), OuterMargins.top(), -OuterMargins.right(),
                                                -OuterMargins.bottom());
    qreal titleRoom = 0.0;
    m_titleRect = QRectF();
    if (TitleShown && !Title.isEmpty()) {
        titleRoom = TextHeight(m_chart->titleFont()) + 2 * kTitlePad;
        m_titleRect = QRectF(contents.left(), contents.top(), contents.width(), titleRoom);
    }

    m_axes = ShownAxes();
    qreal room[4] = {0, 0, 0, 0};   // left, top, right, bottom
    qreal overhang = 0.0;
    for (Placed &p : m_axes) {
        // Axes on one side stack outward in the order the chart lists them. Each starts where the
        // ones before it on that side end, so a second left axis is drawn outside the first. Any
        // side other than left, top or right counts as bottom.
        const int side = p.side == Qt::AlignLeft ? 0 : p.side == Qt::AlignTop ? 1 : p.side == Qt::AlignRight ? 2 : 3;
        p.offset = room[side];
        room[side] += p.extent;
        // The top label of an upright axis stands half above the plot, into the title's room.
        if (!Horizontal(p.side) && p.axis->labelsVisible() && !p.ticks.labels.isEmpty())
            overhang = std::max(overhang, TextHeight(p.axis->labelsFont()) / 2.0);
    }
    // The end labels of an axis along the bottom stand half beyond the plot's sides, unless
    // they sit between category bounds.
    for (const Placed &p : m_axes) {
        const auto *categories = qobject_cast<QCategoryAxis *>(const_cast<QValueAxis *>(p.axis));
        const bool onValues = !categories || categories->labelsPosition() == QCategoryAxis::AxisLabelsPositionOnValue;
        if (Horizontal(p.side) && p.axis->labelsVisible() && !p.ticks.labels.isEmpty() && onValues) {
            const QFont labels = p.axis->labelsFont();
            // The side takes the larger of what it already needs and half the end label, not their
            // sum: a first label 8 wide asks for 4 on the left.
            room[0] = std::max(room[0], TextWidth(labels, p.ticks.labels.first()) / 2.0);
            room[2] = std::max(room[2], TextWidth(labels, p.ticks.labels.last()) / 2.0);
        }
    }

    // The legend runs along the bottom, across the chart's width, below the bottom axes.
    qreal legendRoom = 0.0;
    // The legend shows its entries once it has laid them out.
    if (QGraphicsLayout *entries = m_chart->legend()->layout())
        entries->activate();
    m_legend.clear();
    if (LegendShown) {
        const QList<QLegendMarker *> entries = LegendEntries();
        if (!entries.isEmpty()) {
            // The first row's height is the legend's preferred height at the contents width;
            // LayOutLegend adds any further rows.
            const qreal firstRow =
                m_chart->legend()->effectiveSizeHint(Qt::PreferredSize, QSizeF(contents.width(), -1)).height();
            legendRoom = firstRow + LayOutLegend(entries, contents, firstRow);
        }
    }
    // The top needs the title plus the top axes, or the upright labels' overhang if that is
    // larger. The bottom holds the bottom axes above the legend. All rooms are rounded up to whole
    // pixels.
    const QMargins margins(OuterMargins.left() + int(std::ceil(room[0])),
                           OuterMargins.top() + int(std::ceil(std::max(titleRoom + room[1], overhang))),
                           OuterMargins.right() + int(std::ceil(room[2])),
                           OuterMargins.bottom() + int(std::ceil(legendRoom + room[3])));
    // The stored layout may change even when the margins do not, so the item repaints either way.
    prepareGeometryChange();
    update();
    if (margins == m_chart->margins())
        return false;
    m_chart->setMargins(margins);
    return true;
}

QRectF TChartFrame::boundingRect() const
{
    return QRectF(QPointF(0, 0), m_chart->size());
}

QList<QLegendMarker *> TChartFrame::LegendEntries() const
{
    QList<QLegendMarker *> entries;
    for (QLegendMarker *m : m_chart->legend()->markers())
        if (m->isVisible())
            entries.append(m);
    return entries;
}

namespace {
constexpr qreal kLegendGap = 5.0;        // between box and text
constexpr qreal kLegendSpacing = 10.0;   // between entries
constexpr qreal kLegendRowGap = 2.0;     // between rows

// The colour box side is 0.6 of a line, rounded. A line of 15 gives 9, and the check box is
// round(9 * 1.3) = 12.
qreal LegendBox(const QFont &font)
{
    return std::round(TextHeight(font) * 0.6);
}

// A little larger than the colour box, so that it reads as a box to click.
qreal LegendCheckBox(const QFont &font)
{
    return std::round(LegendBox(font) * 1.3);
}
} // namespace

// Fills m_legend with one rect per entry, rows at the bottom of contents, each row centred across
// it. Returns the height of the rows after the first; the caller adds this to the first row's
// height.
qreal TChartFrame::LayOutLegend(const QList<QLegendMarker *> &entries, const QRectF &contents, qreal firstRow)
{
    const QFont font = m_chart->legend()->font();
    const qreal h = TextHeight(font);
    const qreal box = LegendBox(font);
    // With check boxes an entry shows a check box before its colour.
    const qreal lead = box + kLegendGap + (LegendCheckBoxes ? LegendCheckBox(font) + kLegendGap : 0.0);
    const qreal width = contents.width();
    // Rows of entries as they fit; an entry wider than the whole row has one to itself and
    // is cut to it.
    QList<QList<Entry>> rows(1);
    qreal used = 0.0;
    for (QLegendMarker *m : entries) {
        // Rows fill greedily. At a width of 200, entries 120 and 90 wide cannot share a row (120 +
        // 10 + 90 = 220), so the second starts a new one.
        const qreal w = std::min(lead + TextWidth(font, m->label()), width);
        if (!rows.last().isEmpty() && used + kLegendSpacing + w > width) {
            rows.append(QList<Entry>());
            used = 0.0;
        }
        used += (rows.last().isEmpty() ? 0.0 : kLegendSpacing) + w;
        rows.last().append(Entry{m, QRectF(0, 0, w, h)});
    }
    const qreal rowStep = h + kLegendRowGap;
    const qreal more = rowStep * (rows.size() - 1);
    // The legend area ends at the bottom of contents and grows upward by one row step (a line plus
    // 2) for each row after the first.
    const QRectF area(contents.left(), contents.bottom() - firstRow - more, width, firstRow + more);
    for (int r = 0; r < rows.size(); ++r) {
        qreal total = kLegendSpacing * (rows[r].size() - 1);
        for (const Entry &e : rows[r])
            total += e.rect.width();
        qreal x = area.center().x() - total / 2.0;
        const qreal y = area.top() + firstRow / 2.0 + r * rowStep - h / 2.0;
        for (Entry &e : rows[r]) {
            e.rect.moveTo(x, y);
            x += e.rect.width() + kLegendSpacing;
            m_legend.append(e);
        }
    }
    return more;
}

// Points are in the frame's coordinates, which are the chart's. The first entry containing the
// point wins; a miss gives null.
QLegendMarker *TChartFrame::LegendEntryAt(const QPointF &point) const
{
    for (const Entry &e : m_legend)
        if (e.marker && e.rect.contains(point))
            return e.marker;
    return nullptr;
}

// An empty rect means the marker was not laid out: it is hidden, or the legend is off.
QRectF TChartFrame::LegendEntryRect(const QLegendMarker *marker) const
{
    for (const Entry &e : m_legend)
        if (e.marker == marker)
            return e.rect;
    return QRectF();
}

void TChartFrame::PaintLegend(QPainter *painter) const
{
    const QFont font = m_chart->legend()->font();
    const qreal h = TextHeight(font);
    const qreal box = LegendBox(font);
    painter->setFont(Whole(font));
    // Each entry draws from its left edge: a check box when enabled, then the colour box, then the
    // label cut to what is left of the entry's rect.
    for (const Entry &e : m_legend) {
        QLegendMarker *m = e.marker;
        if (!m)
            continue;
        qreal x = e.rect.left();
        const qreal y = e.rect.center().y();
        const QRectF square(x + 0.5, y - box / 2.0 + 0.5, box - 1.0, box - 1.0);
        if (LegendCheckBoxes) {
            const qreal size = LegendCheckBox(font);
            const QRectF check(x + 0.5, y - size / 2.0 + 0.5, size - 1.0, size - 1.0);
            painter->setPen(QPen(m_chart->legend()->labelColor(), 1.0));
            painter->setBrush(Qt::white);
            painter->drawRect(check);
            // The tick is drawn only while the entry's series is visible, read afresh at each
            // paint.
            if (m->series() && m->series()->isVisible()) {
                painter->setPen(QPen(m_chart->legend()->labelColor(), 1.6));
                const QPointF tick[3] = {{check.left() + size * 0.2, y},
                                         {check.left() + size * 0.42, y + size * 0.22},
                                         {check.right() - size * 0.18, y - size * 0.25}};
                painter->drawPolyline(tick, 3);
            }
            x += size + kLegendGap;
        }
        painter->setPen(m->pen());
        painter->setBrush(m->brush());
        painter->drawRect(square.translated(x - e.rect.left(), 0));
        const qreal textLeft = x + box + kLegendGap;
        painter->setPen(m_chart->legend()->labelColor());
        DrawText(painter, font, QPointF(textLeft, y - h / 2.0), Elided(font, m->label(), std::max(e.rect.right() - textLeft, 0.0)));
    }
}

void TChartFrame::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->save();
    PaintLegend(painter);
    if (!m_titleRect.isEmpty()) {
        const QFont font = m_chart->titleFont();
        painter->setFont(Whole(font));
        painter->setPen(m_chart->titleBrush().color());
        const QString text = Elided(font, Title, m_titleRect.width());
        // Any alignment with the left bit set draws at the left; all others centre the text.
        const qreal x = TitleAlignment & Qt::AlignLeft ? m_titleRect.left()
                                                       : m_titleRect.center().x() - TextWidth(font, text) / 2.0;
        DrawText(painter, font, QPointF(x, m_titleRect.top() + 1.0), text);
    }
    const QRectF plot = m_chart->plotArea();
    // The ticks are those of the last layout, which follows every change of an axis.
    if (plot.isValid())
        for (const Placed &p : m_axes)
            PaintAxis(painter, p, plot);
    painter->restore();
}

void TChartFrame::PaintAxis(QPainter *painter, const Placed &p, const QRectF &plot) const
{
    const QValueAxis *axis = p.axis;
    const double min = axis->min(), max = axis->max();
    if (!(max > min))
        return;
    const bool horizontal = Horizontal(p.side);
    const qreal length = horizontal ? plot.width() : plot.height();
    // Maps a value to a pixel along the plot: left to right across the width, bottom to top up the
    // height. With a plot 200 wide starting at 100 and a range of 0..10, the value 5 lands at 200.
    auto along = [&](double v) {
        const qreal f = (v - min) / (max - min) * length;
        return horizontal ? plot.left() + f : plot.bottom() - f;
    };
    // The axis line, and the direction that points away from the plot.
    qreal line = 0.0, out = 1.0;
    // offset is the room of the axes already on this side, so stacked axes draw further out. out
    // is -1 on the left and top, so ticks and labels point away from the plot.
    switch (int(p.side)) {
    case Qt::AlignLeft: line = plot.left() - p.offset; out = -1.0; break;
    case Qt::AlignRight: line = plot.right() + p.offset; break;
    case Qt::AlignTop: line = plot.top() - p.offset; out = -1.0; break;
    default: line = plot.bottom() + p.offset; break;
    }
    auto segment = [&](qreal at, qreal from, qreal to) {
        return horizontal ? QLineF(at, from, at, to) : QLineF(from, at, to, at);
    };

    // Grid and axis lines one pixel wide on whole pixels: drawn without smoothing they cost
    // a fraction of smoothed ones, and a live chart repaints them with every point.
    painter->setRenderHint(QPainter::Antialiasing, false);
    if (axis->isGridLineVisible()) {
        QList<QLineF> grid;
        for (double v : p.ticks.grid)
            grid.append(horizontal ? segment(along(v), plot.top(), plot.bottom())
                                   : segment(along(v), plot.left(), plot.right()));
        painter->setPen(axis->gridLinePen());
        painter->drawLines(grid);
    }
    if (axis->isLineVisible()) {
        QList<QLineF> lines;
        lines.append(horizontal ? QLineF(plot.left(), line, plot.right(), line)
                                : QLineF(line, plot.top(), line, plot.bottom()));
        // Tick marks sit on the grid values, so a category axis marks its bounds, not its labels.
        for (double v : p.ticks.grid)
            lines.append(segment(along(v), line, line + out * kTick));
        painter->setPen(axis->linePen());
        painter->drawLines(lines);
    }
    painter->setRenderHint(QPainter::Antialiasing, true);

    const qreal labelStart = line + out * (kTick + kGap);
    if (axis->labelsVisible() && !p.ticks.labels.isEmpty()) {
        const QFont font = axis->labelsFont();
        const qreal h = TextHeight(font);
        painter->setFont(Whole(font));
        painter->setPen(axis->labelsBrush().color());
        QRectF previous;
        for (int i = 0; i < p.ticks.labels.size(); ++i) {
            const QString &text = p.ticks.labels[i];
            const qreal w = TextWidth(font, text);
            const qreal at = along(p.ticks.values[i]);
            // Labels centre on their value: under or over a horizontal axis, and beside an upright
            // one, with their near edge at the gap after the tick.
            const QRectF box = horizontal ? QRectF(at - w / 2.0, out > 0 ? labelStart : labelStart - h, w, h)
                                          : QRectF(out > 0 ? labelStart : labelStart - w, at - h / 2.0, w, h);
            // A label that would run into the one before is left out.
            if (!previous.isNull() && box.intersects(previous))
                continue;
            DrawText(painter, font, box.topLeft(), text);
            // Only the last label drawn is compared, so a label skipped for overlap does not push
            // out the next one.
            previous = box;
        }
    }

    if (axis->isTitleVisible() && !axis->titleText().isEmpty()) {
        const QFont font = axis->titleFont();
        const qreal h = TextHeight(font);
        const QString text = Elided(font, axis->titleText(), length);
        painter->setFont(Whole(font));
        painter->setPen(axis->titleBrush().color());
        const qreal edge = line + out * (kTick + kGap + p.labelRoom + kTitleGap);   // the title's side nearer the plot
        const qreal w = TextWidth(font, text);
        if (horizontal) {
            DrawText(painter, font, QPointF(plot.center().x() - w / 2.0, out > 0 ? edge : edge - h), text);
        } else {
            // Upright, read from the bottom.
            const qreal x = out > 0 ? edge : edge - h;
            painter->save();
            // After turning by -90 degrees, the text runs upward and its height spans x to x + h.
            // Starting at centre + w/2 centres it along the plot, and on the left x = edge - h
            // puts its plot side on edge.
            painter->translate(x, plot.center().y() + w / 2.0);
            painter->rotate(-90.0);
            DrawText(painter, font, QPointF(0, 0), text);
            painter->restore();
        }
    }
}
