#pragma once

#include <QString>

// The path a chosen export name stands for: a name without an extension gets ".tsv".
// A dot followed by blanks (an initial in a person's name) is no extension.
QString TrendExportPath(const QString &chosen);
