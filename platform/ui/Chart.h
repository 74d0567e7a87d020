#pragma once

#include <QChartView>
#include <QImage>

class QAbstractAxis;
class QAbstractSeries;
class QValueAxis;
class TChartFrame;

// One chart of the program: a Qt chart in its view with a left and a bottom value axis.
// Plot code reaches the chart through this class so the chart component stays in one place.
// The axes hold ranges, ticks, titles and looks; the chart's frame draws them, the title
// and places the legend (see ChartFrame.h).
class TChart : public QChartView
{
    Q_OBJECT
public:
    explicit TChart(QWidget *parent = nullptr);

    QChart *Chart() const { return chart(); }
    QValueAxis *LeftAxis() const { return m_left; }
    QValueAxis *BottomAxis() const { return m_bottom; }

    void SetTitle(const QString &title);
    QString Title() const;
    // A hidden title takes no room; the text stays for when it is shown again.
    void SetTitleVisible(bool visible);
    bool TitleVisible() const;
    // Qt::AlignLeft or Qt::AlignHCenter (the default).
    void SetTitleAlignment(Qt::Alignment alignment);
    Qt::Alignment TitleAlignment() const;
    void SetTitleFontPointSize(int points);
    // Space between the plot and the view's edge, in pixels.
    void SetMargins(int left, int top, int right, int bottom);
    QMargins Margins() const;
    // The same space, leaving the chart's own spacing inside it as it is.
    void SetOuterMargins(const QMargins &margins);
    // Qt Charts draws flat only, which is what every chart of the program wants.
    void SetView3D(bool) { m_view3D = false; }
    bool View3D() const { return m_view3D; }
    // There is no top axis unless a caller asks for one.
    void SetTopAxisVisible(bool visible);
    bool TopAxisVisible() const { return m_topAxisVisible; }
    void SetBackgroundColor(const QColor &color);
    void SetLegendVisible(bool visible);
    bool LegendVisible() const;
    // Legend entries with check boxes: a click on an entry hides or shows its series.
    void SetLegendCheckBoxes(bool on);
    bool LegendCheckBoxes() const;
    // Where the legend shows the series' entry, in the view's coordinates; empty when it is
    // not listed.
    QRect LegendEntryRect(const QAbstractSeries *series) const;

    // The chart as a picture of its current size (thumbnails, clipboard, reports).
    QImage ToImage(const QSize &size = QSize()) const;
    void CopyToClipboard() const;

    // Whether an axis of a chart is drawn. The chart's own axes never are: the frame draws
    // the shown ones.
    static void SetAxisShown(QAbstractAxis *axis, bool shown);
    static bool AxisShown(const QAbstractAxis *axis);
    // The title, labels, lines, direction and shown state of one axis given to another.
    static void CopyAxisLooks(const QValueAxis *from, QValueAxis *to);
    // Adds an axis made elsewhere to the chart, on the given side, drawn by the frame.
    void AddAxis(QValueAxis *axis, Qt::Alignment side);
    // Lays out title, axes and legend now, where it was put off or is due.
    void LayOutNow();

    // A value axis on the right, made on first use.
    QValueAxis *RightAxis();
    bool HasRightAxis() const { return m_right != nullptr; }
    // Further vertical axes beside the standard ones, in the order they were made.
    QValueAxis *AddCustomAxis(Qt::Alignment side, bool visible);
    QValueAxis *CustomAxis(int index) const;
    int CustomAxisCount() const { return int(m_custom.size()); }
    // The bottom axis counts time of day (days) and is labelled "m:ss" every minute or
    // every few minutes, as many as fit its width. It keeps the title and looks given to the
    // bottom axis before. Call before series attach to it.
    void SetBottomAxisTime();
    bool BottomAxisIsTime() const { return m_timeAxis; }
    // How the time axis writes its labels: "m:ss" (the default), "n" (whole minutes) or
    // "h:nn" (hours and minutes).
    void SetTimeLabelFormat(const QString &format);
    QString TimeLabelFormat() const { return m_timeFormat; }
    // A fixed range; an axis is automatic until its range is first set.
    static void SetAxisRange(QValueAxis *axis, double min, double max);
    static bool AxisAutomatic(const QValueAxis *axis);
    // Plot x of a widget position, read through the axes of the given series.
    double XScreenToValue(int x, QAbstractSeries *through) const;
    // Widget x of a value on the bottom axis.
    int XValueToScreen(double x, QAbstractSeries *through) const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void AdoptAxis(QAbstractAxis *axis);
    void WatchLegendEntries();
    // The frame lays out again after any change of what it shows.
    void RequestLayOut();
    void LayOutFrame() const;
    void RelabelTimeAxis();
    // Lays out now what was put off while the chart was out of sight.
    void LayOutDeferred() const;

    QValueAxis *m_left = nullptr;
    QValueAxis *m_bottom = nullptr;
    QValueAxis *m_right = nullptr;
    QList<QValueAxis *> m_custom;
    bool m_timeAxis = false;
    QString m_timeFormat = QStringLiteral("m:ss");
    TChartFrame *m_frame = nullptr;
    mutable bool m_layingOut = false;
    bool m_view3D = false;
    bool m_topAxisVisible = false;
    mutable bool m_layoutDeferred = false;
};
