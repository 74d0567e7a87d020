// The results view's ten charts: their series, the two plot routines with the axis-scale
// rule, the display mode's series and titles, the thumbnails and the Copy command.

#include "ResultsView.h"

#include "LiveRun.h"
#include "Main.h"
#include "OpenTest.h"

#include "device/Testprotocolunit.h"
#include "platform/ui/Chart.h"
#include "platform/ui/ChartSeries.h"
#include "records/GeneralFunctions.h"
#include "records/SampleQuantities.h"
#include "records/TestAnalysis.h"

#include <QAction>
#include <QAreaSeries>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QLabel>
#include <QLineSeries>
#include <QPainter>
#include <QScatterSeries>
#include <QTextEdit>
#include <QValueAxis>

namespace {

// The font is changed in place: labels get 7 points, and the title takes the same 7-point font in
// bold.
void SetupAxisLook(QValueAxis *axis)
{
    QFont f = axis->labelsFont();
    f.setPointSize(7);
    axis->setLabelsFont(f);
    f.setBold(true);
    axis->setTitleFont(f);
}

// The bottom, left and optional right axes are titled from Latin-1 text, with an optional time
// scale on the bottom axis. A null right title leaves the right axis untouched, while an empty
// one, as chtEffort passes, still gets the small font. The legend is set to 7 points and placed at
// the bottom.
void SetupChart(TChart *chart, bool timeAxis, const char *bottom, const char *left, const char *right)
{
    if (timeAxis)
        chart->SetBottomAxisTime();
    chart->BottomAxis()->setTitleText(QString::fromLatin1(bottom));
    chart->LeftAxis()->setTitleText(QString::fromLatin1(left));
    SetupAxisLook(chart->BottomAxis());
    SetupAxisLook(chart->LeftAxis());
    if (right) {
        chart->RightAxis()->setTitleText(QString::fromLatin1(right));
        SetupAxisLook(chart->RightAxis());
    }
    QFont f = chart->Chart()->legend()->font();
    f.setPointSize(7);
    chart->Chart()->legend()->setFont(f);
    chart->Chart()->legend()->setAlignment(Qt::AlignBottom);
}

void SetupThumbnailChart(TChart *chart)
{
    // A thumbnail shows the curves alone: no title, legend or axes.
    chart->SetMargins(0, 0, 0, 0);
    chart->SetTitle(QString());
    chart->SetLegendVisible(false);
    chart->RightAxis();
    for (QAbstractAxis *axis : chart->Chart()->axes())
        TChart::SetAxisShown(axis, false);
    // Each thumbnail chart is a fixed 176 by 176-wide, 116-high picture: 176 by 116 pixels.
    chart->resize(176, 116);
}

} // namespace

// Creates each chart's series once, each bound to the axis it is ranged on and coloured from the
// signal colours in force. DrawPlotsVO2, DrawPlotsRMR and ApplySeriesColors later use these
// pointers without checking them, so this must run first. It ends by drawing the fixed Trend Table
// picture and stripping chtThumb1 down to a thumbnail.
void TResultsView::CreateChartSeries()
{
    const TSignalColors &c = m_form.SignalColors;
    using K = TSeriesKind;
    // The helper turns each Latin-1 title into a QString and hands it to a new series on the given
    // chart and axis.
    auto series = [](TChart *chart, K kind, const char *title, QValueAxis *axis, TColor color) {
        return new TChartSeries(chart, kind, QString::fromLatin1(title), axis, color);
    };

    SetupChart(chartTrend, true, "Time min:sec", "VO2 ml/kg/min", "Heart Rate beats/min");
    TChart *t = chartTrend;
    // Hidden axes of the three workload bars, so their values never squeeze the others.
    for (int i = 0; i < 3; ++i)
        t->AddCustomAxis(Qt::AlignRight, false);
    seriesVO2_1 = series(t, K::Line, "VO2", t->LeftAxis(), c.VO2Color);
    seriesVCO2_1 = series(t, K::Line, "VCO2", t->LeftAxis(), c.VCO2Color);
    seriesHR_1 = series(t, K::Line, "Heart Rate", t->RightAxis(), c.HRColor);
    seriesWatts1 = series(t, K::Bars, "Watts", t->CustomAxis(0), c.WattsColor);
    seriesSpeed1 = series(t, K::Bars, "Speed", t->CustomAxis(1), c.SpeedColor);
    seriesGrade1 = series(t, K::Bars, "Grade", t->CustomAxis(2), c.GradeColor);
    seriesRQ_1 = series(t, K::Line, "RER", t->RightAxis(), c.RQColor);
    // The recovery marker is a black shape two pixels wide. DrawPlotsVO2 places its ends, and
    // chartTrendResize stretches it to the left axis.
    seriesRecovery = new TChartShape(t, QStringLiteral("Recovery Start"), clBlack, 2, false, false);

    SetupChart(chartAT, true, "Time min:sec", "Ve/VO2", "Heart Rate beats/min");
    TChart *a = chartAT;
    seriesVeVO2_1 = series(a, K::Line, "Ve / VO2", a->LeftAxis(), c.VeVO2Color);
    seriesVeVCO2_1 = series(a, K::Line, "Ve / VCO2", a->LeftAxis(), c.VeVCO2Color);
    seriesHR_3 = series(a, K::Line, "Heart Rate", a->RightAxis(), c.HRColor);

    SetupChart(chartRQ_2, true, "Time min:sec", "", nullptr);
    seriesRQ_2 = series(chartRQ_2, K::Line, "RER", chartRQ_2->LeftAxis(), c.RQColor);

    SetupChart(chartVO2HR_2, true, "Time min:sec", "VO2/HR ml/beat", "HR beats/min");
    TChart *h = chartVO2HR_2;
    seriesVO2HR_2 = series(h, K::Line, "VO2/HR", h->LeftAxis(), c.PulseColor);
    seriesVCO2HR_2 = series(h, K::Line, "VCO2/HR", h->LeftAxis(), c.Pulse2Color);
    seriesHR_2 = series(h, K::Line, "Heart Rate", h->RightAxis(), c.HRColor);

    SetupChart(chtVe, false, "VO2 ml/kg/min", "Ve L/min", nullptr);
    seriesVEvsVO2_1 = series(chtVe, K::Points, "VO2", chtVe->LeftAxis(), c.VO2Color);
    seriesVEvsVCO2_1 = series(chtVe, K::Points, "VCO2", chtVe->LeftAxis(), c.VCO2Color);

    SetupChart(chtHRvsVO2, false, "VO2 ml/kg/min", "HR beats/min", nullptr);
    seriesHRvsVO2 = series(chtHRvsVO2, K::Points, "VO2", chtHRvsVO2->LeftAxis(), c.VO2Color);
    seriesHRvsVCO2 = series(chtHRvsVO2, K::Points, "VCO2", chtHRvsVO2->LeftAxis(), c.VCO2Color);

    SetupChart(chartVeVsTime, true, "Time min:sec", "Ve L/min", nullptr);
    seriesVeVsTime = series(chartVeVsTime, K::Diamonds, "Ve", chartVeVsTime->LeftAxis(), c.VEColor);

    // The empty right title still gives the right axis its look. The extra visible custom axis
    // carries grade when watts and speed already hold the left and right axes.
    SetupChart(chtEffort, true, "Time min:sec", "Workload", "");
    TChart *e = chtEffort;
    QValueAxis *third = e->AddCustomAxis(Qt::AlignRight, true);
    SetupAxisLook(third);
    seriesWatts = series(e, K::StairsArea, "Resistance", e->LeftAxis(), c.WattsColor);
    seriesSpeed = series(e, K::StairsArea, "Speed", e->RightAxis(), c.SpeedColor);
    seriesGrade = series(e, K::StairsArea, "Grade", third, c.GradeColor);

    SetupChart(chtVO2Effort, false, "Workload (Watts)", "VO2 ml/kg/min", nullptr);
    seriesVO2_Workload = series(chtVO2Effort, K::Points, "VO2", chtVO2Effort->LeftAxis(), c.VO2Color);
    seriesVCO2_Workload = series(chtVO2Effort, K::Points, "VCO2", chtVO2Effort->LeftAxis(), c.VCO2Color);

    SetupChart(chtVCO2vsVO2, false, "VO2 ml/kg/min", "VCO2 ml/kg/min", nullptr);
    TChart *v = chtVCO2vsVO2;
    seriesVO2vsVCO2 = series(v, K::Points, "VCO2 vs VO2", v->LeftAxis(), c.VO2Color);
    // S1 and S2 are drawn in fixed black and navy, two pixels wide and out of the legend.
    // ApplySeriesColors never recolours them.
    seriesS1 = series(v, K::Line, "S1", v->LeftAxis(), clBlack);
    seriesS2 = series(v, K::Line, "S2", v->LeftAxis(), clNavy);
    for (TChartSeries *s : {seriesS1, seriesS2}) {
        s->KeepOutOfLegend();
        auto *line = static_cast<QLineSeries *>(s->Series());
        QPen pen = line->pen();
        pen.setWidth(2);
        line->setPen(pen);
    }

    // The "Trend Table" slot keeps a fixed picture of a table.
    if (QLabel *image = Thumbnails[kThumbnailCount - 1].Image) {
        QImage table(image->size(), QImage::Format_ARGB32_Premultiplied);
        table.fill(Qt::white);
        QPainter p(&table);
        p.fillRect(QRect(4, 4, table.width() - 8, 7), QColor(0x40, 0x40, 0x40));
        p.setPen(QColor(0xA0, 0xA0, 0xA0));
        for (int y = 15; y < table.height() - 3; y += 5)
            for (int x = 4; x + 14 < table.width(); x += 17)
                p.drawLine(x, y, x + 12, y);
        p.end();
        image->setPixmap(QPixmap::fromImage(table));
    }
    SetupThumbnailChart(chtThumb1);
}

void TResultsView::ApplySeriesColors()
{
    // Before CreateChartSeries has run the pointers are still null, so there is nothing to
    // recolour.
    if (!seriesVO2_1)
        return;
    const TSignalColors &c = m_form.SignalColors;
    // Each signal colour is paired with every series drawn in it, in both the trend charts and the
    // scatter charts. A new series needs an entry here and in DrawPlotsVO2's recolouring, or it
    // keeps its old colour.
    const struct { TColor color; std::initializer_list<TChartSeries *> series; } groups[] = {
        {c.VO2Color, {seriesVO2_1, seriesVEvsVO2_1, seriesVO2vsVCO2, seriesVO2_Workload, seriesHRvsVO2}},
        {c.HRColor, {seriesHR_1, seriesHR_2, seriesHR_3}},
        {c.PulseColor, {seriesVO2HR_2}},
        {c.Pulse2Color, {seriesVCO2HR_2}},
        {c.VeVO2Color, {seriesVeVO2_1}},
        {c.VCO2Color, {seriesVCO2_1, seriesVEvsVCO2_1, seriesVCO2_Workload, seriesHRvsVCO2}},
        {c.VeVCO2Color, {seriesVeVCO2_1}},
        {c.RQColor, {seriesRQ_1, seriesRQ_2}},
        {c.WattsColor, {seriesWatts, seriesWatts1}},
        {c.SpeedColor, {seriesSpeed, seriesSpeed1}},
        {c.GradeColor, {seriesGrade, seriesGrade1}},
        {c.VEColor, {seriesVeVsTime}},
    };
    for (const auto &g : groups)
        for (TChartSeries *s : g.series)
            s->SetColor(g.color);
    // Marker shapes are checked for null because they are not created with the other series.
    for (TChartShape *s : {seriesVT, seriesRQ_VT_2, seriesAutoVT_1, seriesAutoVT_4})
        if (s)
            s->SetColor(c.VTColor);
    for (TChartShape *s : {seriesAT, seriesRQ_AT_2, seriesAutoAT_1, seriesAutoAT_4})
        if (s)
            s->SetColor(c.ATColor);
}

// Only RMR and exercise display modes change anything here. Modes 3 and 4 add the VCO2 curve. Mode
// 3 also adds RER to the trend chart, and mode 4 adds the other CO2 curves. Mode 1 hides the trend
// chart's right axis.
void TResultsView::ApplyDisplayModeSeries(int mode)
{
    const bool rmr = IsRMRDisplayMode(mode);
    const bool exercise = IsExerciseDisplayMode(mode);
    if (!rmr && !exercise)
        return;
    // For example, mode 3 turns on VCO2 and RER in the trend chart, while mode 4 turns on VCO2 and
    // the CO2 curves of the other charts but not RER.
    const bool co2 = mode == 3 || mode == 4;
    seriesVCO2_1->SetActive(co2);
    seriesRQ_1->SetActive(mode == 3);
    seriesHR_1->SetActive(exercise);
    // An exercise test shows the recovery line where its plot finds recovery.
    if (!exercise)
        seriesRecovery->SetActive(false);
    TChart::SetAxisShown(chartTrend->RightAxis(), mode != 1);
    chartTrend->RightAxis()->setTitleText(rmr ? QStringLiteral("RER") : QStringLiteral("Heart Rate beats/min"));
    chartTrend->LeftAxis()->setTitleText(rmr ? QStringLiteral("VO2 ml/min") : QStringLiteral("VO2 ml/kg/min"));
    // In RMR modes only the trend chart matters: its workload bars go off and the exercise charts
    // are left as they were.
    if (rmr) {
        for (TChartSeries *s : {seriesWatts1, seriesSpeed1, seriesGrade1})
            s->SetActive(false);
        return;
    }
    const TPlotOptions &options = m_form.PlotOptions;
    seriesVCO2HR_2->SetActive(mode == 4 && options.HRPlotShowVCO2);
    seriesHR_2->SetActive(options.HRPlotShowHR);
    seriesVeVCO2_1->SetActive(mode == 4 && options.ATPlotShowVeVCO2);
    seriesHR_3->SetActive(options.ATPlotShowHeartRate);
    TChart::SetAxisShown(chartAT->RightAxis(), options.ATPlotShowHeartRate);
    seriesVEvsVCO2_1->SetActive(mode == 4);
    // The workload VCO2 series is only switched while plotter 8 is shown. DrawPlotsVO2 uses the
    // same guard to range that chart's axes.
    if (Plotters[8].Shown)
        seriesVCO2_Workload->SetActive(mode == 4 && options.WorkloadPlotShowVCO2);
    seriesHRvsVCO2->SetActive(mode == 4);
}

namespace {

// One axis by its scale entry: the entry's fixed range, or the range of the samples.
struct ScaleRule {
    // The test whose samples give the automatic ranges.
    const TPatientInformation &test;
    // While a test runs live, automatic ranges never shrink inside the entry's fixed range.
    bool running;

    // Applies the range that Range computes straight to the axis.
    void Apply(QValueAxis *axis, const TAxisScale &entry, int primary, int partner, bool partnerOn, bool filtered,
               bool wholeTest, float margin) const
    {
        const QPair<float, float> r = Range(entry, primary, partner, partnerOn, filtered, wholeTest, margin);
        TChart::SetAxisRange(axis, r.first, r.second);
    }

    // Bottom and top.
    QPair<float, float> Range(const TAxisScale &entry, int primary, int partner, bool partnerOn, bool filtered,
                              bool wholeTest, float margin) const
    {
        // When the entry is not Auto, its fixed Min and Max are used unchanged.
        float top = entry.Max, bottom = entry.Min;
        if (entry.Auto) {
            // An automatic range is the samples' span widened by the margin on both ends.
            top = test.SampleMaximum(primary, filtered, wholeTest) + margin;
            bottom = test.SampleMinimum(primary, filtered, wholeTest) - margin;
            // A partner quantity, when one is given and switched on, can only widen the range. For
            // example, VO2 at most 40, VCO2 at most 45 and a margin of 1 give a top of 41, then
            // 46.
            if (partner && partnerOn) {
                const float pTop = test.SampleMaximum(partner, filtered, wholeTest);
                const float pBottom = test.SampleMinimum(partner, filtered, wholeTest);
                if (pTop > top)
                    top = pTop + margin;
                if (pBottom < bottom)
                    bottom = pBottom - margin;
            }
            // A running test's axes cover at least the fixed range.
            if (running) {
                top = std::max(top, entry.Max);
                bottom = std::min(bottom, entry.Min);
            }
        }
        // The pair is returned bottom first, then top.
        return {bottom, top};
    }
};

// Plotters without a chart are skipped. Both draw routines call this once, after every series is
// filled and every axis is ranged.
void CommitAll(TVO2Plotter (&plotters)[kPlotterCount])
{
    for (TVO2Plotter &p : plotters)
        if (p.Chart) {
            for (TChartSeries *s : ChartDataSeries(p.Chart))
                s->Commit();
        }
}

} // namespace

// Only an exercise test is drawn. Every series is cleared and recoloured, then filled sample by
// sample. After that come the recovery line, the time and value axes, and the workload axes, and
// everything is committed. ComputeVSlope and the threshold markers run last, once the points are
// in place.
void TResultsView::DrawPlotsVO2()
{
    TMainForm &f = m_form;
    const TPatientInformation &test = m_open.Test();
    if (test.TestRecord.Test_Type == ttRMR)
        return;
    const TSignalColors &c = f.SignalColors;
    for (TChartSeries *s : {seriesVO2_1, seriesVCO2_1, seriesHR_1, seriesWatts1, seriesSpeed1, seriesGrade1, seriesRQ_1,
                            seriesVeVO2_1, seriesVeVCO2_1, seriesHR_3, seriesRQ_2, seriesVO2HR_2, seriesVCO2HR_2,
                            seriesHR_2, seriesVEvsVO2_1, seriesVEvsVCO2_1, seriesVO2vsVCO2, seriesVeVsTime,
                            seriesWatts, seriesSpeed, seriesGrade, seriesVO2_Workload, seriesVCO2_Workload,
                            seriesHRvsVO2, seriesHRvsVCO2})
        s->Clear();
    // The signal colours in force now.
    seriesVO2_1->SetColor(c.VO2Color);
    seriesVCO2_1->SetColor(c.VCO2Color);
    seriesHR_1->SetColor(c.HRColor);
    seriesVeVO2_1->SetColor(c.VeVO2Color);
    seriesVeVCO2_1->SetColor(c.VeVCO2Color);
    seriesHR_3->SetColor(c.HRColor);
    seriesRQ_2->SetColor(c.RQColor);
    seriesVO2HR_2->SetColor(c.PulseColor);
    seriesVCO2HR_2->SetColor(c.Pulse2Color);
    seriesHR_2->SetColor(c.HRColor);
    for (TChartSeries *s : {seriesVEvsVO2_1, seriesVO2vsVCO2, seriesVO2_Workload, seriesHRvsVO2})
        s->SetColor(c.VO2Color);
    for (TChartSeries *s : {seriesVEvsVCO2_1, seriesVCO2_Workload, seriesHRvsVCO2})
        s->SetColor(c.VCO2Color);
    seriesVeVsTime->SetColor(c.VEColor);

    const int samples = ValidSampleCount(test.TestRecord);
    // Trend curves read filtered values, while the scatter plots further down read unfiltered
    // ones.
    const auto value = [&test](int i, int q, bool filtered) { return double(test.GetSampleValue(i, q, filtered)); };
    int end = 0;
    bool recovery = false;
    // Trend VO2, VCO2 and HR take every sample, recovery included. Every other series skips
    // samples whose Mode is 3 or higher.
    for (int i = 0; i < samples; ++i) {
        const double t = SampleIndexToTime(i);
        seriesVO2_1->AddXY(t, value(i, sqVO2PerKg, true));
        seriesVCO2_1->AddXY(t, value(i, sqVCO2PerKg, true));
        seriesHR_1->AddXY(t, value(i, sqHR, true));
        if (test.TestRecord.Filtered_15_Second_Data[i].Mode >= 3) {
            recovery = true;
            // end keeps the index just before the first recovery sample: a first recovery sample
            // at i = 30 gives end = 29. With no recovery sample, end stays 0 and tEnd falls back
            // to tLast below.
            if (end == 0)
                end = i - 1;
            continue;
        }
        seriesWatts1->AddXY(t, value(i, sqWatts, true));
        seriesSpeed1->AddXY(t, value(i, sqSpeed, true));
        seriesGrade1->AddXY(t, value(i, sqGrade, true));
        seriesVeVO2_1->AddXY(t, value(i, sqVeVO2, true));
        seriesVeVCO2_1->AddXY(t, value(i, sqVeVCO2, true));
        seriesHR_3->AddXY(t, value(i, sqHR, true));
        // RER is plotted from sample 8 on; the first eight samples are left out.
        if (i >= 8)
            seriesRQ_2->AddXY(t, value(i, sqRER, true));
        seriesVO2HR_2->AddXY(t, value(i, sqVO2PerHR, true));
        seriesVCO2HR_2->AddXY(t, value(i, sqVCO2PerHR, true));
        seriesHR_2->AddXY(t, value(i, sqHR, true));
        const double vo2 = value(i, sqVO2PerKg, false), vco2 = value(i, sqVCO2PerKg, false);
        const double ve = value(i, sqVE, false), hr = value(i, sqHR, false);
        seriesVEvsVO2_1->AddXY(vo2, ve);
        seriesVEvsVCO2_1->AddXY(vco2, ve);
        seriesVO2vsVCO2->AddXY(vo2, vco2);
        seriesVeVsTime->AddXY(t, ve);
        seriesWatts->AddXY(t, value(i, sqWatts, true));
        seriesSpeed->AddXY(t, value(i, sqSpeed, true));
        seriesGrade->AddXY(t, value(i, sqGrade, true));
        const double watts = value(i, sqWatts, false);
        // Only samples with positive unfiltered watts go into the workload scatter plots.
        if (watts > 0) {
            seriesVO2_Workload->AddXY(watts, vo2);
            seriesVCO2_Workload->AddXY(watts, vco2);
        }
        seriesHRvsVO2->AddXY(vo2, hr);
        seriesHRvsVCO2->AddXY(vco2, hr);
    }
    // The trend bars keep their points but stay hidden. Their custom axes are still ranged by
    // assign below.
    for (TChartSeries *s : {seriesWatts1, seriesSpeed1, seriesGrade1})
        s->SetActive(false);

    const double t0 = SampleIndexToTime(0);
    double tLast = SampleIndexToTime(samples - 1);
    // tEnd ends the exercise part. If it lands at or before the first sample, the whole test is
    // used instead.
    double tEnd = SampleIndexToTime(end);
    if (tEnd <= t0)
        tEnd = tLast;
    // The line marks where recovery starts, so a test still in exercise has none.
    seriesRecovery->SetActive(recovery);
    if (recovery) {
        // The recovery line stands at tEnd and runs from the highest to the lowest unfiltered VO2
        // of the whole test.
        seriesRecovery->X0 = seriesRecovery->X1 = tEnd;
        seriesRecovery->Y0 = test.SampleMaximum(sqVO2PerKg, false, true);
        seriesRecovery->Y1 = test.SampleMinimum(sqVO2PerKg, false, true);
        seriesRecovery->Update();
    }
    // While a test is live or not loaded, the time axes reach at least sample 40's time, so the
    // early samples do not stretch across the whole width.
    if (!m_open.Loaded() || f.LiveRun().Running()) {
        tLast = std::max(tLast, SampleIndexToTime(40));
        tEnd = std::max(tEnd, SampleIndexToTime(40));
    }
    // The trend chart spans the whole test, recovery included. The other time charts stop where
    // the exercise ends.
    TChart::SetAxisRange(chartTrend->BottomAxis(), t0, tLast);
    for (TChart *chart : {chartVO2HR_2, chartRQ_2, chartAT, chartVeVsTime, chtEffort})
        TChart::SetAxisRange(chart->BottomAxis(), t0, tEnd);

    const ScaleRule rule{test, f.LiveRun().Running()};
    const TAxisScale *as = f.AxisScales;
    const bool co2 = f.CO2Mode;
    // The arguments after the scale entry are, in order: the quantity, a partner quantity (0 for
    // none), whether the partner counts, filtered samples, whole test, and margin.
    rule.Apply(chartTrend->LeftAxis(), as[asVO2Trend], sqVO2PerKg, sqVCO2PerKg, co2, false, true, 0);
    rule.Apply(chtVe->BottomAxis(), as[asVeVO2_VO2], sqVO2PerKg, sqVCO2PerKg, co2, false, false, 0);
    rule.Apply(chtVe->LeftAxis(), as[asVeVO2_Ve], sqVE, 0, false, false, false, 0);
    rule.Apply(chartVeVsTime->LeftAxis(), as[asVeTime], sqVE, 0, false, false, true, 0);
    rule.Apply(chartAT->LeftAxis(), as[asVeTrend], sqVeVO2, sqVeVCO2, co2, true, false, 0);
    rule.Apply(chartTrend->RightAxis(), as[asHRTrend], sqHR, 0, false, false, true, 0);
    // The AT chart's heart-rate axis copies the range just set on the trend chart's right axis, so
    // this must come after it.
    TChart::SetAxisRange(chartAT->RightAxis(), chartTrend->RightAxis()->min(), chartTrend->RightAxis()->max());
    rule.Apply(chartVO2HR_2->RightAxis(), as[asHR], sqHR, 0, false, false, true, 0);
    rule.Apply(chartVO2HR_2->LeftAxis(), as[asVO2HR], sqVO2PerHR, sqVCO2PerHR, true, false, false, 0);
    // An automatic RQ scale is the fixed 0.5 to 1.5, not the samples' span.
    if (as[asRQ].Auto)
        TChart::SetAxisRange(chartRQ_2->LeftAxis(), 0.5, 1.5);
    else
        TChart::SetAxisRange(chartRQ_2->LeftAxis(), as[asRQ].Min, as[asRQ].Max);
    rule.Apply(chtVCO2vsVO2->BottomAxis(), as[asVO2VCO2_VO2], sqVO2PerKg, 0, false, false, false, 0);
    rule.Apply(chtVCO2vsVO2->LeftAxis(), as[asVO2VCO2_VCO2], sqVCO2PerKg, 0, false, false, true, 0);
    if (Plotters[8].Shown) {
        // Watts gets a margin of 5. The title is rewritten only when it differs, since every
        // change makes the chart lay itself out again.
        rule.Apply(chtVO2Effort->BottomAxis(), as[asWorkloadWatts], sqWatts, 0, false, false, true, 5);
        const QString unit = ProtocolUnitText(0, test.WATTS_UNIT);
        if (chtVO2Effort->BottomAxis()->titleText() != unit)
            chtVO2Effort->BottomAxis()->setTitleText(unit);
        rule.Apply(chtVO2Effort->LeftAxis(), as[asWorkloadVO2], sqVO2PerKg, sqVCO2PerKg, co2, false, true, 1);
    }
    if (Plotters[5].Shown) {
        rule.Apply(chtHRvsVO2->LeftAxis(), as[asHRvVO2_HR], sqHR, 0, false, true, false, 5);
        rule.Apply(chtHRvsVO2->BottomAxis(), as[asHRvVO2_VO2], sqVO2PerKg, sqVCO2PerKg, co2, true, false, 1);
    }

    // Workload: each quantity's scale entry follows the test's units.
    TAxisScale watts = as[test.WATTS_UNIT == 1 ? asWPercentTime : test.WATTS_UNIT == 2 ? asWLevelTime : asWattsTime];
    TAxisScale speed = as[test.SPEED_UNIT == 0 || test.SPEED_UNIT == 1 ? asMPHTime : asSpeedTime];
    if (test.SPEED_UNIT == 1) {
        speed.Max = MilesToKm(speed.Max);
        speed.Min = MilesToKm(speed.Min);
    }
    const TAxisScale grade = as[test.GRADE_UNIT == 1 ? asGLevelTime : asGradeTime];
    // Which workloads show is settled first and switched once: every switch makes the
    // chart lay itself out again.
    // Besides what the test holds, what the running equipment reports.
    const bool showWatts = test.HasWattsData() || f.LiveRun().RunningEquipmentReportsWatts();
    const bool showSpeed = test.HasSpeedData() || f.LiveRun().RunningEquipmentReportsSpeed();
    const bool showGrade = test.HasGradeData() || f.LiveRun().RunningEquipmentReportsGrade();
    // k counts the axes already taken. Watts takes the left axis. Speed takes the right axis if
    // watts is shown, otherwise the left. Grade takes the next free axis: left, right, or custom
    // axis 0. So watts with grade puts grade on the right, and all three put grade on the third
    // axis.
    int k = 0;
    if (showWatts) {
        seriesWatts->SetVertAxis(chtEffort->LeftAxis());
        ++k;
    }
    if (showSpeed) {
        seriesSpeed->SetVertAxis(k == 1 ? chtEffort->RightAxis() : chtEffort->LeftAxis());
        ++k;
    }
    if (showGrade)
        seriesGrade->SetVertAxis(k == 1 ? chtEffort->RightAxis() : k == 0 ? chtEffort->LeftAxis() : chtEffort->CustomAxis(0));
    // Each quantity ranges the axis its series names, in the order watts, speed, grade; on a
    // shared axis the later one wins. The axes are set once at the end: every change of a
    // range or title makes the chart lay itself out again.
    struct AxisSetting { QValueAxis *axis; QPair<float, float> range; QString title; };
    QList<AxisSetting> settings;
    // The axis is found from the series' current axis. Any earlier setting for that axis is
    // dropped, so the later quantity wins. The same range also goes to the matching hidden axis of
    // the trend chart's bar.
    auto assign = [&](TChartSeries *s, const TAxisScale &entry, int quantity, int trendAxis, const QString &title) {
        QValueAxis *axis = s->VertAxis() == chtEffort->RightAxis() ? chtEffort->RightAxis()
                           : s->VertAxis() == chtEffort->CustomAxis(0) ? chtEffort->CustomAxis(0)
                                                                       : chtEffort->LeftAxis();
        const QPair<float, float> range = rule.Range(entry, quantity, 0, false, false, true, 0);
        settings.erase(std::remove_if(settings.begin(), settings.end(),
                                      [axis](const AxisSetting &a) { return a.axis == axis; }),
                       settings.end());
        settings.append({axis, range, title});
        TChart::SetAxisRange(chartTrend->CustomAxis(trendAxis), range.first, range.second);
    };
    assign(seriesWatts, watts, sqWatts, 0, ProtocolUnitText(0, test.WATTS_UNIT));
    assign(seriesSpeed, speed, sqSpeed, 1, ProtocolUnitText(1, test.SPEED_UNIT));
    assign(seriesGrade, grade, sqGrade, 2, ProtocolUnitText(2, test.GRADE_UNIT));
    // Each axis still in use gets its range and title set once here.
    for (const AxisSetting &a : settings) {
        TChart::SetAxisRange(a.axis, a.range.first, a.range.second);
        if (a.axis->titleText() != a.title)
            a.axis->setTitleText(a.title);
    }
    seriesWatts->SetActive(showWatts);
    seriesSpeed->SetActive(showSpeed);
    seriesGrade->SetActive(showGrade);
    // Axes that no shown workload uses stay out of sight.
    const bool right = (showSpeed && seriesSpeed->VertAxis() == chtEffort->RightAxis())
                       || (showGrade && seriesGrade->VertAxis() == chtEffort->RightAxis());
    const bool third = showGrade && seriesGrade->VertAxis() == chtEffort->CustomAxis(0);
    TChart::SetAxisShown(chtEffort->RightAxis(), right);
    TChart::SetAxisShown(chtEffort->CustomAxis(0), third);

    // Points are committed before ComputeVSlope and the markers, which run on the data just drawn.
    CommitAll(Plotters);
    ComputeVSlope();
    PlaceATMarkers();
    PlaceVTMarkers();
}

// Only an RMR test is drawn: VO2, VCO2 and RER against time, in the trend chart and the RQ chart.
void TResultsView::DrawPlotsRMR()
{
    TMainForm &f = m_form;
    const TPatientInformation &test = m_open.Test();
    if (test.TestRecord.Test_Type != ttRMR)
        return;
    for (TChartSeries *s : {seriesVO2_1, seriesVCO2_1, seriesHR_1, seriesRQ_1, seriesRQ_2})
        s->Clear();
    seriesVO2_1->SetColor(f.SignalColors.VO2Color);
    seriesVCO2_1->SetColor(f.SignalColors.VCO2Color);
    seriesRQ_1->SetColor(f.SignalColors.RQColor);
    seriesRQ_2->SetColor(f.SignalColors.RQColor);
    const bool raw = f.PlotOptions.RMRPlotRawVO2;
    // The RMRPlotRawVO2 option picks the per-sample quantities; otherwise the four-sample averages
    // are drawn.
    const int vo2 = raw ? sqVO2 : sqVO2Avg4;
    const int vco2 = raw ? sqVCO2 : sqVCO2Avg4;
    const int rer = raw ? sqRER : sqRERAvg4;
    const int samples = ValidSampleCount(test.TestRecord);
    for (int i = 0; i < samples; ++i) {
        const double t = SampleIndexToTime(i);
        seriesVO2_1->AddXY(t, test.GetSampleValue(i, vo2, false));
        seriesVCO2_1->AddXY(t, test.GetSampleValue(i, vco2, false));
        // As in the exercise plots, RER starts at sample 8.
        if (i >= 8) {
            seriesRQ_1->AddXY(t, test.GetSampleValue(i, rer, false));
            seriesRQ_2->AddXY(t, test.GetSampleValue(i, rer, false));
        }
    }
    double tLast = SampleIndexToTime(samples - 1);
    if (!m_open.Loaded() || f.LiveRun().Running())
        tLast = std::max(tLast, SampleIndexToTime(40));
    TChart::SetAxisRange(chartTrend->BottomAxis(), SampleIndexToTime(0), tLast);

    const TAxisScale &trend = f.AxisScales[asRMRTrend];
    float top = trend.Max, bottom = trend.Min;
    if (trend.Auto) {
        // Five times the largest value, so the resting curve sits low on the chart.
        top = 5.0f * test.SampleMaximum(sqVO2, false, true);
        const float co2Top = 5.0f * test.SampleMaximum(sqVCO2, false, true);
        if (f.CO2Mode && co2Top > top)
            top = co2Top;
        bottom = 0.0f;
        // A live test never shrinks below the entry's fixed range.
        if (f.LiveRun().Running()) {
            top = std::max(top, trend.Max);
            bottom = std::min(bottom, trend.Min);
        }
    }
    TChart::SetAxisRange(chartTrend->LeftAxis(), bottom, top);
    const TAxisScale &rq = f.AxisScales[asRQTrend];
    // The trend chart's right axis and the RQ chart share one RER range, fixed at 0.5 to 1.5 when
    // Auto.
    const double rqMin = rq.Auto ? 0.5 : rq.Min, rqMax = rq.Auto ? 1.5 : rq.Max;
    TChart::SetAxisRange(chartTrend->RightAxis(), rqMin, rqMax);
    TChart::SetAxisRange(chartRQ_2->LeftAxis(), rqMin, rqMax);

    CommitAll(Plotters);
    PlaceATMarkers();
    PlaceVTMarkers();
}

void TResultsView::chartTrendResize()
{
    // After a resize the recovery line spans the left axis's current range, replacing the
    // sample-based ends DrawPlotsVO2 gave it.
    seriesRecovery->Y0 = chartTrend->LeftAxis()->max();
    seriesRecovery->Y1 = chartTrend->LeftAxis()->min();
    seriesRecovery->Update();
}

namespace {

// A chart's picture for the thumbnail strip: its shown curves alone, without title, legend
// or axes, each against its own axes' ranges. Drawn straight from the points, as it is
// redrawn for every live sample.
QImage ThumbnailPicture(TChart *source, const QSize &size)
{
    // The picture starts white and each shown series is painted on with antialiasing.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The curves span the picture and a pixel beyond each edge, which the frame would take.
    const QRectF area(-1.0, -1.0, size.width() + 2.0, size.height() + 2.0);
    for (QAbstractSeries *s : source->Chart()->series()) {
        if (!s->isVisible())
            continue;
        const QValueAxis *hor = AttachedAxis(s, Qt::Horizontal);
        const QValueAxis *vert = AttachedAxis(s, Qt::Vertical);
        // A series missing either axis, or with an empty or inverted range, is skipped, so the
        // scales below never divide by zero.
        if (!hor || !vert || !(hor->max() > hor->min()) || !(vert->max() > vert->min()))
            continue;
        // For example, a horizontal axis of 0 to 600 across a 90-pixel area gives 0.15 pixels per
        // unit, so x = 300 lands at -1 + 45 = 44.
        const double sx = area.width() / (hor->max() - hor->min());
        const double sy = area.height() / (vert->max() - vert->min());
        auto at = [&](const QPointF &v) {
            // y is measured up from the bottom edge, because the picture's rows run downward.
            return QPointF(area.left() + (v.x() - hor->min()) * sx, area.bottom() - (v.y() - vert->min()) * sy);
        };
        const QList<QPointF> points = SeriesPoints(s);
        QPen pen;
        bool dots = false;
        // Scatter series become dots in their colour. Lines keep their own pen. Areas are outlined
        // in their brush colour. Any other kind is drawn with a default pen.
        if (auto *scatter = qobject_cast<QScatterSeries *>(s)) {
            dots = true;
            p.setBrush(scatter->color());
        } else if (auto *line = qobject_cast<QLineSeries *>(s)) {
            pen = line->pen();
        } else if (auto *filled = qobject_cast<QAreaSeries *>(s)) {
            pen = QPen(filled->brush().color());
        }
        if (dots) {
            // Three pixels across: a square reads as a dot at this size and fills fast.
            const QColor color = p.brush().color();
            for (const QPointF &v : points)
                p.fillRect(QRectF(at(v) - QPointF(1.5, 1.5), QSizeF(3.0, 3.0)), color);
            continue;
        }
        // Every line is one pixel wide, whatever its width on the chart.
        pen.setWidthF(1.0);
        p.setPen(pen);
        QPolygonF polyline;
        polyline.reserve(points.size());
        for (const QPointF &v : points)
            polyline.append(at(v));
        p.drawPolyline(polyline);
    }
    return image;
}

} // namespace

void TResultsView::UpdateThumbnails()
{
    // The slot size is taken from thumbnail 1, or 88 by 58 when that slot has no image. The All
    // Plots picture in slot 0 is built at the same size.
    const QSize size = Thumbnails[1].Image ? Thumbnails[1].Image->size() : QSize(88, 58);
    QImage all(size, QImage::Format_ARGB32_Premultiplied);
    all.fill(Qt::white);
    QPainter allPainter(&all);
    allPainter.setRenderHint(QPainter::SmoothPixmapTransform);
    int small = 0;
    for (int b = 0; b < kPlotterCount; ++b) {
        const TVO2Plotter &p = Plotters[b];
        // A plotter is skipped when it is hidden, has no chart, or has no valid thumbnail slot
        // with an image.
        if (!p.Shown || !p.Chart || p.ThumbIndex < 0 || p.ThumbIndex >= kThumbnailCount || !Thumbnails[p.ThumbIndex].Image)
            continue;
        const QImage picture = ThumbnailPicture(p.Chart, size);
        Thumbnails[p.ThumbIndex].Image->setPixmap(QPixmap::fromImage(picture));
        // The first four shown charts make the "All Plots" picture, in reading order.
        if (small < 4) {
            // small picks the quarter, left to right and then top to bottom. For 88 by 58 and
            // small = 3, that is x 44, y 29, 44 by 29.
            const QRect quarter((small % 2) * size.width() / 2, (small / 2) * size.height() / 2, size.width() / 2,
                                size.height() / 2);
            allPainter.drawImage(quarter, picture);
            ++small;
        }
    }
    allPainter.end();
    // Slot 0 gets the composite even when fewer than four charts are shown, with the empty
    // quarters left white.
    if (Thumbnails[0].Image)
        Thumbnails[0].Image->setPixmap(QPixmap::fromImage(all));
}

void TResultsView::Copy(bool table)
{
    if (table) {
        // A selection the user made is copied as it is. Without one, the whole table is copied.
        if (!reTable->textCursor().hasSelection())
            reTable->selectAll();
        reTable->copy();
        return;
    }
    // The clipboard takes a picture of the chart; with all charts shown nothing is copied.
    if (SelectedPlot >= 0 && SelectedPlot < kPlotterCount && Plotters[SelectedPlot].Chart)
        Plotters[SelectedPlot].Chart->CopyToClipboard();
}

void TResultsView::ZoomOut()
{
    // Every chart returns to its unzoomed view, and plotters without a chart are skipped.
    for (TVO2Plotter &p : Plotters)
        if (p.Chart)
            p.Chart->Chart()->zoomReset();
}
