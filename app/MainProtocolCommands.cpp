// The "Test Protocols" menu: new and changed protocols through the protocol editor.

#include "Main.h"
#include "TestProtocolDialog.h"

#include "platform/ui/Prompts.h"

bool TMainForm::ProtocolEditingAllowed()
{
    // Editing is refused while a test runs or a new test is being started, with an error shown.
    if (!TestRunning && !InCommandNew)
        return true;
    ShowError(this, QStringLiteral("Test protocols cannot be edited while a test is running."));
    return false;
}

void TMainForm::actnNewProtocolExecute()
{
    if (!ProtocolEditingAllowed())
        return;
    TdlgTestProtocol &editor = Dialog<TdlgTestProtocol>();
    editor.ProtocolsFolder = ProtocolsFolder;
    editor.LoadProtocolForEdit(QString());
    // The protocol list is reloaded after the editor returns, so new or changed files appear.
    LoadProtocolFiles();
}

void TMainForm::actnEditProtocolExecute()
{
    if (!ProtocolEditingAllowed())
        return;
    TdlgTestProtocol &editor = Dialog<TdlgTestProtocol>();
    editor.ProtocolsFolder = ProtocolsFolder;
    const QStringList files = AskOpenFileNames(this, QStringLiteral("Open"), dlgOpenProtocol.Filter, ProtocolsFolder, false);
    // Cancelling the file choice leaves the list untouched.
    if (files.isEmpty())
        return;
    // Only the first chosen file is edited.
    editor.LoadProtocolForEdit(files.first());
    LoadProtocolFiles();
}
