#pragma once

#include "platform/ui/TColor.h"

#include <QString>

// The seven chart options the plot setup edits beside colours and scales.
struct TPlotOptions {
    bool ATPlotShowHeartRate = true;
    bool ATPlotShowVeVCO2 = true;
    bool RMRPlotRawVO2 = false;
    bool HRPlotShowVCO2 = true;
    bool HRPlotShowHR = true;
    bool WorkloadPlotShowVCO2 = true;
    bool AllPlotsHideLegend = false;
};

// The colours of the chart signals, kept in section Plot_Settings under the keys below.
struct TSignalColors {
    TColor VO2Color = clGreen;
    TColor HRColor = clBlue;
    TColor VeVO2Color = clGreen;
    TColor VCO2Color = clRed;
    TColor VeVCO2Color = clRed;
    TColor RQColor = 0x4080FF;
    TColor PulseColor = clGreen;
    TColor Pulse2Color = clRed;
    TColor ATColor = clLime;
    TColor VTColor = clBlue;
    TColor VEColor = clYellow;
    TColor PlotBGColor = clNone;
    TColor WattsColor = clRed;
    TColor SpeedColor = clBlue;
    TColor GradeColor = clGreen;
};

constexpr int kSignalColorCount = 15;

// One signal colour's place in the record, its settings key and its value when the row is missing.
struct TSignalColorKey {
    TColor TSignalColors::*Field;
    const char *Key;
    TColor Missing;
};

// In the order the settings are read: "HR_Color" first, "Grade_Color" last.
extern const TSignalColorKey kSignalColorKeys[kSignalColorCount];

// The first-run colours.
void SetDefaultSignalColors(TSignalColors &colors);

bool operator==(const TSignalColors &a, const TSignalColors &b);

// One chart axis range: the chart picks its own range when Auto is set.
struct TAxisScale {
    bool Auto = true;
    float Max = 100.0f;
    float Min = 0.0f;
};

constexpr int kAxisScaleCount = 24;

// The axis entries of the main window, in their fixed order.
enum AxisScaleIndex {
    asVO2Trend, asRMRTrend, asHRTrend, asRQTrend, asVeTrend, asRQ, asHR, asVO2HR,
    asVeVO2_VO2, asVeVO2_Ve, asVO2VCO2_VO2, asVO2VCO2_VCO2, asVeTime, asWattsTime,
    asSpeedTime, asGradeTime, asWPercentTime, asWLevelTime, asGLevelTime, asMPHTime,
    asWorkloadVO2, asWorkloadWatts, asHRvVO2_HR, asHRvVO2_VO2,
};

struct TAxisScaleDefault {
    const char *Name;   // settings keys are the name, a blank and "Auto", "Max" or "Min"
    TAxisScale FirstRun;
};

extern const TAxisScaleDefault kAxisScaleDefaults[kAxisScaleCount];

void SetDefaultAxisScales(TAxisScale (&scales)[kAxisScaleCount]);

// "VO2 Trend Auto", "VO2 Trend Max", "VO2 Trend Min", ...
QString AxisScaleKey(int index, const char *field);
