/*
 * Builds the resting-metabolism form on one full-page band. It holds a customer block, an energy
 * budget of exercise, activity, resting and total calories, calorie zones, weeks to goal weight,
 * and a deviation line with a text bar comparing the resting rate to its prediction.
 * RMRBudgetTexts and RMRDeviationText turn the test record into display strings, and Fill writes
 * them along with the side-strip texts. ReportApplyPrinterSettings draws the strip from those
 * stored texts, both from Fill and again before printing.
 */
#include "Report5RW1152.h"

#include "ReportCommon.h"
#include "platform/core/NumberFormat.h"
#include "records/GeneralFunctions.h"
#include "records/PatientInformation.h"

#include <cstdlib>

TRMRBudgetTexts RMRBudgetTexts(const TPatientInformation &test)
{
    const TPulsavoTestRecord &r = test.TestRecord;
    TRMRBudgetTexts t;
    // Exercise and activity read as additions to the resting rate, and the total's asterisk
    // matches the formula caption printed under it.
    t.Exercise = QStringLiteral("+ ") + FormatFixedPoint(r.Exercise_Cals, 0) + QStringLiteral(" Cals");
    t.Activity = QStringLiteral("+ ") + FormatFixedPoint(r.Activity_Cals, 0) + QStringLiteral(" Cals");
    t.RMR = FormatFixedPoint(r.RMR, 0) + QStringLiteral(" Cals");
    t.Total = FormatFixedPoint(r.Total_Cals, 0) + QStringLiteral(" Cals*");
    // The zones meet at shared bounds: weight loss runs from starvation calories up to RMR, and
    // maintenance from RMR up to maintenance calories.
    t.Maintenance = FormatFixedPoint(r.RMR, 0) + QStringLiteral(" to ") + FormatFixedPoint(r.Maintenance_Cals, 0);
    t.WeightLoss = FormatFixedPoint(r.Starvation_Cals, 0) + QStringLiteral(" to ") + FormatFixedPoint(r.RMR, 0);
    t.Starvation = QStringLiteral("0 to ") + FormatFixedPoint(r.Starvation_Cals, 0);
    t.TimeToGoal = FormatFixedPoint(DaysToWeeks(r.Time_To_Goal), 0) + QStringLiteral(" weeks");
    t.TimeToGoalEx = FormatFixedPoint(DaysToWeeks(r.Time_To_Goal_Ex), 0) + QStringLiteral(" weeks");
    return t;
}

QString RMRDeviationText(const TPatientInformation &test)
{
    const TPulsavoTestRecord &r = test.TestRecord;
    // Without a measured or a predicted rate there is nothing to compare, so the line stays empty.
    if (r.RMR == 0 || r.Pred_RMR == 0)
        return QString();
    // Divides the percentage field by ten, rounding halves up: both 104 and 95 give 10.
    const int rounded = (r.Percent_Pred_RMR + 5) / 10;
    // At the prediction the form says what the results panel says: not below it.
    const bool above = r.RMR >= r.Pred_RMR;
    // A field of 100 or more reads FAST with a plus when RMR is at or above prediction, and SLOW
    // with a minus when it is below. A field under 100 reads NORMAL, signed by the same
    // comparison.
    if (r.Percent_Pred_RMR >= 100)
        return above ? FormatC("FAST (+%d%%)", rounded) : FormatC("SLOW (-%d%%)", rounded);
    return above ? FormatC("NORMAL (+%d%%)", rounded) : FormatC("NORMAL (-%d%%)", rounded);
}

// Places the marker in a bar of fill characters: left of centre for p of zero or less, right for
// positive p, moving half / 30 per step of p and stopping at the ends. With width 40, p 3 gives
// index 19 + 2 = 21, p -3 gives 17, p 0 gives 19, and p -30 or lower gives -1, which is raised to
// 0.
QString Trpt5RW1152::CompareBar(int width, int p, QChar marker, QChar fill)
{
    const int half = width / 2;
    const int off = std::min(std::abs(p) * half / 30, half);
    int index = p > 0 ? half - 1 + off : half - 1 - off;
    if (index < 0)
        index = 0;
    QString bar(width, fill);
    if (index < width)
        bar[index] = marker;
    return bar;
}

Trpt5RW1152::Trpt5RW1152()
{
    Report.Title = QStringLiteral("5RW1152");
    Report.MarginsMm = QMarginsF(1, 0, 1, 0);
    Report.Font = ReportFont(QStringLiteral("Courier New"), 8);
    TReportBand *b = Report.AddBand(TBandKind::Detail, int(Report.PrintableSize().height()));
    // The side strip first, so a long value beside it prints over its white ground.
    TextImg = b->Add<TReportImage>(712, 845, 77, 189);
    const QFont font = Report.Font;
    auto caption = [&](int x, int y, const QString &text) { return b->AddLabel(x, y, text, font); };
    auto value = [&](int x, int y) { return b->AddLabel(x, y, QString(), font); };
    // Customer block.
    struct Row {
        const char *caption;
        int y;
        TReportLabel **value;
        TReportLabel **captionLabel;
    } rows[] = {{"Age:", 778, &lblAge, nullptr},
                {"Gender:", 794, &lblGender, nullptr},
                {"Height:", 810, &lblHeight, nullptr},
                {"Weight:", 826, &lblWeight, nullptr},
                {"Goal Wt:", 842, &lblGoalWeight, nullptr},
                {"BMI:", 858, &lblBMI, nullptr},
                {"RER:", 874, &lblRERValue, &lblRERLabel},
                {"Test Type:", 890, &lblTestType, nullptr},
                {"Test ID:", 906, &lblTestID, nullptr},
                {"SN:", 922, &lblSerialNumber, &lblSerialNumberLabel},
                {"", 938, &lblAppPin, &lblAppPinLabel}};
    // The RER, SN and last-row captions are kept so Fill can enable them or pass them to
    // FillUploadIdentity.
    for (const Row &r : rows) {
        TReportLabel *c = caption(516, r.y, QString::fromLatin1(r.caption));
        if (r.captionLabel)
            *r.captionLabel = c;
        *r.value = value(588, r.y);
    }
    // An e-mail address keeps clear of the side strip.
    for (TReportLabel *l : {lblSerialNumber, lblAppPin})
        l->SetMaxWidth(TextImg->Left - 4 - 588);
    // Energy column and zone column, centred in 145 pixels.
    auto centred = [&](int x, int y, const QString &text) {
        TReportLabel *l = caption(x, y, text);
        l->SetFixedWidth(145, Qt::AlignHCenter);
        return l;
    };
    centred(220, 324, QStringLiteral("Exercise"));
    lblExerciseCals = centred(220, 340, QString());
    centred(220, 372, QStringLiteral("Lifestyle & Activity"));
    lblActivityCals = centred(220, 388, QString());
    centred(220, 480, QStringLiteral("Resting"));
    centred(220, 496, QStringLiteral("Energy"));
    centred(220, 512, QStringLiteral("Expenditure"));
    lblRMR = centred(220, 528, QString());
    centred(220, 564, QStringLiteral("Calories / Day"));
    lblTotalCals = centred(220, 580, QString());
    centred(220, 596, QStringLiteral("Total Energy Output"));
    caption(220, 620, QStringLiteral("*Total = RMR + Lifestyle + Exercise"));
    centred(448, 380, QStringLiteral("Maintenance Zone"));
    lblMaintenanceZone = centred(448, 396, QString());
    centred(448, 432, QStringLiteral("Weight Loss Zone"));
    lblWeightLossZone = centred(448, 448, QString());
    centred(448, 496, QStringLiteral("Medically"));
    centred(448, 512, QStringLiteral("Supervised Zone"));
    lblStarvationZone = centred(448, 528, QString());
    centred(448, 564, QStringLiteral("Calories / Day"));
    // Goal and deviation lines.
    caption(68, 668, QStringLiteral("Time to reach your goal weight...."));
    caption(68, 684, QStringLiteral("If you add exercise..............."));
    lblTimeToGoal = value(308, 668);
    lblTimeToGoalEx = value(308, 684);
    lblPercentPred = value(68, 748);
    lblPercentPred->BackColor = Qt::white;
    lblCompareBar = value(208, 748);
    lblCompareBar->SetFixedWidth(301, Qt::AlignLeft);
    // Redrawing the side strip just before printing draws it from whatever Side texts the last
    // Fill stored.
    Report.BeforePrint = [this] { ReportApplyPrinterSettings(); };
}

void Trpt5RW1152::Fill(const TPatientInformation &test, const TReportInputs &inputs)
{
    const TPulsavoTestRecord &r = test.TestRecord;
    Report.FileName = ReportFileName(Report.Title, test);
    lblAge->SetText(FormatFixedPoint(r.Age, 0));
    lblGender->SetText(GenderName(r.Gender));
    lblWeight->SetText(WeightText(test));
    lblHeight->SetText(HeightText(test));
    // When a goal in pounds is set above zero, the goal weight shows in kilograms with one decimal
    // and in whole pounds; otherwise it shows five asterisks.
    lblGoalWeight->SetText(test.GoalWeightLb() > 0
                               ? FormatFloat(QStringLiteral("0.0"), test.GoalWeightKg()) + QStringLiteral(" kg (")
                                     + FormatFloat(QStringLiteral("0"), test.GoalWeightLb()) + QStringLiteral(" lbs)")
                               : QStringLiteral("*****"));
    // BMI is scaled by ten and truncated, so 23.47 becomes 234 before being formatted with one
    // decimal place.
    lblBMI->SetText(FormatFixedPoint(uint16_t(int(r.BMI * 10.0f)), 1));
    lblTestType->SetText(TestTypeName(r.Test_Type));
    lblTestID->SetText(FormatFixedPoint(r.Test_ID, 0));
    FillUploadIdentity(test, *lblAppPinLabel, *lblAppPin, *lblSerialNumberLabel, *lblSerialNumber,
                       QStringLiteral("SN:"), FormatFixedPoint(r.Serial_Num, 0));
    // RER is shown only in CO2 mode; otherwise both labels are disabled and the value is emptied.
    const bool co2 = inputs.CO2Mode;
    lblRERLabel->Enabled = co2;
    lblRERValue->Enabled = co2;
    lblRERValue->SetText(co2 ? FormatFixedPoint(r.RQ, 2) : QString());
    const TRMRBudgetTexts t = RMRBudgetTexts(test);
    lblExerciseCals->SetText(t.Exercise);
    lblActivityCals->SetText(t.Activity);
    lblRMR->SetText(t.RMR);
    lblTotalCals->SetText(t.Total);
    lblMaintenanceZone->SetText(t.Maintenance);
    lblWeightLossZone->SetText(t.WeightLoss);
    lblStarvationZone->SetText(t.Starvation);
    lblTimeToGoal->SetText(t.TimeToGoal);
    lblTimeToGoalEx->SetText(t.TimeToGoalEx);
    lblPercentPred->SetText(RMRDeviationText(test));
    // The bar uses the same rounding as the deviation text, made negative when RMR is below
    // prediction. A field of 104 with RMR under prediction gives -10, which marks index 19 - 6 =
    // 13.
    int p = (r.Percent_Pred_RMR + 5) / 10;
    if (r.RMR < r.Pred_RMR)
        p = -p;
    lblCompareBar->SetText(CompareBar(40, p, QLatin1Char('X'), QLatin1Char(' ')));
    SideDate = test.DateTime > 0 ? FormatLongDateTime(test.DateTime) : QString();
    SideName = FormatPersonName(test.Patient, 0);
    SideTrainer = FormatPersonName(test.Trainer, 0);
    // The strip is drawn here as well as before printing, so it holds the new texts as soon as
    // Fill returns.
    ReportApplyPrinterSettings();
}

void Trpt5RW1152::FillRMRReport(TPatientInformation &test, const TReportInputs &inputs, bool preview)
{
    Fill(test, inputs);
    Report.Print(preview, inputs.Parent);
}

void Trpt5RW1152::ReportApplyPrinterSettings()
{
    DrawRotatedHeaderText(*TextImg, Report.Font, SideName, SideDate, SideTrainer);
}
