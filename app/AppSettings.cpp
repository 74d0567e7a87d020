#include "Main.h"

#include <QAction>

bool TMainForm::SetDefaultSettings()
{
    setWindowState(Qt::WindowNoState);
    move(10, 10);
    resize(800, 600);
    AutoUpdateCheck = true;
    actnAutoUpdate->setChecked(true);
    SetSidePanelWidth(200);
    actnSplitterBevelSize->trigger();
    UseMetricUnits = false;
    actnPrint5RW1163->setChecked(true);
    actnPrint5RW1140->setChecked(false);
    FilePrintFitness->setChecked(false);
    FilePrintResults->setChecked(false);
    actnPrint5RW1152->setChecked(true);
    actnPrint5RW1187->setChecked(false);
    actnPrint5RW1188->setChecked(false);
    ATPlotShowVeVCO2 = true;
    ATPlotShowHeartRate = true;
    RMRPlotRawVO2 = false;
    HRPlotShowVCO2 = true;
    HRPlotShowHR = true;
    ATThresholdLevel = 2.0f;
    actnATDetectionModeThreshold->setChecked(true);
    actnATDetectionModeRQ->setChecked(false);
    CO2Mode = false;
    SetDefaultAxisScales(AxisScales);
    WorkloadPlotShowVCO2 = true;
    AllPlotsHideLegend = false;
    SetDefaultColors(SignalColors);
    actnUpdateColors->trigger();
    const TColor zoneColors[5] = {clNavy, 0xFFB0B0, 0x80FF80, 0x80FFFF, 0x8080FF};
    for (int i = 0; i < 5; ++i)
        WorkoutZoneColors[i] = zoneColors[i];
    WorkoutZoneMethod = 0;
    const float percents[5] = {50, 60, 70, 80, 90};
    for (int i = 0; i < 5; ++i)
        WorkoutZonePercents[i] = percents[i];
    WorkoutReportKind = 5;
    actnUpdateWorkoutReportSelection->trigger();
    return true;
}

void TMainForm::ReadSettings() {}
void TMainForm::WriteSettings() {}
void TMainForm::OpenSettingsDatabase() { DataBaseOpen = false; }
QString TMainForm::ReadLogoFileSetting(const QString &def) { return def; }
void TMainForm::ReadDevicePortSetting() {}
void TMainForm::SetCO2Mode(bool mode, bool) { CO2Mode = mode; }
