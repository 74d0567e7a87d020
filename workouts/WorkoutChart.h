#pragma once

#include "platform/ui/TColor.h"

class QCategoryAxis;
class TChart;
class TChartMarks;
class TChartStairs;
class TSingleWorkoutPlan;
struct TZoneBounds;

// What a chart that shows workouts is drawn with: the stairs of the steps, the zone names
// on the vertical axis and, on report charts, the heart-rate marks of the steps.
struct TWorkoutChart {
    TChart *Chart = nullptr;
    TChartStairs *Steps = nullptr;
    QCategoryAxis *Levels = nullptr;
    TChartMarks *Marks = nullptr;
};

// Sets a chart up for workouts (once per chart).
TWorkoutChart MakeWorkoutChart(TChart *chart, bool withMarks);

// Draws the workout: its title as the chart title, the time axis to the workout's length
// (at least 30 minutes), each step in its zone's colour. With greyRepeats the passes after
// the first are drawn in the button colour. zoneHR, when given, holds the test's four
// heart-rate zones; the marks then show each step's range.
void DrawWorkoutChart(const TSingleWorkoutPlan &workout, const TWorkoutChart &chart,
                      const TZoneBounds *zoneHR, const TColor zoneColors[5], bool greyRepeats);

// The button-face colour that repeated passes are drawn in.
TColor ButtonFaceColor();
