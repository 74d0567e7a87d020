/*
 * Writes a report's PDF only when PULSAVO_REPORT_PDF_DIR names a folder, making that folder first.
 */
#include "ReportFixtures.h"

#include "platform/ui/Report.h"

#include <QDir>

void KeepPdf(TReport &report, const QString &name)
{
    const QString dir = qEnvironmentVariable("PULSAVO_REPORT_PDF_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    report.ExportPdf(QDir(dir).filePath(name + QStringLiteral(".pdf")));
}
