#pragma once

#include "app/VO2Plotter.h"

#include <QHash>
#include <QString>
#include <QStringList>

class QFrame;
class QLabel;
class QObject;
class QPlainTextEdit;
class QPushButton;
class QTextEdit;
class QToolButton;
class QWidget;
class TChart;
class TChartSeries;
class TChartShape;
class TMainForm;
class TOpenTest;

constexpr int kPlotterCount = 10;
constexpr int kThumbnailCount = 12;

// The display modes of a stored test: 1 RMR, 2 exercise, 3 and 4 the same with CO2.
inline bool IsRMRDisplayMode(int mode) { return mode == 1 || mode == 3; }
inline bool IsExerciseDisplayMode(int mode) { return mode == 2 || mode == 4; }

// One picture of the thumbnail strip and the plot it chooses.
struct ThumbnailSlot {
    QLabel *Label = nullptr;
    QWidget *Panel = nullptr;
    QLabel *Image = nullptr;
    QToolButton *Button = nullptr;
    int PlotIndex = -1;
};

// The sheets of the window's side panel that the results fill, and their separators.
struct TResultSheets {
    QWidget *PatientInfo = nullptr;
    QWidget *VO2Results = nullptr;
    QWidget *MetabolicResults = nullptr;
    QWidget *CO2MetabolicResults = nullptr;
    QWidget *LiveData = nullptr;
    QFrame *const *Bevels = nullptr;   // the window's 13 separators
};

// The results of the test on show: the recompute pipeline, the results panel and the workout
// zones read-out, the results table, the ten charts with their series, the thumbnails, and the
// threshold markers dragged by hand with the V-slope. The window owns it, lays out the widgets
// it makes and runs its screen-update commands through it. It draws with the window's settings
// (colours, axis scales, plot options, CO2 mode, AT detection) and asks the window whether a
// test runs and what the running equipment reports.
class TResultsView
{
public:
    TResultsView(TMainForm &form, TOpenTest &openTest);
    ~TResultsView();
    TResultsView(const TResultsView &) = delete;
    TResultsView &operator=(const TResultsView &) = delete;

    // ---- Building, in the window's order ----
    QWidget *CreateWorkoutZonesSheet();
    // The ten charts on the plot area, hidden until a display mode shows them.
    void CreateCharts(QWidget *plotArea);
    QTextEdit *CreateTable();
    // The chart the thumbnails are drawn like, and the hidden RER table with its button.
    void CreateHiddenParts(QWidget *thumbnailHolder, QWidget *tableHolder);
    QWidget *CreateThumbnailStrip();
    // The result sheets' labels, the chart series and the threshold markers (once), and the
    // binding of the charts to the plotters.
    void CreateResultsDisplay(const TResultSheets &sheets);
    // The charts to their plotters, and the thumbnails to their plots: a thumbnail reports its
    // clicks to thumbnailFilter (the window), which hands them to ThumbnailClick.
    void BindPlots(QObject *thumbnailFilter);

    // ---- The screen-update commands ----
    // The recompute pipeline: smoothing, thresholds and zones, plots, table, panel, thumbnails.
    void UpdateFilters();
    // Shows a live sample just stored at index of the running test: the sample count becomes
    // index + 1 and the display follows, as the full recompute would show it. False, and
    // nothing changed, for an index outside the record.
    bool AddLiveSample(int index);
    void RefreshPatientInformation();
    void UpdateATVTLabels();
    void DrawTable();
    void DrawPlotsVO2();
    void DrawPlotsRMR();
    void UpdateThumbnails();
    void UpdateWorkoutZones();
    // The signal colours onto the series and markers, the background onto the charts and the
    // zone colours onto the zone read-out.
    void ApplyColors();

    // ---- Display mode and layout ----
    // Which charts a display mode shows (the running equipment's workloads included), with
    // their series and axis titles, and the plot chosen within them.
    void SetDisplayMode(int mode);
    // Whether the thumbnails chose the table rather than the plots.
    bool TableChosen() const { return SelectedPlot == -2; }
    void LayoutPlots(int height, int width);
    void ThumbnailClick(QObject *sender);

    // ---- Commands ----
    // The chosen chart as a picture, or the table's text, to the clipboard.
    void Copy(bool table);
    void ZoomOut();
    void ResetATVT();
    // No chart event reaches the window any more (its teardown).
    void StopChartEvents();

    // A label of the results panel by its name.
    QLabel *ResultLabel(const QString &name) const;

    // The display mode: 1 RMR, 2 exercise, 3 RMR with CO2, 4 exercise with CO2.
    int DisplayMode = 0;
    // The chosen plot: 0 to 9 a chart, -1 all charts, -2 the table.
    int SelectedPlot = -1;
    bool DraggingAT = false;
    bool DraggingVT = false;

    // ---- The widgets it made, for the window's layout and for tests ----
    TVO2Plotter Plotters[kPlotterCount];
    ThumbnailSlot Thumbnails[kThumbnailCount];
    QHash<QString, QLabel *> ResultLabels;
    QTextEdit *reTable = nullptr;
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
    QPushButton *Button1 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QLabel *lbldebug = nullptr;
    QFrame *shpLowZone = nullptr, *shpModerateZone = nullptr, *shpHighZone = nullptr, *shpPeakZone = nullptr;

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

private:
    // Passes the charts' mouse to the markers and the trend chart's resize to its recovery line.
    class TChartMouseRouter;
    // ---- The markers by hand; x in the chart's widget pixels ----
    void seriesATClick(Qt::MouseButton button);
    void seriesVTClick(Qt::MouseButton button);
    void chartATMouseMove(int x);
    void chartATMouseUp(int x);
    void chartRQ_2MouseMove(int x);
    void chartRQ_2MouseUp(int x);
    void chtVCO2vsVO2MouseMove(int x);
    void chtVCO2vsVO2MouseUp(int x);
    // The marker under a press at x of a time chart, or none.
    TChartShape *ManualMarkerAt(TChart *chart, int x) const;
    void chartTrendResize();
    // The heart-rate zones of the test on show by the zone settings.
    void CalcCurrentZones();
    void CreateResultSheets(const TResultSheets &sheets);
    void CreateChartSeries();
    void CreateThresholdTools();
    // The series, axis titles and print commands of a display mode (after the charts are chosen).
    void ApplyDisplayModeSeries(int mode);
    void ApplySeriesColors();
    void ApplyWorkoutZoneColors();
    void Button1Click();
    void PlaceATMarkers();
    void PlaceVTMarkers();
    void SetATMarker(double t);
    void SetVTMarker(double t);
    void SetAutoATMarker(double t);
    void SetAutoVTMarker(double t);
    void ComputeVSlope();
    // Letting go of a dragged marker at time t stores its sample in the test.
    void ReleaseMarkers(double t);

    TMainForm &m_form;
    TOpenTest &m_open;
    // Passes the charts' mouse and the trend chart's resize to the markers; it goes at the
    // start of the window's teardown, so no chart event reaches a half-destroyed window.
    QObject *m_chartMouseRouter = nullptr;
    // The results table as last written, so a live sample rewrites only the rows it changed.
    QStringList m_tableHeader;
    QStringList m_tableRows;
    int m_tableFirstRowBlock = 0;
    int m_tableRevision = -1;
};
