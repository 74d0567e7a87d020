#pragma once

#include <QString>
#include <optional>

class QWidget;

inline const QString kInstallerFileName = QStringLiteral("rzm_update.exe");

// Every "\/" of a JSON text becomes "/".
QString UnescapeSlashes(const QString &text);
// "a.b.c" as (a × 100 + b) × 1000 + c; nothing when the text does not start with three integers.
std::optional<int> ParseVersion(const QString &text);
// The offered version is a version text and greater than the current one.
bool IsNewerVersion(const QString &current, const QString &offered);
// The folder the installer is saved in: TEMP, or the system's temporary folder.
QString InstallerFolder();

// Asks the results service for the newest version and, when the user agrees, saves its
// installer (over https only) into the temporary folder and tells the user where it is;
// the installer is never started from here. A silent check speaks up only to offer an
// update and about a download the user asked for. An address that is not https is refused
// (with a message unless silent). True when an error was met.
bool CheckForUpdates(QWidget *parent, const QString &serviceUrl, bool silent);
// The silent check without waiting for the service: the window carries on, and the offer (if
// any) comes when the reply does. Nothing happens once parent has gone.
void StartSilentUpdateCheck(QWidget *parent, const QString &serviceUrl);
