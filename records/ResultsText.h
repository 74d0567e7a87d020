#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class TPatientInformation;

// The fixed texts of a test's samples: the results table of the main window and the
// trend export. Both read the measured samples, by the display mode's layout
// (1 RMR, 2 exercise, 3 RMR with CO2, 4 exercise with CO2).

// Column names, units and underline of the results table; three empty lines in other modes.
QStringList ResultsTableHeader(int displayMode);
// Row of sample index: end time "m:ss", the layout's values, then the mode text.
QString ResultsTableRow(const TPatientInformation &test, int displayMode, int index);

// The whole trend export file: title and unit lines, one line per sample, CR LF ends.
QByteArray TrendExportText(const TPatientInformation &test, int displayMode);
// The file name the export proposes: name, test type, test id, date and time.
QString TrendExportFileName(const TPatientInformation &test);
