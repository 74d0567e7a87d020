/*
 * Holds the tables that tie the chart settings to their keys and first-run values.
 * kSignalColorKeys pairs each TSignalColors member with its settings key and the colour used when
 * the row is absent, and the same table drives the member-by-member comparison. kAxisScaleDefaults
 * gives each axis its name and first-run range. It is read by AxisScaleIndex position, both for
 * the defaults and to build the settings key names.
 */
#include "ChartSettings.h"

const TSignalColorKey kSignalColorKeys[kSignalColorCount] = {
    {&TSignalColors::HRColor, "HR_Color", clBlue},
    // A database that predates these two rows shows the pulse curves in their old colours.
    {&TSignalColors::PulseColor, "Pulse_Color", clFuchsia},
    {&TSignalColors::Pulse2Color, "Pulse2_Color", 0x6700CE},
    {&TSignalColors::VO2Color, "VO2_Color", clGreen},
    {&TSignalColors::VCO2Color, "VCO2_Color", clRed},
    {&TSignalColors::VeVO2Color, "VeVO2_Color", clGreen},
    {&TSignalColors::VeVCO2Color, "VeVCO2_Color", clRed},
    {&TSignalColors::RQColor, "RQ_Color", 0x4080FF},
    {&TSignalColors::ATColor, "AT_Color", clLime},
    {&TSignalColors::VTColor, "VT_Color", clBlue},
    {&TSignalColors::VEColor, "VE_Color", clYellow},
    {&TSignalColors::PlotBGColor, "PlotBG_Color", clNone},
    {&TSignalColors::WattsColor, "Watts_Color", clRed},
    {&TSignalColors::SpeedColor, "Speed_Color", clBlue},
    {&TSignalColors::GradeColor, "Grade_Color", clGreen},
};

void SetDefaultSignalColors(TSignalColors &colors)
{
    // The member defaults are the first-run colours.
    colors = TSignalColors();
}

bool operator==(const TSignalColors &a, const TSignalColors &b)
{
    // This walks the key table, so only members listed there take part. All fifteen members of
    // TSignalColors are listed, so every colour is compared.
    for (const TSignalColorKey &k : kSignalColorKeys)
        if (a.*(k.Field) != b.*(k.Field))
            return false;
    return true;
}

const TAxisScaleDefault kAxisScaleDefaults[kAxisScaleCount] = {
    {"VO2 Trend", {true, 100.0f, 0.0f}},
    {"RMR Trend", {true, 2000.0f, 0.0f}},
    {"HR Trend", {true, 240.0f, 60.0f}},
    {"RQ Trend", {true, 1.5f, 0.5f}},
    {"Ve Trend", {true, 60.0f, 10.0f}},
    {"RQ", {true, 1.5f, 0.5f}},
    {"HR", {true, 240.0f, 60.0f}},
    {"VO2HR", {true, 33.0f, 0.0f}},
    {"VeVO2_VO2", {true, 100.0f, 0.0f}},
    {"VeVO2_Ve", {true, 6000.0f, 0.0f}},
    {"VO2VCO2_VO2", {true, 100.0f, 0.0f}},
    {"VO2VCO2_VCO2", {true, 100.0f, 0.0f}},
    {"Ve Time", {true, 6000.0f, 0.0f}},
    {"Watts Time", {false, 500.0f, 0.0f}},
    {"Speed Time", {false, 250.0f, 0.0f}},
    {"Grade Time", {false, 30.0f, 0.0f}},
    {"WPercent Time", {false, 100.0f, 0.0f}},
    {"WLevel Time", {false, 10.0f, 0.0f}},
    {"GLevel Time", {false, 10.0f, 0.0f}},
    {"MPH Time", {false, 25.0f, 0.0f}},
    {"Workload VO2", {true, 100.0f, 0.0f}},
    {"Workload Watts", {true, 500.0f, 0.0f}},
    {"HRvVO2 HR", {true, 240.0f, 60.0f}},
    {"HRvVO2 VO2", {true, 100.0f, 0.0f}},
};

void SetDefaultAxisScales(TAxisScale (&scales)[kAxisScaleCount])
{
    // Position i must match AxisScaleIndex, because the table is read by index and not by name.
    for (int i = 0; i < kAxisScaleCount; ++i)
        scales[i] = kAxisScaleDefaults[i].FirstRun;
}

QString AxisScaleKey(int index, const char *field)
{
    // There is no range check, so index must lie in 0 to kAxisScaleCount - 1. For example, index 2
    // with "Max" gives "HR Trend Max".
    return QString::fromLatin1(kAxisScaleDefaults[index].Name) + QLatin1Char(' ') + QString::fromLatin1(field);
}
