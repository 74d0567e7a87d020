#pragma once

#include "app/LastFiles.h"
#include "app/OpenTest.h"
#include "platform/ui/DialogOwner.h"
#include "records/SettingRows.h"
#include "widgets/ChartSettings.h"

#include <QMainWindow>
#include <QString>
#include <memory>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QScrollArea;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;
class TDeviceLink;
class TLiveRun;
class TRecordsCommands;
class TResultsView;
class TWorkoutCommands;
struct TAnalysisSettings;
struct TReportInputs;

// The main window: its menus, tool bar, status bar and pages, the program's settings held in
// memory, and the handler of every command. What has state of its own is an object the window
// owns and its handlers delegate to: the test on show (TOpenTest), the live run with its
// protocols and equipment (TLiveRun), the records commands (TRecordsCommands), the results view
// with its charts (TResultsView) and the workout planning (TWorkoutCommands). It owns every
// dialog and report form of the program (Dialog<T>(), ReportForm<R>()).
class TMainForm : public QMainWindow, public TDialogOwner
{
    Q_OBJECT
public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

signals:
    // The window has closed for good: the equipment stopped, settings written, database closed.
    void Closed();

public:
    // ---- The window's parts ----
    TOpenTest &OpenTest() { return m_openTest; }
    TLiveRun &LiveRun() { return *m_liveRun; }
    TRecordsCommands &Records() { return *m_records; }
    TResultsView &Results() { return *m_results; }
    TWorkoutCommands &Workouts() { return *m_workouts; }
    // The device link: made with the window, gone when the window closes.
    std::unique_ptr<TDeviceLink> DeviceLink;

    // ---- What its parts and the device link ask of the window ----
    // The display mode by test kind, the live data (10), or the test's own mode again (11).
    void SetDisplayMode(int mode);
    void SetCO2Mode(bool mode, bool store);
    // The device port the user chose, as the settings keep it; empty for none.
    QString ChosenDevicePort() const;
    // Status bar panels 0 (device and command status), 1 (connection) and 2.
    void SetStatusText(int panel, const QString &text);
    QString StatusText(int panel) const;
    // One row of the event log with the current local time.
    void LogEvent(const QString &text);
    // Reads a stored record out of the device into the test on show: 1 done, else failed.
    int LoadDownloadedTest(int recordsBack);
    // Shows the test on show as loaded: display mode, recompute, flags and menus; every way
    // of opening a test (device, file, database) ends here.
    void ShowLoadedTest(bool modified);
    // Closes the open test; asks about unsaved changes first when ask is set.
    // False when the user cancelled or the changes could not be saved.
    bool CloseCurrentTest(bool ask);
    // No test open any more: flags, file name, status text and display cleared.
    void ClearOpenTest();
    // The plots page in front of the table.
    void ShowPlots();
    // The new-test dialog in its edit mode on the test on show: its customer, trainer,
    // category and body values; true when confirmed.
    bool ExecuteEditTestInformation();
    // The detection and zone settings the analysis of a stored test runs with.
    TAnalysisSettings AnalysisSettings() const;
    // What the reports print of the window besides the test: the results table, the charts,
    // the test file name and the CO2 mode; the window is the preview's parent.
    TReportInputs ReportInputs();
    // Prints the report of the index (0 to 10) on a prepared copy of the test on show.
    void PrintReport(int index, bool preview);
    // Brings the window back from the task bar and to the front (a second start asked).
    void RestoreFromSecondInstance();
    // The commands by name, for code that runs them as steps and for tests.
    QAction *ActionByName(const QString &name) const;
    // The database commands call it first: a database that could not be opened at start
    // (another program held it, the disk was full) is tried again. Once open, the settings the
    // user changed since the start are stored in it and kept; the others come from it as at a
    // start, the window's placement aside. True when it is open.
    bool ReopenDataBase();

    // ---- Settings held in memory ----
    QString HelpFilePath;
    bool IsClosing = false;
    bool AutoUpdateCheck = true;
    bool DataBaseOpen = true;
    QString DataBaseFileName;
    bool CO2Mode = false;
    float ATThresholdLevel = 2.0f;
    TSignalColors SignalColors;
    TAxisScale AxisScales[kAxisScaleCount];
    TPlotOptions PlotOptions;
    // The connection check's ping state and whether a reply shows the serial number.
    bool PingSent = false;
    bool ShowSerialOnReply = true;
    bool UseMetricUnits = false;
    // The report's office information and logo.
    QString SignatureFile;
    QString LogoFile;

    // ---- Components that tests look at ----
    QToolBar *ToolBar1 = nullptr;
    QToolButton *PrintButton = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QMenu *Print1 = nullptr;
    QMenu *menuPrintWO = nullptr;
    QLabel *StatusPanels[3] = {};
    QTabWidget *PageControl2 = nullptr;
    QWidget *tsPatientInfo = nullptr;
    QWidget *tsVO2Results = nullptr;
    QWidget *tsMetabolicResults = nullptr;
    QWidget *tsCO2MetabolicResults = nullptr;
    QWidget *tsLiveData = nullptr;
    QWidget *tsWorkoutZones = nullptr;
    QFrame *Bevels[13] = {};
    QSplitter *Splitter1 = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QWidget *tsPlots = nullptr;
    QWidget *pnlPlots = nullptr;
    QWidget *tsTable = nullptr;
    QTimer *tmrConnectionStatus = nullptr;

    // ---- Actions ----
#define PULSAVO_MAIN_ACTIONS(X)                                                               \
    X(actnOpenDataBase) X(FileOpen) X(actnSaveDataBase) X(actnCloseDataBase)                  \
    X(actnImportToDataBase) X(actnExportFromDataBase) X(actnUserListDatabase)                 \
    X(FileClose) X(FileSave) X(FileSaveAs) X(InfoPatientInfo) X(actnEditTimeDate)             \
    X(FilePrintResults) X(actnPrint5RW1163) X(actnPrint5RW1187) X(actnPrint5RW1188)           \
    X(actnPrint5RW1140) X(FilePrintFitness) X(actnPrint5RW1152) X(actnPrintRMRTestResults)    \
    X(actnPrintRMRFatResults) X(actnPrintLastReportStyle) X(actnConsent) X(actnReportSignature) \
    X(Exit) X(actnCopy) X(actnExportTrend) X(actnZoomOut) X(actnResetATVT)                    \
    X(CommandNew) X(CommandEndCurrentMode) X(actnRetrieveTest) X(actnRetrieveAllTests)        \
    X(CommSelect) X(actnSetThreshold) X(actnATDetectionModeThreshold) X(actnATDetectionModeRQ) \
    X(actnPlotSettings) X(actnWorkoutZones) X(actnVO2MaxExtrap)                               \
    X(actnNewPlan) X(actnNewCopyPlan) X(actnEditPlan) X(actnDesignWorkout) X(actnSelectPlan)  \
    X(actnSetWorkoutReportLong) X(actnSetWorkoutReportCalendar)                               \
    X(actnNewProtocol) X(actnEditProtocol) X(actnOverrideProtocol)                            \
    X(actnSetupLode) X(actnSetupVelotron) X(actnSetupErgoSana) X(actnSetupTrackmaster)        \
    X(actnSetupHPCosmos) X(actnSetupMonarkMEC3V11) X(actnPC_ECG)                              \
    X(actnUpload) X(actnHelp) X(actnUpdate) X(actnAutoUpdate) X(actnShowHide) X(actnAbout)    \
    X(RefreshPatientInformation) X(DrawATTable) X(actnUpdateFilters) X(actnUpdateATVTLabels)  \
    X(actnDrawPlotsVO2) X(actnDrawPlotsRMR) X(actnResizePlots) X(actnSplitterBevelSize)       \
    X(actnUpdateColors) X(actnUpdateThumbnails) X(actnUpdateWorkoutZones)                     \
    X(actnUpdateWorkoutReportSelection) X(RefreshMenus)
#define PULSAVO_DECLARE_ACTION(name) QAction *name = nullptr;
    PULSAVO_MAIN_ACTIONS(PULSAVO_DECLARE_ACTION)
#undef PULSAVO_DECLARE_ACTION
    QAction *actnLastWorkout[TLastFiles::kMaxActions] = {};

    // ---- Handlers ----
    void FormShow();
    void FormClose();
#define PULSAVO_DECLARE_HANDLER(name) void name##Execute();
    PULSAVO_MAIN_ACTIONS(PULSAVO_DECLARE_HANDLER)
#undef PULSAVO_DECLARE_HANDLER
    void actnLastWorkout01Execute(int index);
    void tmrConnectionStatusTimer();
    void tmrUpdateEquipementReadingsTimer();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The close query: false keeps the window open.
    bool FormCloseQuery();
    // Ends a running test and asks about unsaved changes, saving them on Yes; false when the
    // user kept the test or the save failed.
    bool ConfirmCloseOpenTest();
    void About1Click();
    void CheckForUpdates(bool silent);
    // The first checked print command of a group, run; false when none is checked.
    bool RunFirstChecked(const QList<QAction *> &group);

    // The device link and the live run's equipment, made at start-up and freed at the close.
    void CreateDataModules();
    void CloseDataModules();

    // Application settings and the database they are kept in (AppSettings.cpp).
    void SetDefaultColors(TSignalColors &colors) const;
    bool SetDefaultSettings();
    // Without placement, the window stays where and as large as it is.
    void ReadSettings(bool placement = true);
    void WriteSettings();
    void ReadDevicePortSetting();
    void OpenSettingsDatabase();
    // Opens the database file and checks it can take tests; false (and closed) when it cannot
    // be opened or another program holds it, said only when told to.
    bool OpenDataBaseFile(bool tellUnopened);
    void CloseSettingsDatabase();
    QString ReadLogoFileSetting(const QString &def);
    // The held settings that differ from the start's, the window's layout counted as one
    // setting (layoutChanged tells whether it is among them).
    TSettingRows ChangedMeanwhile(const TSettingRows &held, bool &layoutChanged) const;
    // Stores settings held while the database was closed (all of them, or those changed
    // meanwhile), the recent plans aside.
    void StoreHeldSettings(const TSettingRows &rows);
    // Opens the file held since the start once more, quietly: the settings rows it stores, or
    // -1 when it cannot be opened or read (it is closed again then).
    int OpenHeldDataBase();
    // The close's WriteSettings. With the database held since the start, what the user
    // changed meanwhile is stored if the file opens now, and the user told if it does not.
    void StoreSettingsAtClose();
    // Maximised, size and side panel width, to tell whether the user changed the layout.
    QList<int> WindowLayout() const;

    int SidePanelWidth() const;
    void SetSidePanelWidth(int width);
    void ApplySidePanelWidth();

    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void CreateStatusBar();
    void CreatePages();
    QWidget *CreatePatientInfoSheet();

    QMenu *menuAnaerobicThreshold = nullptr;
    QWidget *Panel1 = nullptr;
    QWidget *Panel3 = nullptr;
    QWidget *tsHidden = nullptr;
    QWidget *TabSheet1 = nullptr;
    QScrollArea *pnlThumbnails = nullptr;

    TOpenTest m_openTest;
    std::unique_ptr<TWorkoutCommands> m_workouts;
    std::unique_ptr<TRecordsCommands> m_records;
    std::unique_ptr<TResultsView> m_results;
    std::unique_ptr<TLiveRun> m_liveRun;

    // The settings the window held when the start could not open the database, as they are
    // stored: a held setting that differs was changed by the user meanwhile.
    TSettingRows m_settingsAtStart;
    // The window's layout when a database freed after start opened and the user had not
    // changed the layout: while the window keeps it, the stored layout is not written over.
    QList<int> m_layoutNotStored;
    int m_sidePanelWidth = -1;   // wanted width of the side panel until the splitter is laid out
    bool m_shownOnce = false;
    bool m_closed = false;
};

// The one main window of the program, while it lives.
extern TMainForm *MainForm;

// Whether the device link's port is open.
bool IsDevicePortOpen();
