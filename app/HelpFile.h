#pragma once

#include <QString>

// The help file opens with the desktop's handler; there is no help engine to start or stop,
// so loading always succeeds and unloading does nothing.
bool HtmlHelpLoad();
void HtmlHelpUnload();

// Shows a file with the desktop's program for it; false when nothing could show it.
// Tests set an opener of their own so no viewer starts (nullptr restores the desktop's).
bool OpenDocument(const QString &path);
void SetDocumentOpener(bool (*opener)(const QString &path));

// Opens the help file; a missing file is left to the desktop's handler to report.
void OpenHelpFile(const QString &path);
