#include "ComparisonReport.h"

#include "DialogCompareResults.h"
#include "platform/ui/Chart.h"
#include "platform/ui/ChartCopy.h"
#include "platform/ui/ChartSeries.h"
#include "records/GeneralFunctions.h"
#include "reports/ReportCommon.h"

#include <QAbstractSeries>
#include <QChart>
#include <QValueAxis>
#include <algorithm>

TrptCompare::TrptCompare()
{
    Report.Title = QStringLiteral("Pulsavo VO2 Test Comparison");
    Report.PageSize = QPageSize(QPageSize::Letter);
    Report.MarginsMm = QMarginsF(12.7, 12.7, 12.7, 12.7);
    Report.Font = ReportFont(QStringLiteral("Arial"), 10);
    Report.BeforePrint = [this] { ReportBeforePrint(); };

    bndTitle = Report.AddBand(TBandKind::Title, 115);
    AddLogoAndOffice(*bndTitle, imgLogo, rmOfficeInfo);
    bndTitle->AddLabel(24, 40, QStringLiteral("Pulsavo VO2 Test Comparison"), ReportFont(QStringLiteral("Arial"), 14, true));
    AddSectionHeading(*bndTitle, 89, QStringLiteral("Test Results"));
    bndCustomer = Report.AddChildBand(bndTitle, 24, false);
    lblCustomer = bndCustomer->AddLabel(40, 2, QString(), ReportFont(QStringLiteral("Arial"), 10, true));
    bndCustomer->BeforePrint = [this](bool &print) { print = !lblCustomer->Text().isEmpty(); };

    bndLoopTab = Report.AddBand(TBandKind::Loop, 24);
    const int x[6] = {40, 204, 300, 396, 492, 588};
    // A cell too narrow for a customer's name takes as many lines as it needs, and its row
    // grows to hold them.
    for (int k = 0; k < 6; ++k) {
        Cells[k] = AddTextLines(*bndLoopTab, x[k], 4, Report.Font, k == 0 ? 162 : 95, kCellDepth, kCellLines);
        lblTab[k] = Cells[k].Labels[0];
    }
    bndLoopTab->BeforePrint = [this](bool &) { bndLoopTabBeforePrint(); };

    bndLoopChart = Report.AddBand(TBandKind::Loop, 418);
    QRChart1 = bndLoopChart->Add<TReportChart>(40, 10, 624, 408);
    bndLoopChart->BeforePrint = [this](bool &) { bndLoopChartBeforePrint(); };
}

void TrptCompare::Fill(TdlgCompareTests &dialog, const QString &officeInfoPath, const QString &logoPath)
{
    m_dialog = &dialog;
    // Named after the compared tests, newest first.
    Report.FileName = QStringLiteral("VO2 Test Comparison");
    for (int k = 0; k < dialog.TestCount; ++k)
        Report.FileName += QLatin1Char(' ') + ReportFileName(QString(), dialog.Test(k));
    Report.FileName = Report.FileName.simplified();
    // With one customer the table has no "Name" row: the page names the customer here, when
    // the tests name the same person too.
    QString customer = dialog.TestCount > 0 && !dialog.DifferentCustomers
                           ? FormatPersonName(dialog.Test(0).Patient, 0).trimmed()
                           : QString();
    for (int slot = 1; slot < dialog.TestCount; ++slot)
        if (FormatPersonName(dialog.Test(slot).Patient, 0).trimmed() != customer)
            customer.clear();
    lblCustomer->SetText(customer.isEmpty() ? QString() : QStringLiteral("Customer: ") + customer);
    LoadOfficeInformation(*rmOfficeInfo, officeInfoPath);
    LoadLogo(*imgLogo, logoPath);
    RowCounter = 0;
    ChartCounter = 0;
    bndLoopTab->PrintCount = 13;
    bndLoopChart->PrintCount = 4;
}

void TrptCompare::FillCompareReport(TdlgCompareTests &dialog, const QString &officeInfoPath, const QString &logoPath,
                                    const TReportInputs &inputs, bool preview)
{
    Fill(dialog, officeInfoPath, logoPath);
    Report.Print(preview, inputs.Parent);
}

void TrptCompare::ReportBeforePrint()
{
    // Every building of the pages starts again at the first row and chart.
    RowCounter = 0;
    ChartCounter = 0;
}

void TrptCompare::bndLoopTabBeforePrint()
{
    int bottom = 0;
    for (int k = 0; k < 6; ++k) {
        Cells[k].SetText(m_dialog ? m_dialog->CellText(k, RowCounter) : QString());
        bottom = std::max(bottom, Cells[k].Bottom());
    }
    bndLoopTab->Height = std::max(24, bottom + 4);
    ++RowCounter;
}

void TrptCompare::bndLoopChartBeforePrint()
{
    if (m_dialog) {
        TChart *const charts[4] = {m_dialog->chtVO2Comp, m_dialog->chtVeVO2Comp, m_dialog->chtVeComp,
                                   m_dialog->chtVO2HRComp};
        CopyChart(*charts[ChartCounter % 4], *QRChart1);
    }
    bndLoopChart->Height = QRChart1->Top + QRChart1->Height;
    ++ChartCounter;
}

void TrptCompare::CopyChart(const TChart &chart, TReportChart &printable)
{
    TChart &copy = printable.Chart();
    ::CopyChart(chart, copy);
    copy.SetBackgroundColor(Qt::white);
    // Only what is drawn against the left or right axis belongs on paper.
    for (QAbstractSeries *series : copy.Chart()->series()) {
        bool onSideAxis = false;
        for (QAbstractAxis *axis : series->attachedAxes())
            if (axis->orientation() == Qt::Vertical
                && (axis == copy.LeftAxis() || (copy.HasRightAxis() && axis == copy.RightAxis())))
                onSideAxis = true;
        if (!onSideAxis)
            series->setVisible(false);
        // A series the user switched off in the legend is not drawn, and not listed either.
        if (!series->isVisible())
            ListInLegend(series, false);
    }
    printable.Width = int(6.5 * kReportDpi);
    printable.Height = int(4.25 * kReportDpi);
}
