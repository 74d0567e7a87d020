/*
 * Lays out and fills a printed VO2 exercise-test report. The constructor builds the title band
 * with the patient data, a four-by-four grid of values at the starting point, both thresholds and
 * peak, and heart-rate recovery. It then adds a detail band for the results table and five chained
 * child bands holding ten chart slots, two per band. Fill writes one test into those labels,
 * copies up to ten input charts into the slots and turns off the bands left empty;
 * FillTabularReport adds printing.
 */
#include "TabularReport.h"

#include "ReportCommon.h"
#include "platform/core/NumberFormat.h"
#include "platform/ui/ChartCopy.h"
#include "records/GeneralFunctions.h"
#include "records/PatientInformation.h"

#include <QFileInfo>
#include <algorithm>
#include <iterator>
#include <tuple>

TTabularRpt::TTabularRpt()
{
    Report.Title = QStringLiteral("Pulsavo Tabular Report");
    Report.MarginsMm = QMarginsF(12.7, 12.7, 12.7, 12.7);
    Report.Font = ReportFont(QStringLiteral("Arial"), 10);
    const QFont font = Report.Font;
    bndTitle = Report.AddBand(TBandKind::Title, 649);
    TReportBand *t = bndTitle;
    AddLogoAndOffice(*t, imgLogo, rmOfficeInfo);
    t->AddLabel(24, 48, QStringLiteral("Pulsavo VO2 Test Results"), ReportFont(QStringLiteral("Arial"), 14, true));
    AddSectionHeading(*t, 98, QStringLiteral("Patient Information"));
    AddSectionHeading(*t, 290, QStringLiteral("Test Results"));
    AddSectionHeading(*t, 490, QStringLiteral("Recovery"));
    AddSectionHeading(*t, 618, QStringLiteral("Test Data"));
    auto label = [&](int x, int y, const QString &text) { return t->AddLabel(x, y, text, font); };
    label(48, 130, QStringLiteral("Name:"));
    // A long name takes two lines, down to the row under it.
    PatName = AddTextLines(*t, 120, 130, font, 336 - 8 - 120, 23, 2);
    lblPatName = PatName.Labels[0];
    label(336, 130, QStringLiteral("Date Time:"));
    lblDateTime = label(432, 130, QString());
    label(48, 154, QStringLiteral("Gender:"));
    lblGender = label(120, 154, QString());
    label(336, 154, QStringLiteral("Trainer:"));
    TrainerName = AddTextLines(*t, 432, 154, font, kRightEdge - 432, 23, 2);
    lblTrainerName = TrainerName.Labels[0];
    label(48, 178, QStringLiteral("Age:"));
    lblAge = label(120, 178, QString());
    label(336, 178, QStringLiteral("Test Type:"));
    lblTestType = label(432, 178, QString());
    const TUnitLine height = AddUnitLine(*t, 48, 120, 202, QStringLiteral("Height:"), QStringLiteral("in"),
                                         QStringLiteral("cm"), font);
    std::tie(lblHeight, lblHeightUnits, lblHeightCm, lblHeightCmUnits) =
        std::tie(height.Number1, height.Unit1, height.Number2, height.Unit2);
    label(336, 202, QStringLiteral("File Name:"));
    lblFileName = label(432, 202, QString());
    const TUnitLine weight = AddUnitLine(*t, 48, 120, 226, QStringLiteral("Weight:"), QStringLiteral("lbs"),
                                         QStringLiteral("kg"), font);
    std::tie(lblWeight, lblWeightUnits, lblWeightKg, lblWeightKgUnits) =
        std::tie(weight.Number1, weight.Unit1, weight.Number2, weight.Unit2);
    lblSerialNumberLabel = label(336, 225, QString());
    lblSerialNumber = label(432, 225, QString());
    lblAppPinLabel = label(336, 248, QString());
    lblAppPin = label(432, 248, QString());
    // Long names and texts keep to their column.
    for (TReportLabel *l : {lblDateTime, lblTestType, lblFileName, lblSerialNumber, lblAppPin})
        l->SetMaxWidth(kRightEdge - 432);
    // The four value columns are 96 apart, one per stage in the order of heads, and Fill's arrays
    // use the same order.
    const int columns[4] = {216, 312, 408, 504};
    const char *heads[4] = {"Starting", "AeT", "AT", "Peak"};
    for (int c = 0; c < 4; ++c)
        label(columns[c], 324, QString::fromLatin1(heads[c]));
    const char *rows[4] = {"VO2 (ml O2/kg/min)", "Heart Rate (bpm)", "Calories Per Hour", "METS"};
    const int rowY[4] = {352, 376, 400, 420};
    // Grid is indexed [row][column], so Grid[1][3] is the peak heart rate.
    for (int r = 0; r < 4; ++r) {
        label(48, rowY[r], QString::fromLatin1(rows[r]));
        for (int c = 0; c < 4; ++c)
            Grid[r][c] = label(columns[c], rowY[r], QString());
    }
    label(48, 444, QStringLiteral("Fitness Level"));
    lblFitnessLevel = label(216, 444, QString());
    label(216, 524, QStringLiteral("Peak"));
    label(332, 524, QStringLiteral("1 Minute"));
    label(452, 524, QStringLiteral("2 Minute"));
    label(48, 552, QStringLiteral("Heart Rate"));
    lblHRPeakRec = label(216, 552, QString());
    lbl1MinRecHR = label(332, 552, QString());
    lbl2MinRecHR = label(452, 552, QString());

    DetailBand = Report.AddBand(TBandKind::Detail, 25);
    QRRichText1 = DetailBand->Add<TReportRichText>(24, 1, 697, 25);
    TReportBand *parent = DetailBand;
    // Each child band hangs off the one before, so the five print in order, and each holds two
    // charts. The height 52 + 408 + 5 + 408 covers the first chart's top and height, a gap of 5,
    // and the second chart, which starts at 465.
    for (int b = 0; b < 5; ++b) {
        TReportBand *band = Report.AddChildBand(parent, 52 + 408 + 5 + 408, true);
        band->AddLabel(24, 8, QStringLiteral("Plots"), ReportFont(QStringLiteral("Arial"), 10, true));
        band->Add<TReportShape>(TShapeKind::HorzLine, 24, 28, 673, 2, 2);
        qrchtPlot[2 * b] = band->Add<TReportChart>(48, 52, 624, 408);
        qrchtPlot[2 * b + 1] = band->Add<TReportChart>(48, 465, 624, 408);
        chldbndPlots[b] = band;
        parent = band;
    }
    AddPageFooter(Report, font);
    // The continuation header uses 8 point, while the body uses 10.
    Header = AddContinuationHeader(Report, ReportFont(QStringLiteral("Arial"), 8), 24, kRightEdge);
}

void TTabularRpt::CopyChart(const TChart &source, TReportChart &printable)
{
    ::CopyChart(source, printable.Chart());
    printable.Width = int(6.5 * kReportDpi);
    printable.Height = int(4.25 * kReportDpi);
}

void TTabularRpt::Fill(const TPatientInformation &test, const QString &office, const QString &logo,
                       const TReportInputs &inputs)
{
    const TPulsavoTestRecord &r = test.TestRecord;
    LoadOfficeInformation(*rmOfficeInfo, office);
    LoadLogo(*imgLogo, logo);
    Report.FileName = ReportFileName(QStringLiteral("VO2 Test Results"), test);
    Header.Fill(test);
    PatName.SetText(FormatPersonName(test.Patient, 0));
    TrainerName.SetText(FormatPersonName(test.Trainer, 0));
    lblAge->SetText(QString::number(r.Age));
    lblDateTime->SetText(FormatLongDateTime(test.DateTime));
    lblGender->SetText(GenderName(r.Gender));
    lblTestType->SetText(TestTypeName(r.Test_Type));
    // Only the file's name is shown; its directory is dropped.
    lblFileName->SetText(QFileInfo(inputs.TestFileName).fileName());
    FillSizeLines(test, {lblHeight, lblHeightUnits, lblHeightCm, lblHeightCmUnits},
                  {lblWeight, lblWeightUnits, lblWeightKg, lblWeightKgUnits});
    // The serial-number pair starts empty and gets its caption and value from FillUploadIdentity.
    FillUploadIdentity(test, *lblAppPinLabel, *lblAppPin, *lblSerialNumberLabel, *lblSerialNumber, QString(), QString());
    // Each array follows the grid's column order: starting, VT, AT, peak.
    const int16_t vo2[4] = {r.MIN_VO2, r.VT_VO2, r.AT_VO2, r.MAX_VO2};
    const int16_t hr[4] = {r.MIN_HeartRate, r.VT_HeartRate, r.AT_HeartRate, r.MAX_HeartRate};
    const int16_t cal[4] = {r.MIN_Calories, r.VT_Calories, r.AT_Calories, r.MAX_Calories};
    // A stored zero means no value and prints as this marker in that cell.
    const QString missing = QStringLiteral("*****");
    for (int c = 0; c < 4; ++c) {
        // VO2 is stored in tenths, so 352 prints as 35.2, and METS is derived from that same 35.2.
        // A zero VO2 puts the marker in both rows.
        const float v = vo2[c] * 0.1f;
        Grid[0][c]->SetText(vo2[c] == 0 ? missing : FormatFloat(QStringLiteral("0.0"), v));
        Grid[3][c]->SetText(vo2[c] == 0 ? missing : FormatFloat(QStringLiteral("0.0"), VO2ToMETs(v)));
        Grid[1][c]->SetText(hr[c] == 0 ? missing : FormatFloat(QStringLiteral("0"), hr[c]));
        Grid[2][c]->SetText(cal[c] == 0 ? missing : FormatFloat(QStringLiteral("0"), cal[c]));
    }
    // This copies the peak cell after the loop has filled it, so a zero peak heart rate shows the
    // marker here too.
    lblHRPeakRec->SetText(Grid[1][3]->Text());
    lbl1MinRecHR->SetText(RecoveryText(r.Rec_1_HR, r.MAX_HeartRate, r.MIN_HeartRate));
    lbl2MinRecHR->SetText(RecoveryText(r.Rec_2_HR, r.MAX_HeartRate, r.MIN_HeartRate));
    lblFitnessLevel->SetText(FitnessLevelName(r.FitnessLevel));
    // The table and charts are copied; their owner keeps them as they are.
    QRRichText1->SetDocument(inputs.ResultsTable);
    QRRichText1->SetPointSize(6);
    // Every slot is switched off first, so a slot that gets no chart this time never prints.
    for (TReportChart *c : qrchtPlot)
        c->Enabled = false;
    int n = 0;
    // Null charts are skipped and n counts only the copied ones, so charts pack into the slots
    // from 0 without gaps: inputs A, null, B land in slots 0 and 1. PrintAsBitmap keys on input
    // index 7, not on the slot.
    for (int i = 0; i < int(std::min(inputs.Charts.size(), qsizetype(std::size(qrchtPlot)))); ++i) {
        const TChart *chart = inputs.Charts[i];
        if (!chart)
            continue;
        CopyChart(*chart, *qrchtPlot[n]);
        qrchtPlot[n]->Enabled = true;
        qrchtPlot[n]->PrintAsBitmap = i == 7;
        ++n;
    }
    // Band b holds slots 2b and 2b+1 and prints only when slot 2b has a chart. With n = 3, bands 0
    // and 1 print, and band 1 shows only its first chart.
    for (int b = 0; b < 5; ++b)
        chldbndPlots[b]->Enabled = n > 2 * b;
    // This runs after the copies because CopyChart changes the heights. Every chart aligns with
    // slot 0, even slots sit at 52, and each odd slot sits 5 below the chart above it at that
    // chart's new height.
    for (int k = 0; k < 10; ++k) {
        qrchtPlot[k]->Left = qrchtPlot[0]->Left;
        qrchtPlot[k]->Top = k % 2 == 0 ? 52 : qrchtPlot[k - 1]->Top + qrchtPlot[k - 1]->Height + 5;
    }
}

void TTabularRpt::FillTabularReport(TPatientInformation &test, const QString &office, const QString &logo,
                                    const TReportInputs &inputs, bool preview)
{
    Fill(test, office, logo, inputs);
    // Print previews or prints according to preview.
    Report.Print(preview, inputs.Parent);
}
