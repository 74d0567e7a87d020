#pragma once

#include "platform/ui/Report.h"

#include <QDir>
#include <QString>

// The report into a PDF file in the folder named by PULSAVO_REPORT_PDF_DIR (nothing without it),
// for looking at the pages; the tests themselves read the pictures.
inline void KeepPdf(TReport &report, const QString &name)
{
    const QString dir = qEnvironmentVariable("PULSAVO_REPORT_PDF_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    report.ExportPdf(QDir(dir).filePath(name + QStringLiteral(".pdf")));
}
