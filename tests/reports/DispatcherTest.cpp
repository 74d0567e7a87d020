#include "ReportWindow.h"
#include "app/ResultsView.h"
#include "app/WorkoutCommands.h"
#include "app/HelpFile.h"
#include "common/FileBytes.h"
#include "common/QtPrinters.h"
#include "common/TempProgramFolder.h"
#include "platform/core/ProgramFolder.h"
#include "platform/ui/Chart.h"
#include "reports/FitnessProfileReport.h"
#include "reports/Report5RW1140.h"
#include "reports/Report5RW1152.h"
#include "reports/Report5RW1163.h"
#include "reports/ReportRMRTabular.h"
#include "reports/TabularReport.h"
#include "platform/core/DateTime.h"

#include <QAction>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>

using Dispatcher = ReportWindow;

// Each print command prints its form through the print dialog into a PDF file and leaves its
// own check mark as the only one of its group.
TEST_F(Dispatcher, PrintCommandsPrintTheirFormAndMarkTheirGroup)
{
    QTemporaryDir dir;
    Show(ExerciseFixture(true), true);
    struct Case {
        QAction *command;
        const char *job;
        int minPages;
    } cases[] = {{form->actnPrint5RW1163, "5RW1163", 1},
                 {form->actnPrint5RW1140, "5RW1163", 1},
                 {form->actnPrint5RW1187, "5RW1187", 1},
                 {form->actnPrint5RW1188, "5RW1188", 1},
                 {form->FilePrintFitness, "VO2 Text Report", 1},
                 {form->FilePrintResults, "Pulsavo Tabular Report", 7}};
    const QList<QAction *> rmr = {form->actnPrint5RW1152, form->actnPrintRMRTestResults, form->actnPrintRMRFatResults};
    form->actnPrintRMRTestResults->setChecked(true);
    for (const Case &c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.job) + QStringLiteral(".pdf"));
        QFile::remove(path);
        PrintToFile(path);
        prompter.dialogs.clear();
        c.command->trigger();
        EXPECT_EQ(prompter.dialogs, QStringList{QString::fromLatin1(c.job)});
        EXPECT_GE(PdfPageCount(path), c.minPages) << c.job;
        for (QAction *a : {form->FilePrintFitness, form->FilePrintResults, form->actnPrint5RW1163,
                           form->actnPrint5RW1140, form->actnPrint5RW1187, form->actnPrint5RW1188})
            EXPECT_EQ(a->isChecked(), a == c.command) << c.job;
        // The other group is left alone.
        EXPECT_TRUE(form->actnPrintRMRTestResults->isChecked());
    }
    EXPECT_TRUE(prompter.asked.isEmpty());
}

// "Print Report" repeats the first checked style of the test's kind, once.
TEST_F(Dispatcher, PrintReportRepeatsTheFirstCheckedStyle)
{
    QTemporaryDir dir;
    Show(ExerciseFixture(false), false);
    PrintToFile(dir.filePath(QStringLiteral("last.pdf")));
    form->FilePrintFitness->setChecked(true);
    form->FilePrintResults->setChecked(true);
    form->actnPrint5RW1163->setChecked(true);
    form->actnPrintLastReportStyle->trigger();
    EXPECT_EQ(prompter.dialogs, QStringList{QStringLiteral("VO2 Text Report")});
    EXPECT_TRUE(form->FilePrintFitness->isChecked());
    EXPECT_FALSE(form->FilePrintResults->isChecked());
    EXPECT_FALSE(form->actnPrint5RW1163->isChecked());

    // An RMR test with no RMR style checked prints nothing.
    Show(RMRFixture(false), false);
    for (QAction *a : {form->actnPrint5RW1152, form->actnPrintRMRTestResults, form->actnPrintRMRFatResults})
        a->setChecked(false);
    prompter.dialogs.clear();
    form->actnPrintLastReportStyle->trigger();
    EXPECT_TRUE(prompter.dialogs.isEmpty());
    form->actnPrintRMRFatResults->setChecked(true);
    form->actnPrintLastReportStyle->trigger();
    EXPECT_EQ(prompter.dialogs, QStringList{QStringLiteral("Pulsavo RMR Tabular Report")});
}

// Cancel prints nothing and says nothing; the form stays and is reused for the next test.
TEST_F(Dispatcher, CancelPrintsNothingAndFormsAreReused)
{
    Show(ExerciseFixture(false), false);
    prompter.runDialog = nullptr;   // every dialog cancelled
    form->actnPrint5RW1163->trigger();
    ASSERT_TRUE(form->HasReportForm<Trpt5RW1163>());
    Trpt5RW1163 &first = form->ReportForm<Trpt5RW1163>();
    EXPECT_EQ(first.Report.Tag, 1);
    EXPECT_TRUE(prompter.asked.isEmpty());
    EXPECT_EQ(first.lblAge->Text(), QStringLiteral("45"));
    TPatientInformation other = ExerciseFixture(false);
    other.TestRecord.Age = 61;
    Show(other, false);
    form->actnPrint5RW1163->trigger();
    EXPECT_EQ(&form->ReportForm<Trpt5RW1163>(), &first);
    EXPECT_EQ(first.lblAge->Text(), QStringLiteral("61"));
}

// The report shows the user's markers and the computed zones; the window's test keeps its own.
TEST_F(Dispatcher, ReportSeesMarkerValuesOnACopy)
{
    Show(ExerciseFixture(true), true);
    TPulsavoTestRecord &r = form->OpenTest().Test().TestRecord;
    r.Usr_AT_Index = 60;
    const int16_t storedAT = r.AT_HeartRate;
    const int markerHR = form->OpenTest().Test().GetThresholdValue(10);
    ASSERT_NE(markerHR, storedAT);
    prompter.runDialog = nullptr;
    form->actnPrint5RW1163->trigger();
    Trpt5RW1163 &report = form->ReportForm<Trpt5RW1163>();
    EXPECT_EQ(report.lblATHR->Text(), QString::number(markerHR));
    EXPECT_EQ(form->OpenTest().Test().TestRecord.AT_HeartRate, storedAT);
}

// A damaged logo stops the report with a message; the window keeps its charts and table.
TEST_F(Dispatcher, FailedReportLeavesTheWindowAsItWas)
{
    Show(ExerciseFixture(true), true);
    QFile bad(folder.path() + QStringLiteral("/Logo.jpg"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a picture");
    bad.close();
    form->LogoFile = bad.fileName();
    const qsizetype series = form->Results().chartTrend->Chart()->series().size();
    const double size = QTextCursor(form->Results().reTable->document()).charFormat().fontPointSize();
    QTemporaryDir dir;
    PrintToFile(dir.filePath(QStringLiteral("x.pdf")));
    form->FilePrintResults->trigger();
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_TRUE(prompter.asked[0].text.contains(QStringLiteral("Logo.jpg")));
    EXPECT_EQ(printDialogs, 0);
    EXPECT_EQ(form->Results().chartTrend->Chart()->series().size(), series);
    EXPECT_EQ(QTextCursor(form->Results().reTable->document()).charFormat().fontPointSize(), size);
}

// A ten-line office text as the editor writes it prints whole inside its box beside the logo,
// clear of the texts under it, shrunk as far as it needs; a text too long even at 6 points prints
// its first lines, and the lines left out are nowhere in the PDF.
TEST_F(Dispatcher, TenLineOfficeTextPrintsWholeInItsBox)
{
    struct Case {
        int halfPoints;   // the RTF's font size
        int lines;        // of the text
        int printed;      // 0: fewer than lines, at least six
    };
    const Case cases[] = {{20, 10, 10}, {22, 10, 10}, {24, 10, 10}, {24, 20, 0}};
    Show(ExerciseFixture(true), true);
    TTabularRpt &report = form->ReportForm<TTabularRpt>();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.halfPoints / 2.0);
        SCOPED_TRACE(c.lines);
        QTemporaryDir dir;
        const QString office = dir.filePath(QStringLiteral("Signature.rtf"));
        QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs" + QByteArray::number(c.halfPoints) + " ";
        for (int i = 1; i <= c.lines; ++i)
            rtf += "Northside Fitness Clinic, line " + QByteArray::number(i) + "\\par ";
        QFile file(office);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(rtf + "}");
        file.close();
        report.Fill(ExerciseFixture(true), office, QString(), form->ReportInputs());
        report.Report.RenderImages();
        QStringList lines;
        for (const TDrawnBox &b : report.Report.Drawn)
            if (b.Item == report.rmOfficeInfo)
                lines << b.Text;
        if (c.printed) {
            EXPECT_EQ(lines.size(), c.printed);
        } else {
            EXPECT_GE(lines.size(), 6);
            EXPECT_LT(lines.size(), c.lines);
        }
        for (qsizetype i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i], QStringLiteral("Northside Fitness Clinic, line %1").arg(i + 1));
        EXPECT_EQ(TextsThatMeet(report.Report), QStringList());
        // The PDF holds the lines printed and none of those left out.
        const QString pdf = dir.filePath(QStringLiteral("office.pdf"));
        ASSERT_TRUE(report.Report.ExportPdf(pdf));
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        if (!text.waitForFinished(20000) || text.exitCode() != 0)
            GTEST_SKIP() << "pdftotext cannot be run";
        const QString all = QString::fromUtf8(text.readAllStandardOutput());
        for (int i = 1; i <= c.lines; ++i)
            EXPECT_EQ(all.contains(QRegularExpression(QStringLiteral("line %1\\b").arg(i))), i <= lines.size()) << i;
        KeepPdf(report.Report, QStringLiteral("TabularReport-office-%1pt-%2-lines").arg(c.halfPoints / 2).arg(c.lines));
    }
}

// The tabular report: the grid, recovery, METS and its ten chart copies, two to a page.
TEST_F(Dispatcher, TabularReportCarriesGridAndTenCharts)
{
    QTemporaryDir dir;
    Show(ExerciseFixture(true), true);
    form->OpenTest().SetFileName(QStringLiteral("/data/tests/whitfield.rz3"));
    TPatientInformation test = ExerciseFixture(true);
    TTabularRpt &report = form->ReportForm<TTabularRpt>();
    report.Fill(test, QString(), QString(), form->ReportInputs());
    EXPECT_EQ(report.Grid[0][3]->Text(), QStringLiteral("35.2"));
    EXPECT_EQ(report.Grid[3][3]->Text(), QStringLiteral("10.1"));
    EXPECT_EQ(report.Grid[1][2]->Text(), QStringLiteral("160"));
    EXPECT_EQ(report.lblHRPeakRec->Text(), QStringLiteral("169"));
    EXPECT_EQ(report.lbl1MinRecHR->Text(), QStringLiteral("146 (33%)"));
    EXPECT_EQ(report.lbl2MinRecHR->Text(), QStringLiteral("143 (37%)"));
    EXPECT_EQ(report.lblFileName->Text(), QStringLiteral("whitfield.rz3"));
    EXPECT_EQ(report.lblSerialNumberLabel->Text(), QString());
    int enabled = 0;
    for (int k = 0; k < 10; ++k) {
        enabled += report.qrchtPlot[k]->Enabled;
        EXPECT_EQ(report.qrchtPlot[k]->PrintAsBitmap, k == 7);
        EXPECT_EQ(report.qrchtPlot[k]->Width, 624);
        EXPECT_EQ(report.qrchtPlot[k]->Top, k % 2 ? 52 + 408 + 5 : 52);
    }
    EXPECT_EQ(enabled, 10);
    for (TReportBand *b : report.chldbndPlots)
        EXPECT_TRUE(b->Enabled);
    KeepPdf(report.Report, QStringLiteral("TabularReport"));
    const QList<QImage> pages = report.Report.RenderImages();
    // The title page with the start of the results table, its rest, five chart pages.
    ASSERT_EQ(pages.size(), 7);
    // A chart page holds its two charts, one under the other.
    const int top = 48;   // the page margin
    EXPECT_TRUE(Inked(pages[3], QRect(top + 48, top + 52, 624, 408)));
    EXPECT_TRUE(Inked(pages[3], QRect(top + 48, top + 465, 624, 408)));

    // A test without thresholds: the AeT and AT columns fall back, METS with them.
    report.Fill(NoThresholdFixture(), QString(), QString(), form->ReportInputs());
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(report.Grid[row][2]->Text(), QStringLiteral("*****"));
    EXPECT_EQ(report.lblWeight->Text(), QStringLiteral("0"));
    EXPECT_EQ(report.lblDateTime->Text(), QString());
}

// The fitness profile: the customer's cell of the standard table, titles by sex, fall-backs.
TEST(FitnessProfile, StandardTableMarksTheCustomersCell)
{
    struct Case {
        int age, level, sex, row;
    } cases[] = {{45, 4, 1, 3}, {15, 1, 2, 0}, {75, 6, 1, 5}, {45, 0, 1, -1}};
    TFitnessProfileRpt form;
    for (const Case &c : cases) {
        TPatientInformation t = ExerciseFixture(false);
        t.TestRecord.Age = uint16_t(c.age);
        t.TestRecord.FitnessLevel = uint16_t(c.level);
        t.TestRecord.Gender = uint16_t(c.sex);
        form.Fill(t);
        for (int r = 0; r < 6; ++r)
            for (int l = 0; l < 6; ++l) {
                const bool marked = r == c.row && l == c.level - 1;
                EXPECT_EQ(form.FitGrid[r][l]->Text().endsWith('*'), marked) << c.age << " " << r << " " << l;
                EXPECT_EQ(form.FitGrid[r][l]->Color, marked ? QColor(0, 255, 255) : QColor(Qt::black));
            }
        EXPECT_EQ(form.lblTableTitle->Text(), c.sex == 2
                                                  ? QStringLiteral("Fitness Level Standard Female (Values in ml/kg/min)")
                                                  : QStringLiteral("Fitness Level Standard Male (Values in ml/kg/min)"));
    }
    EXPECT_EQ(form.lblFitnessAge[0]->Text(), QStringLiteral("<20"));
    EXPECT_EQ(form.lblFitnessAge[3]->Text(), QStringLiteral("40-49"));
    EXPECT_EQ(form.lblFitnessAge[5]->Text(), QStringLiteral(">60"));
    EXPECT_EQ(form.shpFitnessTableSep[0]->Top, form.lblFitnessAge[0]->Bottom());
    EXPECT_EQ(form.shpFitnessTableHeader->Top, form.lblFitnessAgeLabel->Bottom());
    TPatientInformation t = ExerciseFixture(false);
    form.Fill(t);
    EXPECT_EQ(form.lblWeight->Text(), QStringLiteral("70.5 kg (155 lbs)"));
    EXPECT_EQ(form.lblDate->Text(), QStringLiteral("Mar 07, 2026 02:05 pm"));
    EXPECT_EQ(form.lblRec1MinHR->Text(), QStringLiteral("146 (33%)"));
    EXPECT_EQ(form.shpTableBorder->Bottom(), form.memoAerobicTable->Bottom());
    EXPECT_EQ(form.shpTableSepAT->Left, 140);
    EXPECT_EQ(form.shpTableSepAT->Width, 421);
    KeepPdf(form.Report, QStringLiteral("FitnessProfile"));
    form.Fill(NoThresholdFixture());
    EXPECT_EQ(form.lblWeight->Text(), QStringLiteral("*****"));
    EXPECT_EQ(form.lblHeight->Text(), QStringLiteral("*****"));
    EXPECT_EQ(form.lblATVO2->Text(), QStringLiteral("*****"));
    EXPECT_TRUE(form.memoAnaerobicTable->Lines.isEmpty());
}

// 5RW1140: each zone bound on its own, the serial number even for an uploaded test.
TEST(ExerciseForms, SummaryFormBoundsAndSerial)
{
    Trpt5RW1140 form;
    TPatientInformation t = ExerciseFixture(false);
    t.T_UPLOADED = 1;
    t.APP_ID = QStringLiteral("jw@example.org");
    t.TestRecord.HR_Zone[3].Low = 0;
    form.Fill(t);
    EXPECT_EQ(form.lblSerialNumber->Text(), QStringLiteral("51234"));
    EXPECT_EQ(form.lblSerialNumberLabel->Text(), QStringLiteral("SN:"));
    EXPECT_EQ(form.lblZoneLowHR[3]->Text(), QStringLiteral("*****"));
    EXPECT_EQ(form.lblZoneHighHR[3]->Text(), QStringLiteral("169"));
    EXPECT_EQ(form.lblZoneLowCals[0]->Text(), QStringLiteral("250"));
    EXPECT_EQ(form.lblZoneHighHR[1]->Left, 536);
    EXPECT_EQ(form.lblZoneLowHR[1]->Top, 478);
    EXPECT_EQ(form.Report.Title, QStringLiteral("5RW1163"));
    EXPECT_EQ(form.lblPeakHR->Top, 738);
    KeepPdf(form.Report, QStringLiteral("5RW1140"));
}

// A missing consent form is named in a message.
TEST_F(Dispatcher, MissingConsentFormIsReported)
{
    form->actnConsent->trigger();
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_TRUE(prompter.asked[0].text.contains(QStringLiteral("Consent.pdf")));
}

namespace {
QStringList g_shown;
bool g_canShow = false;
bool ShowIfAble(const QString &path)
{
    g_shown << path;
    return g_canShow;
}
} // namespace

// A consent form that is there but that nothing can show is said, naming it; one that shows
// says nothing.
TEST_F(Dispatcher, ConsentFormNothingCanShowIsReported)
{
    const QString path = ProgramFilePath(QStringLiteral("Consent.pdf"));
    WriteFileBytes(path, "%PDF-1.4\n");
    SetDocumentOpener(&ShowIfAble);
    g_shown.clear();
    g_canShow = false;
    form->actnConsent->trigger();
    g_canShow = true;
    form->actnConsent->trigger();
    SetDocumentOpener(nullptr);
    EXPECT_EQ(g_shown, (QStringList{path, path}));
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].kind, PromptKind::Error);
    EXPECT_EQ(prompter.asked[0].text,
              QStringLiteral("The consent form \"%1\" cannot be shown: no program to show PDF files was found.").arg(path));
}

// The print command end to end: the system print dialog is answered with its own "print to
// file" choice and OK, and the report arrives as a PDF file.
TEST_F(Dispatcher, PrintDialogAnsweredPrintToFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("answered.pdf"));
    Show(ExerciseFixture(true), true);
    bool chosen = false;
    prompter.runDialog = [&](QDialog *d) {
        auto *dialog = qobject_cast<QPrintDialog *>(d);
        if (!dialog)
            return int(QDialog::Rejected);
        dialog->show();
        for (QComboBox *combo : dialog->findChildren<QComboBox *>()) {
            const int at = combo->findText(QStringLiteral("Print to File (PDF)"));
            if (at >= 0) {
                combo->setCurrentIndex(at);
                chosen = true;
            }
        }
        for (QLineEdit *edit : dialog->findChildren<QLineEdit *>())
            if (edit->objectName() == QLatin1String("filename"))
                edit->setText(path);
        dialog->accept();
        return dialog->result();
    };
    form->actnPrint5RW1163->trigger();
    EXPECT_TRUE(chosen);
    EXPECT_EQ(PdfPageCount(path), 1);
}

// Weight and height print in both unit systems whatever the program's and the test's units.
TEST_F(Dispatcher, FormsPrintBothUnitsInEitherUnitSetting)
{
    for (const bool metric : {false, true}) {
        form->UseMetricUnits = metric;
        TPatientInformation test = ExerciseFixture(false);
        test.TestRecord.MetricUnits = metric ? 1 : 0;
        Show(test, false);
        prompter.runDialog = nullptr;
        form->actnPrint5RW1163->trigger();
        form->FilePrintFitness->trigger();
        EXPECT_EQ(form->ReportForm<Trpt5RW1163>().lblWeight->Text(), QStringLiteral("70.5 kg (155 lbs)"));
        EXPECT_EQ(form->ReportForm<Trpt5RW1163>().lblHeight->Text(), QStringLiteral("178 cm (5 ft 10 in)"));
        EXPECT_EQ(form->ReportForm<TFitnessProfileRpt>().lblWeight->Text(), QStringLiteral("70.5 kg (155 lbs)"));
    }
}

// An RMR test without a customer: factor 1 and a budget without an exercise test, printed.
TEST_F(Dispatcher, RMRTestWithoutCustomerStillPrints)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rmr.pdf"));
    TPatientInformation test = RMRFixture(false);
    test.P_KEY = -1;
    test.TestRecord.Activity_Fact = 3;
    Show(test, false);
    PrintToFile(path);
    form->actnPrint5RW1152->trigger();
    EXPECT_EQ(form->OpenTest().Test().TestRecord.Activity_Fact, 1);
    EXPECT_EQ(PdfPageCount(path), 1);
    Trpt5RW1152 &report = form->ReportForm<Trpt5RW1152>();
    EXPECT_EQ(report.lblRMR->Text(), QStringLiteral("1650 Cals"));
    EXPECT_TRUE(form->actnPrint5RW1152->isChecked());
}

// "Print to File" proposes for each report a name of its own that names the test: no two
// reports of one test share a name, and 5RW1140 no longer takes 5RW1163's.
TEST_F(Dispatcher, PrintToFileNamesTheReportAndTheTest)
{
    QStringList proposed;
    prompter.runDialog = [&](QDialog *d) {
        if (auto *dialog = qobject_cast<QPrintDialog *>(d))
            for (QLineEdit *edit : dialog->findChildren<QLineEdit *>())
                if (edit->objectName() == QLatin1String("filename"))
                    proposed << QFileInfo(edit->text()).fileName();
        return int(QDialog::Rejected);
    };
    Show(ExerciseFixture(false), false);
    for (QAction *a : {form->FilePrintResults, form->actnPrint5RW1163, form->FilePrintFitness, form->actnPrint5RW1140,
                       form->actnPrint5RW1187, form->actnPrint5RW1188})
        a->trigger();
    form->Workouts().WorkoutPlan.Title = QStringLiteral("Base");
    form->PrintReport(5, false);
    form->PrintReport(10, false);
    Show(RMRFixture(false), false);
    for (QAction *a : {form->actnPrint5RW1152, form->actnPrintRMRTestResults, form->actnPrintRMRFatResults})
        a->trigger();
    ASSERT_EQ(proposed.size(), 11);
    EXPECT_EQ(QSet<QString>(proposed.begin(), proposed.end()).size(), 11) << proposed.join('\n').toStdString();
    for (const QString &name : proposed)
        EXPECT_TRUE(name.endsWith(QStringLiteral(" Jonathan R Whitfield 2026 03 07 14 05.pdf"))) << name.toStdString();
    EXPECT_EQ(proposed[3], QStringLiteral("5RW1140 Jonathan R Whitfield 2026 03 07 14 05.pdf"));
    EXPECT_EQ(proposed[1], QStringLiteral("5RW1163 Jonathan R Whitfield 2026 03 07 14 05.pdf"));
    // The print job keeps its name.
    EXPECT_EQ(form->ReportForm<Trpt5RW1140>().Report.Title, QStringLiteral("5RW1163"));
}

// The results table of both tabular reports starts on the first page under its heading and
// goes on over the next pages; every later page names the customer and the test's date.
TEST_F(Dispatcher, TabularTablesStartOnPageOneAndPagesNameTheTest)
{
    for (const bool rmr : {false, true}) {
        Show(rmr ? RMRFixture(true) : ExerciseFixture(true), true);
        const TPatientInformation test = form->OpenTest().Test();
        TReport *report = nullptr;
        if (rmr) {
            form->ReportForm<TrptRMRTabular>().Fill(test, QString(), QString(), true, form->ReportInputs());
            report = &form->ReportForm<TrptRMRTabular>().Report;
        } else {
            form->ReportForm<TTabularRpt>().Fill(test, QString(), QString(), form->ReportInputs());
            report = &form->ReportForm<TTabularRpt>().Report;
        }
        const QList<QImage> pages = report->RenderImages(0.25);
        const QString firstLine = form->Results().reTable->document()->begin().text();
        ASSERT_FALSE(firstLine.trimmed().isEmpty());
        const QStringList first = PageTexts(*report, 1);
        EXPECT_TRUE(first.contains(QStringLiteral("Test Data"))) << rmr;
        EXPECT_TRUE(first.contains(firstLine)) << rmr;
        ASSERT_GE(pages.size(), 3) << rmr;
        for (int page = 2; page <= pages.size(); ++page) {
            const QStringList texts = PageTexts(*report, page);
            EXPECT_TRUE(texts.contains(QStringLiteral("Jonathan R Whitfield"))) << rmr << " page " << page;
            EXPECT_TRUE(texts.contains(QStringLiteral("March 07, 2026 02:05 pm"))) << rmr << " page " << page;
        }
        EXPECT_TRUE(TextsThatMeet(*report).isEmpty()) << TextsThatMeet(*report).join('\n').toStdString();
    }
}

// A full heart-rate table pushes the notes below it and the results after them; the maximum
// column stands on its rows' lines and the date keeps to its line.
TEST(FitnessProfile, FullTablePushesTheNotesDown)
{
    TFitnessProfileRpt form;
    TPatientInformation t = ExerciseFixture(false);
    for (int i = 0; i < kMetabolicLevels; ++i)
        t.TestRecord.Metabolic_Level_Table[i].Calories = int16_t(120 + 45 * i);
    t.DateTime = EncodeDateTime(2026, 12, 30, 12, 45, 0);
    form.Fill(t);
    form.Report.RenderImages(0.25);
    double tableBottom = 0, notesTop = 1e9, resultsTop = 1e9;
    for (const TDrawnBox &b : form.Report.Drawn) {
        if (b.Item == form.memoAerobicTable)
            tableBottom = std::max(tableBottom, b.Box.bottom());
        if (b.Text.startsWith(QStringLiteral("*  ")))
            notesTop = std::min(notesTop, b.Box.top() + 1000 * (b.Page - 1));
        if (b.Text.startsWith(QStringLiteral("CARDIO STRENGTH")))
            resultsTop = b.Box.top() + 1000 * (b.Page - 1);
    }
    EXPECT_GT(tableBottom, 449 + 48);   // the table reaches where the notes stand otherwise
    EXPECT_GT(notesTop, tableBottom);
    EXPECT_GT(resultsTop, notesTop);
    EXPECT_TRUE(TextsThatMeet(form.Report).isEmpty()) << TextsThatMeet(form.Report).join('\n').toStdString();
    EXPECT_EQ(form.lblPeakVO2->Top, form.lblStartVO2->Top);
    EXPECT_EQ(form.lblPeakHR->Top, form.lblStartHR->Top);
    EXPECT_EQ(form.lblPeakCals->Top, form.lblStartCals->Top);
    EXPECT_EQ(form.lblFitnessLevel->Top, form.lblStartCals->Top + 16);
    EXPECT_EQ(form.lblDate->Text(), QStringLiteral("Dec 30, 2026 12:45 pm"));
    EXPECT_LE(form.lblDate->Printed().Width, 109);
}
