/*
 * Lays out and fills a printed resting-metabolic report. The constructor builds every band and
 * label once and keeps pointers to the labels that take values. Fill then writes one test's
 * patient data, calorie budget, gas values, results table and trend chart into those labels, and
 * FillRMRTabularReport adds the print or preview step. The constructor must have run before Fill,
 * because Fill dereferences the label, logo and office pointers it sets. Which gas lines show
 * depends on the CO2 mode in the inputs and on the grams-of-fat choice.
 */
#include "ReportRMRTabular.h"

#include "Report5RW1152.h"
#include "ReportCommon.h"
#include "platform/core/NumberFormat.h"
#include "platform/ui/ChartCopy.h"
#include "records/GeneralFunctions.h"
#include "records/PatientInformation.h"

#include <tuple>

TrptRMRTabular::TrptRMRTabular()
{
    Report.Title = QStringLiteral("Pulsavo RMR Tabular Report");
    Report.MarginsMm = QMarginsF(12.7, 12.7, 12.7, 12.7);
    Report.Font = ReportFont(QStringLiteral("Arial"), 8);
    const QFont font = Report.Font;
    // The title band is 748 high and holds everything down to the Test Data heading at 716; the
    // results table and the chart follow in later bands.
    TReportBand *title = Report.AddBand(TBandKind::Title, 748);
    AddLogoAndOffice(*title, imgLogo, rmOfficeInfo);
    title->AddLabel(24, 48, QStringLiteral("Pulsavo Metabolic Test Results"), ReportFont(QStringLiteral("Arial"), 14, true));
    AddSectionHeading(*title, 96, QStringLiteral("Patient Information"));
    AddSectionHeading(*title, 308, QStringLiteral("Test Results"));
    AddSectionHeading(*title, 486, QStringLiteral("Time To Goal"));
    AddSectionHeading(*title, 586, QStringLiteral("Metabolic Data"));
    AddSectionHeading(*title, 716, QStringLiteral("Test Data"));
    // Every plain label in the title band goes through this helper with the report's 8-point font,
    // and it returns the label so that value labels can be kept.
    auto label = [&](int x, int y, const QString &text) { return title->AddLabel(x, y, text, font); };
    // Patient information.
    label(48, 128, QStringLiteral("Name:"));
    // A long name takes two lines, down to the row under it.
    PatName = AddTextLines(*title, 120, 128, font, 336 - 8 - 120, 23, 2);
    // The width 336 - 8 - 120 = 208 ends 8 short of the right-hand column at 336. lblPatName is
    // only the first of the two lines; Fill sets the name through PatName so that both lines are
    // set together.
    lblPatName = PatName.Labels[0];
    label(48, 152, QStringLiteral("Gender:"));
    lblGender = label(120, 152, QString());
    label(48, 176, QStringLiteral("Age:"));
    lblAge = label(120, 176, QString());
    // Each AddUnitLine puts a caption, an imperial number and unit, and a metric number and unit
    // on one row; only the numbers are filled later.
    const TUnitLine height = AddUnitLine(*title, 48, 120, 200, QStringLiteral("Height:"), QStringLiteral("in"),
                                         QStringLiteral("cm"), font);
    const TUnitLine weight = AddUnitLine(*title, 48, 120, 224, QStringLiteral("Weight:"), QStringLiteral("lbs"),
                                         QStringLiteral("kg"), font);
    const TUnitLine goal = AddUnitLine(*title, 48, 120, 247, QStringLiteral("Goal Weight:"), QStringLiteral("lbs"),
                                       QStringLiteral("kg"), font);
    // The four pointers of each TUnitLine are copied into fields. Fill can then hand the height
    // and weight groups to FillSizeLines and rebuild the same TUnitLine for the goal weight.
    std::tie(lblHeight, lblHeightUnits, lblHeightCm, lblHeightCmUnits) =
        std::tie(height.Number1, height.Unit1, height.Number2, height.Unit2);
    std::tie(lblWeight, lblWeightUnits, lblWeightKg, lblWeightKgUnits) =
        std::tie(weight.Number1, weight.Unit1, weight.Number2, weight.Unit2);
    std::tie(lblGWeight, lblGWeightUnits, lblGWeightKg, lblGWeightKgUnits) =
        std::tie(goal.Number1, goal.Unit1, goal.Number2, goal.Unit2);
    label(48, 270, QStringLiteral("BMI:"));
    lblBMI = label(120, 270, QString());
    label(336, 128, QStringLiteral("Date Time:"));
    lblDateTime = label(432, 128, QString());
    label(336, 152, QStringLiteral("Trainer:"));
    TrainerName = AddTextLines(*title, 432, 152, font, kRightEdge - 432, 23, 2);
    lblTrainerName = TrainerName.Labels[0];
    label(336, 176, QStringLiteral("Test Type:"));
    lblTestType = label(432, 176, QString());
    label(336, 200, QStringLiteral("Test ID:"));
    lblTestID = label(432, 200, QString());
    label(336, 224, QStringLiteral("SN:"));
    lblSerialNumber = label(432, 224, QString());
    // The App ID and PIN captions start empty; FillUploadIdentity sets both caption and value in
    // Fill.
    lblAppIdLabel = label(336, 247, QString());
    lblAppId = label(432, 247, QString());
    lblAppPinLabel = label(336, 270, QString());
    lblAppPin = label(432, 270, QString());
    // Long names and texts keep to their column.
    for (TReportLabel *l : {lblDateTime, lblTestType, lblTestID, lblSerialNumber, lblAppId, lblAppPin})
        l->SetMaxWidth(kRightEdge - 432);
    // Test results and zones.
    label(48, 344, QStringLiteral(" Exercise:"));
    lblExerciseCals = label(196, 344, QString());
    label(48, 364, QStringLiteral(" Lifestyle & Activity:"));
    lblActivityCals = label(196, 364, QString());
    label(48, 384, QStringLiteral(" Resting Energy Expenditure:"));
    lblRMR = label(196, 384, QString());
    label(48, 404, QStringLiteral(" Total Energy Output:"));
    lblTotalCals = label(196, 404, QString());
    label(48, 436, QStringLiteral(" *Total = RMR + Lifestyle + Exercise"));
    label(336, 344, QStringLiteral(" Maintenance Zone:"));
    lblMaintenanceZone = label(476, 344, QString());
    label(336, 364, QStringLiteral(" Weight Loss Zone:"));
    lblWeightLossZone = label(476, 364, QString());
    label(336, 384, QStringLiteral(" Medically Supervised Zone:"));
    // The field is named Starvation but is captioned Medically Supervised Zone; Fill gives it the
    // Starvation text from RMRBudgetTexts.
    lblStarvationZone = label(476, 384, QString());
    // Time to goal.
    label(47, 522, QStringLiteral(" Time to reach your goal weight"));
    lblTimeToGoal = label(212, 522, QString());
    label(47, 542, QStringLiteral(" If you add exercise"));
    lblTimeToGoalEx = label(212, 542, QString());
    // Metabolic data.
    label(47, 622, QStringLiteral(" VO2:"));
    lblVO2Val = label(120, 622, QString());
    // VO2 shows in every mode. VCO2, RER and the substrate lines keep their caption labels in
    // fields so that Fill can show or hide each caption together with its value.
    lblVCO2Label = label(47, 642, QStringLiteral(" VCO2:"));
    lblVCO2Val = label(120, 642, QString());
    lblRQLabel = label(47, 662, QStringLiteral(" RER:"));
    lblRQVal = label(120, 662, QString());
    lblKCalFromCHOLabel = label(335, 622, QStringLiteral("%Kcal from CHO:"));
    lblKCalFromCHOVal = label(476, 622, QString());
    lblKCalFromFatLabel = label(335, 642, QStringLiteral("%Kcal from Fat:"));
    lblKCalFromFatVal = label(476, 642, QString());
    // The caption says grams per day, and Fill fills the value from CarbGramsPerDay and
    // FatGramsPerDay.
    lblCHOGamPerLiterO2Label = label(335, 662, QStringLiteral("CHO grams per Day:"));
    lblCHOGamPerLiterO2Val = label(476, 662, QString());
    lblFatGamPerLiterO2Label = label(335, 683, QStringLiteral("Fat grams per Day:"));
    lblFatGamPerLiterO2Val = label(476, 683, QString());
    // The results table, then the trend chart on a page of its own.
    TReportBand *detail = Report.AddBand(TBandKind::Detail, 25);
    QRRichText1 = detail->Add<TReportRichText>(36, 1, 665, 25);
    // The height 52 + 408 + 8 is the chart's top, its height and a margin below it.
    TReportBand *plots = Report.AddChildBand(detail, 52 + 408 + 8, true);
    plots->AddLabel(24, 8, QStringLiteral("Plots"), ReportFont(QStringLiteral("Arial"), 10, true));
    plots->Add<TReportShape>(TShapeKind::HorzLine, 24, 28, 673, 2, 2);
    QRChart1 = plots->Add<TReportChart>(48, 52, 624, 408);
    AddPageFooter(Report, font);
    // The continuation header is kept as a member because Fill must write the test into it.
    Header = AddContinuationHeader(Report, font, 24, kRightEdge);
}

// With a null chart, the report chart keeps whatever it held and is only resized. Either way it
// ends at 6.5 by 4.25 inches in report dots, replacing the 624 by 408 it was created with.
void TrptRMRTabular::MoveChartIn(TReportChart &copy, const TChart *chart)
{
    if (chart)
        CopyChart(*chart, copy.Chart());
    copy.Width = int(6.5 * kReportDpi);
    copy.Height = int(4.25 * kReportDpi);
}

void TrptRMRTabular::Fill(const TPatientInformation &test, const QString &office, const QString &logo, bool gramsOfFat,
                          const TReportInputs &inputs)
{
    const TPulsavoTestRecord &r = test.TestRecord;
    // These calls dereference the pointers that AddLogoAndOffice set in the constructor.
    LoadOfficeInformation(*rmOfficeInfo, office);
    LoadLogo(*imgLogo, logo);
    // The grams-of-fat choice changes the file name as well as the substrate lines below.
    Report.FileName = ReportFileName(gramsOfFat ? QStringLiteral("RMR Test Results With Grams Fat")
                                                : QStringLiteral("RMR Test Results"),
                                     test);
    Header.Fill(test);
    PatName.SetText(FormatPersonName(test.Patient, 0));
    TrainerName.SetText(FormatPersonName(test.Trainer, 0));
    lblAge->SetText(FormatFixedPoint(r.Age, 0));
    lblDateTime->SetText(FormatLongDateTime(test.DateTime));
    lblGender->SetText(GenderName(r.Gender));
    lblTestType->SetText(TestTypeName(r.Test_Type));
    FillUploadIdentity(test, *lblAppPinLabel, *lblAppPin, *lblAppIdLabel, *lblAppId, QString(), QString());
    FillSizeLines(test, {lblHeight, lblHeightUnits, lblHeightCm, lblHeightCmUnits},
                  {lblWeight, lblWeightUnits, lblWeightKg, lblWeightKgUnits});
    // A temporary TUnitLine over the goal-weight labels shows pounds with no decimals and
    // kilograms with one.
    TUnitLine{lblGWeight, lblGWeightUnits, lblGWeightKg, lblGWeightKgUnits}.Set(
        FormatFloat(QStringLiteral("0"), test.GoalWeightLb()), FormatFloat(QStringLiteral("0.0"), test.GoalWeightKg()));
    // BMI is truncated to tenths, not rounded: 24.37 becomes 243 and prints as 24.3 with one fixed
    // decimal.
    lblBMI->SetText(FormatFixedPoint(uint16_t(int(r.BMI * 10.0f)), 1));
    lblTestID->SetText(FormatFixedPoint(r.Test_ID, 0));
    lblSerialNumber->SetText(FormatFixedPoint(r.Serial_Num, 0));
    // The budget texts are computed once and spread over the zone, calorie and time-to-goal
    // labels.
    const TRMRBudgetTexts t = RMRBudgetTexts(test);
    lblMaintenanceZone->SetText(t.Maintenance);
    lblWeightLossZone->SetText(t.WeightLoss);
    lblStarvationZone->SetText(t.Starvation);
    lblExerciseCals->SetText(t.Exercise);
    lblActivityCals->SetText(t.Activity);
    lblRMR->SetText(t.RMR);
    lblTotalCals->SetText(t.Total);
    lblTimeToGoal->SetText(t.TimeToGoal);
    lblTimeToGoalEx->SetText(t.TimeToGoalEx);
    lblVO2Val->SetText(FormatFixedPoint(r.VO2, 0) + QStringLiteral(" ml/min"));
    // CO2 mode alone shows VCO2 and RER, while the substrate lines also need gramsOfFat. With CO2
    // mode off, all twelve of these labels are hidden whatever gramsOfFat is.
    const bool co2 = inputs.CO2Mode;
    for (TReportLabel *l : {lblVCO2Label, lblVCO2Val, lblRQLabel, lblRQVal})
        l->Enabled = co2;
    const bool substrate = co2 && gramsOfFat;
    for (TReportLabel *l : {lblKCalFromCHOLabel, lblKCalFromCHOVal, lblKCalFromFatLabel, lblKCalFromFatVal,
                            lblCHOGamPerLiterO2Label, lblCHOGamPerLiterO2Val, lblFatGamPerLiterO2Label,
                            lblFatGamPerLiterO2Val})
        l->Enabled = substrate;
    // Values are written even into hidden labels, so the text is in place whatever the mode.
    lblVCO2Val->SetText(FormatFixedPoint(r.VCO2, 0) + QStringLiteral(" ml/min"));
    lblRQVal->SetText(FormatFixedPoint(r.RQ, 2));
    // r.RQ is stored in hundredths, as the two fixed decimals above and this scale show: a stored
    // 85 prints as 0.85 and gives q = 0.85 for the substrate formulas.
    const float q = float(r.RQ) * 0.01f;
    lblKCalFromCHOVal->SetText(FormatFloat(QStringLiteral("0.0"), CarbPercentFromRQ(q)) + QStringLiteral(" %"));
    lblKCalFromFatVal->SetText(FormatFloat(QStringLiteral("0.0"), FatPercentFromRQ(q)) + QStringLiteral(" %"));
    // The grams per day are derived from the RQ fraction and the VO2 in ml/min.
    lblCHOGamPerLiterO2Val->SetText(FormatFloat(QStringLiteral("0"), CarbGramsPerDay(q, r.VO2)) + QStringLiteral(" grams"));
    lblFatGamPerLiterO2Val->SetText(FormatFloat(QStringLiteral("0"), FatGramsPerDay(q, r.VO2)) + QStringLiteral(" grams"));
    // The table and chart are copied, so their owner keeps its own to the letter.
    QRRichText1->SetDocument(inputs.ResultsTable);
    // The table prints at 6 point, smaller than the report's 8-point font, so that it fits the
    // 665-wide box.
    QRRichText1->SetPointSize(6);
    MoveChartIn(*QRChart1, inputs.TrendChart());
}

void TrptRMRTabular::FillRMRTabularReport(TPatientInformation &test, const QString &office, const QString &logo,
                                          bool gramsOfFat, const TReportInputs &inputs, bool preview)
{
    // Fill does all the writing; Print then previews or prints, passing inputs.Parent.
    Fill(test, office, logo, gramsOfFat, inputs);
    Report.Print(preview, inputs.Parent);
}

void TrptRMRTabular::FillRMRTabularReport(TPatientInformation &test, const QString &office, const QString &logo,
                                          const TReportInputs &inputs, bool preview)
{
    // Without a grams-of-fat argument, the report uses the plain file name and hides the substrate
    // lines.
    FillRMRTabularReport(test, office, logo, false, inputs, preview);
}
