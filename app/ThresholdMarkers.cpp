// The results view's threshold markers on the Ve/VO2 and RER charts, dragging them by hand,
// and the V-slope lines.

#include "ResultsView.h"

#include "Main.h"
#include "OpenTest.h"
#include "WorkoutCommands.h"
#include "platform/ui/Chart.h"
#include "platform/ui/ChartSeries.h"
#include "records/GeneralFunctions.h"
#include "records/SampleQuantities.h"
#include "records/TestAnalysis.h"

#include <QAction>
#include <QEvent>
#include <QLineSeries>
#include <QMouseEvent>
#include <QValueAxis>
#include <cmath>

namespace {

// The time of the exercise sample whose measured VO2 per kg lies nearest to v.
double TimeOfNearestVO2(const TPatientInformation &test, double v)
{
    int best = -1;
    double bestDistance = 0.0;
    for (int i = 0; i < ValidSampleCount(test.TestRecord); ++i) {
        if (test.TestRecord.Timed_15_Second_Data[i].Mode >= 3)
            continue;
        const double d = std::fabs(test.GetSampleValue(i, sqVO2PerKg, false) - v);
        if (best < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return SampleIndexToTime(std::max(best, 0));
}

// The VO2 per kg at which the V-slope splits: the user's AT sample, else the detected AT.
float VSlopeSplit(const TPatientInformation &test)
{
    const TPulsavoTestRecord &r = test.TestRecord;
    return r.Usr_AT_Index != 0 ? test.FilteredVO2PerKg(r.Usr_AT_Index) : r.AT_VO2 * 0.1f;
}

struct MarkerHeight {
    double top = 0.0, bottom = 0.0;
};

MarkerHeight HeightOf(QValueAxis *axis, std::initializer_list<const TChartSeries *> series)
{
    MarkerHeight h;
    if (!TChart::AxisAutomatic(axis)) {
        h.top = axis->max();
        h.bottom = axis->min();
        return h;
    }
    bool first = true;
    for (const TChartSeries *s : series) {
        h.top = first ? s->MaxYValue() : std::max(h.top, s->MaxYValue());
        h.bottom = first ? s->MinYValue() : std::min(h.bottom, s->MinYValue());
        first = false;
    }
    return h;
}

void PlaceLine(TChartShape *shape, double t)
{
    shape->X0 = shape->X1 = t;
    shape->Update();
}

} // namespace

// Routes the mouse of the charts that take part in dragging the markers, and the trend
// chart's resize, to the results view.
class TResultsView::TChartMouseRouter : public QObject
{
public:
    TChartMouseRouter(TResultsView &view, QObject *parent)
        : QObject(parent), m_view(view)
    {
        for (TChart *c : {view.chartAT, view.chtVe, view.chartVeVsTime, view.chtVO2Effort, view.chtHRvsVO2,
                          view.chartRQ_2, view.chtVCO2vsVO2})
            c->viewport()->installEventFilter(this);
        view.chartTrend->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        TResultsView &f = m_view;
        if (watched == f.chartTrend) {
            if (event->type() == QEvent::Resize)
                f.chartTrendResize();
            return false;
        }
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
            return false;
        auto *chart = qobject_cast<TChart *>(watched->parent());
        if (!chart)
            return false;
        const auto *me = static_cast<QMouseEvent *>(event);
        const int x = me->position().toPoint().x();
        if (type == QEvent::MouseButtonPress) {
            if (chart == f.chartAT || chart == f.chartRQ_2) {
                TChartShape *marker = f.ManualMarkerAt(chart, x);
                if (marker == f.seriesAT || marker == f.seriesRQ_AT_2)
                    f.seriesATClick(me->button());
                else if (marker == f.seriesVT || marker == f.seriesRQ_VT_2)
                    f.seriesVTClick(me->button());
            } else if (chart == f.chtVCO2vsVO2) {
                f.DraggingAT = me->button() == Qt::LeftButton && f.ManualMarkerAt(chart, x) != nullptr;
            }
            return false;
        }
        if (type == QEvent::MouseMove) {
            if (chart == f.chartRQ_2)
                f.chartRQ_2MouseMove(x);
            else if (chart == f.chtVCO2vsVO2)
                f.chtVCO2vsVO2MouseMove(x);
            else
                f.chartATMouseMove(x);
            return false;
        }
        if (chart == f.chartRQ_2)
            f.chartRQ_2MouseUp(x);
        else if (chart == f.chtVCO2vsVO2)
            f.chtVCO2vsVO2MouseUp(x);
        else
            f.chartATMouseUp(x);
        return false;
    }

private:
    TResultsView &m_view;
};

void TResultsView::CreateThresholdTools()
{
    const TColor at = m_form.SignalColors.ATColor, vt = m_form.SignalColors.VTColor;
    seriesAT = new TChartShape(chartAT, QStringLiteral("AT"), at, 4, false, true);
    seriesVT = new TChartShape(chartAT, QStringLiteral("AeT"), vt, 4, false, true);
    seriesAutoAT_1 = new TChartShape(chartAT, QStringLiteral("Anaerobic Threshold"), at, 1, true, false);
    seriesAutoVT_1 = new TChartShape(chartAT, QStringLiteral("Aerobic Threshold"), vt, 1, true, false);
    seriesRQ_AT_2 = new TChartShape(chartRQ_2, QStringLiteral("AT"), at, 4, false, true);
    seriesRQ_VT_2 = new TChartShape(chartRQ_2, QStringLiteral("AeT"), vt, 4, false, true);
    seriesAutoAT_4 = new TChartShape(chartRQ_2, QStringLiteral("AT"), at, 1, true, false);
    seriesAutoVT_4 = new TChartShape(chartRQ_2, QStringLiteral("AeT"), vt, 1, true, false);
    // The manual markers show they can be dragged sideways.
    chartAT->viewport()->setMouseTracking(true);
    chartRQ_2->viewport()->setMouseTracking(true);
    m_chartMouseRouter = new TChartMouseRouter(*this, &m_form);
}

TChartShape *TResultsView::ManualMarkerAt(TChart *chart, int x) const
{
    // A press within a few pixels of a line catches it.
    constexpr int kReach = 5;
    if (chart == chtVCO2vsVO2) {
        // On the V-slope chart the AT stands where the two lines split.
        const int px = chart->XValueToScreen(VSlopeSplit(m_open.Test()), seriesVO2vsVCO2->Series());
        return std::abs(px - x) <= kReach ? seriesAT : nullptr;
    }
    TChartShape *at = chart == chartAT ? seriesAT : chart == chartRQ_2 ? seriesRQ_AT_2 : nullptr;
    TChartShape *vt = chart == chartAT ? seriesVT : chart == chartRQ_2 ? seriesRQ_VT_2 : nullptr;
    if (!at)
        return nullptr;
    const int atX = chart->XValueToScreen(at->X0, at->Series());
    const int vtX = chart->XValueToScreen(vt->X0, vt->Series());
    const int atD = std::abs(atX - x), vtD = std::abs(vtX - x);
    if (atD <= kReach && atD <= vtD)
        return at;
    if (vtD <= kReach)
        return vt;
    return nullptr;
}

void TResultsView::PlaceATMarkers()
{
    const TPulsavoTestRecord &r = m_open.Test().TestRecord;
    const bool both = m_form.CO2Mode && m_form.PlotOptions.ATPlotShowVeVCO2;
    const MarkerHeight h = both ? HeightOf(chartAT->LeftAxis(), {seriesVeVO2_1, seriesVeVCO2_1})
                                : HeightOf(chartAT->LeftAxis(), {seriesVeVO2_1});
    const MarkerHeight q = HeightOf(chartRQ_2->LeftAxis(), {seriesRQ_2});
    for (TChartShape *s : {seriesAT, seriesAutoAT_1}) {
        s->Y0 = h.top;
        s->Y1 = h.bottom;
    }
    for (TChartShape *s : {seriesRQ_AT_2, seriesAutoAT_4}) {
        s->Y0 = q.top;
        s->Y1 = q.bottom;
    }
    const double automatic = SampleIndexToTime(r.AT_Index);
    SetAutoATMarker(automatic);
    SetATMarker(r.Usr_AT_Index > 0 ? SampleIndexToTime(r.Usr_AT_Index) : automatic);
}

void TResultsView::PlaceVTMarkers()
{
    const TPulsavoTestRecord &r = m_open.Test().TestRecord;
    const bool both = m_form.CO2Mode && m_form.PlotOptions.ATPlotShowVeVCO2;
    const MarkerHeight h = both ? HeightOf(chartAT->LeftAxis(), {seriesVeVO2_1, seriesVeVCO2_1})
                                : HeightOf(chartAT->LeftAxis(), {seriesVeVO2_1});
    const MarkerHeight q = HeightOf(chartRQ_2->LeftAxis(), {seriesRQ_2});
    for (TChartShape *s : {seriesVT, seriesAutoVT_1}) {
        s->Y0 = h.top;
        s->Y1 = h.bottom;
    }
    for (TChartShape *s : {seriesRQ_VT_2, seriesAutoVT_4}) {
        s->Y0 = q.top;
        s->Y1 = q.bottom;
    }
    const double automatic = SampleIndexToTime(r.VT_Index);
    SetAutoVTMarker(automatic);
    SetVTMarker(r.Usr_VT_Index > 0 ? SampleIndexToTime(r.Usr_VT_Index) : automatic);
}

void TResultsView::CalcCurrentZones()
{
    m_form.Workouts().CalcZones(m_open.Test());
}

void TResultsView::SetATMarker(double t)
{
    PlaceLine(seriesAT, t);
    PlaceLine(seriesRQ_AT_2, t);
    CalcCurrentZones();
    ComputeVSlope();
}

void TResultsView::SetAutoATMarker(double t)
{
    PlaceLine(seriesAutoAT_1, t);
    PlaceLine(seriesAutoAT_4, t);
    CalcCurrentZones();
    ComputeVSlope();
}

void TResultsView::SetVTMarker(double t)
{
    PlaceLine(seriesVT, t);
    PlaceLine(seriesRQ_VT_2, t);
    CalcCurrentZones();
}

void TResultsView::SetAutoVTMarker(double t)
{
    PlaceLine(seriesAutoVT_1, t);
    PlaceLine(seriesAutoVT_4, t);
    CalcCurrentZones();
}

void TResultsView::ComputeVSlope()
{
    TLeastSquares lower, upper;
    const float split = VSlopeSplit(m_open.Test());
    const TPulsavoTestRecord &r = m_open.Test().TestRecord;
    for (int i = 0; i < ValidSampleCount(m_open.Test().TestRecord); ++i) {
        if (r.Timed_15_Second_Data[i].Mode >= 3)
            continue;
        const float v = m_open.Test().GetSampleValue(i, sqVO2PerKg, false);
        const float y = m_open.Test().GetSampleValue(i, sqVCO2PerKg, false);
        (v > split ? upper : lower).AddPoint(v, y);
    }
    const float c = LineIntersectionX(lower, upper);
    const float w = 0.2f * (upper.MaxX() - lower.MinX());
    const float points[4][2] = {{lower.MinX(), lower.PredictY(lower.MinX())},
                                {c + w, lower.PredictY(c + w)},
                                {c - w, upper.PredictY(c - w)},
                                {upper.MaxX(), upper.PredictY(upper.MaxX())}};
    seriesS1->Clear();
    seriesS2->Clear();
    bool finite = std::isfinite(c) && std::isfinite(w);
    for (const auto &p : points)
        finite = finite && std::isfinite(p[0]) && std::isfinite(p[1]);
    // A fit that cannot be drawn leaves both lines empty.
    if (finite) {
        seriesS1->AddXY(points[0][0], points[0][1]);
        seriesS1->AddXY(points[1][0], points[1][1]);
        seriesS2->AddXY(points[2][0], points[2][1]);
        seriesS2->AddXY(points[3][0], points[3][1]);
    }
    seriesS1->Commit();
    seriesS2->Commit();
}

void TResultsView::seriesATClick(Qt::MouseButton button)
{
    DraggingAT = button == Qt::LeftButton;
}

void TResultsView::seriesVTClick(Qt::MouseButton button)
{
    DraggingVT = button == Qt::LeftButton;
}

void TResultsView::chartATMouseMove(int x)
{
    const double t = seriesVeVO2_1->XScreenToValue(x);
    QValueAxis *axis = chartAT->BottomAxis();
    if (!(axis->min() < t && t < axis->max()))
        return;
    // A marker stays inside the axis and short of the other threshold's marker.
    if (DraggingAT && seriesVT->X0 < t)
        SetATMarker(t);
    if (DraggingVT && seriesAT->X0 > t)
        SetVTMarker(t);
}

void TResultsView::chartRQ_2MouseMove(int x)
{
    const double t = seriesRQ_2->XScreenToValue(x);
    QValueAxis *axis = chartRQ_2->BottomAxis();
    if (!(axis->min() < t && t < axis->max()))
        return;
    if (DraggingAT && seriesRQ_VT_2->X0 < t)
        SetATMarker(t);
    if (DraggingVT && seriesRQ_AT_2->X0 > t)
        SetVTMarker(t);
}

void TResultsView::chtVCO2vsVO2MouseMove(int x)
{
    // The pointer gives a VO2 here, not a time: the AT goes to the exercise sample with
    // the nearest VO2.
    if (!DraggingAT)
        return;
    const double t = TimeOfNearestVO2(m_open.Test(), seriesVO2vsVCO2->XScreenToValue(x));
    if (seriesVT->X0 < t)
        SetATMarker(t);
}

namespace {

// A released marker stays on the test's samples, whatever the pointer's time.
int ReleasedIndex(const TPatientInformation &test, double &t)
{
    const int last = std::max(ValidSampleCount(test.TestRecord) - 1, 0);
    int i = t <= 0.0 ? 0 : TimeToSampleIndex(t);
    i = std::clamp(i, 0, last);
    if (t < SampleIndexToTime(0))
        t = SampleIndexToTime(0);
    if (t > SampleIndexToTime(last))
        t = SampleIndexToTime(last);
    return i;
}

} // namespace

void TResultsView::ReleaseMarkers(double t)
{
    TPulsavoTestRecord &r = m_open.Test().TestRecord;
    const bool draggedAT = DraggingAT;
    if (DraggingAT) {
        double at = t;
        const int i = ReleasedIndex(m_open.Test(), at);
        SetATMarker(at);
        r.Usr_AT_Index = static_cast<uint16_t>(i == r.AT_Index ? 0 : i);
        m_open.SetModified(true);
    }
    if (DraggingVT) {
        double vt = t;
        const int i = ReleasedIndex(m_open.Test(), vt);
        SetVTMarker(vt);
        r.Usr_VT_Index = static_cast<uint16_t>(i == r.VT_Index ? 0 : i);
        m_open.SetModified(true);
    }
    const bool dragged = DraggingAT || DraggingVT;
    DraggingAT = DraggingVT = false;
    // The markers moved before the sample was stored: the zones and the lines follow the
    // stored sample only now.
    if (dragged)
        CalcCurrentZones();
    if (draggedAT)
        ComputeVSlope();
    m_form.RefreshMenus->trigger();
    m_form.actnUpdateATVTLabels->trigger();
}

void TResultsView::chartATMouseUp(int x)
{
    ReleaseMarkers(seriesVeVO2_1->XScreenToValue(x));
}

void TResultsView::chartRQ_2MouseUp(int x)
{
    ReleaseMarkers(seriesRQ_2->XScreenToValue(x));
}

void TResultsView::chtVCO2vsVO2MouseUp(int x)
{
    if (DraggingAT)
        ReleaseMarkers(TimeOfNearestVO2(m_open.Test(), seriesVO2vsVCO2->XScreenToValue(x)));
    else
        ReleaseMarkers(0.0);
}

void TResultsView::ResetATVT()
{
    m_open.Test().TestRecord.Usr_VT_Index = 0;
    m_open.Test().TestRecord.Usr_AT_Index = 0;
    m_open.SetModified(true);
    m_form.actnUpdateATVTLabels->trigger();
    m_form.actnDrawPlotsVO2->trigger();
}
