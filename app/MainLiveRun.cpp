// The main window's side of a live test that stands apart from the device link: the pop-up
// notice and the ECG program link, kept switched off.

#include "Main.h"

#include "app/PCECGSetupDialog.h"
#include "app/PopupForm.h"

// The ECG link is built but not offered: the command stays hidden and disabled.
void TMainForm::actnPC_ECGExecute() {}

void TMainForm::CreateLiveRunParts()
{
    DlgPopupForm = new TDlgPopupForm(this);
    Dialog<TdlgPCECGSetup>();
}
