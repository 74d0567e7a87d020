#pragma once

#include <QString>

// The help file opens with the desktop's handler; there is no help engine to start or stop,
// so loading always succeeds and unloading does nothing.
bool HtmlHelpLoad();
void HtmlHelpUnload();

// Opens the help file; a missing file is left to the desktop's handler to report.
// Tests set a recorder so no viewer starts.
void OpenHelpFile(const QString &path);
void SetHelpOpener(void (*opener)(const QString &path));
