#pragma once

#include "platform/ui/Report.h"
#include "reports/ReportCommon.h"

struct TReportInputs;
class TChart;
class TdlgCompareTests;

// The printed comparison: the table of key results and the four charts of the comparison
// currently shown, read at print time.
class TrptCompare
{
public:
    TrptCompare();

    // Fills the report from the dialog and runs the print step.
    void FillCompareReport(TdlgCompareTests &dialog, const QString &officeInfoPath, const QString &logoPath,
                           const TReportInputs &inputs, bool preview);
    // Fills the report without the print step (for output to a file or pictures).
    void Fill(TdlgCompareTests &dialog, const QString &officeInfoPath, const QString &logoPath);
    // The printable becomes a white copy of the chart, 6.5 by 4.25 inches.
    static void CopyChart(const TChart &chart, TReportChart &printable);
    void ReportBeforePrint();

    TReport Report;
    TReportBand *bndTitle = nullptr;
    // Below the title: the customer whose tests are compared, when they are all one's.
    TReportBand *bndCustomer = nullptr;
    TReportLabel *lblCustomer = nullptr;
    TReportBand *bndLoopTab = nullptr;
    TReportBand *bndLoopChart = nullptr;
    TReportImage *imgLogo = nullptr;
    TReportRichText *rmOfficeInfo = nullptr;
    // The cells of a row, lblTab0 .. lblTab5 their first lines.
    TTextLines Cells[6];
    TReportLabel *lblTab[6] = {};
    static constexpr int kCellLines = 5, kCellDepth = 66;
    TReportChart *QRChart1 = nullptr;
    int RowCounter = 0;
    int ChartCounter = 0;

private:
    void bndLoopTabBeforePrint();
    void bndLoopChartBeforePrint();
    TdlgCompareTests *m_dialog = nullptr;
};
