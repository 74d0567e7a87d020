#pragma once

#include "common/PageChecks.h"
#include "common/TestRecords.h"

#include <QImage>
#include <QString>

class TReport;

// The report into a PDF file in the folder named by PULSAVO_REPORT_PDF_DIR (nothing without it),
// for looking at the pages; the tests themselves read the pictures.
void KeepPdf(TReport &report, const QString &name);
