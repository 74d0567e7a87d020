/*
 * Builds and runs the program's main window: actions, menus, a tool bar, a three-panel status bar
 * and two tab pages split side by side. Four helper objects do the workout, records, results and
 * live run work, and three of them share one open test, m_openTest. The constructor's order
 * carries weight: actions come first because the pages and menus use them, the pages come before
 * the results display that receives their sheets, and the default settings come before the
 * database is opened and the hidden update actions draw the empty test. Most screen updates are
 * hidden QActions that other code triggers as steps. Showing the window applies any pending side
 * panel width and runs FormShow once; closing asks its questions in FormCloseQuery before anything
 * is stopped, and FormClose then tears down exactly once, guarded by m_closed.
 */
#include "Main.h"

#include "app/AboutBox.h"
#include "app/DeviceLink.h"
#include "app/EquipmentControls.h"
#include "app/HelpFile.h"
#include "app/RecordsCommands.h"
#include "app/LiveRun.h"
#include "app/ProgramVersion.h"
#include "app/ResultsView.h"
#include "app/WorkoutCommands.h"
#include "device/SerComm.h"
#include "platform/core/EventLoopWait.h"
#include "platform/core/ProgramFolder.h"
#include "platform/ui/Chart.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/LedReadout.h"
#include "platform/ui/Prompts.h"
#include "records/TarvexDataModule.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// Global handle to the window: set at the start of the constructor and cleared by the destructor
// only while it still points at this window.
TMainForm *MainForm = nullptr;

namespace {

// Drops every '&' mnemonic marker from a caption; the parameter is a copy, so the caller's text is
// untouched. For example "Save &As" becomes "Save As".
QString PlainCaption(QString caption)
{
    return caption.remove(QLatin1Char('&'));
}
}

// The helpers are made in the initializer list. Each gets the window, and all but the workout
// commands also get m_openTest, so those three read and change the same open test.
TMainForm::TMainForm(QWidget *parent)
    : QMainWindow(parent), TDialogOwner(this)
    , m_workouts(std::make_unique<TWorkoutCommands>(*this))
    , m_records(std::make_unique<TRecordsCommands>(*this, m_openTest))
    , m_results(std::make_unique<TResultsView>(*this, m_openTest))
    , m_liveRun(std::make_unique<TLiveRun>(*this, m_openTest))
{
    // Set before anything else is built, so code run during the rest of construction can already
    // reach the window through the global.
    MainForm = this;
    setObjectName(QStringLiteral("TMainForm"));
    setWindowTitle(QStringLiteral("Pulsavo Monitor"));
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(8);
    setFont(f);
    resize(1277, 711);

    // CreateActions must run first: CreatePages hands actnOverrideProtocol to the live data sheet,
    // and the menus and tool bar only place actions that already exist. CreateMenus also makes
    // PopupMenu1, which CreateToolBar attaches to the print button.
    CreateActions();
    CreatePages();
    // The results display receives the five sheets and the Bevels array that CreatePages has just
    // filled, so this call cannot move above that one.
    m_results->CreateResultsDisplay(
        {tsPatientInfo, tsVO2Results, tsMetabolicResults, tsCO2MetabolicResults, tsLiveData, Bevels});
    CreateMenus();
    CreateToolBar();
    CreateStatusBar();

    tmrConnectionStatus = new QTimer(this);
    // Fires every 5000 ms into tmrConnectionStatusTimer. It is only started at the very end of
    // construction and is stopped by both FormCloseQuery and FormClose.
    tmrConnectionStatus->setInterval(5000);
    connect(tmrConnectionStatus, &QTimer::timeout, this, &TMainForm::tmrConnectionStatusTimer);
    m_liveRun->CreateTimers();

    // The device link, the equipment port and the four equipment drivers; the database is
    // the one global DBase, opened further down once the defaults are in place.
    CreateDataModules();
    m_liveRun->CreateParts();
    SetHost<TRecordsHost>(m_records.get());
    m_liveRun->InCommandNew = false;

    // At start two of the equipment setup commands are hidden and one is shown; nothing else in
    // this file changes their visibility.
    actnSetupHPCosmos->setVisible(false);
    actnSetupMonarkMEC3V11->setVisible(false);
    actnSetupTrackmaster->setVisible(true);

    // A failed help load only tells the user, and construction goes on. The handler reads
    // HelpFilePath when a Help button is pressed, so it uses the path assigned further down.
    if (!HtmlHelpLoad())
        ShowInformation(this, QStringLiteral("Error Loading HTML Help..."));
    // A box's Help button opens the help file; the desktop's viewer takes no topic number.
    SetHelpHandler([this](int) { OpenHelpFile(HelpFilePath); });

    // With IsClosing false, actnResizePlotsExecute can lay out the plots once the window is shown.
    IsClosing = false;
    ShowSerialOnReply = true;
    PingSent = false;

    // Every recent workout action is handed to LastWorkoutFiles, which drives them from then on;
    // SetDisplayMode and RefreshMenusExecute show and enable them through it.
    for (QAction *a : actnLastWorkout)
        m_workouts->LastWorkoutFiles.AddAction(a);
    m_workouts->LastWorkoutFiles.UpdateActions();

    m_results->BindPlots(this);

    // Defaults go in before the settings database is opened, so what the database holds is read
    // over a complete set of values.
    SetDefaultSettings();

    DataBaseFileName = DataBaseFilePath();
    DataBaseOpen = true;
    OpenSettingsDatabase();

    // Start with no test: nothing dragged, nothing loaded or modified, no file name and no run.
    // RefreshMenusExecute reads this state to disable the test commands.
    m_results->DraggingAT = m_results->DraggingVT = false;
    m_openTest.SetLoaded(false);
    m_openTest.SetModified(false);
    m_openTest.SetFileName(QString());
    m_liveRun->SetRunning(false);

    // The folder path ends in '/' so protocol file names can be appended directly; mkpath also
    // succeeds when the folder already exists.
    m_liveRun->ProtocolsFolder = ProgramFilePath(QStringLiteral("Protocols")) + QLatin1Char('/');
    QDir().mkpath(m_liveRun->ProtocolsFolder);
    HelpFilePath = ProgramNamedFile(QStringLiteral(".CHM"));
    SignatureFile = ProgramFilePath(QStringLiteral("Signature.rtf"));
    // The logo path comes from the settings, with the program folder's Logo.jpg passed in as the
    // fallback.
    LogoFile = ReadLogoFileSetting(ProgramFilePath(QStringLiteral("Logo.jpg")));


    PageControl1->setCurrentWidget(tsPlots);
    PageControl2->setCurrentWidget(tsPatientInfo);

    // The cleared test is drawn through the same hidden actions other code triggers, so the panels
    // show their empty state from the start.
    m_openTest.Test().Clear();
    RefreshPatientInformation->trigger();
    DrawATTable->trigger();
    RefreshMenus->trigger();

    // -1 marks no plot selected. Display mode 0 then hides the live data tab and puts the patient
    // sheet in front.
    m_results->SelectedPlot = -1;
    SetDisplayMode(0);

    m_liveRun->LoadProtocolFiles();

    // Started last, so the first connection check meets a fully built window and loaded protocol
    // files.
    tmrConnectionStatus->start();
}

TMainForm::~TMainForm()
{
    // A window destroyed without ever closing still stores its settings, stops the equipment and
    // closes the data modules.
    if (!m_closed)
        FormClose();
    // The children outlive this body; none of their events may reach the window from here on.
    m_results->StopChartEvents();
    for (const ThumbnailSlot &t : m_results->Thumbnails)
        if (t.Panel)
            t.Panel->removeEventFilter(this);
    // Only cleared if it is still this window, so a later window that took the global keeps it.
    if (MainForm == this)
        MainForm = nullptr;
}

QAction *TMainForm::ActionByName(const QString &name) const
{
    // Finds an action by its object name among the window's direct children, which is where
    // CreateActions puts every action; an unknown name gives nullptr.
    return findChild<QAction *>(name, Qt::FindDirectChildrenOnly);
}

void TMainForm::CreateActions()
{
    // Each action is owned by the window and named after its member. Without a hint, the tool tip
    // is the caption without '&' and the status tip stays empty: "&New Test" gets the tip "New
    // Test". With a hint, both tips carry it, as "Print Test Results." does.
    auto make = [this](QAction *&member, const char *name, const char *caption, const char *hint = nullptr) {
        member = new QAction(QString::fromLatin1(caption), this);
        member->setObjectName(QString::fromLatin1(name));
        const QString h = hint ? QString::fromLatin1(hint) : PlainCaption(member->text());
        member->setToolTip(h);
        member->setStatusTip(hint ? h : QString());
    };
    make(actnOpenDataBase, "actnOpenDataBase", "Open");
    make(FileOpen, "FileOpen", "&Open RZ3 File");
    make(actnSaveDataBase, "actnSaveDataBase", "Save");
    make(actnCloseDataBase, "actnCloseDataBase", "Close");
    make(actnImportToDataBase, "actnImportToDataBase", "Import");
    make(actnExportFromDataBase, "actnExportFromDataBase", "Export");
    make(actnUserListDatabase, "actnUserListDatabase", "List Users");
    make(FileClose, "FileClose", "&Close");
    make(FileSave, "FileSave", "&Save");
    make(FileSaveAs, "FileSaveAs", "Save &As");
    make(InfoPatientInfo, "InfoPatientInfo", "&Patient Informaiton");
    make(actnEditTimeDate, "actnEditTimeDate", "Change Time/Date");
    make(FilePrintResults, "FilePrintResults", "Print &Test Results", "Print Test Results.");
    make(actnPrint5RW1163, "actnPrint5RW1163", "5RW1163-US Rev A");
    make(actnPrint5RW1187, "actnPrint5RW1187", "5RW1187-US Rev A");
    make(actnPrint5RW1188, "actnPrint5RW1188", "5RW1188-US Rev A");
    make(actnPrint5RW1140, "actnPrint5RW1140", "5RW1140-US Rev A");
    make(FilePrintFitness, "FilePrintFitness", "VO2 Text Report", "Print Fitness Report");
    make(actnPrint5RW1152, "actnPrint5RW1152", "5RW1152-US Rev A");
    make(actnPrintRMRTestResults, "actnPrintRMRTestResults", "Print RMR Test Results.", "Print RMR Test Results.");
    make(actnPrintRMRFatResults, "actnPrintRMRFatResults", "Print RMR Test Results With Grams Fat");
    make(actnPrintLastReportStyle, "actnPrintLastReportStyle", "Print Report");
    make(actnConsent, "actnConsent", "Consent Forms");
    make(actnReportSignature, "actnReportSignature", "Report Signature");
    make(Exit, "Exit", "E&xit");
    make(actnCopy, "actnCopy", "Copy");
    make(actnExportTrend, "actnExportTrend", "Export Trend Spreadsheet");
    make(actnZoomOut, "actnZoomOut", "Zoom Out");
    make(actnResetATVT, "actnResetATVT", "Reset AT Values");
    make(CommandNew, "CommandNew", "&New Test");
    make(CommandEndCurrentMode, "CommandEndCurrentMode", "&End Current Mode", DeviceTexts::EndModeHint);
    make(actnRetrieveTest, "actnRetrieveTest", "R&etrieve Test");
    make(actnRetrieveAllTests, "actnRetrieveAllTests", "Retrieve All Tests");
    make(CommSelect, "CommSelect", "&Comm Port");
    make(actnSetThreshold, "actnSetThreshold", "AT Detection Level");
    make(actnATDetectionModeThreshold, "actnATDetectionModeThreshold", "AT Detection Mode Threshold");
    make(actnATDetectionModeRQ, "actnATDetectionModeRQ", "AT Detection Mode RER");
    make(actnPlotSettings, "actnPlotSettings", "Plot Settings");
    make(actnWorkoutZones, "actnWorkoutZones", "Workout Zones");
    make(actnVO2MaxExtrap, "actnVO2MaxExtrap", "VO2 Max Extrapolation");
    make(actnNewPlan, "actnNewPlan", "New Plan");
    make(actnNewCopyPlan, "actnNewCopyPlan", "New Copy");
    make(actnEditPlan, "actnEditPlan", "Edit Plan");
    make(actnDesignWorkout, "actnDesignWorkout", "Design Workouts");
    make(actnSelectPlan, "actnSelectPlan", "Select Plan");
    make(actnSetWorkoutReportLong, "actnSetWorkoutReportLong", "Detailed Report");
    make(actnSetWorkoutReportCalendar, "actnSetWorkoutReportCalendar", "Weekly Report");
    make(actnNewProtocol, "actnNewProtocol", "New Protocol");
    make(actnEditProtocol, "actnEditProtocol", "Edit Protocol");
    make(actnOverrideProtocol, "actnOverrideProtocol", "Manual Control");
    make(actnSetupLode, "actnSetupLode", "Lode Ergometer Setup");
    make(actnSetupVelotron, "actnSetupVelotron", "Velotron Setup");
    make(actnSetupErgoSana, "actnSetupErgoSana", "ErgoSana Ergometer Setup");
    make(actnSetupTrackmaster, "actnSetupTrackmaster", "Trackmaster Treadmill Setup");
    make(actnSetupHPCosmos, "actnSetupHPCosmos", "h/p/cosmos Treadmill Setup");
    make(actnSetupMonarkMEC3V11, "actnSetupMonarkMEC3V11", "Monark MEC3V11 Setup");
    make(actnPC_ECG, "actnPC_ECG", "PC ECG Setup");
    make(actnUpload, "actnUpload", "Upload");
    make(actnHelp, "actnHelp", "&Help");
    make(actnUpdate, "actnUpdate", "Check For Updates Now");
    make(actnAutoUpdate, "actnAutoUpdate", "Automatically Check for Updates");
    make(actnShowHide, "actnShowHide", "actnShowHide");
    make(actnAbout, "actnAbout", "&About");
    // Screen updates: run by other code as steps, never from a menu.
    make(RefreshPatientInformation, "RefreshPatientInformation", "RefreshPatientInformation");
    make(DrawATTable, "DrawATTable", "DrawATTable");
    make(actnUpdateFilters, "actnUpdateFilters", "actnUpdateFilters");
    make(actnUpdateATVTLabels, "actnUpdateATVTLabels", "actnUpdateATVTLabels");
    make(actnDrawPlotsVO2, "actnDrawPlotsVO2", "actnDrawPlotsVO2");
    make(actnDrawPlotsRMR, "actnDrawPlotsRMR", "actnDrawPlotsRMR");
    make(actnResizePlots, "actnResizePlots", "actnResizePlots");
    make(actnSplitterBevelSize, "actnSplitterBevelSize", "actnSplitterBevelSize");
    make(actnUpdateColors, "actnUpdateColors", "actnUpdateColors");
    make(actnUpdateThumbnails, "actnUpdateThumbnails", "actnUpdateThumbnails");
    make(actnUpdateWorkoutZones, "actnUpdateWorkoutZones", "actnUpdateWorkoutZones");
    make(actnUpdateWorkoutReportSelection, "actnUpdateWorkoutReportSelection", "actnUpdateWorkoutReportSelection");
    make(RefreshMenus, "RefreshMenus", "RefreshMenus");

    // One action per slot the recent files list can hold, named with two digits: slot 0 is
    // actnLastWorkout01 and slot 9 is actnLastWorkout10. They start hidden until the list shows
    // them.
    for (int i = 0; i < TLastFiles::kMaxActions; ++i) {
        const QByteArray name = QByteArray("actnLastWorkout") + QByteArray::number(i + 1).rightJustified(2, '0');
        make(actnLastWorkout[i], name.constData(), name.constData());
        actnLastWorkout[i]->setVisible(false);
    }

    // The print entries, the two detection modes, the update switch, the show/hide switch and the
    // two report styles carry a tick; nothing here makes the ticks exclusive.
    for (QAction *a : {FilePrintResults, actnPrint5RW1163, actnPrint5RW1187, actnPrint5RW1188, actnPrint5RW1140,
                       FilePrintFitness, actnPrint5RW1152, actnPrintRMRTestResults, actnPrintRMRFatResults,
                       actnATDetectionModeThreshold, actnATDetectionModeRQ, actnAutoUpdate, actnShowHide,
                       actnSetWorkoutReportLong, actnSetWorkoutReportCalendar})
        a->setCheckable(true);
    actnATDetectionModeThreshold->setChecked(true);
    actnAutoUpdate->setChecked(true);
    actnShowHide->setChecked(false);
    // Retrieve All Tests stays hidden until Ctrl+Shift+F12 ticks actnShowHide.
    actnRetrieveAllTests->setVisible(false);
    actnPC_ECG->setEnabled(false);
    actnPC_ECG->setVisible(false);

    // actnShowHide sits in no menu or tool bar, so it is added to the window itself; an action
    // only answers its shortcut when some widget holds it.
    actnShowHide->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F12));
    actnShowHide->setShortcutContext(Qt::ApplicationShortcut);
    addAction(actnShowHide);
    // F1 anywhere in the window opens the help file, as the Help command does.
    actnHelp->setShortcut(QKeySequence(Qt::Key_F1));
    actnHelp->setShortcutContext(Qt::ApplicationShortcut);

    // A database the start could not open is tried again before each command that reads or
    // writes it (connected first, so it runs before the handler). Save and Import try it in
    // their own work: the end of a run and the save question store a test without the command.
    for (QAction *a : {actnOpenDataBase, actnUserListDatabase, InfoPatientInfo, CommandNew, actnRetrieveTest,
                       actnRetrieveAllTests, CommSelect, actnSetupLode, actnSetupVelotron, actnSetupErgoSana,
                       actnSetupTrackmaster, actnReportSignature, actnUpload})
        connect(a, &QAction::triggered, this, [this]() { ReopenDataBase(); });
    // Every action runs its handler; the recent workout actions share one.
#define PULSAVO_CONNECT_ACTION(name) connect(name, &QAction::triggered, this, [this]() { name##Execute(); });
    // The list macro expands to one connection per action name, each calling the member function
    // of that name with Execute appended. Slots run in connection order, so the database retry
    // above runs before these handlers. The recent workout actions pass the number held in their
    // data; an action with no data passes 0.
    PULSAVO_MAIN_ACTIONS(PULSAVO_CONNECT_ACTION)
#undef PULSAVO_CONNECT_ACTION
    for (QAction *a : actnLastWorkout)
        connect(a, &QAction::triggered, this, [this, a]() { actnLastWorkout01Execute(a->data().toInt()); });
}

// Builds the menu bar from the actions already made. An action placed in two menus is one object,
// so hiding or disabling it changes every place it shows.
void TMainForm::CreateMenus()
{
    QMenuBar *bar = menuBar();

    QMenu *file = bar->addMenu(QStringLiteral("&File"));
    file->addActions({actnOpenDataBase, FileOpen, actnSaveDataBase, actnCloseDataBase});
    file->addSeparator();
    file->addActions({actnImportToDataBase, actnExportFromDataBase, actnUserListDatabase});
    file->addSeparator();
    // Print1 is kept so RefreshMenusExecute can disable the whole print submenu; the same print
    // list later fills PopupMenu1.
    Print1 = file->addMenu(QStringLiteral("&Print"));
    const QList<QAction *> prints = {FilePrintResults, actnPrint5RW1163, actnPrint5RW1187, actnPrint5RW1188,
                                     actnPrint5RW1140, FilePrintFitness, actnPrint5RW1152,
                                     actnPrintRMRTestResults, actnPrintRMRFatResults};
    Print1->addActions(prints);
    file->addAction(actnConsent);
    file->addSeparator();
    file->addAction(Exit);

    QMenu *edit = bar->addMenu(QStringLiteral("&Edit"));
    edit->addActions({actnCopy, actnExportTrend});
    edit->addSeparator();
    edit->addActions({InfoPatientInfo, actnEditTimeDate});
    edit->addSeparator();
    edit->addActions({actnZoomOut, actnResetATVT});

    QMenu *commands = bar->addMenu(QStringLiteral("&Commands"));
    commands->addActions({CommandNew, CommandEndCurrentMode});
    commands->addSeparator();
    commands->addActions({actnRetrieveTest, actnRetrieveAllTests});

    QMenu *settings = bar->addMenu(QStringLiteral("&Settings"));
    settings->addAction(CommSelect);
    menuAnaerobicThreshold = settings->addMenu(QStringLiteral("Anaerobic Threshold Detection"));
    menuAnaerobicThreshold->addActions({actnSetThreshold, actnATDetectionModeThreshold, actnATDetectionModeRQ});
    settings->addActions({actnPlotSettings, actnWorkoutZones, actnReportSignature});

    QMenu *tools = bar->addMenu(QStringLiteral("T&ools"));
    tools->addAction(actnVO2MaxExtrap);

    QMenu *plans = bar->addMenu(QStringLiteral("Workout &Plans"));
    plans->addActions({actnNewPlan, actnNewCopyPlan, actnEditPlan, actnDesignWorkout});
    plans->addSeparator();
    menuPrintWO = plans->addMenu(QStringLiteral("Print Workout Plan"));
    menuPrintWO->addAction(actnSelectPlan);
    menuPrintWO->addSeparator();
    for (QAction *a : actnLastWorkout)
        menuPrintWO->addAction(a);
    // Offered only with an entry to choose: with an RMR test or without a test every entry is
    // hidden or disabled, and the submenu would open empty.
    const auto offerPrintPlan = [this]() {
        // The submenu is usable as soon as one entry other than a separator is both visible and
        // enabled.
        bool usable = false;
        for (const QAction *a : menuPrintWO->actions())
            usable = usable || (!a->isSeparator() && a->isVisible() && a->isEnabled());
        menuPrintWO->menuAction()->setEnabled(usable);
    };
    // Rechecked whenever any entry present now changes. menuPrintWO is the connection context, so
    // the connections end with the menu. The direct call sets the state for the start.
    for (QAction *a : menuPrintWO->actions())
        connect(a, &QAction::changed, menuPrintWO, offerPrintPlan);
    offerPrintPlan();
    QMenu *style = plans->addMenu(QStringLiteral("Report Style"));
    style->addActions({actnSetWorkoutReportLong, actnSetWorkoutReportCalendar});

    QMenu *protocols = bar->addMenu(QStringLiteral("&Test Protocols"));
    protocols->addActions({actnNewProtocol, actnEditProtocol});

    QMenu *equipment = bar->addMenu(QStringLiteral("E&quipment"));
    equipment->addActions({actnSetupLode, actnSetupVelotron, actnSetupErgoSana, actnSetupTrackmaster,
                           actnSetupHPCosmos, actnSetupMonarkMEC3V11, actnPC_ECG});

    QMenu *app = bar->addMenu(QStringLiteral("Pulsavo &App"));
    app->addAction(actnUpload);

    QMenu *help = bar->addMenu(QStringLiteral("Help"));
    help->addAction(actnHelp);
    QMenu *updates = help->addMenu(QStringLiteral("Updates"));
    updates->addActions({actnUpdate, actnAutoUpdate});
    help->addSeparator();
    help->addAction(actnAbout);

    // Drop-down of the tool bar's print button. It holds the same print actions as the Print
    // submenu, so both show the same entries.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->addActions(prints);
}

void TMainForm::CreateToolBar()
{
    ToolBar1 = addToolBar(QStringLiteral("ToolBar1"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    // 32-pixel icons from the current style, with the text under them.
    ToolBar1->setIconSize(QSize(32, 32));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    QStyle *s = style();
    CommandNew->setIcon(s->standardIcon(QStyle::SP_MediaPlay));
    CommandEndCurrentMode->setIcon(s->standardIcon(QStyle::SP_MediaStop));
    actnOpenDataBase->setIcon(s->standardIcon(QStyle::SP_DialogOpenButton));
    actnSaveDataBase->setIcon(s->standardIcon(QStyle::SP_DialogSaveButton));
    actnUpload->setIcon(s->standardIcon(QStyle::SP_ArrowUp));
    ToolBar1->addAction(CommandNew);
    ToolBar1->addAction(CommandEndCurrentMode);
    ToolBar1->addSeparator();
    ToolBar1->addAction(actnOpenDataBase);
    ToolBar1->addAction(actnSaveDataBase);
    ToolBar1->addSeparator();
    PrintButton = new QToolButton(ToolBar1);
    PrintButton->setObjectName(QStringLiteral("PrintButton"));
    PrintButton->setText(QStringLiteral("&Print"));
    PrintButton->setToolTip(QStringLiteral("Print Report"));
    PrintButton->setIcon(s->standardIcon(QStyle::SP_FileDialogDetailedView));
    PrintButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    PrintButton->setMenu(PopupMenu1);
    // In this mode a click on the button itself prints in the last report style, while its arrow
    // opens PopupMenu1 to choose another.
    PrintButton->setPopupMode(QToolButton::MenuButtonPopup);
    connect(PrintButton, &QToolButton::clicked, this, [this]() { actnPrintLastReportStyleExecute(); });
    ToolBar1->addWidget(PrintButton);
    ToolBar1->addSeparator();
    ToolBar1->addAction(actnUpload);
    // A tool button left with the focus would take the Enter meant for a closed dialog.
    for (QToolButton *button : ToolBar1->findChildren<QToolButton *>())
        button->setFocusPolicy(Qt::NoFocus);
}

namespace {

// A status panel as wide as designed while the bar has room, never narrower than its text:
// a short bar takes the designed room beyond the texts first. A text longer than the whole
// bar (a long file name) is shortened in the middle and shown whole as the tip.
class TStatusPanel : public QLabel
{
public:
    // designedWidth is the width wanted while the status bar has room.
    TStatusPanel(int designedWidth, QWidget *parent) : QLabel(parent), m_designedWidth(designedWidth) {}

    QSize sizeHint() const override
    {
        const QSize s = QLabel::sizeHint();
        // The preferred width is the designed one unless the text needs more: with 350 designed
        // and 420 of text, it asks for 420.
        return {std::max(s.width(), m_designedWidth), s.height()};
    }
    QSize minimumSizeHint() const override
    {
        const QMargins m = contentsMargins();
        // Text width plus one pixel, or nothing for an empty panel, so a blank panel can shrink to
        // its frame and margins.
        const int textWidth = text().isEmpty() ? 0 : fontMetrics().horizontalAdvance(text()) + 1;
        return {textWidth + m.left() + m.right() + 2 * margin(), QLabel::minimumSizeHint().height()};
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The room for text is the contents rectangle less the margin on every side.
        const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
        const bool fits = fontMetrics().horizontalAdvance(text()) <= room.width();
        // The tip is set on every paint, so it goes away again as soon as the text fits.
        setToolTip(fits ? QString() : text());
        if (fits) {
            QLabel::paintEvent(event);
            return;
        }
        QPainter p(this);
        drawFrame(&p);
        // Only the frame and the shortened text are drawn, within the same room and alignment the
        // label would use.
        p.drawText(room, int(alignment()), fontMetrics().elidedText(text(), Qt::ElideMiddle, room.width()));
    }

private:
    int m_designedWidth;
};

} // namespace

// Three panels with designed widths of 350, 125 and 100 pixels; SetStatusText and StatusText index
// them from 0 to 2.
void TMainForm::CreateStatusBar()
{
    const int widths[3] = {350, 125, 100};
    for (int i = 0; i < 3; ++i) {
        StatusPanels[i] = new TStatusPanel(widths[i], this);
        StatusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        StatusPanels[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        StatusPanels[i]->setMargin(2);
        statusBar()->addWidget(StatusPanels[i]);
    }
    statusBar()->setSizeGripEnabled(true);
}

void TMainForm::SetStatusText(int panel, const QString &text)
{
    // A panel number outside 0 to 2 is ignored; StatusText answers such a number with an empty
    // string.
    if (panel >= 0 && panel < 3)
        StatusPanels[panel]->setText(text);
}

QString TMainForm::StatusText(int panel) const
{
    return panel >= 0 && panel < 3 ? StatusPanels[panel]->text() : QString();
}

// Nine caption and bold value rows, each value starting as "*****" until the patient information
// is refreshed. The sheet is returned unparented and becomes a tab in CreatePages.
QWidget *TMainForm::CreatePatientInfoSheet()
{
    auto *sheet = new QWidget;
    auto *box = new QVBoxLayout(sheet);
    box->setContentsMargins(8, 8, 8, 8);
    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignLeft);
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(6);
    // captions and names pair by index, so both lists must keep the same order and the same length
    // of nine.
    const char *captions[] = {" Patient Name:", " Gender:", " Age:", " Height:", " Weight:",
                              " Test ID:", " Test Type:", " Trainer Name:", "Test Recorded On:"};
    const char *names[] = {"lblPatientName", "lblGender", "lblAge", "lblHeightFt", "lblWeight",
                           "lblTestID", "lblTestType", "lblTrainerName", "lblRecordDate"};
    // Separators follow the Age, Weight and Trainer Name rows and fill Bevels[0] to Bevels[2]; the
    // results sheets take the rest.
    int bevel = 0;
    for (int i = 0; i < 9; ++i) {
        // Names are the user's: a long one ends in "…" rather than running off the panel.
        const bool name = i == 0 || i == 7;
        // Rows 0 and 7 hold the patient and trainer names and get the eliding label.
        auto *value = name ? new TElidedLabel(QStringLiteral("*****")) : new QLabel(QStringLiteral("*****"));
        value->setObjectName(QString::fromLatin1(names[i]));
        QFont bold = value->font();
        bold.setBold(true);
        value->setFont(bold);
        form->addRow(QString::fromLatin1(captions[i]), value);
        if (i == 2 || i == 4 || i == 7) {
            Bevels[bevel] = new QFrame;
            Bevels[bevel]->setObjectName(QStringLiteral("Bevel%1").arg(bevel + 1));
            Bevels[bevel]->setFrameShape(QFrame::HLine);
            Bevels[bevel]->setFrameShadow(QFrame::Sunken);
            form->addRow(Bevels[bevel]);
            ++bevel;
        }
    }
    box->addLayout(form);
    box->addStretch();
    return sheet;
}

// Lays out the central splitter. On the left is the side panel with PageControl2 and its six
// sheets; on the right is PageControl1, with the plots and trend table above a fixed strip of
// thumbnails. The helpers build the live data sheet, workout zones sheet, charts, table, hidden
// parts and thumbnail strip into the widgets made here.
void TMainForm::CreatePages()
{
    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    // With collapsing off, dragging the handle can never hide either panel entirely.
    Splitter1->setChildrenCollapsible(false);

    Panel3 = new QWidget;
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setMinimumWidth(20);
    auto *leftBox = new QVBoxLayout(Panel3);
    leftBox->setContentsMargins(0, 0, 0, 0);
    PageControl2 = new QTabWidget;
    PageControl2->setObjectName(QStringLiteral("PageControl2"));
    tsPatientInfo = CreatePatientInfoSheet();
    tsVO2Results = new QWidget;
    tsMetabolicResults = new QWidget;
    tsCO2MetabolicResults = new QWidget;
    tsLiveData = m_liveRun->CreateLiveDataSheet(actnOverrideProtocol);
    tsWorkoutZones = m_results->CreateWorkoutZonesSheet();
    // The remaining separators sit on the results sheets, which the results panel fills.
    QWidget *resultSheets[3] = {tsVO2Results, tsMetabolicResults, tsCO2MetabolicResults};
    // The ten separators Bevels[3] to Bevels[12] are dealt round the three results sheets in turn,
    // 40 pixels lower each round. Bevels[3], [4] and [5] sit at y 30 on the VO2, metabolic and CO2
    // metabolic sheets, and Bevels[6] to [8] sit at y 70. Bevels[12] lands alone on the VO2 sheet
    // at y 150, giving that sheet four.
    for (int b = 3; b < 13; ++b) {
        QWidget *sheet = resultSheets[(b - 3) % 3];
        Bevels[b] = new QFrame(sheet);
        Bevels[b]->setObjectName(QStringLiteral("Bevel%1").arg(b + 1));
        Bevels[b]->setFrameShape(QFrame::HLine);
        Bevels[b]->setFrameShadow(QFrame::Sunken);
        // Placed by geometry rather than a layout, which is why actnSplitterBevelSizeExecute sets
        // their widths when the panel changes.
        Bevels[b]->setGeometry(8, 30 + 40 * ((b - 3) / 3), 180, 2);
    }
    struct Sheet { QWidget *w; const char *name; const char *caption; };
    // Three sheets share the caption "Test Results"; SetDisplayMode shows at most one of them at a
    // time.
    for (const Sheet &s : {Sheet{tsPatientInfo, "tsPatientInfo", "Patient Information"},
                           Sheet{tsVO2Results, "tsVO2Results", "Test Results"},
                           Sheet{tsMetabolicResults, "tsMetabolicResults", "Test Results"},
                           Sheet{tsCO2MetabolicResults, "tsCO2MetabolicResults", "Test Results"},
                           Sheet{tsLiveData, "tsLiveData", "Live Data"},
                           Sheet{tsWorkoutZones, "tsWorkoutZones", "Workout Zones"}}) {
        s.w->setObjectName(QString::fromLatin1(s.name));
        PageControl2->addTab(s.w, QString::fromLatin1(s.caption));
    }
    leftBox->addWidget(PageControl2);

    Panel1 = new QWidget;
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *rightBox = new QVBoxLayout(Panel1);
    rightBox->setContentsMargins(0, 0, 0, 0);
    rightBox->setSpacing(2);
    PageControl1 = new QTabWidget;
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setDocumentMode(true);
    tsPlots = new QWidget;
    tsPlots->setObjectName(QStringLiteral("tsPlots"));
    auto *plotsBox = new QVBoxLayout(tsPlots);
    plotsBox->setContentsMargins(0, 0, 0, 0);
    pnlPlots = new QWidget;
    pnlPlots->setObjectName(QStringLiteral("pnlPlots"));
    pnlPlots->setAutoFillBackground(true);
    QPalette pal = pnlPlots->palette();
    pal.setColor(QPalette::Window, Qt::white);
    pnlPlots->setPalette(pal);
    plotsBox->addWidget(pnlPlots);
    m_results->CreateCharts(pnlPlots);
    tsTable = new QWidget;
    tsTable->setObjectName(QStringLiteral("tsTable"));
    auto *tableBox = new QVBoxLayout(tsTable);
    tableBox->setContentsMargins(0, 0, 0, 0);
    tableBox->addWidget(m_results->CreateTable());
    PageControl1->addTab(tsPlots, QStringLiteral("Plots"));
    PageControl1->addTab(tsTable, QStringLiteral("Trend Table"));
    // The thumbnails switch between plots and table; the tabs themselves stay hidden.
    PageControl1->tabBar()->hide();

    // tsHidden and TabSheet1 belong to Panel1 but are never placed or shown here; they only host
    // parts handed to the results view.
    tsHidden = new QWidget(Panel1);
    tsHidden->setObjectName(QStringLiteral("tsHidden"));
    tsHidden->hide();
    TabSheet1 = new QWidget(Panel1);
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet1->hide();
    m_results->CreateHiddenParts(tsHidden, TabSheet1);

    pnlThumbnails = new QScrollArea;
    pnlThumbnails->setObjectName(QStringLiteral("pnlThumbnails"));
    pnlThumbnails->setWidgetResizable(true);
    pnlThumbnails->setFrameShape(QFrame::StyledPanel);
    pnlThumbnails->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pnlThumbnails->setWidget(m_results->CreateThumbnailStrip());
    // The fixed height means the strip never grows with the window, and its vertical scroll bar is
    // off.
    pnlThumbnails->setFixedHeight(104);

    rightBox->addWidget(PageControl1, 1);
    rightBox->addWidget(pnlThumbnails);

    Splitter1->addWidget(Panel3);
    Splitter1->addWidget(Panel1);
    // Only the right panel stretches, so resizing the window keeps the side panel's width.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    // Moving the handle changes the sheet width, so the placed separators are resized with it.
    connect(Splitter1, &QSplitter::splitterMoved, this, [this]() { actnSplitterBevelSizeExecute(); });
    setCentralWidget(Splitter1);
}

// An m_sidePanelWidth of -1 means no width is waiting; any other value is one asked for before the
// window was shown.
int TMainForm::SidePanelWidth() const
{
    // Until the window is laid out, the width asked for is the width there will be.
    if (!isVisible() && m_sidePanelWidth >= 0)
        return m_sidePanelWidth;
    const QList<int> sizes = Splitter1->sizes();
    // Before the splitter has any sizes, the panel's own width is taken.
    return sizes.isEmpty() ? Panel3->width() : sizes[0];
}

// Stores the width and applies it at once; while the window is hidden, the value also stays
// pending for showEvent.
void TMainForm::SetSidePanelWidth(int width)
{
    m_sidePanelWidth = width;
    ApplySidePanelWidth();
}

void TMainForm::ApplySidePanelWidth()
{
    if (m_sidePanelWidth < 0)
        return;
    // The total is never less than the side width plus 200, so the right panel still gets room
    // before the splitter has its real width. Asking for 300 in a splitter still 0 wide sets sizes
    // of 300 and 200.
    const int total = qMax(Splitter1->width(), m_sidePanelWidth + 200);
    Splitter1->setSizes({m_sidePanelWidth, total - m_sidePanelWidth});
    // Once the window is on screen the splitter itself holds the width.
    if (isVisible())
        m_sidePanelWidth = -1;
}

// Mouse releases on any watched object carrying a "Tag" property, the thumbnail panels, go to
// ThumbnailClick and are consumed; everything else takes the usual path.
bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease && watched->property("Tag").isValid()) {
        m_results->ThumbnailClick(watched);
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// Mode 10 shows the live data tab and clears its readouts, changing nothing else. Mode 11 hides
// that tab and stops there. Mode 0 hides it and then sets up the results like any other mode.
void TMainForm::SetDisplayMode(int mode)
{
    if (mode == 10) {
        PageControl2->setTabVisible(PageControl2->indexOf(tsLiveData), true);
        PageControl2->setCurrentWidget(tsLiveData);
        m_liveRun->ClearReadouts();
        return;
    }
    if (mode == 11 || mode == 0) {
        PageControl2->setTabVisible(PageControl2->indexOf(tsLiveData), false);
        PageControl2->setCurrentWidget(tsPatientInfo);
        if (mode == 11)
            return;
    }
    // The plots are laid out again for the new mode before the menus change.
    m_results->SetDisplayMode(mode);
    actnResizePlots->trigger();

    const bool rmr = IsRMRDisplayMode(mode);
    const bool exercise = IsExerciseDisplayMode(mode);
    // Every print entry and every results tab is hidden first, and only the branch for the mode's
    // kind shows its own. A mode that is neither RMR nor exercise therefore leaves all of them
    // hidden.
    for (QAction *a : {FilePrintResults, FilePrintFitness, actnPrint5RW1163, actnPrint5RW1140, actnPrint5RW1187,
                       actnPrint5RW1188, actnPrint5RW1152, actnPrintRMRTestResults, actnPrintRMRFatResults})
        a->setVisible(false);
    for (QWidget *w : {tsMetabolicResults, tsCO2MetabolicResults, tsVO2Results, tsWorkoutZones})
        PageControl2->setTabVisible(PageControl2->indexOf(w), false);
    if (rmr) {
        actnPrint5RW1152->setVisible(true);
        actnPrintRMRTestResults->setVisible(true);
        // The grams of fat report is offered only in mode 3, which also picks the CO2 metabolic
        // sheet over the metabolic one.
        actnPrintRMRFatResults->setVisible(mode == 3);
        // For RMR, the plan printing, the recent workouts and the threshold detection menu are
        // hidden, along with the entries inside that menu.
        actnSelectPlan->setVisible(false);
        m_workouts->LastWorkoutFiles.SetVisible(false);
        menuAnaerobicThreshold->menuAction()->setVisible(false);
        for (QAction *a : {actnSetThreshold, actnATDetectionModeThreshold, actnATDetectionModeRQ})
            a->setVisible(false);
        PageControl2->setTabVisible(PageControl2->indexOf(mode == 3 ? tsCO2MetabolicResults : tsMetabolicResults), true);
    } else if (exercise) {
        PageControl2->setTabVisible(PageControl2->indexOf(tsVO2Results), true);
        PageControl2->setTabVisible(PageControl2->indexOf(tsWorkoutZones), true);
        for (QAction *a : {FilePrintResults, FilePrintFitness, actnPrint5RW1163, actnPrint5RW1140, actnPrint5RW1187,
                           actnPrint5RW1188, actnSelectPlan})
            a->setVisible(true);
        m_workouts->LastWorkoutFiles.SetVisible(true);
        menuAnaerobicThreshold->menuAction()->setVisible(true);
        actnSetThreshold->setVisible(true);
        // The two detection mode choices appear only in mode 4; the detection level appears in
        // every exercise mode.
        actnATDetectionModeThreshold->setVisible(mode == 4);
        actnATDetectionModeRQ->setVisible(mode == 4);
    }
    // Whatever tab was in front before, the patient sheet ends up current.
    PageControl2->setCurrentWidget(tsPatientInfo);
}

// ---- Window life cycle ----

void TMainForm::showEvent(QShowEvent *event)
{
    // Runs on every show, not only the first: the pending side width is applied, and the
    // separators and plots are sized again.
    QMainWindow::showEvent(event);
    // Now that the window is visible, this call also clears the pending width.
    ApplySidePanelWidth();
    if (!m_shownOnce) {
        m_shownOnce = true;
        // After the window is on screen, so the port dialog and any notice sit on top of it.
        QTimer::singleShot(0, this, [this]() { FormShow(); });
    }
    actnSplitterBevelSize->trigger();
    actnResizePlots->trigger();
}

void TMainForm::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // The plot layout follows each size change; actnResizePlotsExecute itself skips it while the
    // window is hidden or closing.
    actnResizePlots->trigger();
}

// Runs once, just after the first show. CommSelectExecute is called directly rather than through
// its action, so the database retry tied to that action does not run a second time.
void TMainForm::FormShow()
{
    // The start has only just tried the database.
    if (!IsDevicePortOpen())
        CommSelectExecute();
    // The update check runs only when the stored setting asks for it.
    if (AutoUpdateCheck)
        CheckForUpdates(true);
    m_workouts->CopyZoneColorsToDialogs();
}

// Refuses the close while the device link postpones it or the user cancels a question; an accepted
// close goes through FormClose before the event is taken.
void TMainForm::closeEvent(QCloseEvent *event)
{
    // The window is already torn down, for example by the destructor, so nothing is asked again.
    if (m_closed) {
        event->accept();
        return;
    }
    // Device work in progress uses the link, the window and the database: the close waits.
    if ((DeviceLink && DeviceLink->PostponeClose()) || !FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

// Returns false when a question is cancelled or a save fails, leaving everything running.
// Otherwise it stops the live test and the status timer and closes any loaded test without asking
// again, since the question has just been answered.
bool TMainForm::FormCloseQuery()
{
    // The questions come before anything else is stopped, so No and Cancel leave the program
    // exactly as it was, the running test and its equipment included.
    if (!ConfirmCloseOpenTest())
        return false;
    m_liveRun->StopLiveTest();
    tmrConnectionStatus->stop();
    if (m_openTest.Loaded())
        CloseCurrentTest(false);
    // From here on, the plot layout on resize is skipped while the window goes away.
    IsClosing = true;
    return true;
}

// Tears down once only, in order: timers, the equipment, help, then settings, which are stored
// while their database is still open; after that the database and the data modules are closed.
// Closed is emitted last, when nothing of the window is still working.
void TMainForm::FormClose()
{
    if (m_closed)
        return;
    m_closed = true;
    IsClosing = true;
    tmrConnectionStatus->stop();
    m_liveRun->tmrUpdateEquipementReadings->stop();
    // The load comes off the equipment before anything else goes, whatever waits below us.
    m_liveRun->StopAllEquipment();
    HtmlHelpUnload();
    // Clearing the handler stops a dialog's Help button from calling into a window that is
    // shutting down.
    SetHelpHandler(nullptr);
    StoreSettingsAtClose();
    CloseSettingsDatabase();
    CloseDataModules();
    // Every plotter is unbound before Closed goes out.
    for (TVO2Plotter &p : m_results->Plotters)
        p.Unbind();
    emit Closed();
}

bool TMainForm::ConfirmCloseOpenTest()
{
    // A run ended here keeps its samples for the save question.
    if (!m_liveRun->ConfirmEndRunningTest(true))
        return false;
    // When nothing is loaded, or nothing has changed since loading or saving, no question is
    // needed.
    if (!m_openTest.Loaded() || !m_openTest.Modified())
        return true;
    const int answer = AskYesNoCancel(this, QStringLiteral("Do you want to save the changes to this file?"));
    // Cancel keeps the test open; No returns true and the caller drops the changes.
    if (answer == PromptCancel)
        return false;
    if (answer == PromptYes) {
        // Run directly: a disabled action would not store, and the test would be closed.
        actnSaveDataBaseExecute();
        // A save that failed has told the user why; closing now would lose the test.
        if (m_openTest.Modified())
            return false;
    }
    return true;
}

// With ask false, the caller has already settled the save question. The menus are refreshed on
// both outcomes so their states match the test.
bool TMainForm::CloseCurrentTest(bool ask)
{
    if (ask && !ConfirmCloseOpenTest()) {
        RefreshMenus->trigger();
        return false;
    }
    // Clears the test and its display without asking, stopping any run first.
    ClearOpenTest();
    RefreshMenus->trigger();
    return true;
}

void TMainForm::ClearOpenTest()
{
    // A running live test is stopped before its state is thrown away.
    if (m_liveRun->Running())
        m_liveRun->StopLiveTest();
    SetStatusText(0, QString());
    // "Anaerobic Threshold Detected." belongs to the test that closes.
    SetStatusText(2, QString());
    // The flags and the test are reset before SetDisplayMode and the refresh actions, which draw
    // from them.
    m_openTest.SetLoaded(false);
    m_openTest.SetModified(false);
    m_liveRun->SetRunning(false);
    m_openTest.SetFileName(QString());
    m_openTest.Test().Clear();
    SetDisplayMode(0);
    RefreshPatientInformation->trigger();
    DrawATTable->trigger();
}

// Puts the plots page in front of the trend table.
void TMainForm::ShowPlots()
{
    PageControl1->setCurrentWidget(tsPlots);
}

void TMainForm::RestoreFromSecondInstance()
{
    // A window that has closed is on its way out: it never comes back.
    if (m_closed)
        return;
    // Clears only the minimized flag and keeps the rest, so a maximized window comes back
    // maximized and active.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void TMainForm::ExitExecute()
{
    // Goes through closeEvent, so the same questions and postponing apply as to any other close.
    close();
}

// ---- Commands of the main window ----

void TMainForm::RefreshMenusExecute()
{
    // Three states drive the menus: no test, a loaded test at rest, and a loaded test running. For
    // a running test, New Test, Retrieve Test, Import and every print and export command are
    // disabled, while End Current Mode is enabled.
    const bool loaded = m_openTest.Loaded();
    const bool running = loaded && m_liveRun->Running();
    const bool idle = loaded && !running;
    InfoPatientInfo->setEnabled(loaded);
    FileClose->setEnabled(loaded);
    FileSaveAs->setEnabled(loaded);
    // Both save commands need a loaded test with unsaved changes.
    FileSave->setEnabled(loaded && m_openTest.Modified());
    actnSaveDataBase->setEnabled(loaded && m_openTest.Modified());
    actnCloseDataBase->setEnabled(loaded);
    Print1->menuAction()->setEnabled(idle);
    PrintButton->setEnabled(idle);
    CommandNew->setEnabled(!running);
    CommandEndCurrentMode->setEnabled(running);
    // Outside a run, the end command's tips go back to the standard hint text.
    if (!running) {
        CommandEndCurrentMode->setToolTip(QString::fromLatin1(DeviceTexts::EndModeHint));
        CommandEndCurrentMode->setStatusTip(QString::fromLatin1(DeviceTexts::EndModeHint));
    }
    actnRetrieveTest->setEnabled(!running);
    actnResetATVT->setEnabled(idle);
    actnSelectPlan->setEnabled(idle);
    m_workouts->LastWorkoutFiles.SetEnabled(idle);
    actnImportToDataBase->setEnabled(!running);
    actnExportFromDataBase->setEnabled(idle);
    // Open is enabled whenever no test is loaded and is never disabled here.
    if (!loaded)
        actnOpenDataBase->setEnabled(true);
    actnExportTrend->setEnabled(idle);
    actnEditTimeDate->setEnabled(idle);
    actnUpload->setEnabled(idle);
}

void TMainForm::actnSplitterBevelSizeExecute()
{
    // Before layout the sheet is 0 wide, so the side panel width stands in for it.
    const int sheetWidth = tsPatientInfo->width() > 0 ? tsPatientInfo->width() : SidePanelWidth();
    // Empty slots in Bevels are skipped. A placed separator at x 8 on a 250-pixel sheet gets 234
    // pixels, and the width never goes below 0.
    for (QFrame *b : Bevels) {
        if (!b)
            continue;
        // Bevels inside a layout follow the sheet by themselves; placed ones keep equal margins.
        if (b->parentWidget() && b->parentWidget() != tsPatientInfo && b->parentWidget()->layout() == nullptr)
            b->setFixedWidth(qMax(0, sheetWidth - 2 * b->x()));
    }
}

void TMainForm::actnResizePlotsExecute()
{
    // No layout while hidden, when the sizes are not real yet, or while closing.
    if (!isVisible() || IsClosing)
        return;
    // The size is taken before the page switch and passed on, so the layout uses the plot panel's
    // current size.
    const int height = pnlPlots->height(), width = pnlPlots->width();
    // The trend table or the plots page is shown, as the results view chose.
    PageControl1->setCurrentWidget(m_results->TableChosen() ? tsTable : tsPlots);
    m_results->LayoutPlots(height, width);
}

// Opens the same file that the F1 key and the dialogs' Help buttons open.
void TMainForm::actnHelpExecute()
{
    OpenHelpFile(HelpFilePath);
}

// Shows the hidden Retrieve All Tests command while the action is ticked and hides it again when
// unticked.
void TMainForm::actnShowHideExecute()
{
    // The action is checkable, so the toolkit has already flipped its tick.
    actnRetrieveAllTests->setVisible(actnShowHide->isChecked());
}

void TMainForm::actnAboutExecute()
{
    About1Click();
}

void TMainForm::About1Click()
{
    // Shows the about dialog with the program version text.
    Dialog<TAboutDlg>().Execute(QString::fromLatin1(kProgramVersion));
}

// Fills colors with the default signal colors and leaves the window's own settings as they are.
void TMainForm::SetDefaultColors(TSignalColors &colors) const
{
    SetDefaultSignalColors(colors);
}
