#pragma once

#include "platform/ui/TColor.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QStringList>

class QAbstractSeries;
class QLegendMarker;
class QAreaSeries;
class TSeriesItem;
class QLineSeries;
class QXYSeries;
class QValueAxis;
class TChart;

// How a data series is drawn.
enum class TSeriesKind {
    Line,          // a line, no pointers
    Points,        // circles
    Diamonds,      // diamond pointers
    Bars,          // kept for the data only; never drawn here
    StairsArea,    // a filled area in steps, half transparent
};

// One data series of a chart. Points are collected first and handed to the drawing by
// Commit, so a redraw of a whole test costs one update per series. The chart's own series
// object stays empty: it names the series in the legend, carries its pen, brush and
// markers and ties it to its axes, while the points are drawn straight into the plot area.
// A live chart thus repaints its curves for a new point or range without laying out an
// item per point.
class TChartSeries : public QObject
{
    Q_OBJECT
public:
    TChartSeries(TChart *chart, TSeriesKind kind, const QString &title, QValueAxis *vertAxis,
                 TColor color);

    void Clear();
    void AddXY(double x, double y);
    int Count() const { return int(m_points.size()); }
    const QList<QPointF> &Points() const { return m_points; }
    double MaxYValue() const;
    double MinYValue() const;

    void SetActive(bool active);
    bool Active() const { return m_active; }
    // Whether the legend lists the series also while it is switched off, as an unchecked
    // entry of a legend with check boxes; otherwise a switched-off series leaves the legend.
    void SetListedWhenOff(bool listed);
    // Keeps the series out of the legend for good (guide lines that explain nothing).
    void KeepOutOfLegend();
    // Whether the legend lists the series now.
    bool Listed() const;
    void SetVertAxis(QValueAxis *axis);
    QValueAxis *VertAxis() const { return m_vertAxis; }
    void SetColor(TColor color);
    TColor Color() const { return m_color; }
    QString Title() const { return m_title; }
    // The title also names the series in the legend.
    void SetTitle(const QString &title);
    TSeriesKind Kind() const { return m_kind; }
    TChart *Chart() const { return m_chart; }
    QAbstractSeries *Series() const { return m_series; }
    // Plot x of a widget x, through this series' axes.
    double XScreenToValue(int x) const;

    // Hands the collected points to the chart.
    void Commit();
    // The points as drawn: the committed ones, each stair step spelled out for a stairs area.
    const QList<QPointF> &DrawnPoints() const;

private:
    void ConnectAxis(QValueAxis *axis);
    void ShowLegendEntry();

    TChart *m_chart;
    TSeriesKind m_kind;
    QString m_title;
    QValueAxis *m_vertAxis;
    TColor m_color;
    bool m_active = true;
    bool m_activeSet = false;
    bool m_listed = false;
    bool m_inLegend = true;
    bool m_colorSet = false;
    bool m_dirty = false;
    QList<QPointF> m_points;
    QAbstractSeries *m_series = nullptr;
    QXYSeries *m_line = nullptr;   // the pen and markers, or the upper edge of an area
    TSeriesItem *m_item = nullptr; // owned by the chart
};

// The series of ours behind a chart's series, if it is one.
TChartSeries *SeriesOwner(const QAbstractSeries *series);

// Lists a series of a chart in the chart's legend or leaves it out. The choice stays with the
// series, so a copy of the chart lists what the chart lists even before the chart was shown.
void ListInLegend(QAbstractSeries *series, bool listed);
// Whether the legend lists the series: as set through ListInLegend, else as entry shows it.
bool ListedInLegend(const QAbstractSeries *series, const QLegendMarker *entry);

// The axis of one direction a chart series is drawn against, if any.
QValueAxis *AttachedAxis(QAbstractSeries *series, Qt::Orientation orientation);

// The points a chart series shows: those of one of ours, else the series' own (the upper
// edge of an area).
QList<QPointF> SeriesPoints(const QAbstractSeries *series);

// A vertical marker line between (X0, Y0) and (X1, Y1), with its own pen.
class TChartShape : public QObject
{
    Q_OBJECT
public:
    TChartShape(TChart *chart, const QString &title, TColor color, int width, bool dotted, bool inLegend);

    double X0 = 0.0, X1 = 0.0, Y0 = 0.0, Y1 = 0.0;
    QStringList Text;

    // Draws the line where X0, X1, Y0, Y1 say.
    void Update();
    void SetActive(bool active);
    bool Active() const { return m_active; }
    void SetColor(TColor color);
    QLineSeries *Series() const { return m_series; }
    TChart *Chart() const { return m_chart; }

private:
    TChart *m_chart;
    QLineSeries *m_series;
    bool m_inLegend;
    bool m_active = true;
};

// The data series of a chart, in the order they were made.
QList<TChartSeries *> ChartDataSeries(const TChart *chart);
