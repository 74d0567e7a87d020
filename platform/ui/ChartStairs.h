#pragma once

#include "platform/ui/TColor.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointF>
#include <QStringList>

class QAbstractSeries;
class QAreaSeries;
class QCategoryAxis;
class QGraphicsSimpleTextItem;
class QScatterSeries;
class QValueAxis;
class TChart;

// A filled stairs area whose every step has its own colour (workout steps): the step from
// one point's x to the next point's x is filled up to the next point's height. The first
// point only marks where the stairs begin.
class TChartStairs : public QObject
{
    Q_OBJECT
public:
    TChartStairs(TChart *chart, QValueAxis *vertAxis);

    void Clear();
    void AddXY(double x, double y, TColor color);
    int Count() const { return int(m_points.size()); }
    const QList<QPointF> &Points() const { return m_points; }
    const QList<TColor> &Colors() const { return m_colors; }
    // The step under plot x: k for the span from point k to point k + 1, else -1.
    int StepAt(double x) const;
    // Hands the points to the chart: one filled area per colour.
    void Commit();
    QList<QAreaSeries *> Areas() const { return m_areas; }

signals:
    // A click or double click on a step, with the plot point clicked.
    void Clicked(const QPointF &point);
    void DoubleClicked(const QPointF &point);

private:
    TChart *m_chart;
    QValueAxis *m_vertAxis;
    QList<QPointF> m_points;
    QList<TColor> m_colors;
    QList<QAreaSeries *> m_areas;
};

// Small downward triangles with a text above each, at points of a chart. A text that would
// meet one placed before it, or leave the chart, goes one line higher, or is left out.
class TChartMarks : public QObject
{
    Q_OBJECT
public:
    TChartMarks(TChart *chart, QValueAxis *vertAxis);

    void Clear();
    void AddXY(double x, double y, const QString &label);
    int Count() const { return int(m_points.size()); }
    const QList<QPointF> &Points() const { return m_points; }
    const QStringList &Labels() const { return m_labels; }
    void SetFontPointSize(int points) { m_fontSize = points; }
    void Commit();

private:
    // Places the texts for the chart's present size and ranges.
    void PlaceTexts();

    TChart *m_chart;
    QValueAxis *m_vertAxis;
    QList<QPointF> m_points;
    QStringList m_labels;
    int m_fontSize = 5;
    QList<QScatterSeries *> m_series;
    // The texts drawn, each with the index of its point.
    QList<QPair<QGraphicsSimpleTextItem *, int>> m_texts;
};

// A vertical axis written with texts at chosen heights ("Rest" at 0, "Low" at 1, ...) in
// place of the chart's left value axis, which it hides.
QCategoryAxis *AddTextAxis(TChart *chart);
void SetTextAxisLabels(QCategoryAxis *axis, const QList<QPair<double, QString>> &labels);
