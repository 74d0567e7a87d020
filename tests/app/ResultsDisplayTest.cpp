/*
 * Tests of the main window's results display, built on MainFormFixture and the ResultsFixture test
 * builders (Exercise, Rmr, Show). The fixture shows the window at a fixed size. Its helpers read a
 * result label by object name, leave a single plot in view, send synthetic mouse events to a
 * chart's viewport and turn a sample index into a screen x on the Ve/VO2 chart. The tests check
 * the label text, the plain-text results table, series counts and axis ranges, dragging of the
 * threshold markers, threshold detection, the VO2max extrapolation, trend export, copying, display
 * modes and the zone read-out. The pairings show display modes 1 and 3 for RMR and 2 and 4 for
 * exercise, with CO2 in 3 and 4.
 */
#include "MainFormFixture.h"
#include "app/LiveRun.h"
#include "app/ResultsView.h"
#include "DialogAnswers.h"
#include "ResultsFixture.h"
#include "app/ThresholdDialogs.h"
#include "app/WorkoutCommands.h"
#include "app/TrendExport.h"
#include "common/QtPrinters.h"
#include "common/TempProgramFolder.h"
#include "common/TestRecords.h"
#include "platform/core/EventLoopWait.h"
#include "platform/core/NumberFormat.h"
#include "platform/ui/Chart.h"
#include "platform/ui/ChartCopy.h"
#include "platform/ui/ChartSeries.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/Report.h"
#include "records/GeneralFunctions.h"
#include "records/ResultsText.h"
#include "records/SampleQuantities.h"
#include "records/TestAnalysis.h"
#include "reports/Report5RW1152.h"

#include <QApplication>
#include <QClipboard>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QValueAxis>
#include <gtest/gtest.h>
#include <memory>

using namespace ResultsFixture;

namespace {

// The main window shown at its usual size.
class ResultsDisplayTest : public MainFormFixture
{
protected:
    // Shows the window and lets pending events run, so that layout and resize handling finish
    // before any test measures geometry or reads chart coordinates.
    void SetUp() override
    {
        MainFormFixture::SetUp();
        form->resize(1277, 711);
        form->show();
        WaitProcessingEvents(20);
    }
    // A missing label fails the test and returns an empty string, so the caller's own comparison
    // also fails instead of dereferencing null.
    QString Text(const char *name) const
    {
        QLabel *l = form->Results().ResultLabel(QString::fromLatin1(name));
        EXPECT_NE(l, nullptr) << name;
        return l ? l->text() : QString();
    }
    // Sets SelectedPlot and triggers the resize action, so the chosen plot fills the area before
    // mouse positions are computed; in CopyTakesTheTableOrTheChosenChart, -1 leaves nothing for
    // Copy and -2 makes Copy take the table.
    void ShowOnly(int plot)
    {
        form->Results().SelectedPlot = plot;
        form->actnResizePlots->trigger();
        WaitProcessingEvents(20);
    }
    // Each event sits at the viewport's vertical middle. Press and move report the button as held
    // and release reports none, while a move event itself names no button. sendEvent delivers at
    // once, so drag state such as DraggingAT can be checked on the next line.
    void Mouse(TChart *chart, QEvent::Type type, int x, Qt::MouseButton button = Qt::LeftButton)
    {
        const QPointF pos(x, chart->viewport()->height() / 2);
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent e(type, pos, chart->viewport()->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : button,
                      held, Qt::NoModifier);
        QApplication::sendEvent(chart->viewport(), &e);
    }
    // Widget x of sample i on the Ve/VO2 chart's time axis.
    int AtSample(int i) const
    {
        // Maps the sample's time through chartAT using the axes of the seriesVeVO2_1 series, so
        // the x matches where that sample is drawn.
        return form->Results().chartAT->XValueToScreen(SampleIndexToTime(i), form->Results().seriesVeVO2_1->Series());
    }
    // Returns both ends as one pair so a range is compared in a single check.
    static QPair<double, double> Range(const QValueAxis *axis) { return {axis->min(), axis->max()}; }
};

} // namespace

TEST_F(ResultsDisplayTest, PanelOfAnExerciseTestWithCO2)
{
    // Shown with CO2 on, so the VCO2-based values are filled in as well.
    Show(*form, Exercise(true), true);
    const struct { const char *label; const char *text; } rows[] = {
        {"lblPatientName", "John Smith"}, {"lblGender", "Male"}, {"lblAge", "40"},
        {"lblHeightFt", "5"}, {"lblHeightUnitsFt", " ft"}, {"lblHeightIn", "11"}, {"lblHeightUnitsIn", " in"},
        {"lblHeightCm", "180"}, {"lblHeightUnitsCm", " cm"},
        {"lblWeight", "176"}, {"lblWeightUnits", " lbs"}, {"lblWeightKg", "80.0"}, {"lblWeightUnitsKg", " kg"},
        {"lblTestID", "12"}, {"lblTestType", "Treadmill"}, {"lblTrainerName", "Ann Coach"},
        {"lblRecordDate", "May 04, 2016 01:22 pm"},
        {"lblVO2Start", "7.5"}, {"lblHRStart", "70"}, {"lblCaloriesStart", "180"},
        {"lblVO2VT", "16.5"}, {"lblHRVT", "94"}, {"lblCaloriesVT", "420"},
        {"lblVO2Anaerobic", "22.1"}, {"lblHRAnaerobic", "109"}, {"lblCaloriesAnaerobic", "530"},
        {"lblVO2Peak", "42.4"}, {"lblHRMaximal", "163"}, {"lblCaloriesPeak", "1050"},
        {"lblCardioFitnessLevel", "Good"},
        // 43 / 93 of the drop is 46.2 %: rounded once, not pushed up to 47 by a second rounding.
        {"lbl1MinRecHR", "150 (14%)"}, {"lbl2MinRecHR", "120 (46%)"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(Text(row.label), QString::fromLatin1(row.text)) << row.label;
    // The fitness level stored on the test equals CalcFitnessLevel for age 40 and peak 424; the
    // panel shows that peak as 42.4, since the tests treat stored VO2 values as tenths (AT_VO2 350
    // reads 35 in the extrapolation test).
    EXPECT_EQ(form->OpenTest().Test().TestRecord.FitnessLevel, CalcFitnessLevel(1, 40, 424));
    EXPECT_EQ(form->Results().lbldebug->text(), QStringLiteral("UpdateThumbNails()"));
}

// Sixty-character names keep to the narrow panel, ending in "…" with the whole name as the tip.
TEST_F(ResultsDisplayTest, LongNamesKeepToThePanel)
{
    TPatientInformation test = Exercise(true);
    SetLongNames(test);
    Show(*form, test, true);
    // Switches to the patient sheet so the labels are laid out at that sheet's real width before
    // they are measured.
    form->PageControl2->setCurrentWidget(form->tsPatientInfo);
    WaitProcessingEvents(20);
    for (const char *name : {"lblPatientName", "lblTrainerName"}) {
        auto *label = qobject_cast<TElidedLabel *>(form->Results().ResultLabel(QString::fromLatin1(name)));
        ASSERT_NE(label, nullptr) << name;
        EXPECT_EQ(label->text().size(), 60) << name;
        // The label's rectangle, mapped into sheet coordinates, must not pass the sheet's right
        // edge; the shown text must end in the ellipsis character U+2026 and fit the contents
        // width, while text() keeps all 60 characters.
        const QRect onSheet(label->mapTo(form->tsPatientInfo, QPoint(0, 0)), label->size());
        EXPECT_LE(onSheet.right(), form->tsPatientInfo->width()) << name;
        EXPECT_TRUE(label->ShownText().endsWith(QChar(0x2026))) << name;
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->ShownText()), label->contentsRect().width()) << name;
    }
    EXPECT_EQ(Text("lblGender"), QStringLiteral("Male"));
}

TEST_F(ResultsDisplayTest, PanelWithoutATestShowsEmptyForms)
{
    // The constructor fills the panel from the cleared test.
    for (const char *name : {"lblPatientName", "lblAge", "lblHeightFt", "lblWeight", "lblTestID", "lblTrainerName",
                             "lblRecordDate", "lblVO2Start", "lblHRMaximal", "lbl1MinRecHR", "lblRMR", "lblPredRMR",
                             "lblGWeightLbs", "lblTimeToGoal", "lblFFM2", "lblVO2", "lblRQ"})
        EXPECT_EQ(Text(name), QStringLiteral("*****")) << name;
    // These labels are cleared to empty strings rather than starred.
    for (const char *name : {"lblHeightUnitsFt", "lblHeightCm", "lblWeightUnits", "lblWeightKg", "lblPercentPredUnits",
                             "lblAboveBelow", "lblGWeightUnitsKg2"})
        EXPECT_EQ(Text(name), QString()) << name;
    // The percent label is a single space, not empty.
    EXPECT_EQ(Text("lblPercentPred"), QStringLiteral(" "));

    // Threshold rows alone, with no test: exactly the six AeT and AT values are blanked.
    Show(*form, Exercise(true), true);
    // Marking the test unloaded and redrawing only the threshold rows blanks those six values,
    // while values such as the peak VO2 keep what the earlier Show drew.
    form->OpenTest().SetLoaded(false);
    form->actnUpdateATVTLabels->trigger();
    for (const char *name : {"lblHRAnaerobic", "lblVO2Anaerobic", "lblCaloriesAnaerobic", "lblHRVT", "lblVO2VT",
                             "lblCaloriesVT"})
        EXPECT_EQ(Text(name), QStringLiteral("*****")) << name;
    EXPECT_EQ(Text("lblVO2Peak"), QStringLiteral("42.4"));
}

TEST_F(ResultsDisplayTest, RmrPanelsAndTheGoalThatIsNeverReached)
{
    // An RMR test with CO2 selects display mode 3.
    Show(*form, Rmr(true), true);
    EXPECT_EQ(form->Results().DisplayMode, 3);
    // Each RMR label has a twin with the suffix "2", and both must read the same.
    for (const QString &s : {QString(), QStringLiteral("2")}) {
        auto t = [&](const char *name) { return Text((QByteArray(name) + s.toLatin1()).constData()); };
        EXPECT_EQ(t("lblRMR"), QStringLiteral("1720"));
        EXPECT_EQ(t("lblPredRMR"), QStringLiteral("1800"));
        EXPECT_EQ(t("lblPercentPred"), QStringLiteral("95.6"));
        EXPECT_EQ(t("lblPercentPredUnits"), QStringLiteral("%"));
        EXPECT_EQ(t("lblAboveBelow"), QStringLiteral("Below Normal"));
        EXPECT_EQ(t("lblGWeightLbs"), QStringLiteral("165"));
        EXPECT_EQ(t("lblGWeightKg"), QStringLiteral("75.0"));
        // The weeks shown are DaysToWeeks of the stored days to goal, checked as positive below.
        EXPECT_EQ(t("lblTimeToGoal"), FormatC("%d", DaysToWeeks(form->OpenTest().Test().TestRecord.Time_To_Goal)));
        EXPECT_EQ(t("lblFFM"), QStringLiteral("64.0"));
    }
    EXPECT_GT(form->OpenTest().Test().TestRecord.Time_To_Goal, 0);
    EXPECT_EQ(Text("lblWeightLbs3"), QStringLiteral("176"));
    EXPECT_EQ(Text("lblWeightKg2"), QStringLiteral("80.0"));
    EXPECT_EQ(Text("lblVO2"), QStringLiteral("248"));
    EXPECT_EQ(Text("lblVCO2"), QStringLiteral("203"));
    EXPECT_EQ(Text("lblRQ"), QStringLiteral("0.82"));

    // RMR at the prediction is "Above Normal", as the printed form's "+"; no prediction, no
    // percent line.
    TPatientInformation equal = Rmr(false);
    // With RMR equal to its prediction and the stored percent set to 0, the percent reads "0.0",
    // the text reads "Above Normal" and the deviation text reads "+0%".
    equal.TestRecord.Pred_RMR = equal.TestRecord.RMR;
    equal.TestRecord.Percent_Pred_RMR = 0;
    Show(*form, equal, false);
    EXPECT_EQ(Text("lblPercentPred"), QStringLiteral("0.0"));
    EXPECT_EQ(Text("lblAboveBelow"), QStringLiteral("Above Normal"));
    EXPECT_EQ(RMRDeviationText(form->OpenTest().Test()), QStringLiteral("NORMAL (+0%)"));
    TPatientInformation noPrediction = Rmr(false);
    // No prediction: the percent becomes the single space and the above/below text is empty.
    noPrediction.TestRecord.Pred_RMR = 0;
    Show(*form, noPrediction, false);
    EXPECT_EQ(Text("lblPercentPred"), QStringLiteral(" "));
    EXPECT_EQ(Text("lblAboveBelow"), QString());

    // A goal above the weight is never reached (32767 days), and without a goal weight there
    // is none: neither shows a number of weeks.
    TPatientInformation gain = Rmr(false);
    // A goal of 900 kg is above the weight, so the days to goal become 32767 and the label shows
    // stars instead of weeks.
    gain.TestRecord.Goal_Weight_Kg = 900;
    Show(*form, gain, false);
    EXPECT_EQ(form->OpenTest().Test().TestRecord.Time_To_Goal, 32767);
    EXPECT_EQ(Text("lblTimeToGoal"), QStringLiteral("*****"));
    TPatientInformation noGoal = Rmr(false);
    // A goal weight of 0 stars both the weeks and the goal weight and empties the weight units.
    noGoal.TestRecord.Goal_Weight_Kg = 0;
    Show(*form, noGoal, false);
    EXPECT_EQ(Text("lblTimeToGoal"), QStringLiteral("*****"));
    EXPECT_EQ(Text("lblGWeightLbs"), QStringLiteral("*****"));
    EXPECT_EQ(Text("lblGWeightLbsUnits"), QString());
}

TEST_F(ResultsDisplayTest, ResultsTableLinesByteForByte)
{
    Show(*form, Exercise(true), true);
    // Three header lines and a blank line come before the samples, so sample i is lines[4 + i];
    // the default exercise test has 40 samples, the last 8 in recovery.
    const QStringList lines = form->Results().reTable->toPlainText().split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 4 + 40);
    EXPECT_EQ(lines[0], QStringLiteral(" Time       HR        VO2        VO2       VCO2       VCO2     Ve/VO2    Ve/VCO2         Ve       FeO2      FeCO2        RER       Mode"));
    EXPECT_EQ(lines[1], QStringLiteral("  sec      bpm     ml/min  ml/kg/min     ml/min  ml/kg/min                              LPM          %          %"));
    // The rule is as wide as its layout: 135 underscores here, 69 for RMR without CO2, 82 for mode
    // 2 and 124 for mode 3.
    EXPECT_EQ(lines[2], QString(135, QLatin1Char('_')));
    EXPECT_EQ(lines[3], QString());
    EXPECT_EQ(lines[4], QStringLiteral("  0:15      70        600        7.5        468        5.8      28.00      29.50      16.00      16.50       3.80       0.78    Testing"));
    // Rows are timed from 0:15, so sample 3 reads 1:00.
    EXPECT_TRUE(lines[7].startsWith(QStringLiteral("  1:00"))) << lines[7].toStdString();
    // Sample 32 is the first one in recovery, and sample 31 is the last one still testing.
    EXPECT_TRUE(lines[4 + 32].endsWith(QStringLiteral("   Recovery")));
    EXPECT_TRUE(lines[4 + 31].endsWith(QStringLiteral("    Testing")));
    // Names and units in bold, the rows not.
    QTextCursor c(form->Results().reTable->document());
    c.setPosition(3);
    EXPECT_EQ(c.charFormat().fontWeight(), QFont::Bold);
    // The three header lines, their three newlines, the empty fourth line and its newline, plus
    // four more characters, land four characters into the first sample row, which must not be
    // bold.
    c.setPosition(int(lines[0].size() + lines[1].size() + lines[2].size() + 8));
    EXPECT_NE(c.charFormat().fontWeight(), QFont::Bold);

    Show(*form, Rmr(false), false);
    const QStringList rmr = form->Results().reTable->toPlainText().split(QLatin1Char('\n'));
    EXPECT_EQ(rmr[0], QStringLiteral(" Time       HR        VO2        VO2     Ve/VO2       FeO2       Mode"));
    EXPECT_EQ(rmr[2], QString(69, QLatin1Char('_')));
    EXPECT_EQ(rmr[4], QStringLiteral("  0:15      62        240        3.0      26.00      17.10    Testing"));

    // The other two layouts, and a test without samples: the header lines only.
    EXPECT_EQ(ResultsTableHeader(2)[0], QStringLiteral(" Time       HR        VO2        VO2     Ve/VO2         Ve       FeO2         Mode"));
    EXPECT_EQ(ResultsTableHeader(2)[2].size(), 82);
    EXPECT_EQ(ResultsTableHeader(3)[2].size(), 124);
    EXPECT_EQ(ResultsTableRow(Exercise(false), 2, 0), QStringLiteral("  0:15      70        600        7.5      28.00      16.00      16.50    Testing"));
    EXPECT_EQ(ResultsTableRow(Rmr(true), 3, 0),
              QStringLiteral("  0:15      62        240        3.0        196        2.5      26.00      31.00      17.10       3.50       0.82    Testing"));
    // With no samples, only the header block is left: five pieces when the text is split on
    // newlines.
    Show(*form, Exercise(true, 0, 0), true);
    EXPECT_EQ(form->Results().reTable->toPlainText().split(QLatin1Char('\n')).size(), 5);
}

TEST_F(ResultsDisplayTest, ExerciseChartsHoldTheirSamplesAndRanges)
{
    Show(*form, Exercise(true), true);
    TMainForm &f = *form;
    const TPatientInformation &t = f.OpenTest().Test();
    // Recovery samples only on the trend chart; RER from two minutes on.
    EXPECT_EQ(f.Results().seriesVO2_1->Count(), 40);
    EXPECT_EQ(f.Results().seriesHR_1->Count(), 40);
    for (TChartSeries *s : {f.Results().seriesVeVO2_1, f.Results().seriesHR_3, f.Results().seriesVO2HR_2, f.Results().seriesVEvsVO2_1, f.Results().seriesVO2vsVCO2,
                            f.Results().seriesVeVsTime, f.Results().seriesSpeed, f.Results().seriesHRvsVCO2})
        EXPECT_EQ(s->Count(), 32) << s->Title().toStdString();
    EXPECT_EQ(f.Results().seriesRQ_2->Count(), 24);
    EXPECT_DOUBLE_EQ(f.Results().seriesRQ_2->Points().first().x(), SampleIndexToTime(8));
    EXPECT_EQ(f.Results().seriesVO2_Workload->Count(), 0);   // no watts in this test
    // Chart points are compared with GetSampleValue using the same arguments the display is
    // expected to use for each series.
    EXPECT_FLOAT_EQ(f.Results().seriesVO2_1->Points()[5].y(), t.GetSampleValue(5, sqVO2PerKg, true));
    EXPECT_FLOAT_EQ(f.Results().seriesVEvsVCO2_1->Points()[5].x(), t.GetSampleValue(5, sqVCO2PerKg, false));
    EXPECT_FLOAT_EQ(f.Results().seriesVEvsVCO2_1->Points()[5].y(), t.GetSampleValue(5, sqVE, false));
    // No watts, so the watts series stays inactive, while speed fills all 32 exercise samples.
    EXPECT_FALSE(f.Results().seriesWatts1->Active());
    EXPECT_EQ(f.Results().seriesSpeed1->Count(), 32);

    // Time axes: the trend chart over the whole test, the others to the end of exercise.
    EXPECT_EQ(Range(f.Results().chartTrend->BottomAxis()), qMakePair(0.0, SampleIndexToTime(39)));
    for (TChart *c : {f.Results().chartAT, f.Results().chartRQ_2, f.Results().chartVO2HR_2, f.Results().chartVeVsTime, f.Results().chtEffort})
        EXPECT_EQ(Range(c->BottomAxis()), qMakePair(0.0, SampleIndexToTime(31))) << c->objectName().toStdString();
    // The recovery line stands on sample 31, the last exercise sample.
    EXPECT_DOUBLE_EQ(f.Results().seriesRecovery->X0, SampleIndexToTime(31));

    // Value axes by the automatic rule.
    const float vo2Top = std::max(t.SampleMaximum(sqVO2PerKg, false, true), t.SampleMaximum(sqVCO2PerKg, false, true));
    const float vo2Bottom = std::min(t.SampleMinimum(sqVO2PerKg, false, true), t.SampleMinimum(sqVCO2PerKg, false, true));
    EXPECT_FLOAT_EQ(f.Results().chartTrend->LeftAxis()->max(), vo2Top);
    EXPECT_FLOAT_EQ(f.Results().chartTrend->LeftAxis()->min(), vo2Bottom);
    // Both heart-rate axes run from the starting heart rate to the maximal one, 70 and 163 in this
    // test.
    EXPECT_EQ(Range(f.Results().chartTrend->RightAxis()), qMakePair(70.0, 163.0));
    EXPECT_EQ(Range(f.Results().chartAT->RightAxis()), qMakePair(70.0, 163.0));
    // RER always spans 0.5 to 1.5.
    EXPECT_EQ(Range(f.Results().chartRQ_2->LeftAxis()), qMakePair(0.5, 1.5));
    // The HR vs VO2 chart pads the heart-rate range by 5 on each side.
    EXPECT_FLOAT_EQ(f.Results().chtHRvsVO2->LeftAxis()->max(), t.SampleMaximum(sqHR, true, false) + 5);
    EXPECT_FLOAT_EQ(f.Results().chtHRvsVO2->LeftAxis()->min(), t.SampleMinimum(sqHR, true, false) - 5);
    EXPECT_EQ(f.Results().chtEffort->LeftAxis()->titleText(), QStringLiteral("mph"));
    EXPECT_EQ(Range(f.Results().chtEffort->LeftAxis()), qMakePair(0.0, 25.0));   // "MPH Time" is fixed at first run

    // A fixed entry gives its own range; a running test widens an automatic one to it.
    f.AxisScales[asVO2Trend] = {false, 60.0f, 10.0f};
    f.actnDrawPlotsVO2->trigger();
    EXPECT_EQ(Range(f.Results().chartTrend->LeftAxis()), qMakePair(10.0, 60.0));
    f.AxisScales[asVO2Trend] = {true, 100.0f, 0.0f};
    f.LiveRun().SetRunning(true);
    f.actnDrawPlotsVO2->trigger();
    EXPECT_EQ(Range(f.Results().chartTrend->LeftAxis()), qMakePair(0.0, 100.0));
    EXPECT_EQ(Range(f.Results().chartAT->BottomAxis()), qMakePair(0.0, SampleIndexToTime(40)));
}

TEST_F(ResultsDisplayTest, WorkloadAxesFollowTheTestUnits)
{
    // Speed in kph: the "MPH Time" range converted, on the left axis as the only workload.
    TPatientInformation kph = Exercise(false);
    // A speed unit of 1 labels the axis "kph" and converts the 25-mile top of the fixed range to
    // km.
    kph.SPEED_UNIT = 1;
    for (auto &s : kph.TestRecord.Timed_15_Second_Data)
        s.WorkLoad.Grade = 0.0f;
    Show(*form, kph, false);
    EXPECT_TRUE(form->Results().seriesSpeed->Active());
    EXPECT_FALSE(form->Results().seriesGrade->Active());
    EXPECT_EQ(form->Results().seriesSpeed->VertAxis(), form->Results().chtEffort->LeftAxis());
    EXPECT_EQ(form->Results().chtEffort->LeftAxis()->titleText(), QStringLiteral("kph"));
    EXPECT_FLOAT_EQ(form->Results().chtEffort->LeftAxis()->max(), MilesToKm(25.0f));
    // With the grade all zero, plotter 8 is left out while plotter 7 stays shown.
    EXPECT_TRUE(form->Results().Plotters[7].Shown);
    EXPECT_FALSE(form->Results().Plotters[8].Shown);

    // Grade only: the grade area takes the left axis with its range and title.
    TPatientInformation grade = Exercise(false);
    for (auto &s : grade.TestRecord.Timed_15_Second_Data)
        s.WorkLoad.Speed = 0.0f;
    Show(*form, grade, false);
    EXPECT_EQ(form->Results().seriesGrade->VertAxis(), form->Results().chtEffort->LeftAxis());
    EXPECT_EQ(form->Results().chtEffort->LeftAxis()->titleText(), QStringLiteral("%"));
    // With only grade present, its series takes the left axis as "%" over 0 to 30.
    EXPECT_EQ(Range(form->Results().chtEffort->LeftAxis()), qMakePair(0.0, 30.0));
}

TEST_F(ResultsDisplayTest, TenChartsAreAllInView)
{
    TPatientInformation watts = Exercise(true);
    // The watts rise from 50 in steps of 10 over the 32 exercise samples, so sample 31 has 360 and
    // the watts axis tops out at 360 + 5.
    for (int i = 0; i < 32; ++i)
        watts.TestRecord.Timed_15_Second_Data[i].WorkLoad.Watts = 50.0f + 10.0f * i;
    Show(*form, watts, true);
    int shown = 0;
    // Adds up the Shown flags; all ten charts must be shown, visible and inside the plot panel.
    for (const TVO2Plotter &p : form->Results().Plotters)
        shown += p.Shown;
    ASSERT_EQ(shown, 10);
    EXPECT_EQ(form->Results().seriesVO2_Workload->Count(), 32);
    EXPECT_FLOAT_EQ(form->Results().chtVO2Effort->BottomAxis()->max(), 360.0f + 5.0f);
    EXPECT_EQ(form->Results().chtVO2Effort->BottomAxis()->titleText(), QStringLiteral("watts"));
    const QRect area = form->pnlPlots->rect();
    for (const TVO2Plotter &p : form->Results().Plotters) {
        EXPECT_TRUE(p.Chart->isVisible()) << p.Chart->objectName().toStdString();
        EXPECT_TRUE(area.contains(p.Chart->geometry())) << p.Chart->objectName().toStdString();
    }
    // Every shown chart has its thumbnail picture.
    for (const TVO2Plotter &p : form->Results().Plotters)
        EXPECT_FALSE(form->Results().Thumbnails[p.ThumbIndex].Image->pixmap().isNull());
    EXPECT_FALSE(form->Results().Thumbnails[0].Image->pixmap().isNull());
}

TEST_F(ResultsDisplayTest, RmrChartsUseTheRunningMeans)
{
    // An RMR test plots the running mean of VO2 (sqVO2Avg4) on all 40 samples, with no heart rate
    // and RER on 32. The left axis tops out at five times the raw VO2 maximum, and the right axis
    // is RER over 0.5 to 1.5.
    Show(*form, Rmr(true), true);
    TMainForm &f = *form;
    const TPatientInformation &t = f.OpenTest().Test();
    EXPECT_EQ(f.Results().seriesVO2_1->Count(), 40);
    EXPECT_EQ(f.Results().seriesHR_1->Count(), 0);
    EXPECT_EQ(f.Results().seriesRQ_1->Count(), 32);
    EXPECT_FLOAT_EQ(f.Results().seriesVO2_1->Points()[10].y(), t.GetSampleValue(10, sqVO2Avg4, false));
    EXPECT_FLOAT_EQ(f.Results().chartTrend->LeftAxis()->max(), 5.0f * t.SampleMaximum(sqVO2, false, true));
    EXPECT_EQ(f.Results().chartTrend->LeftAxis()->min(), 0.0);
    EXPECT_EQ(Range(f.Results().chartTrend->RightAxis()), qMakePair(0.5, 1.5));
    EXPECT_EQ(f.Results().chartTrend->RightAxis()->titleText(), QStringLiteral("RER"));
    EXPECT_TRUE(f.Results().seriesRQ_1->Active());
    EXPECT_FALSE(f.Results().seriesHR_1->Active());

    // With RMRPlotRawVO2 set, the same point reads the raw VO2 instead of the mean.
    f.PlotOptions.RMRPlotRawVO2 = true;
    f.actnDrawPlotsRMR->trigger();
    EXPECT_FLOAT_EQ(f.Results().seriesVO2_1->Points()[10].y(), t.GetSampleValue(10, sqVO2, false));
    // The exercise routine leaves an RMR test alone.
    f.actnDrawPlotsVO2->trigger();
    EXPECT_EQ(f.Results().seriesVeVO2_1->Count(), 0);
}

TEST_F(ResultsDisplayTest, DraggingTheATMarkerStoresItsSampleAndMovesZonesAndVSlope)
{
    Show(*form, Exercise(true), true);
    // Leaves chartAT alone in view. The checks that follow need the AT past sample 10 and the VT
    // more than 4 samples before it, so a move of 4 cannot meet the VT.
    ShowOnly(1);
    TMainForm &f = *form;
    TPulsavoTestRecord &r = f.OpenTest().Test().TestRecord;
    const int at = r.AT_Index;
    ASSERT_GT(at, 10);
    const int vt = r.VT_Index;
    ASSERT_LT(vt, at - 4);
    EXPECT_DOUBLE_EQ(f.Results().seriesAT->X0, SampleIndexToTime(at));
    EXPECT_DOUBLE_EQ(f.Results().seriesAutoAT_1->X0, SampleIndexToTime(at));
    EXPECT_DOUBLE_EQ(f.Results().seriesVT->X0, SampleIndexToTime(vt));

    // A press on the AT marker's x starts a drag; the move then shifts both the AT line and its
    // twin on the RER chart.
    Mouse(f.Results().chartAT, QEvent::MouseButtonPress, AtSample(at));
    ASSERT_TRUE(f.Results().DraggingAT);
    Mouse(f.Results().chartAT, QEvent::MouseMove, AtSample(at + 4));
    EXPECT_EQ(TimeToSampleIndex(f.Results().seriesAT->X0), at + 4);
    EXPECT_EQ(TimeToSampleIndex(f.Results().seriesRQ_AT_2->X0), at + 4);
    // The AT stops short of the VT marker while moving.
    Mouse(f.Results().chartAT, QEvent::MouseMove, AtSample(vt - 1));
    EXPECT_EQ(TimeToSampleIndex(f.Results().seriesAT->X0), at + 4);
    // Releasing stores the new sample as the user's choice and marks the test modified, while the
    // detected AT_Index stays as it was.
    Mouse(f.Results().chartAT, QEvent::MouseButtonRelease, AtSample(at + 4));
    EXPECT_FALSE(f.Results().DraggingAT);
    EXPECT_EQ(r.Usr_AT_Index, at + 4);
    EXPECT_EQ(f.OpenTest().Modified(), 1);
    EXPECT_EQ(r.AT_Index, at);

    // The AT values and the zones read the new sample, and the V-slope splits there.
    TPatientInformation expected = f.OpenTest().Test();
    expected.CalcHeartRateZones(f.Workouts().WorkoutZoneMethod, 50, 60, 70, 80, 90, f.Workouts().UsePredictedMaxHR);
    for (int z = 0; z < kZoneCount; ++z)
        EXPECT_EQ(r.HR_Zone[z].Low, expected.TestRecord.HR_Zone[z].Low) << z;
    EXPECT_EQ(Text("lblVO2Anaerobic"), expected.ThresholdValueText(tvAtVO2, QStringLiteral("*****")));
    EXPECT_EQ(Text("lblHRAnaerobic"), FormatC("%d", r.Filtered_15_Second_Data[at + 4].HR));
    const QList<QPointF> s1 = f.Results().seriesS1->Points(), s2 = f.Results().seriesS2->Points();
    // Redrawing the plots keeps the V-slope split and the marker, so the user's index outlives a
    // redraw.
    f.actnDrawPlotsVO2->trigger();
    EXPECT_EQ(f.Results().seriesS1->Points(), s1);
    EXPECT_EQ(f.Results().seriesS2->Points(), s2);
    EXPECT_EQ(TimeToSampleIndex(f.Results().seriesAT->X0), at + 4);

    // Letting go on the detected sample stores "not set" again.
    Mouse(f.Results().chartAT, QEvent::MouseButtonPress, AtSample(at + 4));
    Mouse(f.Results().chartAT, QEvent::MouseButtonRelease, AtSample(at));
    EXPECT_EQ(r.Usr_AT_Index, 0);

    // A right-button press starts no drag; its release only refreshes.
    f.OpenTest().SetModified(false);
    Mouse(f.Results().chartAT, QEvent::MouseButtonPress, AtSample(at), Qt::RightButton);
    EXPECT_FALSE(f.Results().DraggingAT);
    Mouse(f.Results().chartAT, QEvent::MouseButtonRelease, AtSample(at + 2), Qt::RightButton);
    EXPECT_EQ(r.Usr_AT_Index, 0);
    EXPECT_EQ(f.OpenTest().Modified(), 0);

    // The VT marker, dragged on the RER chart, cannot pass the AT.
    ShowOnly(2);
    const auto rqX = [&f](int i) { return f.Results().chartRQ_2->XValueToScreen(SampleIndexToTime(i), f.Results().seriesRQ_2->Series()); };
    Mouse(f.Results().chartRQ_2, QEvent::MouseButtonPress, rqX(vt));
    ASSERT_TRUE(f.Results().DraggingVT);
    Mouse(f.Results().chartRQ_2, QEvent::MouseMove, rqX(at + 2));
    EXPECT_EQ(TimeToSampleIndex(f.Results().seriesVT->X0), vt);
    Mouse(f.Results().chartRQ_2, QEvent::MouseMove, rqX(vt + 2));
    Mouse(f.Results().chartRQ_2, QEvent::MouseButtonRelease, rqX(vt + 2));
    EXPECT_EQ(r.Usr_VT_Index, vt + 2);
    EXPECT_EQ(Text("lblHRVT"), FormatC("%d", r.Filtered_15_Second_Data[vt + 2].HR));

    // Reset puts both back on the detected samples.
    f.actnResetATVT->trigger();
    EXPECT_EQ(r.Usr_VT_Index, 0);
    EXPECT_DOUBLE_EQ(f.Results().seriesVT->X0, SampleIndexToTime(vt));
}

TEST_F(ResultsDisplayTest, MarkerReleasedBeyondTheSamplesStaysOnTheLast)
{
    // No recovery: the Ve/VO2 chart ends on the last sample, so its right edge lies beyond it.
    Show(*form, Exercise(true, 30, 0), true);
    ShowOnly(1);
    TMainForm &f = *form;
    const int at = f.OpenTest().Test().TestRecord.AT_Index;
    Mouse(f.Results().chartAT, QEvent::MouseButtonPress, AtSample(at));
    ASSERT_TRUE(f.Results().DraggingAT);
    const int edge = f.Results().chartAT->viewport()->width() - 1;
    ASSERT_GT(TimeToSampleIndex(f.Results().seriesVeVO2_1->XScreenToValue(edge)), 29);
    // A release beyond the samples stores and draws index 29, and the labels read that sample.
    Mouse(f.Results().chartAT, QEvent::MouseButtonRelease, edge);
    EXPECT_EQ(f.OpenTest().Test().TestRecord.Usr_AT_Index, 29);
    EXPECT_DOUBLE_EQ(f.Results().seriesAT->X0, SampleIndexToTime(29));
    EXPECT_EQ(Text("lblHRAnaerobic"), FormatC("%d", f.OpenTest().Test().TestRecord.Filtered_15_Second_Data[29].HR));
}

TEST_F(ResultsDisplayTest, DraggingOnTheVSlopeChartMovesTheATBySample)
{
    Show(*form, Exercise(true), true);
    // Leaves the V-slope chart alone in view. Its x axis is VO2 per kg, and AT_VO2 is stored in
    // tenths, hence the × 0.1 used to find the marker.
    ShowOnly(9);
    TMainForm &f = *form;
    const TPatientInformation &t = f.OpenTest().Test();
    const int at = t.TestRecord.AT_Index;
    const auto vo2X = [&](double v) { return f.Results().chtVCO2vsVO2->XValueToScreen(v, f.Results().seriesVO2vsVCO2->Series()); };
    Mouse(f.Results().chtVCO2vsVO2, QEvent::MouseButtonPress, vo2X(t.TestRecord.AT_VO2 * 0.1));
    ASSERT_TRUE(f.Results().DraggingAT);
    const int target = at + 3;
    // Moving to the VO2 of sample at + 3 moves the AT line to that sample's time.
    Mouse(f.Results().chtVCO2vsVO2, QEvent::MouseMove, vo2X(t.GetSampleValue(target, sqVO2PerKg, false)));
    EXPECT_DOUBLE_EQ(f.Results().seriesAT->X0, SampleIndexToTime(target));
    Mouse(f.Results().chtVCO2vsVO2, QEvent::MouseButtonRelease, vo2X(t.GetSampleValue(target, sqVO2PerKg, false)));
    EXPECT_EQ(t.TestRecord.Usr_AT_Index, target);
    EXPECT_FALSE(f.Results().DraggingAT);
}

TEST_F(ResultsDisplayTest, LiveTestKeepsItsThresholds)
{
    // The test is set as running and not loaded, with thresholds set directly. Refreshing the
    // filters must keep AT_Index 5 and AT_HeartRate 85 and still draw all 40 samples.
    TPatientInformation live = Exercise(true);
    live.TestRecord.AT_Index = 5;
    live.TestRecord.AT_HeartRate = 85;
    form->OpenTest().Test() = live;
    form->LiveRun().SetRunning(true);
    form->OpenTest().SetLoaded(false);
    form->CO2Mode = true;
    form->SetDisplayMode(4);
    form->actnUpdateFilters->trigger();
    EXPECT_EQ(form->OpenTest().Test().TestRecord.AT_Index, 5);
    EXPECT_EQ(form->OpenTest().Test().TestRecord.AT_HeartRate, 85);
    EXPECT_EQ(form->Results().seriesVO2_1->Count(), 40);
    // Nothing happens without a test.
    form->LiveRun().SetRunning(false);
    form->Results().seriesVO2_1->Clear();
    form->actnUpdateFilters->trigger();
    EXPECT_EQ(form->Results().seriesVO2_1->Count(), 0);
}

// The recovery line stands where recovery starts and nowhere while the test is still in
// exercise, live or stored; it never shows in the legend, whatever the display modes were.
TEST_F(ResultsDisplayTest, RecoveryLineStandsOnlyWhereRecoveryStarts)
{
    TMainForm &f = *form;
    // Each row is samples, samples in recovery, whether running, and whether the line is expected;
    // with 40 and 8, the line stands on sample 40 − 8 − 1 = 31.
    const struct {
        int samples, recovery;
        bool running;
        bool line;
    } rows[] = {{40, 8, false, true}, {40, 0, false, false}, {12, 0, true, false}, {12, 3, true, true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << row.samples << " samples, " << row.recovery << " in recovery");
        // Each row starts from mode 1, so earlier modes cannot leave a legend entry behind.
        f.SetDisplayMode(1);
        Show(f, Exercise(true, row.samples, row.recovery), true);
        f.LiveRun().SetRunning(row.running);
        f.actnUpdateFilters->trigger();
        EXPECT_EQ(f.Results().seriesRecovery->Active(), row.line);
        EXPECT_EQ(f.Results().seriesRecovery->Series()->isVisible(), row.line);
        if (row.line) {
            EXPECT_DOUBLE_EQ(f.Results().seriesRecovery->X0, SampleIndexToTime(row.samples - row.recovery - 1));
        }
        // Collects only the visible markers; the recovery line must never be among them.
        QStringList legend;
        for (QLegendMarker *m : f.Results().chartTrend->Chart()->legend()->markers())
            if (m->isVisible())
                legend << m->label();
        EXPECT_EQ(legend, QStringList({"VO2", "VCO2", "Heart Rate"}));
    }
}

// A printed chart lists what its chart on screen lists, also when the chart was never shown:
// the V-slope guide lines and the recovery line stay out, the threshold markers are listed.
TEST_F(ResultsDisplayTest, PrintedChartsListWhatTheWindowLists)
{
    Show(*form, Exercise(true, 40, 8), true);
    const struct {
        TChart *chart;
        QStringList listed;
    } rows[] = {{form->Results().chtVCO2vsVO2, {"VCO2 vs VO2"}},
                {form->Results().chartTrend, {"VO2", "VCO2", "Heart Rate"}},
                {form->Results().chartAT, {"Ve / VO2", "Ve / VCO2", "Heart Rate", "AT", "AeT"}}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.chart->Title().toStdString());
        // The chart is copied into a 500 × 320 report chart and painted on a page image, and only
        // then are the legend entries read; a series counts as listed when its entry rectangle is
        // not empty.
        TReportChart printable(0, 0, 500, 320);
        CopyChart(*row.chart, printable.Chart());
        QImage page(600, 400, QImage::Format_RGB32);
        QPainter painter(&page);
        printable.Paint(painter);
        painter.end();
        QStringList listed;
        for (QAbstractSeries *series : printable.Chart().Chart()->series())
            if (!printable.Chart().LegendEntryRect(series).isEmpty())
                listed << series->name();
        EXPECT_EQ(listed, row.listed);
    }
}

TEST_F(ResultsDisplayTest, DetectionLevelAndModeRecomputeTheThreshold)
{
    Show(*form, Exercise(true), true);
    // The expected AT index comes from filtering a copy of the test and running the detection on
    // it in Ve/VO2 mode, for comparison with the dialog's result.
    TPatientInformation expected = form->OpenTest().Test();
    FilterSamples(expected.TestRecord, true, true, true);
    FindAnaerobicThreshold(expected.TestRecord, 0, 40, tmVeVO2, 100);
    {
        DialogAnswers answers(prompter);
        answers.On<TdlgATLevel>([](TdlgATLevel *d) {
            d->eATLevel->setValue(1.0);
            return int(QDialog::Accepted);
        });
        form->actnSetThreshold->trigger();
        EXPECT_EQ(answers.Shown(), 1);
    }
    // The dialog was accepted with level 1.0, which is stored and gives the expected AT index.
    EXPECT_FLOAT_EQ(form->ATThresholdLevel, 1.0f);
    EXPECT_EQ(form->OpenTest().Test().TestRecord.AT_Index, expected.TestRecord.AT_Index);
    {
        DialogAnswers answers(prompter);
        answers.On<TdlgATLevel>([](TdlgATLevel *d) {
            d->eATLevel->setValue(2.5);
            return int(QDialog::Rejected);
        });
        // A rejected dialog keeps the earlier level even though its spin box was changed to 2.5.
        form->actnSetThreshold->trigger();
        EXPECT_EQ(answers.Shown(), 1);
    }
    EXPECT_FLOAT_EQ(form->ATThresholdLevel, 1.0f);

    // Detection modes are exclusive. RER mode disables setting the threshold level and gives the
    // AT found by tmRER detection on the copy.
    form->actnATDetectionModeRQ->trigger();
    EXPECT_TRUE(form->actnATDetectionModeRQ->isChecked());
    EXPECT_FALSE(form->actnATDetectionModeThreshold->isChecked());
    EXPECT_FALSE(form->actnSetThreshold->isEnabled());
    FindAnaerobicThreshold(expected.TestRecord, 0, 40, tmRER, 100);
    EXPECT_EQ(form->OpenTest().Test().TestRecord.AT_Index, expected.TestRecord.AT_Index);
    form->actnATDetectionModeThreshold->trigger();
    EXPECT_TRUE(form->actnATDetectionModeThreshold->isChecked());
    EXPECT_FALSE(form->actnATDetectionModeRQ->isChecked());
    EXPECT_TRUE(form->actnSetThreshold->isEnabled());
}

TEST_F(ResultsDisplayTest, VO2MaxExtrapolation)
{
    // The AT is 150 bpm at 35.0 and the maximum 170 bpm at 40.0, both in tenths; the dialog
    // proposes an estimated maximum of 180.
    Show(*form, Exercise(true), true);
    form->OpenTest().Test().TestRecord.AT_HeartRate = 150;
    form->OpenTest().Test().TestRecord.AT_VO2 = 350;
    form->OpenTest().Test().TestRecord.MAX_HeartRate = 170;
    form->OpenTest().Test().TestRecord.MAX_VO2 = 400;
    form->actnVO2MaxExtrap->trigger();
    TdlgExtrap *d = &form->Dialog<TdlgExtrap>();
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->eEstMaxHR->value(), 180);
    // 35 + (40 - 35) × (180 - 150) / (170 - 150)
    EXPECT_EQ(d->eExtrVO2->text(), QStringLiteral("42.5"));
    d->eEstMaxHR->setValue(160);
    // 35 + 5 × (160 − 150) / 20 = 37.5; at 150, equal to the AT heart rate, the field shows two
    // spaces.
    EXPECT_EQ(d->eExtrVO2->text(), QStringLiteral("37.5"));
    d->eEstMaxHR->setValue(150);
    EXPECT_EQ(d->eExtrVO2->text(), QStringLiteral("  "));
}

TEST_F(ResultsDisplayTest, TrendExportWritesTheLayoutOfTheDisplayMode)
{
    Show(*form, Exercise(true), true);
    const QString target = folder.filePath(QStringLiteral("trend"));
    // The save name is scripted, and the proposed name is built from the patient name, test type,
    // test id and date and time.
    prompter.saveFileNames = {target};
    form->actnExportTrendExecute();
    ASSERT_EQ(prompter.proposedSaveFileNames.size(), 1);
    EXPECT_TRUE(prompter.proposedSaveFileNames[0].endsWith(QStringLiteral("/John Smith Treadmill 12 2016 05 04 13 22")));
    // A chosen name without an extension gets ".tsv" added.
    QFile file(target + QStringLiteral(".tsv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Two header lines, 40 rows, then an empty piece after the final CRLF; each line keeps its CR
    // because the split is on LF alone.
    ASSERT_EQ(lines.size(), 2 + 40 + 1);
    EXPECT_EQ(lines[0], "Time\tHR\tVO2\tVO2\tVCO2\tVCO2\tVe/VO2\tVe/VCO2\tVe\tFeO2\tFeCO2\tRER\tMode\r");
    EXPECT_EQ(lines[1], "sec\tbpm\tml/min\tml/kg/min\tml/min\tml/kg/min\t\t\tLPM\t%\t%\r");
    // In this layout FeCO2 is padded to eight characters.
    EXPECT_EQ(lines[2], "  0:15\t70\t600\t7.5\t468\t5.8\t28.00\t29.50\t16.00\t16.50\t    3.80\t0.78\tTesting\r");
    EXPECT_EQ(lines[2 + 32].right(9), "Recovery\r");
    EXPECT_EQ(lines[2 + 39].left(7), " 10:00\t");
    EXPECT_EQ(lines[42], "");

    // An RMR test without CO2, and a test without samples: two lines only.
    EXPECT_EQ(TrendExportText(Rmr(false, 1), 1),
              QByteArray("Time\tHR\tVO2\tVO2\tVe/VO2\tFeO2\tMode\r\nsec\tbpm\tml/min\tml/kg/min\t\t%\r\n"
                         "  0:15\t62\t240\t3.0\t26.00\t17.10\tTesting\r\n"));
    // RMR with CO2: FeCO2 at its natural width, and no RER column.
    EXPECT_EQ(TrendExportText(Rmr(true, 1), 3),
              QByteArray("Time\tHR\tVO2\tVO2\tVCO2\tVCO2\tVe/VO2\tVe/VCO2\tFeO2\tFeCO2\tMode\r\n"
                         "sec\tbpm\tml/min\tml/kg/min\tml/min\tml/kg/min\t\t\t%\t%\r\n"
                         "  0:15\t62\t240\t3.0\t196\t2.5\t26.00\t31.00\t17.10\t3.50\tTesting\r\n"));
    EXPECT_EQ(TrendExportText(Exercise(false, 0, 0), 2),
              QByteArray("Time\tHR\tVO2\tVO2\tVe/VO2\tVe\tFeO2\tMode\r\nsec\tbpm\tml/min\tml/kg/min\t\tLPM\t%\r\n"));
    // No name: the proposal starts with the test type.
    TPatientInformation anonymous = Rmr(false);
    // With no name, the proposal begins with the test type.
    anonymous.Patient = TNameSpace();
    EXPECT_EQ(TrendExportFileName(anonymous), QStringLiteral("RMR 12 2016 05 04 13 22"));
    // A name that holds path characters proposes a file in the chosen folder, not elsewhere.
    anonymous.Patient = TNameSpace{QStringLiteral("A/n*n"), QStringLiteral("..\\Lee: <x>?|"), 0};
    // Running the name through RemoveInvalidFileNameChars leaves it unchanged, so no path
    // characters remain in it.
    EXPECT_EQ(TrendExportFileName(anonymous), RemoveInvalidFileNameChars(TrendExportFileName(anonymous)));
    EXPECT_FALSE(TrendExportFileName(anonymous).contains(QLatin1Char('/')));
    EXPECT_TRUE(TrendExportFileName(anonymous).endsWith(QStringLiteral("RMR 12 2016 05 04 13 22")));
    // An existing extension is kept; a dot inside a name followed by a space is not taken as one,
    // so ".tsv" is still added.
    EXPECT_EQ(TrendExportPath(QStringLiteral("/a/b.txt")), QStringLiteral("/a/b.txt"));
    EXPECT_EQ(TrendExportPath(QStringLiteral("/a/John Q. Smith RMR")), QStringLiteral("/a/John Q. Smith RMR.tsv"));
}

TEST_F(ResultsDisplayTest, TrendExportReportsAFailedWriteAndReplacesOnlyWhenComplete)
{
    // An existing file is replaced with the complete export, and no message is shown.
    Show(*form, Exercise(false), false);
    const QString existing = folder.filePath(QStringLiteral("old.tsv"));
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old contents\r\n");
    }
    prompter.saveFileNames = {existing};
    form->actnExportTrendExecute();
    QFile replaced(existing);
    ASSERT_TRUE(replaced.open(QIODevice::ReadOnly));
    EXPECT_EQ(replaced.readAll(), TrendExportText(form->OpenTest().Test(), 2));
    EXPECT_TRUE(prompter.asked.isEmpty());

    // A folder that is a file: nothing can be written, and the user is told.
    const QString blocked = existing + QStringLiteral("/trend.tsv");
    prompter.saveFileNames = {blocked};
    form->actnExportTrendExecute();
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].kind, PromptKind::Error);
    EXPECT_EQ(prompter.asked[0].text, QStringLiteral("ERROR:  Could not export file."));

    // Cancel: no file, no message.
    form->actnExportTrendExecute();
    EXPECT_EQ(prompter.asked.size(), 1);
}

TEST_F(ResultsDisplayTest, CopyTakesTheTableOrTheChosenChart)
{
    Show(*form, Exercise(true), true);
    // The clipboard is cleared first, so an empty result proves nothing was copied.
    QApplication::clipboard()->clear();
    ShowOnly(-1);
    form->actnCopy->trigger();
    EXPECT_TRUE(QApplication::clipboard()->text().isEmpty());
    EXPECT_TRUE(QApplication::clipboard()->image().isNull());

    ShowOnly(3);
    form->actnCopy->trigger();
    EXPECT_FALSE(QApplication::clipboard()->image().isNull());

    ShowOnly(-2);
    form->actnCopy->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), form->Results().reTable->toPlainText());
}

TEST_F(ResultsDisplayTest, TestReadFromAFileShowsAsTheRecordItCameFrom)
{
    const TPatientInformation original = Exercise(true);
    const QString path = folder.filePath(QStringLiteral("smith.rz3"));
    ASSERT_TRUE(original.SaveToFile(path));
    TPatientInformation loaded;
    // LoadFromFile's result doubles as the CO2 flag for Show; the round trip must draw the same
    // table and panel values as the record it came from.
    const bool co2 = loaded.LoadFromFile(path);
    EXPECT_TRUE(co2);
    Show(*form, loaded, co2);
    const QString fromFile = form->Results().reTable->toPlainText();
    const QString panel = Text("lblVO2Peak") + Text("lblHRAnaerobic") + Text("lbl2MinRecHR");
    Show(*form, original, true);
    EXPECT_EQ(form->Results().reTable->toPlainText(), fromFile);
    EXPECT_EQ(Text("lblVO2Peak") + Text("lblHRAnaerobic") + Text("lbl2MinRecHR"), panel);
}

TEST_F(ResultsDisplayTest, DisplayModeChoosesSeriesAndAxisTitles)
{
    TMainForm &f = *form;
    // Both options are off, so the mode-4 checks after the loop see their effect. Each row gives
    // the mode, which of VCO2, RER and heart rate are active, whether the right axis shows, and
    // both titles.
    f.PlotOptions.HRPlotShowVCO2 = false;
    f.PlotOptions.ATPlotShowHeartRate = false;
    struct Row { int mode; bool vco2, rq, hr, rightShown; const char *right, *left; };
    const Row rows[] = {
        {1, false, false, false, false, "RER", "VO2 ml/min"},
        {3, true, true, false, true, "RER", "VO2 ml/min"},
        {2, false, false, true, true, "Heart Rate beats/min", "VO2 ml/kg/min"},
        {4, true, false, true, true, "Heart Rate beats/min", "VO2 ml/kg/min"},
    };
    for (const Row &r : rows) {
        f.SetDisplayMode(r.mode);
        EXPECT_EQ(f.Results().seriesVCO2_1->Active(), r.vco2) << r.mode;
        EXPECT_EQ(f.Results().seriesRQ_1->Active(), r.rq) << r.mode;
        EXPECT_EQ(f.Results().seriesHR_1->Active(), r.hr) << r.mode;
        // Whenever heart rate is not plotted, the recovery line stays inactive as well.
        if (!r.hr) {
            EXPECT_FALSE(f.Results().seriesRecovery->Active()) << r.mode;
        }
        EXPECT_EQ(TChart::AxisShown(f.Results().chartTrend->RightAxis()), r.rightShown) << r.mode;
        // Mode 1 still titles its hidden right axis "RER".
        EXPECT_EQ(f.Results().chartTrend->RightAxis()->titleText(), QString::fromLatin1(r.right)) << r.mode;
        EXPECT_EQ(f.Results().chartTrend->LeftAxis()->titleText(), QString::fromLatin1(r.left)) << r.mode;
    }
    // Mode 4 with the plot options: no VCO2 per beat, no heart rate on the Ve/VO2 chart.
    EXPECT_FALSE(f.Results().seriesVCO2HR_2->Active());
    EXPECT_TRUE(f.Results().seriesHR_2->Active());
    EXPECT_FALSE(f.Results().seriesHR_3->Active());
    EXPECT_FALSE(TChart::AxisShown(f.Results().chartAT->RightAxis()));
    EXPECT_TRUE(f.Results().seriesVEvsVCO2_1->Active());
    EXPECT_TRUE(f.Results().seriesHRvsVCO2->Active());
    // Mode 2 has no CO2, so both Ve/VCO2 series turn inactive.
    f.SetDisplayMode(2);
    EXPECT_FALSE(f.Results().seriesVEvsVCO2_1->Active());
    EXPECT_FALSE(f.Results().seriesVeVCO2_1->Active());

    // The signal colours reach the markers and the workload series when they are applied.
    f.SignalColors.ATColor = clFuchsia;
    f.SignalColors.SpeedColor = clYellow;
    f.actnUpdateColors->trigger();
    // clFuchsia reaches the AT marker's pen as Qt::magenta, the same colour.
    EXPECT_EQ(f.Results().seriesAutoAT_4->Series()->pen().color(), QColor(Qt::magenta));
    EXPECT_EQ(f.Results().seriesSpeed->Color(), clYellow);
    EXPECT_EQ(f.Results().seriesSpeed1->Color(), clYellow);
}

TEST_F(ResultsDisplayTest, SubstrateTableOfTheHiddenSheet)
{
    form->Results().Button1->click();
    const QStringList lines = form->Results().Memo1->toPlainText().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 32);
    EXPECT_EQ(lines[0], QStringLiteral("RQ        pCarb   pFat      gCarb    gFat"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("  0.70"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[31].startsWith(QStringLiteral("  1.00"))) << lines[31].toStdString();
    const float rq = 0.85f;
    EXPECT_TRUE(lines[16].startsWith(FormatC("% 6.2f  % 6.1f", double(rq), double(CarbPercentFromRQ(rq)))))
        << lines[16].toStdString();
}

// A threshold marker set in the rest phase leaves zone bounds stored the wrong way round; the
// zone read-out still gives every range from its smaller number to its larger.
TEST_F(ResultsDisplayTest, ZoneRangesReadLowToHighWithARestPhaseMarker)
{
    Show(*form, Exercise(true), true);
    TPulsavoTestRecord &r = form->OpenTest().Test().TestRecord;
    // The AT's heart rate and calories below the resting ones.
    r.MIN_HeartRate = 78;
    r.MIN_Calories = 300;
    r.AT_HeartRate = 72;
    r.AT_Calories = 168;
    r.VT_HeartRate = 149;
    r.VT_Calories = 760;
    form->Results().UpdateWorkoutZones();
    bool reversedStored = false;
    for (int z = 0; z < kZoneCount; ++z)
        reversedStored = reversedStored || r.Cal_Zone[z].Low > r.Cal_Zone[z].High || r.HR_Zone[z].Low > r.HR_Zone[z].High;
    ASSERT_TRUE(reversedStored);
    for (const char *name : {"lblLowZoneHR", "lblLowZoneCals", "lblModZoneHR", "lblModZoneCals", "lblHighZoneHR",
                             "lblHighZoneCals", "lblPeakZoneHR", "lblPeakZoneCals"}) {
        // Each read-out is split on '-' into exactly two numbers, and the first must not exceed
        // the second.
        const QStringList bounds = Text(name).split(QLatin1Char('-'));
        ASSERT_EQ(bounds.size(), 2) << name << " " << Text(name).toStdString();
        EXPECT_LE(bounds[0].toInt(), bounds[1].toInt()) << name << " " << Text(name).toStdString();
    }
}
