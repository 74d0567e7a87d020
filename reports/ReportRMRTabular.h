#pragma once

#include "ReportCommon.h"
#include "platform/ui/Report.h"

class TChart;
class TPatientInformation;

// The RMR results on plain paper: office information and logo, patient and test blocks, the
// calorie budget, time to goal, the measured gas values, the results table and a copy of the
// trend chart on a page of its own.
class TrptRMRTabular
{
public:
    TrptRMRTabular();
    void FillRMRTabularReport(TPatientInformation &test, const QString &office, const QString &logo, bool gramsOfFat,
                              const TReportInputs &inputs, bool preview);
    void FillRMRTabularReport(TPatientInformation &test, const QString &office, const QString &logo,
                              const TReportInputs &inputs, bool preview);
    // Fills the pages without the print step: the table, the trend chart and the CO2 mode from inputs.
    void Fill(const TPatientInformation &test, const QString &office, const QString &logo, bool gramsOfFat,
              const TReportInputs &inputs);
    // The report chart becomes a copy of the chart; the chart keeps its series.
    void MoveChartIn(TReportChart &copy, const TChart *chart);

    TReport Report;
    TContinuationHeader Header;
    // The customer and the trainer, on two lines when one is too long; lblPatName and
    // lblTrainerName are their first lines.
    TTextLines PatName, TrainerName;
    TReportImage *imgLogo = nullptr;
    TReportRichText *rmOfficeInfo = nullptr;
    TReportLabel *lblPatName = nullptr, *lblGender = nullptr, *lblAge = nullptr;
    TReportLabel *lblHeight = nullptr, *lblHeightUnits = nullptr, *lblHeightCm = nullptr, *lblHeightCmUnits = nullptr;
    TReportLabel *lblWeight = nullptr, *lblWeightUnits = nullptr, *lblWeightKg = nullptr, *lblWeightKgUnits = nullptr;
    TReportLabel *lblGWeight = nullptr, *lblGWeightUnits = nullptr, *lblGWeightKg = nullptr, *lblGWeightKgUnits = nullptr;
    TReportLabel *lblBMI = nullptr, *lblDateTime = nullptr, *lblTrainerName = nullptr, *lblTestType = nullptr;
    TReportLabel *lblTestID = nullptr, *lblSerialNumber = nullptr, *lblAppIdLabel = nullptr, *lblAppId = nullptr;
    TReportLabel *lblAppPinLabel = nullptr, *lblAppPin = nullptr;
    TReportLabel *lblExerciseCals = nullptr, *lblActivityCals = nullptr, *lblRMR = nullptr, *lblTotalCals = nullptr;
    TReportLabel *lblMaintenanceZone = nullptr, *lblWeightLossZone = nullptr, *lblStarvationZone = nullptr;
    TReportLabel *lblTimeToGoal = nullptr, *lblTimeToGoalEx = nullptr;
    TReportLabel *lblVO2Val = nullptr, *lblVCO2Label = nullptr, *lblVCO2Val = nullptr, *lblRQLabel = nullptr,
                 *lblRQVal = nullptr;
    TReportLabel *lblKCalFromCHOLabel = nullptr, *lblKCalFromCHOVal = nullptr, *lblKCalFromFatLabel = nullptr,
                 *lblKCalFromFatVal = nullptr;
    TReportLabel *lblCHOGamPerLiterO2Label = nullptr, *lblCHOGamPerLiterO2Val = nullptr,
                 *lblFatGamPerLiterO2Label = nullptr, *lblFatGamPerLiterO2Val = nullptr;
    TReportRichText *QRRichText1 = nullptr;
    TReportChart *QRChart1 = nullptr;
};
