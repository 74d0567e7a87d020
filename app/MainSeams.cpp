// The main window's commands whose work belongs to the exercise equipment and test run, the
// records dialogs, the reports and the workout planning. Until those parts are built, each
// command exists with its caption and its enabled state and does nothing (no equipment port
// is opened). Each part moves its own handlers out of here into a file of its own.

#include "Main.h"
#include "DeviceLink.h"

#include "device/SerComm.h"

#include <QAction>

// ---- Device link, exercise equipment and test run ----

void TMainForm::actnNewProtocolExecute() {}
void TMainForm::actnEditProtocolExecute() {}

// ---- Records commands: MainRecordsCommands.cpp ----

// The test browser: true and the chosen TESTKEY when a stored test was chosen.
bool TMainForm::ExecuteTestBrowser(int &testKey)
{
    testKey = -1;
    return false;
}
