#pragma once

#include "ReportCommon.h"
#include "platform/ui/Report.h"

#include <QString>

class TPatientInformation;

// The RMR energy-budget form: the customer block, the calorie figures, the time to goal and the
// deviation from the predicted RMR as a word, a percentage and a text bar, with the side strip.
class Trpt5RW1152
{
public:
    Trpt5RW1152();
    void FillRMRReport(TPatientInformation &test, const TReportInputs &inputs, bool preview);
    // Fills the page without the print step; the RER line from the inputs' CO2 mode.
    void Fill(const TPatientInformation &test, const TReportInputs &inputs);
    // A bar of width characters with the marker where p lies on a scale of plus or minus 30.
    static QString CompareBar(int width, int p, QChar marker, QChar fill);
    // Applying the printer settings: the side strip from the kept texts.
    void ReportApplyPrinterSettings();

    TReport Report;
    QString SideName, SideDate, SideTrainer;
    TReportLabel *lblAge = nullptr, *lblGender = nullptr, *lblHeight = nullptr, *lblWeight = nullptr;
    TReportLabel *lblGoalWeight = nullptr, *lblBMI = nullptr, *lblRERLabel = nullptr, *lblRERValue = nullptr;
    TReportLabel *lblTestType = nullptr, *lblTestID = nullptr, *lblSerialNumberLabel = nullptr,
                 *lblSerialNumber = nullptr;
    TReportLabel *lblAppPinLabel = nullptr, *lblAppPin = nullptr;
    TReportLabel *lblExerciseCals = nullptr, *lblActivityCals = nullptr, *lblRMR = nullptr, *lblTotalCals = nullptr;
    TReportLabel *lblMaintenanceZone = nullptr, *lblWeightLossZone = nullptr, *lblStarvationZone = nullptr;
    TReportLabel *lblTimeToGoal = nullptr, *lblTimeToGoalEx = nullptr;
    TReportLabel *lblPercentPred = nullptr, *lblCompareBar = nullptr;
    TReportImage *TextImg = nullptr;
};

// The budget texts the RMR forms share.
struct TRMRBudgetTexts {
    QString Exercise, Activity, RMR, Total, Maintenance, WeightLoss, Starvation, TimeToGoal, TimeToGoalEx;
};
TRMRBudgetTexts RMRBudgetTexts(const TPatientInformation &test);
// "FAST (+10%)", "NORMAL (-3%)", ...; empty without a measured or predicted RMR.
QString RMRDeviationText(const TPatientInformation &test);
