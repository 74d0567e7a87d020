// The main window's side of a live test that stands apart from the device link: the ECG
// program link, kept switched off.

#include "Main.h"

#include "app/PCECGSetupDialog.h"

// The ECG link is built but not offered: the command stays hidden and disabled.
void TMainForm::actnPC_ECGExecute() {}

void TMainForm::CreateECGLink()
{
    Dialog<TdlgPCECGSetup>();
}
