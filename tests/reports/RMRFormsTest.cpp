/*
 * Checks the resting-metabolism forms: the comparison bar's marker, the deviation wording, the
 * budget form's labels and fall-backs, and the tabular report filled from a main window. The first
 * two tests call the helpers directly. The budget form is filled twice from one fixture, so the
 * second fill must replace each text of the first. The tabular test shows the window in each CO2
 * mode before filling its report form, which copies the window's table and chart.
 */
#include "ReportWindow.h"
#include "app/ResultsView.h"
#include "common/QtPrinters.h"
#include "reports/Report5RW1152.h"
#include "reports/ReportRMRTabular.h"

#include "platform/ui/Chart.h"

#include <QTextBlock>
#include <QTextEdit>

TEST(RMRForms, CompareBarPlacesTheMarker)
{
    // Each pair is a percent and the marker's expected index; they fit 19 + p * 20 / 30 in integer
    // division, clamped to 0..39: 2 gives 20, -2 gives 18, 45 stops at 39 and -30 at 0.
    const std::pair<int, int> cases[] = {{0, 19}, {1, 19}, {2, 20}, {-2, 18}, {30, 39}, {45, 39}, {-30, 0}, {-99, 0}};
    for (const auto &[p, index] : cases) {
        const QString bar = Trpt5RW1152::CompareBar(40, p, 'X', ' ');
        // Whatever the percent, the bar keeps its width and holds exactly one marker.
        EXPECT_EQ(bar.size(), 40);
        EXPECT_EQ(bar.indexOf('X'), index) << p;
        EXPECT_EQ(bar.count('X'), 1);
    }
}

TEST(RMRForms, DeviationWordsAndPercent)
{
    // The cases read the percent field as the deviation's size in tenths of a percent: 99 prints
    // +10% yet stays NORMAL, 100 turns FAST or SLOW by the sign of RMR against the prediction, and
    // a zero RMR or prediction gives no text.
    struct Case {
        int rmr, pred, percent;
        const char *text;
    } cases[] = {{1650, 1500, 99, "NORMAL (+10%)"}, {1650, 1500, 100, "FAST (+10%)"}, {1400, 1500, 100, "SLOW (-10%)"},
                 {1400, 1500, 66, "NORMAL (-7%)"},  {1500, 1500, 0, "NORMAL (+0%)"},  {2175, 1500, 450, "FAST (+45%)"},
                 {0, 1500, 100, ""},                {1500, 0, 100, ""}};
    for (const Case &c : cases) {
        TPatientInformation t = RMRFixture(false);
        t.TestRecord.RMR = uint16_t(c.rmr);
        t.TestRecord.Pred_RMR = uint16_t(c.pred);
        t.TestRecord.Percent_Pred_RMR = uint16_t(c.percent);
        EXPECT_EQ(RMRDeviationText(t), QString::fromLatin1(c.text)) << c.rmr << " " << c.percent;
    }
}

// The budget form from a test without a window in CO2 mode, and its fall-backs.
TEST(RMRForms, BudgetFormTexts)
{
    Trpt5RW1152 form;
    TPatientInformation test = RMRFixture(false);
    form.Fill(test, TReportInputs());
    // The total adds the three lines above it: 1650 + 300 + 495 = 2445.
    const std::pair<TReportLabel *, const char *> expected[] = {
        {form.lblAge, "45"},
        {form.lblWeight, "70.5 kg (155 lbs)"},
        {form.lblGoalWeight, "65.0 kg (143 lbs)"},
        {form.lblHeight, "178 cm (5 ft 10 in)"},
        {form.lblTestType, "RMR"},
        {form.lblSerialNumberLabel, "SN:"},
        {form.lblSerialNumber, "51234"},
        {form.lblExerciseCals, "+ 300 Cals"},
        {form.lblActivityCals, "+ 495 Cals"},
        {form.lblRMR, "1650 Cals"},
        {form.lblTotalCals, "2445 Cals*"},
        {form.lblMaintenanceZone, "1650 to 2145"},
        {form.lblWeightLossZone, "1200 to 1650"},
        {form.lblStarvationZone, "0 to 1200"},
        {form.lblTimeToGoal, "16 weeks"},
        {form.lblTimeToGoalEx, "9 weeks"},
        {form.lblPercentPred, "FAST (+10%)"},
    };
    for (const auto &[label, text] : expected)
        EXPECT_EQ(label->Text(), QString::fromUtf8(text));
    // A +10% deviation puts the marker at 19 + 10 * 20 / 30 = 25, the mapping CompareBar's own
    // test checks.
    EXPECT_EQ(form.lblCompareBar->Text().indexOf('X'), 19 + 10 * 20 / 30);
    EXPECT_EQ(form.lblCompareBar->Left, 208);
    EXPECT_EQ(form.lblCompareBar->Top, 748);
    // The fixture is not in CO2 mode, so the RER value is switched off.
    EXPECT_FALSE(form.lblRERValue->Enabled);
    EXPECT_EQ(form.SideDate, QStringLiteral("March 07, 2026 02:05 pm"));
    KeepPdf(form.Report, QStringLiteral("5RW1152"));

    // A zero goal weight and zero exercise calories turn to stars, 32767 weeks prints as it
    // stands, and a zero date leaves the side date empty.
    test.TestRecord.Goal_Weight_Kg = 0;
    test.TestRecord.Exercise_Cals = 0;
    test.TestRecord.Time_To_Goal = 32767;
    test.DateTime = 0;
    form.Fill(test, TReportInputs());
    EXPECT_EQ(form.lblGoalWeight->Text(), QStringLiteral("*****"));
    EXPECT_EQ(form.lblExerciseCals->Text(), QStringLiteral("+ ***** Cals"));
    EXPECT_EQ(form.lblTimeToGoal->Text(), QStringLiteral("32767 weeks"));
    EXPECT_EQ(form.SideDate, QString());
}

using RMRWindow = ReportWindow;

// The tabular RMR report by CO2 mode and the grams flag; the window keeps its table and chart.
TEST_F(RMRWindow, TabularReportByModeAndFlag)
{
    struct Case {
        bool co2, grams, vco2, substrate;
    } cases[] = {{false, false, false, false}, {false, true, false, false}, {true, false, true, false},
                 {true, true, true, true}};
    for (const Case &c : cases) {
        Show(RMRFixture(c.co2), c.co2);
        // Counted before the fill, so the checks below show the report copies the chart without
        // changing the window's.
        const int series = form->Results().chartTrend->Chart()->series().size();
        // Kept to show that filling the report leaves the window table's font size unchanged.
        const QTextCharFormat before = QTextCursor(form->Results().reTable->document()).charFormat();
        TrptRMRTabular &report = form->ReportForm<TrptRMRTabular>();
        report.Fill(form->OpenTest().Test(), form->SignatureFile, form->LogoFile, c.grams, form->ReportInputs());
        // VCO2 and RQ show only in CO2 mode; the fat and carbohydrate rows need both CO2 mode and
        // the grams flag.
        EXPECT_EQ(report.lblVCO2Val->Enabled, c.vco2);
        EXPECT_EQ(report.lblRQLabel->Enabled, c.vco2);
        EXPECT_EQ(report.lblFatGamPerLiterO2Val->Enabled, c.substrate);
        EXPECT_EQ(report.lblKCalFromCHOLabel->Enabled, c.substrate);
        EXPECT_EQ(report.lblVO2Val->Text(), QStringLiteral("238 ml/min"));
        if (c.co2) {
            EXPECT_EQ(report.lblRQVal->Text(), QStringLiteral("0.85"));
            EXPECT_EQ(report.lblVCO2Val->Text(), QStringLiteral("202 ml/min"));
        }
        EXPECT_EQ(report.QRChart1->Chart().Chart()->series().size(), series);
        EXPECT_EQ(form->Results().chartTrend->Chart()->series().size(), series);
        EXPECT_EQ(QTextCursor(form->Results().reTable->document()).charFormat().fontPointSize(), before.fontPointSize());
        EXPECT_EQ(report.QRRichText1->Document()->toPlainText(), form->Results().reTable->toPlainText());
        const QList<QImage> pages = report.Report.RenderImages();
        EXPECT_GE(pages.size(), 2);
        if (c.co2 && c.grams)
            KeepPdf(report.Report, QStringLiteral("RMRTabularFat"));
        else if (!c.co2)
            KeepPdf(report.Report, QStringLiteral("RMRTabular"));
    }
    // The unit labels follow their numbers; RQ 70 and 100 give the substrate ends.
    TrptRMRTabular &report = form->ReportForm<TrptRMRTabular>();
    TPatientInformation t = form->OpenTest().Test();
    // RQ 70 gives the fat end of the split and 100 the carbohydrate end.
    t.TestRecord.RQ = 70;
    t.DateTime = 0;
    report.Fill(t, QString(), QString(), true, form->ReportInputs());
    EXPECT_EQ(report.lblKCalFromCHOVal->Text(), QStringLiteral("0.0 %"));
    EXPECT_EQ(report.lblKCalFromFatVal->Text(), QStringLiteral("100.0 %"));
    EXPECT_EQ(report.lblDateTime->Text(), QString());
    // 70 and 143 match the budget form's 5 ft 10 in height and 143 lbs goal weight.
    EXPECT_EQ(report.lblHeight->Text(), QStringLiteral("70"));
    // Each unit label sits 5 past its number's right edge and the centimetre number 10 past the
    // inch units, so the layout follows the numbers' widths.
    EXPECT_EQ(report.lblHeightUnits->Left, report.lblHeight->Right() + 5);
    EXPECT_EQ(report.lblHeightCm->Left, report.lblHeightUnits->Right() + 10);
    EXPECT_EQ(report.lblHeightCmUnits->Left, report.lblHeightCm->Right() + 5);
    EXPECT_EQ(report.lblGWeight->Text(), QStringLiteral("143"));
    t.TestRecord.RQ = 100;
    report.Fill(t, QString(), QString(), true, form->ReportInputs());
    EXPECT_EQ(report.lblKCalFromCHOVal->Text(), QStringLiteral("100.0 %"));
}
