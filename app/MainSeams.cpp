// The main window's commands whose work belongs to the device link, the records dialogs,
// the reports, the workout planning, the results display, the plot setup and the results
// service. Until those parts are built here, each command exists with its caption and its
// enabled state, and does nothing (in particular, no device or equipment port is opened).
// Each part replaces its own handlers below.

#include "Main.h"
#include "MainDeviceCommands.h"

#include "device/SerComm.h"

#include <QAction>

// ---- Device link, exercise equipment and test run ----

void TMainForm::CreateDataModules()
{
    CreateDeviceLink(*this);
    // The device link (SerialCommunications) and the equipment port with the four drivers
    // (LodeErgometer, ErgoSanaErgometer, VelotronErgometer, Treadmill; EquipmentList in the
    // order Lode, Velotron, Trackmaster, ErgoSana) are created here once the test run is built.
}

void TMainForm::CloseDataModules()
{
    CloseDeviceLink();
    // The drivers go in the order Lode, Velotron, Trackmaster, ErgoSana once they exist.
}

void TMainForm::StopRunningEquipment()
{
}

bool TMainForm::RunningEquipmentReportsWatts() const
{
    return false;
}

void TMainForm::ReadEquipmentSettings()
{
    // "Lode Ergometer Comm", "Lode Ergometer ID", "Velotron Comm", "Velotron ID",
    // "ErgoSana Ergometer Comm" and "Trackmaster Comm" of section Equipment go into the
    // drivers' fields once the drivers exist; no equipment port is opened at start-up.
}

bool IsDevicePortOpen()
{
    return SerialCommunications && SerialCommunications->IsPortOpen();
}

void TMainForm::LoadProtocolFiles()
{
    ProtocolCount = 0;
}

void TMainForm::CommandNewExecute() {}
void TMainForm::CommandEndCurrentModeExecute() {}
void TMainForm::actnNewProtocolExecute() {}
void TMainForm::actnEditProtocolExecute() {}
void TMainForm::actnOverrideProtocolExecute() {}
void TMainForm::actnSetupLodeExecute() {}
void TMainForm::actnSetupVelotronExecute() {}
void TMainForm::actnSetupErgoSanaExecute() {}
void TMainForm::actnSetupTrackmasterExecute() {}
void TMainForm::actnSetupHPCosmosExecute() {}
void TMainForm::actnSetupMonarkMEC3V11Execute() {}

void TMainForm::tmrUpdateEquipementReadingsTimer() {}

// ---- Records commands ----

void TMainForm::actnCloseDataBaseExecute()
{
    CloseCurrentTest(true);
}

void TMainForm::actnOpenDataBaseExecute() {}
void TMainForm::FileOpenExecute() {}
void TMainForm::actnSaveDataBaseExecute() {}
void TMainForm::actnImportToDataBaseExecute() {}
void TMainForm::actnExportFromDataBaseExecute() {}
void TMainForm::actnUserListDatabaseExecute() {}
void TMainForm::FileCloseExecute() {}
void TMainForm::FileSaveExecute() {}
void TMainForm::FileSaveAsExecute() {}
void TMainForm::InfoPatientInfoExecute() {}
void TMainForm::actnEditTimeDateExecute() {}

// ---- Reports ----

void TMainForm::FilePrintResultsExecute() {}
void TMainForm::actnPrint5RW1163Execute() {}
void TMainForm::actnPrint5RW1187Execute() {}
void TMainForm::actnPrint5RW1188Execute() {}
void TMainForm::actnPrint5RW1140Execute() {}
void TMainForm::FilePrintFitnessExecute() {}
void TMainForm::actnPrint5RW1152Execute() {}
void TMainForm::actnPrintRMRTestResultsExecute() {}
void TMainForm::actnPrintRMRFatResultsExecute() {}
void TMainForm::actnPrintLastReportStyleExecute() {}
void TMainForm::actnConsentExecute() {}
void TMainForm::actnReportSignatureExecute() {}

// ---- Workout planning ----

void TMainForm::CopyWorkoutZoneColorsToDialogs()
{
    // WorkoutZoneColors go to the workout designer, the plan design dialog and the browser.
}

void TMainForm::actnNewPlanExecute() {}
void TMainForm::actnNewCopyPlanExecute() {}
void TMainForm::actnEditPlanExecute() {}
void TMainForm::actnDesignWorkoutExecute() {}
void TMainForm::actnSelectPlanExecute() {}
void TMainForm::actnWorkoutZonesExecute() {}
void TMainForm::actnUpdateWorkoutZonesExecute() {}
void TMainForm::actnLastWorkout01Execute(int) {}

void TMainForm::actnUpdateWorkoutReportSelectionExecute()
{
    actnSetWorkoutReportLong->setChecked(WorkoutReportKind == 5);
    actnSetWorkoutReportCalendar->setChecked(WorkoutReportKind == 10);
}

void TMainForm::actnSetWorkoutReportLongExecute()
{
    WorkoutReportKind = 5;
    actnUpdateWorkoutReportSelection->trigger();
}

void TMainForm::actnSetWorkoutReportCalendarExecute()
{
    WorkoutReportKind = 10;
    actnUpdateWorkoutReportSelection->trigger();
}

// ---- Results display: MainResults.cpp, MainCharts.cpp, ThresholdMarkers.cpp, TrendExport.cpp ----

// ---- Plot setup, result upload and update check ----

// actnPlotSettings, actnUpdateColors, actnUpload and actnUpdate: MainOnline.cpp.

void TMainForm::actnAutoUpdateExecute()
{
    AutoUpdateCheck = actnAutoUpdate->isChecked();
}

