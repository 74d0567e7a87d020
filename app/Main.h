#pragma once

#include "app/LastFiles.h"
#include "app/OpenTest.h"
#include "app/ProgramVersion.h"
#include "app/VO2Plotter.h"
#include "platform/ui/DialogOwner.h"
#include "platform/ui/Prompts.h"
#include "records/PatientInformation.h"
#include "widgets/ChartSettings.h"

#include <QByteArray>
#include <QHash>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

class TDeviceLink;
class QAction;
class QActionGroup;
class QCloseEvent;
class QFrame;
class QLabel;
class QMenu;
class QScrollArea;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QTextEdit;
class QPlainTextEdit;
class QTimer;
class QToolBar;
class QToolButton;
class QGroupBox;
class QPushButton;
class TChart;
class TChartSeries;
class TChartShape;
class TDlgPopupForm;
class TLedReadout;

// Types of the device link, the equipment and the workout planning; their owners build them.
class TExerciseDevice;
class TLodeErgometer;
class TErgoSanaErgometer;
class TTrackmasterTreadmill;
class TTestProtocol;
class TdatSerialConnection;
class TCaptionLabel;
class TEquipmentWarning;
class TRecordsCommands;
class TResultsView;
class TWorkoutCommands;

// Where a file dialog starts and what it offers; the commands that show one use these.
struct TFileDialogSetup {
    QString Filter;
    QString InitialDir;
    bool MultiSelect = false;
};

constexpr int kMaxProtocols = 100;


// The main window: owns the open test and every setting held in memory; the device link,
// the dialogs and the reports reach the running program through it. It owns every dialog of
// the program (Dialog<T>()).
class TMainForm : public QMainWindow, public TDialogOwner
{
    Q_OBJECT
public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    // The test on show, with its state.
    TOpenTest &OpenTest() { return m_openTest; }
    // The workout planning behind the workout commands.
    TWorkoutCommands &Workouts() { return *m_workouts; }
    // The records commands, which the records dialogs call back too.
    TRecordsCommands &Records() { return *m_records; }
    // The results panel, table and charts of the test on show.
    TResultsView &Results() { return *m_results; }

    // Application settings.
    void SetDefaultColors(TSignalColors &colors) const;
    bool SetDefaultSettings();
    void ReadSettings();
    void WriteSettings();
    // The device port the user chose, as the settings keep it; empty for none.
    QString ChosenDevicePort() const;

    void SetDisplayMode(int mode);
    void LoadProtocolFiles();
    void SetCO2Mode(bool mode, bool store);
    void CheckForUpdates(bool silent);

    // Closes the open test; asks about unsaved changes first when ask is set.
    // False when the user cancelled or the changes could not be saved.
    bool CloseCurrentTest(bool ask);

    // Status bar panels 0 (device and command status), 1 (connection) and 2.
    void SetStatusText(int panel, const QString &text);
    QString StatusText(int panel) const;

    // Brings the window back from the task bar and to the front (a second start asked).
    void RestoreFromSecondInstance();

    // The commands by name, for code that runs them as steps and for tests.
    QAction *ActionByName(const QString &name) const;

    // The detection and zone settings the analysis of a stored test runs with.
    struct TAnalysisSettings AnalysisSettings() const;
    // What the reports print of the window besides the test: the results table, the charts,
    // the test file name and the CO2 mode; the window is the preview's parent.
    struct TReportInputs ReportInputs();
    // Prints the report of the index (0 to 10) on a prepared copy of the current test.
    void PrintReport(int index, bool preview);
    // The first checked print command of a group, run; false when none is checked.
    bool RunFirstChecked(const QList<QAction *> &group);

    // Operations every way of opening a test shares (device, file, database).
    // Reads a stored record out of the device into the current test: 1 done, else failed.
    int LoadDownloadedTest(int recordsBack);
    // Shows the current test as loaded: display mode, recompute, flags and menus.
    void ShowLoadedTest(bool modified);
    // One row of the event log with the current local time.
    void LogEvent(const QString &text);

    // ---- The live test run (MainLiveRun.cpp) ----
    // What the new-test dialog chose for a live test.
    struct TNewTestChoice {
        QByteArray StartTestBlock;
        int ProtocolIndex = -1;
        int LevelIndex = 0;
        int EquipmentIndex = -1;
        bool Metric = false;
    };
    // Starts the chosen live test on the device (New Test after its dialog); false when the
    // device refused or did not answer, and then no test is open or running.
    bool StartNewTest(const TNewTestChoice &choice);
    // Device events during a live test.
    void OnDeviceScreenChanged(uint8_t screen, uint8_t mode);
    void OnElapsedTime(int seconds);
    void OnHeartRateReading(int tenths);
    void OnLiveSample(T15SecDataSample sample, int index);
    // The device's end of the test: the protocol run stops for good, then the exercise mode ends.
    void OnDeviceTestEnded();
    // The device was lost during the run or before its stored test was read: the run ends,
    // the samples received stay as the open test and the user is told what to do.
    void OnLiveRunLost();
    void SendEndModeKey(int screen, const QString &version);
    // The running protocol's callbacks.
    void OnProtocolLevelChanged();
    void OnExerciseModeEnded();
    void PromptEquipmentSettings();

    // No test open any more: flags, file name, status text and display cleared.
    void ClearOpenTest();
    // Ends a running live test after the user confirmed it; false when they did not. Closing
    // the open test asks "A test is running. End it?", the other commands their own question.
    bool ConfirmEndRunningTest(bool closing);
    // The plots page in front of the table.
    void ShowPlots();
    // The new-test dialog in its edit mode on the test on show: its customer, trainer,
    // category and body values; true when confirmed (MainNewTest.cpp).
    bool ExecuteEditTestInformation();

    // ---- Members ----
    // The device link: made with the data modules, gone when the window closes.
    std::unique_ptr<TDeviceLink> DeviceLink;
    QString HelpFilePath;
    QString ProtocolsFolder;
    bool IsClosing = false;
    bool InCommandNew = false;
    bool AutoUpdateCheck = true;
    bool DataBaseOpen = true;
    QString DataBaseFileName;
    int16_t TestRunning = 0;
    uint8_t DeviceScreen = 0;
    uint8_t DeviceMode = 0;
    bool CO2Mode = false;
    bool DeviceRMRMode = false;
    float ATThresholdLevel = 2.0f;
    TSignalColors SignalColors;
    TAxisScale AxisScales[kAxisScaleCount];
    TPlotOptions PlotOptions;
    // The protocol table (made with the data modules, living for the whole run) and how many
    // of its entries hold a loaded protocol.
    TTestProtocol *ProtocolTable[kMaxProtocols] = {};
    int ProtocolCount = 0;
    TTestProtocol *CurrentProtocol = nullptr;
    // The equipment port the four drivers share, and the drivers.
    TdatSerialConnection *datSerialConnection = nullptr;
    TLodeErgometer *LodeErgometer = nullptr;
    TLodeErgometer *VelotronErgometer = nullptr;
    TErgoSanaErgometer *ErgoSanaErgometer = nullptr;
    TTrackmasterTreadmill *TrackmasterTreadmill = nullptr;
    TExerciseDevice *EquipmentList[4] = {};
    TExerciseDevice *RunningEquipment = nullptr;
    // The equipment's place in the status bar: a silence, or what its driver last reported.
    TEquipmentWarning *EquipmentWarning = nullptr;
    bool PingSent = false;
    bool ShowSerialOnReply = true;
    bool UseMetricUnits = false;
    QString SignatureFile;
    QString LogoFile;

    // ---- Components ----
    QToolBar *ToolBar1 = nullptr;
    QToolButton *PrintButton = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QMenu *Print1 = nullptr;
    QMenu *menuAnaerobicThreshold = nullptr;
    QMenu *menuPrintWO = nullptr;
    QLabel *StatusPanels[3] = {};
    QWidget *Panel3 = nullptr;
    QTabWidget *PageControl2 = nullptr;
    QWidget *tsPatientInfo = nullptr;
    QWidget *tsVO2Results = nullptr;
    QWidget *tsMetabolicResults = nullptr;
    QWidget *tsCO2MetabolicResults = nullptr;
    QWidget *tsLiveData = nullptr;
    QWidget *tsWorkoutZones = nullptr;
    QFrame *Bevels[13] = {};
    QSplitter *Splitter1 = nullptr;
    QWidget *Panel1 = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QWidget *tsPlots = nullptr;
    QWidget *pnlPlots = nullptr;
    QWidget *tsTable = nullptr;
    QWidget *tsHidden = nullptr;
    QWidget *TabSheet1 = nullptr;
    QScrollArea *pnlThumbnails = nullptr;
    TLedReadout *segHeartRate = nullptr;
    TLedReadout *segVO2 = nullptr;
    QLabel *lblTime = nullptr;
    QGroupBox *pnlProtocol = nullptr;
    QGroupBox *pnlEquipmentReadings = nullptr;
    QLabel *lblProtocolSettingsL1P1 = nullptr;
    QLabel *lblProtocolSettingsL2P1 = nullptr;
    QLabel *lblProtocolSettingsL3P1 = nullptr;
    QLabel *lblProtocolSettingsL4P1 = nullptr;
    TCaptionLabel *lblEquipemntSettingsL1P1 = nullptr;
    TCaptionLabel *lblEquipemntSettingsL2P1 = nullptr;
    TCaptionLabel *lblEquipemntSettingsL3P1 = nullptr;
    TCaptionLabel *lblEquipemntSettingsL4P1 = nullptr;
    QGroupBox *pnlOverride = nullptr;
    QTimer *tmrConnectionStatus = nullptr;
    QTimer *tmrUpdateEquipementReadings = nullptr;
    QTimer *tmrProtocolUpdate = nullptr;
    TFileDialogSetup dlgOpenProtocol;
    TFileDialogSetup dlgExportFile;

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
    // The close query: false keeps the window open.
    bool FormCloseQuery();
    void FormClose();

#define PULSAVO_DECLARE_HANDLER(name) void name##Execute();
    PULSAVO_MAIN_ACTIONS(PULSAVO_DECLARE_HANDLER)
#undef PULSAVO_DECLARE_HANDLER
    void actnLastWorkout01Execute(int index);
    void About1Click();
    void tmrConnectionStatusTimer();
    void tmrUpdateEquipementReadingsTimer();

    // The timed notice laid over a panel of the window during a protocol run.
    TDlgPopupForm *DlgPopupForm = nullptr;

    // What the running equipment reports, for the charts a running test shows (MainEquipment.cpp).
    bool RunningEquipmentReportsWatts() const;
    bool RunningEquipmentReportsSpeed() const;
    bool RunningEquipmentReportsGrade() const;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Seams towards the device link and the equipment (MainEquipment.cpp); the zone colours of the
    // workout dialogs (MainWorkouts.cpp).
    void CreateDataModules();
    // The pop-up notice and the ECG program link's setup dialog, made at start-up (MainLiveRun.cpp).
    void CreateLiveRunParts();
    void CloseDataModules();
    // A driver's status text (refused or unanswered commands) for the user.
    void EquipmentStatus(const QString &text);
    // Equipment setup takes the port from running equipment: refused (with a message) then.
    bool EquipmentSetupAllowed();
    // Protocol editing reloads the protocol table a test may be running from: refused
    // (with a message) while a test starts or runs (MainProtocolCommands.cpp).
    bool ProtocolEditingAllowed();
    // The ergometer setup dialog for one driver; writes the key on OK.
    void SetupErgometer(TExerciseDevice *driver, const QString &caption, int mode, const QString &key);
    void ReadEquipmentSettings();
    void ReadDevicePortSetting();
    // Stops the equipment readings, the protocol run (its callbacks unbound), the running
    // equipment and the manual-control window, and clears the protocol labels.
    void StopLiveTest();
    void ClearProtocolLabels();
    // Unbinds the running protocol's callbacks and stops its run; no protocol runs after.
    void EndProtocolRun();
    // Starts the equipment with its read-out and the manual-control window's rows.
    void StartRunningEquipment(TExerciseDevice *equipment);
    // Stops the running equipment (none runs after) and clears its warning.
    void StopRunningEquipment();
    // The manual-control window lets go of the equipment and closes.
    void ReleaseManualControl();
    // The start question of the device's start screen, and whether it waits to be asked.
    void AskToStartTest();
    bool m_startQuestionQueued = false;
    // The new-test dialog on the cleared current test; false when cancelled.
    bool RunNewTestDialog(TNewTestChoice &choice);
    // Ends the live run without the device's stored test: questions about the run close, the
    // protocol and the equipment stop, and the samples received become the open test,
    // modified. False when no test is open to keep.
    bool EndRunKeepingSamples(const QString &logText);
    // A question about the running test, closed when the run ends while it is open.
    int AskAboutRun(PromptKind kind, const char *text, int buttons);
    TPromptCloser m_runQuestions;

    TOpenTest m_openTest;
    std::unique_ptr<TWorkoutCommands> m_workouts;
    std::unique_ptr<TRecordsCommands> m_records;
    std::unique_ptr<TResultsView> m_results;

    // The database and the settings kept in it (AppSettings.cpp).
    void OpenSettingsDatabase();
    void CloseSettingsDatabase();
    QString ReadLogoFileSetting(const QString &def);

    int SidePanelWidth() const;
    void SetSidePanelWidth(int width);
    void ApplySidePanelWidth();

    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void CreateStatusBar();
    void CreatePages();
    QWidget *CreatePatientInfoSheet();
    QWidget *CreateLiveDataSheet();

    int m_sidePanelWidth = -1;   // wanted width of the side panel until the splitter is laid out
    bool m_shownOnce = false;
    bool m_closed = false;
};

// The one main window of the program, while it lives.
extern TMainForm *MainForm;

// Whether the device link's port is open.
bool IsDevicePortOpen();
