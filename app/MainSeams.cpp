// The main window's commands whose work belongs to the exercise equipment and test run, the
// records dialogs, the reports and the workout planning. Until those parts are built, each
// command exists with its caption and its enabled state and does nothing (no equipment port
// is opened). Each part moves its own handlers out of here into a file of its own.

#include "Main.h"
#include "DeviceLink.h"

#include "device/SerComm.h"

#include <QAction>

// ---- Device link, exercise equipment and test run ----

void TMainForm::CommandNewExecute() {}
void TMainForm::CommandEndCurrentModeExecute() {}
void TMainForm::actnNewProtocolExecute() {}
void TMainForm::actnEditProtocolExecute() {}
void TMainForm::actnPC_ECGExecute() {}

// ---- Records commands: MainRecordsCommands.cpp ----

// The test browser: true and the chosen TESTKEY when a stored test was chosen.
bool TMainForm::ExecuteTestBrowser(int &testKey)
{
    testKey = -1;
    return false;
}

// The new-test dialog in its edit mode on the current test: true when confirmed.
bool TMainForm::ExecuteEditTestInformation()
{
    return false;
}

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

