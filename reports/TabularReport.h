#pragma once

#include "ReportCommon.h"
#include "platform/ui/Report.h"

class TChart;
class TPatientInformation;

// The results on plain paper: office information and logo, the customer, the key values with
// METS, recovery, the results table, then the result charts two to a page.
class TTabularRpt
{
public:
    TTabularRpt();
    void FillTabularReport(TPatientInformation &test, const QString &office, const QString &logo,
                           const TReportInputs &inputs, bool preview);
    // Fills the pages without the print step: the table, the charts and the file name from inputs.
    void Fill(const TPatientInformation &test, const QString &office, const QString &logo, const TReportInputs &inputs);
    // The printable's chart becomes a print copy of the chart, 6.5 by 4.25 inches.
    static void CopyChart(const TChart &source, TReportChart &printable);

    TReport Report;
    TContinuationHeader Header;
    // The customer and the trainer, on two lines when one is too long; lblPatName and
    // lblTrainerName are their first lines.
    TTextLines PatName, TrainerName;
    TReportBand *bndTitle = nullptr, *DetailBand = nullptr;
    TReportBand *chldbndPlots[5] = {};
    TReportChart *qrchtPlot[10] = {};
    TReportImage *imgLogo = nullptr;
    TReportRichText *rmOfficeInfo = nullptr, *QRRichText1 = nullptr;
    TReportLabel *lblPatName = nullptr, *lblDateTime = nullptr, *lblGender = nullptr, *lblTrainerName = nullptr;
    TReportLabel *lblAge = nullptr, *lblTestType = nullptr, *lblFileName = nullptr;
    TReportLabel *lblHeight = nullptr, *lblHeightUnits = nullptr, *lblHeightCm = nullptr, *lblHeightCmUnits = nullptr;
    TReportLabel *lblWeight = nullptr, *lblWeightUnits = nullptr, *lblWeightKg = nullptr, *lblWeightKgUnits = nullptr;
    TReportLabel *lblSerialNumberLabel = nullptr, *lblSerialNumber = nullptr, *lblAppPinLabel = nullptr,
                 *lblAppPin = nullptr;
    // [row VO2, HR, Cal, METS][column Start, VT, AT, Peak]
    TReportLabel *Grid[4][4] = {};
    TReportLabel *lblFitnessLevel = nullptr;
    TReportLabel *lblHRPeakRec = nullptr, *lbl1MinRecHR = nullptr, *lbl2MinRecHR = nullptr;
};
