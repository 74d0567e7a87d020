#pragma once

#include "app/ChartSettings.h"
#include "app/LastFiles.h"
#include "app/ProgramVersion.h"
#include "app/VO2Plotter.h"
#include "records/PatientInformation.h"

#include <QDialog>
#include <QHash>
#include <QMainWindow>
#include <QString>
#include <cstdint>
#include <typeindex>
#include <unordered_map>

class QAction;
class QActionGroup;
class QCloseEvent;
class QFrame;
class QLabel;
class QLCDNumber;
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

// Types of the device link, the equipment and the workout planning; their owners build them.
class TExerciseDevice;
class TLodeErgometer;
class TErgoSanaErgometer;
class TTrackmasterTreadmill;
class TTestProtocol;

// One picture of the thumbnail strip and the plot it chooses.
struct ThumbnailSlot {
    QLabel *Label = nullptr;
    QWidget *Panel = nullptr;
    QLabel *Image = nullptr;
    QToolButton *Button = nullptr;
    int PlotIndex = -1;
};

// Where a file dialog starts and what it offers; the commands that show one use these.
struct TFileDialogSetup {
    QString Filter;
    QString InitialDir;
    bool MultiSelect = false;
};

constexpr int kPlotterCount = 10;
constexpr int kThumbnailCount = 12;
constexpr int kMaxProtocols = 100;
constexpr int kZoneMethods = 6;


// The main window: owns the open test and every setting held in memory; the device link,
// the dialogs and the reports reach the running program through it.
class TMainForm : public QMainWindow
{
    Q_OBJECT
public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    // Application settings.
    void SetDefaultColors(TSignalColors &colors) const;
    bool SetDefaultSettings();
    void ReadSettings();
    void WriteSettings();

    void SetDisplayMode(int mode);
    void LoadProtocolFiles();
    void SetCO2Mode(bool mode, bool store);
    void CheckForUpdates(bool silent);
    void BindThumbnails();
    void ThumbnailClick(QObject *sender);
    void LayoutPlots(int height, int width);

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

    // How every dialog of the program is owned and shown. Dialog<T>() makes the dialog on
    // first use as a child of this window, and it lives until the window goes. A dialog has
    // a constructor taking its parent widget and one entry operation (usually Execute) that
    // copies the caller's values in, shows it with Prompter().RunDialog(this) and leaves its
    // result in public members. A dialog opened from a dialog (the plot setup's colour
    // picker) is that dialog's child and runs through Prompter().RunDialog as well; the one
    // that stays open beside the window (VO2 max extrapolation) shows itself with show().
    // Tests answer any modal dialog headless through the scripted prompter's runDialog, which
    // receives the dialog itself. New dialogs follow this; no globals, no function-static
    // pointers, no exec() of their own.
    template <class D>
    D &Dialog()
    {
        QDialog *&slot = m_dialogs[std::type_index(typeid(D))];
        if (!slot)
            slot = new D(this);
        return *static_cast<D *>(slot);
    }

    // Operations every way of opening a test shares (device, file, database).
    // Reads a stored record out of the device into the current test: 1 done, else failed.
    int LoadDownloadedTest(int recordsBack);
    // Shows the current test as loaded: display mode, recompute, flags and menus.
    void ShowLoadedTest(bool modified);
    // One row of the event log with the current local time.
    void LogEvent(const QString &text);

    // ---- Members ----
    QString HelpFilePath;
    QString ProtocolsFolder;
    TLastFiles LastWorkoutFiles;
    bool IsClosing = false;
    bool InCommandNew = false;
    ThumbnailSlot Thumbnails[kThumbnailCount];
    float MethodZonePercents[5][kZoneMethods] = {};
    TColor WorkoutZoneColors[5] = {};
    int WorkoutReportKind = 5;
    bool AutoUpdateCheck = true;
    TPatientInformation CurrentTest;
    // The workout plan joins here once the workout planning is built.
    int16_t TestLoaded = 0;
    int16_t TestModified = 0;
    QString TestFileName;
    bool DataBaseOpen = true;
    QString DataBaseFileName;
    int16_t TestRunning = 0;
    uint8_t DeviceScreen = 0;
    uint8_t DeviceMode = 0;
    bool CO2Mode = false;
    int DisplayMode = 0;
    bool DeviceRMRMode = false;
    int SelectedPlot = -1;
    bool DraggingAT = false;
    bool DraggingVT = false;
    float ATThresholdLevel = 2.0f;
    TSignalColors SignalColors;
    TAxisScale AxisScales[kAxisScaleCount];
    TPlotOptions PlotOptions;
    int ProtocolCount = 0;
    TTestProtocol *RunningProtocol = nullptr;
    TLodeErgometer *LodeErgometer = nullptr;
    TLodeErgometer *VelotronErgometer = nullptr;
    TErgoSanaErgometer *ErgoSanaErgometer = nullptr;
    TTrackmasterTreadmill *Treadmill = nullptr;
    TExerciseDevice *EquipmentList[4] = {};
    TExerciseDevice *RunningEquipment = nullptr;
    int WorkoutZoneMethod = 0;
    float WorkoutZonePercents[5] = {50, 60, 70, 80, 90};
    bool UsePredictedMaxHR = false;
    bool PingSent = false;
    bool ShowSerialOnReply = true;
    bool UseMetricUnits = false;
    TVO2Plotter Plotters[kPlotterCount];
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
    QWidget *tsTable = nullptr;
    QWidget *tsHidden = nullptr;
    QWidget *TabSheet1 = nullptr;
    QWidget *pnlPlots = nullptr;
    QTextEdit *reTable = nullptr;
    QPushButton *Button1 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QScrollArea *pnlThumbnails = nullptr;
    TChart *chartTrend = nullptr;
    TChart *chartAT = nullptr;
    TChart *chartRQ_2 = nullptr;
    TChart *chartVO2HR_2 = nullptr;
    TChart *chtVe = nullptr;
    TChart *chtHRvsVO2 = nullptr;
    TChart *chartVeVsTime = nullptr;
    TChart *chtEffort = nullptr;
    TChart *chtVO2Effort = nullptr;
    TChart *chtVCO2vsVO2 = nullptr;
    TChart *chtThumb1 = nullptr;
    QLCDNumber *segHeartRate = nullptr;
    QLCDNumber *segVO2 = nullptr;
    QLabel *lblTime = nullptr;
    QGroupBox *pnlProtocol = nullptr;
    QGroupBox *pnlEquipmentReadings = nullptr;
    QGroupBox *pnlOverride = nullptr;
    QTimer *tmrConnectionStatus = nullptr;
    QTimer *tmrUpdateEquipementReadings = nullptr;
    QTimer *tmrProtocolUpdate = nullptr;
    TFileDialogSetup OpenDialog1;
    TFileDialogSetup SaveDialog1;
    TFileDialogSetup dlgOpenPlan;
    TFileDialogSetup dlgSavePlan;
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

    // ---- Results display ----
    // The data series and marker lines of the ten charts; each chart owns its own.
    TChartSeries *seriesVO2_1 = nullptr, *seriesVCO2_1 = nullptr, *seriesHR_1 = nullptr;
    TChartSeries *seriesWatts1 = nullptr, *seriesSpeed1 = nullptr, *seriesGrade1 = nullptr;
    TChartSeries *seriesRQ_1 = nullptr;
    TChartShape *seriesRecovery = nullptr;
    TChartSeries *seriesVeVO2_1 = nullptr, *seriesVeVCO2_1 = nullptr, *seriesHR_3 = nullptr;
    TChartSeries *seriesRQ_2 = nullptr;
    TChartSeries *seriesVO2HR_2 = nullptr, *seriesVCO2HR_2 = nullptr, *seriesHR_2 = nullptr;
    TChartSeries *seriesVEvsVO2_1 = nullptr, *seriesVEvsVCO2_1 = nullptr;
    TChartSeries *seriesVO2vsVCO2 = nullptr;
    TChartSeries *seriesVeVsTime = nullptr;
    TChartSeries *seriesWatts = nullptr, *seriesSpeed = nullptr, *seriesGrade = nullptr;
    TChartSeries *seriesVO2_Workload = nullptr, *seriesVCO2_Workload = nullptr;
    TChartSeries *seriesHRvsVO2 = nullptr, *seriesHRvsVCO2 = nullptr;
    TChartShape *seriesAT = nullptr, *seriesVT = nullptr, *seriesAutoAT_1 = nullptr, *seriesAutoVT_1 = nullptr;
    TChartShape *seriesRQ_AT_2 = nullptr, *seriesRQ_VT_2 = nullptr, *seriesAutoAT_4 = nullptr, *seriesAutoVT_4 = nullptr;
    TChartSeries *seriesS1 = nullptr, *seriesS2 = nullptr;
    QLabel *lbldebug = nullptr;
    // The hidden charts the thumbnails are drawn from, one per plotter; the first is chtThumb1.
    TChart *ThumbCharts[kPlotterCount] = {};
    // Passes the charts' mouse and the trend chart's resize to the window; it goes at the
    // start of the window's teardown, so no chart event reaches a half-destroyed window.
    QObject *ChartMouseRouter = nullptr;

    // Builds the result sheets, the chart series and the threshold markers (once).
    void CreateResultsDisplay();
    // The series, axis titles and print commands of a display mode (after the charts are chosen).
    void ApplyDisplayModeSeries(int mode);
    // The signal colours onto the data series and threshold markers.
    void ApplySeriesColors();
    // A label of the results panel by its name.
    QLabel *ResultLabel(const QString &name) const;
    void chartTrendResize();
    void Button1Click();
    void DrawThumbnail(TChart *source, TChart *target);
    void PlaceATMarkers();
    void PlaceVTMarkers();
    void SetATMarker(double t);
    void SetVTMarker(double t);
    void SetAutoATMarker(double t);
    void SetAutoVTMarker(double t);
    void ComputeVSlope();
    // The heart-rate zones of the current test by the zone settings.
    void CalcCurrentZones();
    // Chart mouse handling of the threshold markers; x in the chart's widget pixels.
    void seriesATClick(Qt::MouseButton button);
    void seriesVTClick(Qt::MouseButton button);
    void chartATMouseMove(int x);
    void chartATMouseUp(int x);
    void chartRQ_2MouseMove(int x);
    void chartRQ_2MouseUp(int x);
    void chtVCO2vsVO2MouseMove(int x);
    void chtVCO2vsVO2MouseUp(int x);
    // Letting go of a dragged marker at time t stores its sample in the test.
    void ReleaseMarkers(double t);
    // The marker under a press at x of a time chart, or none.
    TChartShape *ManualMarkerAt(TChart *chart, int x) const;
    QHash<QString, QLabel *> ResultLabels;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Seams towards the device link, the equipment and the workout planning (MainSeams.cpp).
    void CreateDataModules();
    void CloseDataModules();
    void StopRunningEquipment();
    bool RunningEquipmentReportsWatts() const;
    void CopyWorkoutZoneColorsToDialogs();
    void ReadEquipmentSettings();
    void ReadDevicePortSetting();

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
    QWidget *CreateThumbnailStrip();

    int m_sidePanelWidth = -1;   // wanted width of the side panel until the splitter is laid out
    bool m_shownOnce = false;
    bool m_closed = false;
    std::unordered_map<std::type_index, QDialog *> m_dialogs;
};

// The one main window of the program, while it lives.
extern TMainForm *MainForm;

// Whether the device link's port is open.
bool IsDevicePortOpen();
