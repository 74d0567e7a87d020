#pragma once

#include "platform/ui/Report.h"

#include <QDir>
#include <QString>

// The folder PULSAVO_REPORT_PDF_DIR names for PDF files to look at, made if missing; empty
// without it.
inline QString KeptPdfFolder()
{
    const QString dir = qEnvironmentVariable("PULSAVO_REPORT_PDF_DIR");
    if (!dir.isEmpty())
        QDir().mkpath(dir);
    return dir;
}

// The report into a PDF file in that folder (nothing without it), for looking at the pages;
// the tests themselves read the pictures.
inline void KeepPdf(TReport &report, const QString &name)
{
    const QString dir = KeptPdfFolder();
    if (dir.isEmpty())
        return;
    report.ExportPdf(QDir(dir).filePath(name + QStringLiteral(".pdf")));
}
