#pragma once

#include "widgets/ChartSettings.h"

#include <QDialog>

class QCheckBox;
class QColorDialog;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QTabWidget;
class TCustColorCombo;

enum TPlotSetupPage {
    tsSignalSetup, tsAllPlots, tsTrendPlot, tsATPlot, tsHRPlot, tsRQPlot, tsVeVO2, tsVO2VCO2,
    tsVeTime, tsWorkloadTime, tsVO2Workload, tsRMRPlot, tsHRvsVO2, kPlotSetupPageCount
};

// Signal colours, axis ranges and plot options, edited on a copy that only OK hands back.
class TdlgPlotSetup : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgPlotSetup(QWidget *parent = nullptr);

    // Fills every page from the copy and shows the dialog; on OK the controls go back into
    // the copy. True on OK.
    bool Execute(bool co2Mode, bool useMetricUnits);
    void LoadPage(int page);
    void SetPageDefaults(int page);
    void UpdateScales();

    // The dialog's copy of the settings.
    TSignalColors SignalColors;
    TAxisScale AxisScales[kAxisScaleCount];
    TPlotOptions Options;

    // The controls of one axis entry (workload entries share their group's Auto box).
    QCheckBox *AutoBox(int entry) const { return m_scale[entry].Auto; }
    QDoubleSpinBox *MaxEdit(int entry) const { return m_scale[entry].Max; }
    QDoubleSpinBox *MinEdit(int entry) const { return m_scale[entry].Min; }
    QLabel *MaxLabel(int entry) const { return m_scale[entry].MaxLabel; }
    QLabel *MinLabel(int entry) const { return m_scale[entry].MinLabel; }
    TCustColorCombo *ColorBox(TColor TSignalColors::*field) const;

    QTabWidget *PageControl1;
    QCheckBox *cbMetric;
    QPushButton *btnDefaults;
    QPushButton *btnOK;
    QPushButton *btnCancel;
    QColorDialog *ColorDlg;

private:
    struct ScaleControls {
        QCheckBox *Auto = nullptr;
        QDoubleSpinBox *Max = nullptr;
        QDoubleSpinBox *Min = nullptr;
        QLabel *MaxLabel = nullptr;
        QLabel *MinLabel = nullptr;
    };
    struct ColorControls {
        TColor TSignalColors::*Field;
        TCustColorCombo *Box;
        QLabel *Label;
    };
    struct OptionControls {
        bool TPlotOptions::*Field;
        int Page;
        QCheckBox *Box;
    };

    void BuildPages();
    void ColorBoxChange(TCustColorCombo *box);
    void MetricClick();
    void LoadScale(int entry);
    void SetEntryDefault(int entry);
    bool Metric() const;

    ScaleControls m_scale[kAxisScaleCount];
    QList<ColorControls> m_colors;
    QList<OptionControls> m_options;
    bool m_metricShown = false;   // the unit the speed edits show now
};

// The plot settings command: copies the settings into the dialog, and on OK back into
// colors, scales and options. True on OK; the caller then redraws the charts.
bool EditPlotSettings(TdlgPlotSetup &dialog, TSignalColors &colors, TAxisScale (&scales)[kAxisScaleCount],
                      TPlotOptions &options, bool co2Mode, bool useMetricUnits);
