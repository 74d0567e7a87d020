/*
 * Checks the main window's fixed layout and the rules that decide which commands are enabled or
 * visible, on a MainFormFixture window backed by a temporary program folder and a prompter that
 * records each question and returns queued answers. Most tests set the open-test and live-run
 * flags directly, trigger RefreshMenus or an action, and compare states against tables of expected
 * values. Menus are walked recursively into "path / name / caption" lines and compared in order.
 * Other tests cover closing, the event log on a slow disk, display modes, thumbnails, help and
 * about boxes, status panel widths, tool bar focus and teardown.
 */
#include "DialogAnswers.h"
#include "MainFormFixture.h"
#include "app/AboutBox.h"
#include "app/HelpFile.h"
#include "app/LiveRun.h"
#include "app/Main.h"
#include "app/ResultsView.h"
#include "app/WorkoutCommands.h"
#include "common/SlowDiskVfs.h"
#include "common/TempProgramFolder.h"
#include "platform/ui/Chart.h"
#include "platform/ui/ChartSeries.h"
#include "platform/core/EventLoopWait.h"
#include "platform/core/NumberFormat.h"
#include "platform/ui/Prompts.h"
#include "records/RawDb.h"
#include "records/TarvexDataModule.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QCoreApplication>
#include <QResizeEvent>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Adds two helpers to the shared fixture: showing the window with its pending events processed,
// and reading a command's enabled state by its object name.
class MainWindowTest : public MainFormFixture
{
protected:
    // WaitProcessingEvents(20) lets the show, layout and resize events land before a test measures
    // widgets.
    void ShowForm()
    {
        form->show();
        WaitProcessingEvents(20);
    }
    // Print1 is a menu and PrintButton a widget, so ActionByName cannot find either; their state
    // comes from the menu's action and the button. Any other name that is not found fails the test
    // and reads as disabled.
    bool Enabled(const char *name) const
    {
        if (QString::fromLatin1(name) == QLatin1String("Print1"))
            return form->Print1->menuAction()->isEnabled();
        if (QString::fromLatin1(name) == QLatin1String("PrintButton"))
            return form->PrintButton->isEnabled();
        QAction *a = form->ActionByName(QString::fromLatin1(name));
        EXPECT_NE(a, nullptr) << name;
        return a && a->isEnabled();
    }
};

} // namespace

TEST_F(MainWindowTest, FirstStartCreatesProtocolsFolderAndShowsTheNoTestState)
{
    ShowForm();
    // The first start creates an empty Protocols folder in the program folder, and the live run
    // finds no protocols there.
    EXPECT_TRUE(QFileInfo(folder.filePath(QStringLiteral("Protocols"))).isDir());
    EXPECT_EQ(form->LiveRun().ProtocolCount, 0);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Pulsavo Monitor"));
    // The help file name is the executable's base name with .CHM, placed in the program folder.
    EXPECT_EQ(form->HelpFilePath, folder.filePath(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + ".CHM"));
    EXPECT_EQ(form->DataBaseFileName, DataBaseFilePath());
    EXPECT_EQ(QFileInfo(DataBaseFilePath()).dir().path(), folder.path());
    EXPECT_EQ(form->SignatureFile, folder.filePath(QStringLiteral("Signature.rtf")));
    EXPECT_EQ(form->LogoFile, folder.filePath(QStringLiteral("Logo.jpg")));
    // SelectedPlot -1 and DisplayMode 0 are the no-test display, and nothing was asked of the
    // user.
    EXPECT_EQ(form->Results().SelectedPlot, -1);
    EXPECT_EQ(form->Results().DisplayMode, 0);
    EXPECT_TRUE(prompter.asked.isEmpty());
    // Of the commands that follow the open test, only these four are enabled without one.
    for (const char *name : {"CommandNew", "actnRetrieveTest", "actnImportToDataBase", "actnOpenDataBase",
                             "FileOpen", "actnUserListDatabase"})
        EXPECT_TRUE(Enabled(name)) << name;
    for (const char *name : {"InfoPatientInfo", "FileClose", "FileSaveAs", "FileSave", "actnSaveDataBase",
                             "actnCloseDataBase", "Print1", "PrintButton", "CommandEndCurrentMode",
                             "actnResetATVT", "actnSelectPlan", "actnExportFromDataBase", "actnExportTrend",
                             "actnEditTimeDate", "actnUpload"})
        EXPECT_FALSE(Enabled(name)) << name;
    // Retrieve All Tests stays hidden until the hidden key shows it; of the setups checked here
    // only one is visible at first, and the ECG setup is both hidden and disabled.
    EXPECT_FALSE(form->actnRetrieveAllTests->isVisible());
    EXPECT_FALSE(form->actnSetupHPCosmos->isVisible());
    EXPECT_FALSE(form->actnSetupMonarkMEC3V11->isVisible());
    EXPECT_TRUE(form->actnSetupTrackmaster->isVisible());
    EXPECT_FALSE(form->actnPC_ECG->isVisible());
    EXPECT_FALSE(form->actnPC_ECG->isEnabled());
}

TEST_F(MainWindowTest, CommandsFollowTheStateOfTheOpenTest)
{
    // Columns: no test, open, open and modified, running, running and modified, running without a test.
    struct State { int16_t loaded, modified, running; };
    // Each State holds the flags for one column; character c of a Row's string is 'E' for enabled
    // or 'D' for disabled. For example, FileSave is "DDEDED": enabled only in columns 2 {1,1,0}
    // and 4 {1,1,1}, the two where a test is loaded and modified.
    const State states[6] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    struct Row { const char *name; const char *expected; };
    const Row rows[] = {
        {"InfoPatientInfo", "DEEEED"},       {"FileClose", "DEEEED"},
        {"FileSaveAs", "DEEEED"},            {"FileSave", "DDEDED"},
        {"actnSaveDataBase", "DDEDED"},      {"actnCloseDataBase", "DEEEED"},
        {"Print1", "DEEDDD"},                {"PrintButton", "DEEDDD"},
        {"CommandNew", "EEEDDE"},            {"CommandEndCurrentMode", "DDDEED"},
        {"actnRetrieveTest", "EEEDDE"},      {"actnResetATVT", "DEEDDD"},
        {"actnSelectPlan", "DEEDDD"},
        {"actnImportToDataBase", "EEEDDE"},  {"actnExportFromDataBase", "DEEDDD"},
        {"actnExportTrend", "DEEDDD"},       {"actnEditTimeDate", "DEEDDD"},
        {"actnUpload", "DEEDDD"},            {"FileOpen", "EEEEEE"},
        {"actnUserListDatabase", "EEEEEE"},
    };
    for (int c = 0; c < 6; ++c) {
        // Tags every failure in this pass with the column number.
        SCOPED_TRACE(c);
        form->OpenTest().SetLoaded(states[c].loaded);
        form->OpenTest().SetModified(states[c].modified);
        form->LiveRun().SetRunning(states[c].running);
        // With a test open, Open keeps whatever state it had.
        form->actnOpenDataBase->setEnabled(false);
        form->RefreshMenus->trigger();
        for (const Row &r : rows)
            EXPECT_EQ(Enabled(r.name), r.expected[c] == 'E') << r.name;
        // The recent workouts: hidden while the list is empty, so their state is the list's record.
        EXPECT_EQ(form->Workouts().LastWorkoutFiles.ActionsEnabled, c == 1 || c == 2);
        EXPECT_EQ(form->actnOpenDataBase->isEnabled(), states[c].loaded == 0);
        // Whenever End Current Mode is disabled, its tooltip must still be the standard text.
        if (!form->CommandEndCurrentMode->isEnabled()) {
            EXPECT_EQ(form->CommandEndCurrentMode->toolTip(), QStringLiteral("End the current exercise mode."));
        }
    }
}

TEST_F(MainWindowTest, CancelOnTheSaveQuestionKeepsTheProgramRunning)
{
    ShowForm();
    form->OpenTest().SetLoaded(true);
    form->OpenTest().SetModified(true);
    form->OpenTest().SetFileName(QStringLiteral("x.rz3"));
    // The readings timer is started so the test can see it still running after the cancelled
    // close.
    form->LiveRun().tmrUpdateEquipementReadings->start();
    prompter.answers = {PromptCancel};

    // Cancel makes close() return false; the recorded prompt keeps the question's text and its
    // Yes, No and Cancel buttons.
    EXPECT_FALSE(form->close());
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].text, QStringLiteral("Do you want to save the changes to this file?"));
    EXPECT_EQ(prompter.asked[0].buttons, PromptYes | PromptNo | PromptCancel);
    // Nothing was stopped or closed.
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->IsClosing);
    EXPECT_TRUE(form->tmrConnectionStatus->isActive());
    EXPECT_TRUE(form->LiveRun().tmrUpdateEquipementReadings->isActive());
    EXPECT_EQ(form->OpenTest().Loaded(), 1);
    EXPECT_EQ(form->OpenTest().Modified(), 1);
    EXPECT_EQ(form->OpenTest().FileName(), QStringLiteral("x.rz3"));

    // Yes with a save that fails (the database refuses the test) keeps the window open as
    // well, and says which test was not stored.
    ASSERT_GE(DBase->Exec(QStringLiteral("CREATE TRIGGER NO_TEST BEFORE INSERT ON TEST_RESULTS "
                                         "BEGIN SELECT RAISE(ABORT, 'refused'); END;")),
              0);
    // These two numbers make up the test's name in the error: serial 77 and ID 5 read as
    // 77-000005, the ID padded to six digits.
    form->OpenTest().Test().TestRecord.Serial_Num = 77;
    form->OpenTest().Test().TestRecord.Test_ID = 5;
    prompter.answers = {PromptYes};
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    // Three prompts so far: the cancelled question, the question answered Yes, and the error about
    // the failed save.
    ASSERT_EQ(prompter.asked.size(), 3);
    EXPECT_EQ(prompter.asked[2].kind, PromptKind::Error);
    EXPECT_TRUE(prompter.asked[2].text.startsWith(QStringLiteral("Test 77-000005 could not be stored")));
    EXPECT_EQ(form->OpenTest().Modified(), 1);
    // The count query returns 0, so the failed save left no row behind.
    EXPECT_EQ(DBase->Exec(QStringLiteral("select count(*) from TEST_RESULTS;"), true), 0);

    // No closes once, without asking again.
    prompter.answers = {PromptNo};
    EXPECT_TRUE(form->close());
    EXPECT_EQ(prompter.asked.size(), 4);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(form->IsClosing);
    EXPECT_EQ(form->OpenTest().Loaded(), 0);
    EXPECT_FALSE(form->tmrConnectionStatus->isActive());
    EXPECT_FALSE(form->LiveRun().tmrUpdateEquipementReadings->isActive());
}

TEST_F(MainWindowTest, ClosingStoresEveryLoggedEvent)
{
    // On a slow disk the event log's writer falls behind the window; the close waits for it.
    form.reset();
    TSlowDiskVfs disk;
    form = std::make_unique<TMainForm>();
    ShowForm();
    // Each sync takes 5 ms, so 100 logged events leave the writer behind when close is called.
    disk.SetSyncDelay(std::chrono::milliseconds(5));
    QStringList logged;
    for (int i = 0; i < 100; ++i) {
        logged << FormatC("Status Update: %d", i);
        form->LogEvent(logged.last());
    }
    EXPECT_TRUE(form->close());
    // The window is destroyed before RawDb opens the file, so the rows read are those on disk;
    // they must equal every logged event, in order.
    form.reset();
    RawDb raw(DataBaseFilePath());
    EXPECT_EQ(raw.rows(QStringLiteral("select EVENT from EVENT_LOG order by EVENTKEY")), logged);
}

TEST_F(MainWindowTest, ClosingTheOpenTestAsksOnlyWhenModified)
{
    // A test that is not modified is unloaded without a question.
    form->OpenTest().SetLoaded(true);
    form->OpenTest().SetModified(false);
    form->RefreshMenus->trigger();
    form->actnCloseDataBase->trigger();
    EXPECT_TRUE(prompter.asked.isEmpty());
    EXPECT_EQ(form->OpenTest().Loaded(), 0);

    form->OpenTest().SetLoaded(true);
    form->OpenTest().SetModified(true);
    form->RefreshMenus->trigger();
    // A modified test asks once; Cancel keeps it loaded and leaves Close enabled.
    prompter.answers = {PromptCancel};
    form->actnCloseDataBase->trigger();
    EXPECT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(form->OpenTest().Loaded(), 1);
    EXPECT_TRUE(form->actnCloseDataBase->isEnabled());
}

TEST_F(MainWindowTest, HiddenKeyShowsAndHidesRetrieveAllTests)
{
    // Each press of the shortcut toggles whether Retrieve All Tests is visible.
    EXPECT_EQ(form->actnShowHide->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+F12")));
    form->actnShowHide->trigger();
    EXPECT_TRUE(form->actnRetrieveAllTests->isVisible());
    form->actnShowHide->trigger();
    EXPECT_FALSE(form->actnRetrieveAllTests->isVisible());
}

namespace {
// Collects the paths handed to RecordHelp, so the help test can see which files were opened and
// how often.
QStringList g_helpOpened;
// Walks a menu in order: one "menu path / action name / caption" line per item, separators left out.
void ListMenu(QMenu *menu, const QString &path, QStringList &out)
{
    // Submenus recurse with their caption added to the path, so nested items read like
    // "&File/&Print".
    for (QAction *a : menu->actions()) {
        if (a->isSeparator())
            continue;
        if (a->menu()) {
            ListMenu(a->menu(), path + QLatin1Char('/') + a->text(), out);
            continue;
        }
        // The recent workouts show their entries' captions; only their place is fixed.
        const bool recent = a->objectName().startsWith(QLatin1String("actnLastWorkout"));
        out << path + QStringLiteral(" / ") + a->objectName() + (recent ? QString() : QStringLiteral(" / ") + a->text());
    }
}

TEST_F(MainWindowTest, MenusCarryEveryCommandWithItsCaptionInOrder)
{
    struct Item { const char *menu; const char *name; const char *caption; };
    // One row per menu item in menu order; a null caption stands for the twenty recent-workout
    // actions.
    const Item items[] = {
        {"&File", "actnOpenDataBase", "Open"},
        {"&File", "FileOpen", "&Open RZ3 File"},
        {"&File", "actnSaveDataBase", "Save"},
        {"&File", "actnCloseDataBase", "Close"},
        {"&File", "actnImportToDataBase", "Import"},
        {"&File", "actnExportFromDataBase", "Export"},
        {"&File", "actnUserListDatabase", "List Users"},
        {"&File/&Print", "FilePrintResults", "Print &Test Results"},
        {"&File/&Print", "actnPrint5RW1163", "5RW1163-US Rev A"},
        {"&File/&Print", "actnPrint5RW1187", "5RW1187-US Rev A"},
        {"&File/&Print", "actnPrint5RW1188", "5RW1188-US Rev A"},
        {"&File/&Print", "actnPrint5RW1140", "5RW1140-US Rev A"},
        {"&File/&Print", "FilePrintFitness", "VO2 Text Report"},
        {"&File/&Print", "actnPrint5RW1152", "5RW1152-US Rev A"},
        {"&File/&Print", "actnPrintRMRTestResults", "Print RMR Test Results."},
        {"&File/&Print", "actnPrintRMRFatResults", "Print RMR Test Results With Grams Fat"},
        {"&File", "actnConsent", "Consent Forms"},
        {"&File", "Exit", "E&xit"},
        {"&Edit", "actnCopy", "Copy"},
        {"&Edit", "actnExportTrend", "Export Trend Spreadsheet"},
        {"&Edit", "InfoPatientInfo", "&Patient Informaiton"},
        {"&Edit", "actnEditTimeDate", "Change Time/Date"},
        {"&Edit", "actnZoomOut", "Zoom Out"},
        {"&Edit", "actnResetATVT", "Reset AT Values"},
        {"&Commands", "CommandNew", "&New Test"},
        {"&Commands", "CommandEndCurrentMode", "&End Current Mode"},
        {"&Commands", "actnRetrieveTest", "R&etrieve Test"},
        {"&Commands", "actnRetrieveAllTests", "Retrieve All Tests"},
        {"&Settings", "CommSelect", "&Comm Port"},
        {"&Settings/Anaerobic Threshold Detection", "actnSetThreshold", "AT Detection Level"},
        {"&Settings/Anaerobic Threshold Detection", "actnATDetectionModeThreshold", "AT Detection Mode Threshold"},
        {"&Settings/Anaerobic Threshold Detection", "actnATDetectionModeRQ", "AT Detection Mode RER"},
        {"&Settings", "actnPlotSettings", "Plot Settings"},
        {"&Settings", "actnWorkoutZones", "Workout Zones"},
        {"&Settings", "actnReportSignature", "Report Signature"},
        {"T&ools", "actnVO2MaxExtrap", "VO2 Max Extrapolation"},
        {"Workout &Plans", "actnNewPlan", "New Plan"},
        {"Workout &Plans", "actnNewCopyPlan", "New Copy"},
        {"Workout &Plans", "actnEditPlan", "Edit Plan"},
        {"Workout &Plans", "actnDesignWorkout", "Design Workouts"},
        {"Workout &Plans/Print Workout Plan", "actnSelectPlan", "Select Plan"},
        {"Workout &Plans/Print Workout Plan", "actnLastWorkout", nullptr}, // the twenty, in order
        {"Workout &Plans/Report Style", "actnSetWorkoutReportLong", "Detailed Report"},
        {"Workout &Plans/Report Style", "actnSetWorkoutReportCalendar", "Weekly Report"},
        {"&Test Protocols", "actnNewProtocol", "New Protocol"},
        {"&Test Protocols", "actnEditProtocol", "Edit Protocol"},
        {"E&quipment", "actnSetupLode", "Lode Ergometer Setup"},
        {"E&quipment", "actnSetupVelotron", "Velotron Setup"},
        {"E&quipment", "actnSetupErgoSana", "ErgoSana Ergometer Setup"},
        {"E&quipment", "actnSetupTrackmaster", "Trackmaster Treadmill Setup"},
        {"E&quipment", "actnSetupHPCosmos", "h/p/cosmos Treadmill Setup"},
        {"E&quipment", "actnSetupMonarkMEC3V11", "Monark MEC3V11 Setup"},
        {"E&quipment", "actnPC_ECG", "PC ECG Setup"},
        {"Pulsavo &App", "actnUpload", "Upload"},
        {"Help", "actnHelp", "&Help"},
        {"Help/Updates", "actnUpdate", "Check For Updates Now"},
        {"Help/Updates", "actnAutoUpdate", "Automatically Check for Updates"},
        {"Help", "actnAbout", "&About"},
    };
    QStringList expected;
    for (const Item &it : items) {
        const QString path = QString::fromLatin1(it.menu);
        if (!it.caption) {
            // The twenty are named actnLastWorkout01 to actnLastWorkout20: arg pads n to two
            // digits with '0'.
            for (int n = 1; n <= 20; ++n)
                expected << path + QStringLiteral(" / actnLastWorkout%1").arg(n, 2, 10, QLatin1Char('0'));
            continue;
        }
        expected << path + QStringLiteral(" / ") + QString::fromLatin1(it.name) + QStringLiteral(" / ")
                + QString::fromLatin1(it.caption);
    }
    QStringList listed;
    // Only top-level actions that carry a menu are walked; the caption of each becomes the first
    // path segment.
    for (QAction *top : form->menuBar()->actions())
        if (top->menu())
            ListMenu(top->menu(), top->text(), listed);
    EXPECT_EQ(listed, expected);

    // The tool bar's print button drops down the nine print commands of the "&Print" menu.
    const QList<QAction *> prints = form->Print1->actions();
    EXPECT_EQ(form->PopupMenu1->actions(), prints);
    EXPECT_EQ(prints.size(), 9);
}

// Registered with SetDocumentOpener during the help test; it records each path and reports
// success.
bool RecordHelp(const QString &path)
{
    g_helpOpened << path;
    return true;
}
}

TEST_F(MainWindowTest, HelpOpensTheHelpFileBesideTheProgram)
{
    g_helpOpened.clear();
    // Document opening goes to RecordHelp until the opener is cleared again below, before the
    // checks run.
    SetDocumentOpener(&RecordHelp);
    form->actnHelp->trigger();
    // A box's Help button opens the same file, and the box comes back to be answered.
    prompter.answers = {PromptHelp, PromptCancel};
    EXPECT_EQ(AskWithHelp(form.get(), PromptKind::Warning, QString(), QStringLiteral("Search?"),
                          PromptOk | PromptCancel, 15),
              PromptCancel);
    SetDocumentOpener(nullptr);
    EXPECT_EQ(g_helpOpened, QStringList({form->HelpFilePath, form->HelpFilePath}));
    EXPECT_EQ(prompter.asked.size(), 2);
    EXPECT_EQ(form->actnHelp->shortcut(), QKeySequence(Qt::Key_F1));
}

TEST_F(MainWindowTest, AboutShowsTheVersion)
{
    DialogAnswers answers(prompter);
    QString shown;
    TAboutDlg *about = nullptr;
    // The handler keeps the dialog pointer and reads the version label before OK closes it.
    answers.On<TAboutDlg>([&](TAboutDlg *d) {
        about = d;
        shown = d->Version->text();
        d->OKButton->click();
        return d->result();
    });
    form->actnAbout->trigger();
    ASSERT_EQ(answers.Shown(), 1);
    EXPECT_EQ(shown, QStringLiteral("Version 3.05.36"));
    // The box shown is the one Dialog<TAboutDlg>() returns, parented to the window and accepted by
    // OK.
    EXPECT_EQ(about, &form->Dialog<TAboutDlg>());   // the window's own, made on first use
    EXPECT_EQ(about->parent(), form.get());
    EXPECT_EQ(about->windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(about->ProductName->text(), QStringLiteral("Pulsavo Monitor 3"));
    EXPECT_EQ(about->result(), QDialog::Accepted);
}

TEST_F(MainWindowTest, PlottersAreBoundToTheTenChartsInOrder)
{
    // Titles in plotter order; plotter i uses thumbnail i + 1, because thumbnail 0 is the
    // all-plots view.
    const char *titles[kPlotterCount] = {"VO2 vs Time", "Ve/VO2 vs Time", "RER vs Time", "Heart Rate", "Ve vs VO2",
                                         "HR vs VO2", "Ve vs Time", "Workload vs Time", "VO2 vs Workload",
                                         "VCO2 vs VO2"};
    for (int i = 0; i < kPlotterCount; ++i) {
        ASSERT_NE(form->Results().Plotters[i].Chart, nullptr);
        EXPECT_EQ(form->Results().Plotters[i].Chart->Title(), QString::fromLatin1(titles[i]));
        EXPECT_EQ(form->Results().Plotters[i].ThumbIndex, i + 1);
        // The no-test display shows none of them.
        EXPECT_FALSE(form->Results().Plotters[i].Shown);
    }
    // Thumbnail 0 has PlotIndex -1 for all plots and thumbnail 11 has -2, which selects the table
    // in the thumbnail test.
    EXPECT_EQ(form->Results().Thumbnails[0].PlotIndex, -1);
    // Object names do not follow the array index: entry 7's panel is pnlThumb8 and entry 11's
    // label is lblThumb7.
    EXPECT_EQ(form->Results().Thumbnails[7].Panel->objectName(), QStringLiteral("pnlThumb8"));
    EXPECT_EQ(form->Results().Thumbnails[11].PlotIndex, -2);
    EXPECT_EQ(form->Results().Thumbnails[11].Label->objectName(), QStringLiteral("lblThumb7"));
    // FormClose clears every plotter's chart pointer.
    form->FormClose();
    for (const TVO2Plotter &p : form->Results().Plotters)
        EXPECT_EQ(p.Chart, nullptr);
}

TEST_F(MainWindowTest, SecondStartRestoresTheMinimisedWindow)
{
    ShowForm();
    form->showMinimized();
    WaitProcessingEvents(20);
    // Brings the minimised window back to normal, as a second start of the program does.
    form->RestoreFromSecondInstance();
    WaitProcessingEvents(20);
    EXPECT_FALSE(form->windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(form->isVisible());
}

TEST_F(MainWindowTest, DisplayModesChooseChartsSheetsAndPrintCommands)
{
    ShowForm();
    struct Row {
        // The shown string has one character per plotter, '1' for shown; the flags give the result
        // sheets, the RMR-with-fat print command and Select Plan expected in each mode.
        int mode;
        const char *shown;        // plotters 0..9
        bool vo2Sheet, rmrSheet, co2RmrSheet, rmrFatPrint, selectPlan;
    };
    const Row rows[] = {
        {1, "1000000000", false, true, false, false, false},
        {3, "1000000000", false, false, true, true, false},
        {2, "1101111000", true, false, false, false, true},
        {4, "1111111001", true, false, false, false, true},
        {0, "0000000000", false, false, false, false, true},
    };
    // A sheet counts as shown when its tab in PageControl2 is visible.
    auto tabShown = [this](QWidget *sheet) { return form->PageControl2->isTabVisible(form->PageControl2->indexOf(sheet)); };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.mode);
        form->SetDisplayMode(r.mode);
        EXPECT_EQ(form->Results().DisplayMode, r.mode);
        for (int i = 0; i < kPlotterCount; ++i)
            EXPECT_EQ(form->Results().Plotters[i].Shown, r.shown[i] == '1') << i;
        EXPECT_EQ(tabShown(form->tsVO2Results), r.vo2Sheet);
        // The workout zones sheet follows the VO2 results sheet, and so does the first print
        // command checked below.
        EXPECT_EQ(tabShown(form->tsWorkoutZones), r.vo2Sheet);
        EXPECT_EQ(tabShown(form->tsMetabolicResults), r.rmrSheet);
        EXPECT_EQ(tabShown(form->tsCO2MetabolicResults), r.co2RmrSheet);
        EXPECT_EQ(form->actnPrintRMRFatResults->isVisible(), r.rmrFatPrint);
        EXPECT_EQ(form->actnPrint5RW1163->isVisible(), r.vo2Sheet);
        // This print command is visible whenever either RMR sheet is.
        EXPECT_EQ(form->actnPrint5RW1152->isVisible(), r.rmrSheet || r.co2RmrSheet);
        EXPECT_EQ(form->actnSelectPlan->isVisible(), r.selectPlan);
        // Every mode change leaves the patient info sheet current.
        EXPECT_EQ(form->PageControl2->currentWidget(), form->tsPatientInfo);
    }

    // A live test shows its read-outs blank, without touching the display mode.
    form->SetDisplayMode(10);
    EXPECT_EQ(form->Results().DisplayMode, 0);
    EXPECT_TRUE(tabShown(form->tsLiveData));
    EXPECT_EQ(form->PageControl2->currentWidget(), form->tsLiveData);
    EXPECT_EQ(form->LiveRun().lblTime->text(), QStringLiteral(" 0:00"));
    form->SetDisplayMode(11);
    EXPECT_FALSE(tabShown(form->tsLiveData));
    EXPECT_EQ(form->PageControl2->currentWidget(), form->tsPatientInfo);
}

TEST_F(MainWindowTest, ThumbnailsChooseWhatThePlotAreaShows)
{
    ShowForm();
    form->SetDisplayMode(2);
    // In mode 2 several charts are shown, so the all-plots thumbnail is visible while that of RER
    // vs Time is not.
    EXPECT_TRUE(form->Results().Thumbnails[0].Panel->isVisible());   // "All Plots" with several charts
    EXPECT_FALSE(form->Results().Thumbnails[3].Panel->isVisible());  // RER vs Time is not part of mode 2
    // Thumbnail 11 selects the table (-2); thumbnail 2 selects plotter 1 and the plots page, where
    // chartAT fills pnlPlots and the trend chart is hidden.
    form->Results().ThumbnailClick(form->Results().Thumbnails[11].Button);
    EXPECT_EQ(form->Results().SelectedPlot, -2);
    EXPECT_EQ(form->PageControl1->currentWidget(), form->tsTable);
    form->Results().ThumbnailClick(form->Results().Thumbnails[2].Button);
    EXPECT_EQ(form->Results().SelectedPlot, 1);
    EXPECT_EQ(form->PageControl1->currentWidget(), form->tsPlots);
    EXPECT_TRUE(form->Results().chartAT->isVisible());
    EXPECT_FALSE(form->Results().chartTrend->isVisible());
    EXPECT_EQ(form->Results().chartAT->size(), form->pnlPlots->size());
    // An RMR test keeps only the trend chart or the table in view.
    form->SetDisplayMode(1);
    // Mode 1 shows only plotter 0, so the selection moves there.
    EXPECT_EQ(form->Results().SelectedPlot, 0);
}

TEST_F(MainWindowTest, SeparatorsFollowTheSidePanel)
{
    ShowForm();
    // Gives the side panel 320 pixels before the bevel action lays out the separators.
    form->Splitter1->setSizes({320, form->Splitter1->width() - 320});
    WaitProcessingEvents(20);
    form->actnSplitterBevelSize->trigger();
    const int sheetWidth = form->tsPatientInfo->width();
    // The result sheets lay their separators out with their rows; a hidden sheet does so
    // when it gets the side panel's width.
    for (QWidget *sheet : {form->tsVO2Results, form->tsMetabolicResults, form->tsCO2MetabolicResults}) {
        sheet->resize(sheetWidth, sheet->height());
        if (sheet->layout())
            sheet->layout()->activate();
    }
    // Bevels 3 to 12 must have equal left and right margins: width equals sheet width minus twice
    // the left offset, so a 300-pixel sheet with x of 8 gives 284.
    for (int b = 3; b < 13; ++b)
        EXPECT_EQ(form->Bevels[b]->width(), sheetWidth - 2 * form->Bevels[b]->x()) << b;
}

TEST_F(MainWindowTest, ChartsSendNothingToTheWindowOnceItsDestructorRan)
{
    // A child that goes first once the window's own destructor is done, and then lets the
    // trend chart resize, as the window's teardown may.
    TChart *trend = form->Results().chartTrend;
    // The shape is marked with -12345; seenY0 keeps that value only if the resize sent during
    // teardown leaves the shape unchanged.
    TChartShape *recovery = form->Results().seriesRecovery;
    recovery->Y0 = recovery->Y1 = -12345;
    // The probe is a child of the window; its destroyed signal fires during the window's teardown
    // and sends the trend chart a resize at that moment.
    auto *probe = new QWidget(form.get());
    probe->lower();
    double seenY0 = 0;
    QObject::connect(probe, &QObject::destroyed, [&] {
        QResizeEvent resize(QSize(300, 200), QSize(200, 100));
        QCoreApplication::sendEvent(trend, &resize);
        seenY0 = recovery->Y0;
    });
    form.reset();
    EXPECT_EQ(seenY0, -12345);
}

// Each status panel is at least as wide as it starts and shows the longest texts the program
// puts there whole.
TEST_F(MainWindowTest, StatusPanelsFitTheirTexts)
{
    // A fixed window size, so the panels are measured on a known layout.
    form->resize(1277, 711);
    ShowForm();
    // The starting minimum widths of the three status panels.
    const int widths[3] = {350, 125, 100};
    for (int panel = 0; panel < 3; ++panel)
        EXPECT_GE(form->StatusPanels[panel]->width(), widths[panel]) << panel;
    const struct {
        int panel;
        const char *text;
    } rows[] = {
        {0, "Continue breathing normally through the Hose and Mask"},
        {0, "The Pulsavo is trying to print, please wait."},
        {1, "Connected (2147483647)"},
        {1, "Retrieving Test"},
        {2, "Anaerobic Threshold Detected."},
    };
    for (const auto &row : rows) {
        const QString text = QString::fromLatin1(row.text);
        form->SetStatusText(row.panel, text);
        // Several passes let the resize caused by the new text settle before the label is
        // measured.
        for (int i = 0; i < 5; ++i)
            ProcessPendingEvents();
        QLabel *label = form->StatusPanels[row.panel];
        // contentsRect leaves out the frame and margins, so the text shows whole only if its
        // advance is no wider than that.
        EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(text)) << row.text;
    }
}

// The tool bar's buttons take no keyboard focus, so Enter or Space after a dialog never
// reaches New Test.
TEST_F(MainWindowTest, ToolBarButtonsTakeNoFocus)
{
    ShowForm();
    // At least five buttons must be found, so the loop below cannot pass on an empty list.
    const QList<QToolButton *> buttons = form->ToolBar1->findChildren<QToolButton *>();
    ASSERT_GE(buttons.size(), 5);
    for (QToolButton *b : buttons)
        EXPECT_EQ(b->focusPolicy(), Qt::NoFocus) << b->text().toStdString();
}

// A closed window is gone for good: it says so once (the program ends on it), a second start
// of the program does not bring it back, and its equipment commands reach no driver.
TEST_F(MainWindowTest, ClosedWindowEndsTheProgramAndNeverComesBack)
{
    int closed = 0;
    // Counts Closed signals: one after close, and still one after the window is destroyed.
    QObject::connect(form.get(), &TMainForm::Closed, [&] { ++closed; });
    form->show();
    ASSERT_TRUE(form->close());
    EXPECT_EQ(closed, 1);
    form->RestoreFromSecondInstance();
    EXPECT_FALSE(form->isVisible());
    // These setup and protocol commands run after the close; no dialog may reach the prompter.
    for (QAction *a : {form->actnSetupLode, form->actnSetupErgoSana, form->actnSetupVelotron, form->actnSetupTrackmaster,
                       form->actnOverrideProtocol})
        a->trigger();
    EXPECT_TRUE(prompter.dialogs.isEmpty());
    form.reset();
    EXPECT_EQ(closed, 1);
}
