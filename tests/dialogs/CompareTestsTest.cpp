#include "DialogsFixture.h"
#include "app/ResultsFixture.h"
#include "common/KeepPdf.h"
#include "common/PageChecks.h"
#include "common/TestRecords.h"

#include "dialogs/ComparisonReport.h"
#include "dialogs/DialogCompareResults.h"
#include "platform/core/EventLoopWait.h"
#include "platform/core/NumberFormat.h"
#include "platform/ui/Chart.h"
#include "platform/ui/ChartSeries.h"
#include "records/GeneralFunctions.h"
#include "records/SampleQuantities.h"
#include "reports/TabularReport.h"

#include <QApplication>
#include <QDir>
#include <QFontMetricsF>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QValueAxis>
#include <cmath>
#include <gtest/gtest.h>

namespace {

class CompareTestsTest : public DialogsFixture
{
protected:
    TdlgCompareTests &Compare() { return form->Dialog<TdlgCompareTests>(); }

    // Test i of the caller's array: serial 7, id 10 + i, its customer, day of March and CO2.
    void Make(int i, int customer, int day, bool co2, int samples = 90)
    {
        TPatientInformation &t = tests[i];
        t.Clear();
        FillRampTest(t, samples, co2);
        t.TestRecord.Serial_Num = 7;
        t.TestRecord.Test_ID = uint16_t(10 + i);
        t.TestRecord.Test_Type = 2;
        t.P_KEY = customer;
        t.Patient.First = customer == 1 ? QStringLiteral("Ann") : QStringLiteral("Cy");
        t.Patient.Last = customer == 1 ? QStringLiteral("Lee") : QStringLiteral("Zed");
        t.Patient.MI = 'Q';
        t.DateTime = day ? EncodeDateTime(2026, 3, day, 10, 0, 0) : 0.0;
    }

    // Runs the comparison, closing it with Back.
    void Run(int count)
    {
        answers.clear();
        Answer<TdlgCompareTests>([](TdlgCompareTests *d) {
            d->actnClose->trigger();
            return d->result();
        });
        EXPECT_TRUE(Compare().Execute(count, tests.get()));
    }

    QStringList Column(int column)
    {
        QStringList cells;
        for (int row = 0; row <= 13; ++row)
            cells << Compare().CellText(column, row);
        return cells;
    }

    std::unique_ptr<TPatientInformation[]> tests = std::make_unique<TPatientInformation[]>(7);
};

// Newest first, equal dates in the caller's order, undated last; one customer leaves out the
// "Name" row; the caller's tests are left as they were.
TEST_F(CompareTestsTest, TableOfOneCustomerAndOfTwo)
{
    Make(0, 1, 5, true);
    Make(1, 1, 7, true);
    Make(2, 1, 0, false);
    Make(3, 1, 5, true);
    const TDateTime before[4] = {tests[0].DateTime, tests[1].DateTime, tests[2].DateTime, tests[3].DateTime};
    Run(4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(tests[i].DateTime, before[i]);
    EXPECT_EQ(tests[0].TestRecord.Filtered_15_Second_Data[10].VO2, 0);   // not analysed in place
    EXPECT_FALSE(Compare().DifferentCustomers);
    EXPECT_EQ(Column(0), (QStringList{"", "Date", "Weight (lbs)", "AeT VO2", "AeT HR", "AT VO2", "AT HR", "Peak VO2",
                                      "Peak HR", "Fitness Level", "Recovery HR 1 Min", "Recovery HR 2 Min", "", ""}));
    const QStringList keys{Compare().CellText(1, 0), Compare().CellText(2, 0), Compare().CellText(3, 0),
                           Compare().CellText(4, 0), Compare().CellText(5, 0)};
    EXPECT_EQ(keys, (QStringList{"7-000011", "7-000010", "7-000013", "7-000012", ""}));
    EXPECT_EQ(Compare().CellText(1, 1), QStringLiteral("Mar 07, 2026"));
    EXPECT_EQ(Compare().CellText(1, 2), QStringLiteral("165 lbs"));
    EXPECT_EQ(Compare().CellText(1, 12), QString());
    // The value rows are the analysed key values of each test.
    for (int slot = 0; slot < 4; ++slot) {
        TPatientInformation &t = Compare().Test(slot);
        EXPECT_EQ(Compare().CellText(slot + 1, 3), t.ThresholdValueText(1, QStringLiteral("*****")));
        EXPECT_EQ(Compare().CellText(slot + 1, 8), t.ThresholdValueText(11, QStringLiteral("*****")));
    }
    EXPECT_NE(Compare().CellText(1, 7), QStringLiteral("*****"));   // peak VO2 found
    // The list shows the same table: a column per test, thirteen rows.
    QTreeWidget *list = Compare().ListView;
    EXPECT_EQ(list->columnCount(), 5);
    EXPECT_EQ(list->headerItem()->text(1), QStringLiteral("7-000011"));
    ASSERT_EQ(list->topLevelItemCount(), 13);
    EXPECT_EQ(list->topLevelItem(1)->text(0), QStringLiteral("Weight (lbs)"));
    EXPECT_EQ(list->topLevelItem(1)->text(4), QStringLiteral("165 lbs"));

    // Two customers, metric: the "Name" row, weights in kg.
    form->UseMetricUnits = true;
    Make(1, 2, 7, true);
    Run(2);
    EXPECT_TRUE(Compare().DifferentCustomers);
    EXPECT_EQ(Column(1).mid(0, 4), (QStringList{"7-000011", "Mar 07, 2026", "Cy Zed", "75.0 kg"}));
    EXPECT_EQ(Compare().RowTitle(3), QStringLiteral("Weight (kg)"));
    EXPECT_EQ(Compare().RowTitle(12), QStringLiteral("Recovery HR 2 Min"));
    EXPECT_EQ(Column(3), QStringList(14));
}

// One series per test and group; VCO2 only with CO2 data, the ventilation series only before
// recovery; the axes span every test.
TEST_F(CompareTestsTest, SeriesAndAxes)
{
    Make(0, 1, 5, true);
    Make(1, 2, 7, false, 60);
    Run(2);
    const struct {
        int group, slot, points;
        bool active;
    } cases[] = {
        {TdlgCompareTests::sgVO2, 0, 60, true},     // slot 0 is the newer, 60-sample test
        {TdlgCompareTests::sgVCO2, 0, 0, false},
        {TdlgCompareTests::sgVeVCO2, 0, 0, false},
        {TdlgCompareTests::sgVeVO2, 0, 60, true},
        {TdlgCompareTests::sgVO2, 1, 90, true},
        {TdlgCompareTests::sgVCO2, 1, 90, true},
        {TdlgCompareTests::sgVeVO2, 1, 80, true},   // recovery from sample 80
        {TdlgCompareTests::sgVeVCO2, 1, 80, true},
        {TdlgCompareTests::sgVe, 1, 80, true},
        {TdlgCompareTests::sgVO2HR, 1, 80, true},
        {TdlgCompareTests::sgVO2, 2, 0, false},
    };
    for (const auto &c : cases) {
        TChartSeries *s = Compare().Series[c.group][c.slot];
        EXPECT_EQ(s->Count(), c.points) << c.group << "/" << c.slot;
        EXPECT_EQ(s->Active(), c.active) << c.group << "/" << c.slot;
    }
    EXPECT_EQ(Compare().Series[TdlgCompareTests::sgVO2][1]->Title(), QStringLiteral("VO2 7-000010"));
    EXPECT_EQ(Compare().Series[TdlgCompareTests::sgVCO2][1]->Color(), TColor(0x800000));
    EXPECT_EQ(Compare().Series[TdlgCompareTests::sgVO2][0]->Color(), TColor(0x0000FF));

    TPatientInformation &co2 = Compare().Test(1);
    const double top = std::max(co2.SampleMaximum(sqVO2PerKg, false, true), co2.SampleMaximum(sqVCO2PerKg, false, true));
    EXPECT_DOUBLE_EQ(Compare().chtVO2Comp->BottomAxis()->max(), SampleIndexToTime(89) * 1.05);
    EXPECT_NEAR(Compare().chtVO2Comp->LeftAxis()->max(), std::max(top, double(Compare().Test(0).SampleMaximum(sqVO2PerKg, false, true))) * 1.1, 1e-4);
    for (TChart *chart : {Compare().chtVO2Comp, Compare().chtVeVO2Comp, Compare().chtVeComp, Compare().chtVO2HRComp})
        EXPECT_LT(chart->LeftAxis()->min(), chart->LeftAxis()->max()) << chart->Title().toStdString();

    // Nothing to compare: row titles only, no series, and axes the right way up.
    Run(0);
    EXPECT_EQ(Compare().ListView->columnCount(), 1);
    EXPECT_EQ(Compare().ListView->topLevelItemCount(), 13);
    EXPECT_EQ(Compare().RowTitle(2), QStringLiteral("Weight (lbs)"));
    for (int g = 0; g < TdlgCompareTests::kSeriesGroups; ++g)
        for (int s = 0; s < TdlgCompareTests::kMaxTests; ++s)
            EXPECT_FALSE(Compare().Series[g][s]->Active());
    for (TChart *chart : {Compare().chtVO2Comp, Compare().chtVeVO2Comp, Compare().chtVeComp, Compare().chtVO2HRComp}) {
        EXPECT_LT(chart->LeftAxis()->min(), chart->LeftAxis()->max());
        EXPECT_LT(chart->BottomAxis()->min(), chart->BottomAxis()->max());
    }
}

// The printed comparison: title, 13 table rows and four charts, as PDF and as pictures.
TEST_F(CompareTestsTest, PrintsTableAndChartsToPdf)
{
    for (int i = 0; i < 5; ++i)
        Make(i, 1 + i % 2, 3 + i, i != 2, 60 + 8 * i);
    Run(5);
    TrptCompare &report = form->ReportForm<TrptCompare>();
    report.Fill(Compare(), QString(), QString());
    QTemporaryDir dir;
    const QString pdf = QDir(dir.path()).filePath(QStringLiteral("compare.pdf"));
    ASSERT_TRUE(report.Report.ExportPdf(pdf));
    const QList<QImage> pages = report.Report.RenderImages();
    EXPECT_EQ(PdfPageCount(pdf), pages.size());
    ASSERT_GE(pages.size(), 2);
    // Each pass starts again at row 0: the last row printed is row 12 of the table.
    EXPECT_EQ(report.RowCounter, 13);
    EXPECT_EQ(report.ChartCounter, 4);
    EXPECT_EQ(report.lblTab[0]->Text(), Compare().CellText(0, 12));
    EXPECT_EQ(report.lblTab[5]->Text(), Compare().CellText(5, 12));
    EXPECT_TRUE(Inked(pages[0], QRect(40, 160, 600, 300)));   // the table
    EXPECT_TRUE(Inked(pages.last(), QRect(60, 60, 600, 300)));   // a chart
    const QString shots = qEnvironmentVariable("PULSAVO_SCREENSHOT_DIR");
    if (!shots.isEmpty())
        QFile::copy(pdf, QDir(shots).filePath(QStringLiteral("compare.pdf")));
}

// The recovery percent is rounded once, and reads the same in the comparison, on the results
// panel and on the printed results of the same test.
TEST_F(CompareTestsTest, RecoveryPercentReadsTheSameEverywhere)
{
    Make(0, 1, 5, true);
    Make(1, 1, 6, true);
    const int max = 185, min = 62;
    tests[0].TestRecord.MAX_HeartRate = max;
    tests[0].TestRecord.MIN_HeartRate = min;
    // A recovery heart rate whose percent lies just above a whole number, where rounding twice
    // would push it one up.
    int rec = max - 1;
    while (rec > min && std::fmod((max - rec) * 100.0 / (max - min), 1.0) >= 0.4)
        --rec;
    ASSERT_GT(rec, min);
    const int percent = int(std::floor((max - rec) * 100.0 / (max - min)));
    const QString expected = FormatC("%d (%d%%)", rec, percent);
    tests[0].TestRecord.Rec_1_HR = int16_t(rec);
    Run(2);
    EXPECT_EQ(Compare().CellText(2, 10), expected);   // the older test is the second column

    ResultsFixture::Show(*form, tests[0], true);
    EXPECT_EQ(form->findChild<QLabel *>(QStringLiteral("lbl1MinRecHR"))->text(), expected);
    TPatientInformation copy = form->OpenTest().Test();
    TTabularRpt &report = form->ReportForm<TTabularRpt>();
    report.FillTabularReport(copy, QString(), QString(), form->ReportInputs(), false);
    EXPECT_EQ(report.lbl1MinRecHR->Text(), expected);
}

// The legends carry check boxes: a click on a test's entry hides its series and a second one
// shows it again; the VCO2 ventilatory equivalent, listed but off, comes in by its box. Every
// entry keeps its whole text, five tests' worth of them too.
TEST_F(CompareTestsTest, LegendCheckBoxesHideAndShowATestsSeries)
{
    for (int i = 0; i < 5; ++i)
        Make(i, 1 + i % 2, 3 + i, i != 2, 60 + 8 * i);
    form->PlotOptions.ATPlotShowVeVCO2 = false;
    auto click = [](TChart *chart, const QPoint &at) {
        QMouseEvent press(QEvent::MouseButtonPress, at, chart->viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(chart->viewport(), &press);
    };
    auto wholeTexts = [](TChart *chart, TChartSeries *const *series) {
        const QFontMetricsF metrics(chart->Chart()->legend()->font());
        for (int slot = 0; slot < TdlgCompareTests::kMaxTests; ++slot) {
            const QRect entry = chart->LegendEntryRect(series[slot]->Series());
            if (!entry.isEmpty()) {
                EXPECT_GE(entry.width(), metrics.horizontalAdvance(series[slot]->Title())) << series[slot]->Title().toStdString();
            }
        }
    };
    answers.clear();
    Answer<TdlgCompareTests>([&](TdlgCompareTests *d) {
        d->resize(800, 560);
        d->show();
        d->TabSet->setCurrentIndex(1);
        WaitProcessingEvents(50);
        TChart *vo2Chart = d->chtVO2Comp;
        TChartSeries *vo2 = d->Series[TdlgCompareTests::sgVO2][0];
        const QRect entry = vo2Chart->LegendEntryRect(vo2->Series());
        EXPECT_FALSE(entry.isEmpty());
        click(vo2Chart, entry.center());
        EXPECT_FALSE(vo2->Active());
        EXPECT_EQ(vo2Chart->LegendEntryRect(vo2->Series()), entry);   // still listed, unchecked
        click(vo2Chart, entry.center());
        EXPECT_TRUE(vo2->Active());
        wholeTexts(vo2Chart, d->Series[TdlgCompareTests::sgVO2]);
        wholeTexts(vo2Chart, d->Series[TdlgCompareTests::sgVCO2]);

        d->TabSet->setCurrentIndex(2);
        WaitProcessingEvents(50);
        TChartSeries *vevco2 = d->Series[TdlgCompareTests::sgVeVCO2][0];
        EXPECT_FALSE(vevco2->Active());
        const QRect listed = d->chtVeVO2Comp->LegendEntryRect(vevco2->Series());
        EXPECT_FALSE(listed.isEmpty());
        click(d->chtVeVO2Comp, listed.center());
        EXPECT_TRUE(vevco2->Active());
        EXPECT_TRUE(d->chtVeVO2Comp->LegendEntryRect(d->Series[TdlgCompareTests::sgVeVCO2][2]->Series()).isEmpty());
        d->hide();
        return int(QDialog::Accepted);
    });
    Compare().Execute(5, tests.get());
}

// The printed comparison of one customer's tests names the customer, whose name the table
// leaves out; its chart legends keep their whole texts and leave out a series switched off.
TEST_F(CompareTestsTest, PrintedComparisonNamesTheCustomerAndKeepsLegendsReadable)
{
    for (int i = 0; i < 5; ++i)
        Make(i, 1, 3 + i, i != 2, 60 + 8 * i);
    const QString longName = QStringLiteral("Bartholomew-Maximilian Alexander-Konstantin Fetherstonehaugh");
    ASSERT_EQ(longName.size(), 60);
    for (int i = 0; i < 5; ++i)
        tests[i].Patient.Last = longName;
    // Printed without a look at the charts: their pages were never shown.
    Run(5);
    Compare().Series[TdlgCompareTests::sgVO2HR][1]->SetActive(false);
    TrptCompare &report = form->ReportForm<TrptCompare>();
    report.Fill(Compare(), QString(), QString());
    const QList<QImage> pages = report.Report.RenderImages();
    ASSERT_FALSE(pages.isEmpty());
    EXPECT_EQ(report.lblCustomer->Text(), QStringLiteral("Customer: Ann Q ") + longName);
    // The last chart printed is the VO2/HR chart.
    TChart &printed = report.QRChart1->Chart();
    const QFontMetricsF metrics(printed.Chart()->legend()->font());
    int listed = 0;
    for (QAbstractSeries *series : printed.Chart()->series()) {
        const QRect entry = printed.LegendEntryRect(series);
        if (entry.isEmpty())
            continue;
        ++listed;
        EXPECT_GE(entry.width(), metrics.horizontalAdvance(series->name())) << series->name().toStdString();
        EXPECT_TRUE(series->isVisible()) << series->name().toStdString();
    }
    EXPECT_EQ(listed, 4);
    KeepPdf(report.Report, QStringLiteral("compare-long-name"));

    // Tests of two customers: the table's "Name" row names them, the line is left out.
    Make(1, 2, 4, true);
    Run(5);
    report.Fill(Compare(), QString(), QString());
    EXPECT_TRUE(report.lblCustomer->Text().isEmpty());
}

// A picture of the comparison for looking at by eye: run with PULSAVO_SCREENSHOT_DIR set.
TEST_F(CompareTestsTest, SavesComparisonPictures)
{
    const QString dir = qEnvironmentVariable("PULSAVO_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "PULSAVO_SCREENSHOT_DIR not set";
    for (int i = 0; i < 5; ++i)
        Make(i, 1 + i % 2, 3 + i, i != 2, 60 + 8 * i);
    answers.clear();
    Answer<TdlgCompareTests>([&](TdlgCompareTests *d) {
        d->resize(800, 560);
        d->show();
        for (int page = 0; page < 5; ++page) {
            d->TabSet->setCurrentIndex(page);
            WaitProcessingEvents(150);
            d->grab().save(QDir(dir).filePath(QStringLiteral("compare-%1.png").arg(page)));
        }
        d->hide();
        return int(QDialog::Accepted);
    });
    Compare().Execute(5, tests.get());
}

} // namespace
