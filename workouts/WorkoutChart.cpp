/*
 * Sets up and fills the chart of one workout. MakeWorkoutChart gives a chart a zone-name axis, a
 * stairs series and, when asked, a marks series, and returns them together in a TWorkoutChart.
 * DrawWorkoutChart then clears and refills those series from a workout, so the same chart can be
 * drawn again for each workout shown. Times are plotted as elapsed seconds divided by 86400.
 */
#include "WorkoutChart.h"

#include "Workoutplans.h"
#include "platform/core/NumberFormat.h"
#include "platform/ui/Chart.h"
#include "platform/ui/ChartStairs.h"
#include "records/PatientInformation.h"

#include <QApplication>
#include <QCategoryAxis>
#include <QPalette>
#include <QValueAxis>

TColor ButtonFaceColor()
{
    return QColorToTColor(QApplication::palette().color(QPalette::Button));
}

TWorkoutChart MakeWorkoutChart(TChart *chart, bool withMarks)
{
    TWorkoutChart c;
    c.Chart = chart;
    chart->SetBottomAxisTime();
    chart->SetLegendVisible(false);
    c.Levels = AddTextAxis(chart);
    // The five zones sit at heights 0 to 4 on this axis.
    TChart::SetAxisRange(c.Levels, 0.0, 4.0);
    c.Steps = new TChartStairs(chart, c.Levels);
    if (withMarks)
        c.Marks = new TChartMarks(chart, c.Levels);
    return c;
}

void DrawWorkoutChart(const TSingleWorkoutPlan &workout, const TWorkoutChart &chart,
                      const TZoneBounds *zoneHR, const TColor zoneColors[5], bool greyRepeats)
{
    TChart *ch = chart.Chart;
    ch->SetTitle(workout.Title);

    const float minutes = workout.WorkoutMinutes();
    ch->SetTimeLabelFormat(minutes >= 60.0f ? QStringLiteral("h:nn") : QStringLiteral("n"));
    // Times as fractions of a day, counted on past a day: a workout repeated beyond ten or
    // twenty-four hours keeps its true length instead of wrapping to 0.
    constexpr double kSecondsPerDay = 86400.0;
    // The axis end is counted in quarter minutes of 15 seconds. For example, 45 minutes gives
    // int(180) × 15 = 2700 s. Any workout of 30 minutes or less gets 120 × 15 = 1800 s.
    const double end = (minutes > 30.0f ? int(minutes * 4.0f) : 120) * 15.0 / kSecondsPerDay;
    TChart::SetAxisRange(ch->BottomAxis(), 0.0, end);
    TChart::SetAxisRange(chart.Levels, 0.0, 4.0);

    QList<QPair<double, QString>> labels;
    for (int z = 0; z < kWorkoutZones; ++z)
        labels.append({double(z), TSingleWorkoutPlan::ZoneName(z)});
    SetTextAxisLabels(chart.Levels, labels);

    TChartStairs *steps = chart.Steps;
    steps->Clear();
    // The stairs start at the origin. Each later point is placed at the end time of its step.
    steps->AddXY(0.0, 0.0, clNone);
    if (chart.Marks)
        chart.Marks->Clear();

    const TColor grey = ButtonFaceColor();
    long long elapsed = 0;
    double prev = 0.0;
    for (int p = 0; p < workout.Repeat; ++p) {
        for (int i = 0; i < workout.StepCount(); ++i) {
            const auto [seconds, zone] = workout.GetWorkoutStep(i);
            elapsed += seconds;
            const double t = elapsed / kSecondsPerDay;
            // Rest is drawn at 0.1 rather than 0. Because it stays below 1.0, it also gets no
            // heart-rate mark.
            const double height = zone == wzRest ? 0.1 : double(zone);
            steps->AddXY(t, height, p > 0 && greyRepeats ? grey : zoneColors[zone]);
            if (chart.Marks && zoneHR && height >= 1.0) {
                // zoneHR has four entries, for Low to Peak, hence zone - 1. For example, Mod (2)
                // reads zoneHR[1]. The mark sits at the middle of the step, and its text is empty
                // when the lower bound is 0.
                const TZoneBounds &b = zoneHR[zone - 1];
                chart.Marks->AddXY(prev + (t - prev) / 2.0, zone,
                                   b.Low > 0 ? FormatC("%d-%d", int(b.Low), int(b.High)) : QString());
            }
            prev = t;
        }
    }
    // Commit comes only after every point of every pass has been added.
    steps->Commit();
    if (chart.Marks)
        chart.Marks->Commit();
}
