#pragma once

#include <QString>

// The folder the program keeps its database and files in ("beside the program").
// By default the executable's folder; tests and benchmarks point it elsewhere.
QString ProgramFolder();
void SetProgramFolder(const QString &folder);

// A file name inside the program folder.
QString ProgramFilePath(const QString &name);
// The file in the program folder named after the executable with its extension replaced
// (".db" gives "pulsavo-monitor.db" beside the executable pulsavo-monitor).
QString ProgramNamedFile(const QString &extension);
