#pragma once

#include <QChartView>
#include <QImage>

class QValueAxis;

// One chart of the program: a Qt chart in its view with a left and a bottom value axis.
// Plot code reaches the chart through this class so the chart component stays in one place.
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
    void SetTitleFontPointSize(int points);
    // Space between the plot and the view's edge, in pixels.
    void SetMargins(int left, int top, int right, int bottom);
    QMargins Margins() const;
    // Qt Charts draws flat only, which is what every chart of the program wants.
    void SetView3D(bool) { m_view3D = false; }
    bool View3D() const { return m_view3D; }
    // There is no top axis unless a caller asks for one.
    void SetTopAxisVisible(bool visible);
    bool TopAxisVisible() const { return m_topAxisVisible; }
    void SetBackgroundColor(const QColor &color);
    void SetLegendVisible(bool visible);

    // The chart as a picture of its current size (thumbnails, clipboard, reports).
    QImage ToImage(const QSize &size = QSize()) const;
    void CopyToClipboard() const;

private:
    QValueAxis *m_left = nullptr;
    QValueAxis *m_bottom = nullptr;
    bool m_view3D = false;
    bool m_topAxisVisible = false;
};
