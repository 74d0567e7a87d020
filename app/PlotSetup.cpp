/*
 * Builds a tabbed plot-settings dialog from static tables and edits copies of signal colours, axis
 * scales and plot options held as public members. BuildPages turns each table row into widgets and
 * records them in m_colors, m_options and m_scale, keyed by a member pointer or an axis-scale
 * entry. Execute enables or disables the CO2-only controls, loads every page from the members, and
 * writes the widgets back into the members only on OK. Stored speed scales are in miles; when
 * Metric Units is ticked they are shown and edited in kilometres. EditPlotSettings copies the
 * caller's values in and copies them back out only on OK.
 */
#include "PlotSetup.h"

#include "platform/ui/Prompts.h"

#include "CustColorCombo.h"
#include "records/GeneralFunctions.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// One colour picker: its object name, label text, the TSignalColors member it edits, whether it is
// disabled without CO2, and whether it goes in the Markers group instead of Signal Colors.
struct ColorRow {
    const char *Name;
    const char *Label;
    TColor TSignalColors::*Field;
    bool NeedsCO2;
    bool Marker;
};

// The VCO2/HR curve needs CO2; the VO2/HR curve does not.
const ColorRow kColorRows[] = {
    {"clrbxVO2", "VO2:", &TSignalColors::VO2Color, false, false},
    {"clrbxVeVO2", "Ve/VO2:", &TSignalColors::VeVO2Color, false, false},
    {"clrbxHR", "Heart Rate:", &TSignalColors::HRColor, false, false},
    {"clrbxVCO2", "VCO2:", &TSignalColors::VCO2Color, true, false},
    {"clrbxVeVCO2", "Ve/VCO2:", &TSignalColors::VeVCO2Color, true, false},
    {"clrbxRQ", "RQ:", &TSignalColors::RQColor, true, false},
    {"clrbxPulse", "VO2/HR:", &TSignalColors::PulseColor, false, false},
    {"clrbxPulse2", "VCO2/HR:", &TSignalColors::Pulse2Color, true, false},
    {"clrbxVe", "Ve:", &TSignalColors::VEColor, false, false},
    {"clrbxWatts", "Resistance:", &TSignalColors::WattsColor, false, false},
    {"clrbxSpeed", "Speed:", &TSignalColors::SpeedColor, false, false},
    {"clrbxGrade", "Grade:", &TSignalColors::GradeColor, false, false},
    {"clrbxVT", "Aerobic Threshold:", &TSignalColors::VTColor, false, true},
    {"clrbxAT", "Anaerobic Threshold:", &TSignalColors::ATColor, false, true},
};

// Settings MakeEdit applies to each scale edit; the minimum is always 0.
struct EditLimits {
    double Max;
    double Step;
    int Decimals;
};

// Ventilation is plotted in L/min and its stored range reaches 6000, so the edits take it.
constexpr EditLimits kVeLimits{10000, 1, 1};

// One auto-scale group: the AxisScales index it edits, the tab it sits on, the group title, the
// Auto box and the two edits. A "&&" in a title shows as a single ampersand in Qt.
struct ScaleRow {
    int Entry;
    int Page;
    const char *Group;
    const char *Box;
    const char *BoxCaption;
    const char *MaxEdit;
    const char *MinEdit;
    EditLimits Limits;
};

// Workload-time entries are not listed here; they come from kWorkloadGroups, and PageOfEntry
// relies on that.
const ScaleRow kScaleRows[] = {
    {asVO2Trend, tsTrendPlot, "VO2 && VCO2", "cbAutoVO2", "Auto-Scale VO2", "eVO2MaxScale", "eVO2MinScale", {120, 1, 1}},
    {asHRTrend, tsTrendPlot, "Heart Rate", "cbAutoHR", "Auto-Scale Heart Rate", "eHRMaxScale", "eHRMinScale", {250, 1, 0}},
    {asVeTrend, tsATPlot, "Ve/VO2", "cbAutoVeVO2", "Auto-Scale Ve/VO2", "eVeVO2MaxScale", "eVeVO2MinScale", {200, 1, 1}},
    {asHR, tsHRPlot, "Heart Rate", "cbAutoHR2", "Auto-Scale Heart Rate", "eHR2MaxScale", "eHR2MinScale", {250, 1, 0}},
    {asVO2HR, tsHRPlot, "VO2/Heart Rate", "cbAutoVO2HR", "Auto-Scale VO2/Heart Rate", "eVO2HRMaxScale", "eVO2HRMinScale", {250, 1, 1}},
    {asRQ, tsRQPlot, "RQ", "cbAutoRQ2", "Auto-Scale RQ", "eRQ2MaxScale", "eRQ2MinScale", {2.0, 0.25, 2}},
    {asVeVO2_Ve, tsVeVO2, "Ve", "cbAutoVe", "Auto-Scale Ve", "eVeMaxScale", "eVeMinScale", kVeLimits},
    {asVeVO2_VO2, tsVeVO2, "VO2 && VCO2", "cbAutoVO2_2", "Auto-Scale VO2", "eVO2_2MaxScale", "eVO2_2MinScale", {120, 1, 1}},
    {asVO2VCO2_VO2, tsVO2VCO2, "VO2", "cbAutoVO2_3", "Auto-Scale VO2", "eVO2_3MaxScale", "eVO2_3MinScale", {120, 1, 1}},
    {asVO2VCO2_VCO2, tsVO2VCO2, "VCO2", "cbAutoVCO2", "Auto-Scale VCO2", "eVCO2MaxScale", "eVCO2MinScale", {120, 1, 1}},
    {asVeTime, tsVeTime, "Ve", "cbAutoVe2", "Auto-Scale Ve", "eVeMaxScale2", "eVeMinScale2", kVeLimits},
    {asWorkloadVO2, tsVO2Workload, "VO2 && VCO2", "cbAutoVO2_Workload", "Auto-Scale VO2", "eMaxVO2_Workload", "eMinVO2_Workload", {120, 1, 1}},
    {asWorkloadWatts, tsVO2Workload, "Workload", "cbAutoWorkload", "Auto-Scale Workload", "eMaxWorkload", "eMinWorkload", {1000, 1, 0}},
    {asRMRTrend, tsRMRPlot, "VO2 (RMR)", "cbAutoRMR", "Auto-Scale VO2", "eRMRMaxScale", "eRMRMinScale", {5000, 100, 1}},
    {asRQTrend, tsRMRPlot, "RQ (RMR)", "cbAutoRQ", "Auto-Scale RQ", "eRQMaxScale", "eRQMinScale", {2.0, 0.25, 2}},
    {asHRvVO2_VO2, tsHRvsVO2, "VO2 && VCO2", "cbAutoHRvsVO2_VO2", "Auto-Scale VO2", "eAutoHRvsVO2_VO2_Max", "eAutoHRvsVO2_VO2_Min", {120, 1, 1}},
    {asHRvVO2_HR, tsHRvsVO2, "Heart Rate", "cbAutoHRvsVO2_HR", "Auto-Scale Heart Rate", "eAutoHRvsVO2_HR_Max", "eAutoHRvsVO2_HR_Min", {250, 1, 0}},
};

// One Max/Min pair inside a workload group, with its own labels instead of the fixed "Max
// Value"/"Min Value".
struct WorkloadEntry {
    int Entry;
    const char *MaxLabel;
    const char *MinLabel;
    const char *MaxEdit;
    const char *MinEdit;
    EditLimits Limits;
};

// Entries has room for three; only the first Count are built, and the empty {} rows are never
// read.
struct WorkloadGroup {
    const char *Group;
    const char *Box;
    const char *BoxCaption;
    WorkloadEntry Entries[3];
    int Count;
};

// One Auto box per group; the group's first entry holds its stored tick.
const WorkloadGroup kWorkloadGroups[] = {
    {"Resistace", "cbAutoWatts", "Auto-Scale Resistace",
     {{asWattsTime, "Max Watts", "Min Watts", "eWattsMaxScale", "eWattsMinScale", {1000, 1, 0}},
      {asWPercentTime, "Max %", "Min %", "eWattsPMaxScale", "eWattsPMinScale", {1000, 1, 1}},
      {asWLevelTime, "Max Level", "Min Level", "eWattsLvlMaxScale", "eWattsLvlMinScale", {1000, 1, 1}}},
     3},
    {"Speed", "cbAutoSpeed", "Auto-Scale Speed",
     {{asSpeedTime, "Max RPM", "Min RPM", "eSpeedMaxScale", "eSpeedMinScale", {500, 1, 0}},
      {asMPHTime, "Max MPH", "Min MPH", "eSpeedMPHMaxScale", "eSpeedMPHMinScale", {1000, 1, 1}},
      {}},
     2},
    {"Grade", "cbAutoGrade", "Auto-Scale Grade",
     {{asGradeTime, "Max %", "Min %", "eGradeMaxScale", "eGradeMinScale", {100, 1, 0}},
      {asGLevelTime, "Max Level", "Min Level", "eGradeLvlMaxScale", "eGradeLvlMinScale", {1000, 1, 1}},
      {}},
     2},
};

// One check box bound to a bool member of TPlotOptions on a given tab.
struct OptionRow {
    const char *Name;
    const char *Caption;
    int Page;
    bool TPlotOptions::*Field;
};

const OptionRow kOptionRows[] = {
    {"cbHideLegends", "Hide Legends on All Plots Screen", tsAllPlots, &TPlotOptions::AllPlotsHideLegend},
    {"cbShowVeVCO2", "Show Ve/VCO2 ", tsATPlot, &TPlotOptions::ATPlotShowVeVCO2},
    {"cbShowHeartRate", "Show Heart Rate", tsATPlot, &TPlotOptions::ATPlotShowHeartRate},
    {"cbHR_Time", "Show Heart Rate vs Time", tsHRPlot, &TPlotOptions::HRPlotShowHR},
    {"cbVCO2_HR", "Show VCO2/Heart Rate", tsHRPlot, &TPlotOptions::HRPlotShowVCO2},
    {"cbShowVCO2_v_Workload", "Show VCO2 vs Workload", tsVO2Workload, &TPlotOptions::WorkloadPlotShowVCO2},
    {"cbPlotRawVO2RMR", "Plot Raw Trend ", tsRMRPlot, &TPlotOptions::RMRPlotRawVO2},
};

struct PageRow {
    const char *Name;
    const char *Caption;
};

// Indexed by the ts page constants: tab p is added at index p, so this order must match those
// constants for pageLayout[tsX] and setTabVisible to reach the right tab.
const PageRow kPages[kPlotSetupPageCount] = {
    {"tsSignalSetup", "Signals"},
    {"tsAllPlots", "All Plots"},
    {"tsTrendPlot", "VO2 vs Time Plot (VO2)"},
    {"tsATPlot", "Ve/VO2 vs Time Plot"},
    {"tsHRPlot", "HR vs Time Plot"},
    {"tsRQPlot", "RQ vs Time Plot"},
    {"tsVeVO2", "Ve vs VO2 Plot"},
    {"tsVO2VCO2", "VO2 vs VCO2 Plot"},
    {"tsVeTime", "Ve vs Time Plot"},
    {"tsWorkloadTime", "Workload vs Time Plot"},
    {"tsVO2Workload", "VO2 vs Workload Plot"},
    {"tsRMRPlot", "VO2 vs Time Plot (RMR)"},
    {"tsHRvsVO2", "HR vs VO2 Plot"},
};

// Every edit starts disabled; UpdateScales enables it once its Auto box is unticked.
QDoubleSpinBox *MakeEdit(QWidget *parent, const char *name, const EditLimits &limits)
{
    auto *e = new QDoubleSpinBox(parent);
    e->setObjectName(QLatin1String(name));
    e->setMinimum(0);
    e->setDecimals(limits.Decimals);
    e->setMaximum(limits.Max);
    e->setSingleStep(limits.Step);
    e->setEnabled(false);
    return e;
}

// Any entry not found in kScaleRows, which covers all the workload entries, is taken to belong to
// the Workload vs Time tab.
int PageOfEntry(int entry)
{
    for (const ScaleRow &r : kScaleRows)
        if (r.Entry == entry)
            return r.Page;
    return tsWorkloadTime;
}

} // namespace

TdlgPlotSetup::TdlgPlotSetup(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Plot Setup"));
    // Built-in defaults fill the members, so the widgets have values even before Execute loads the
    // caller's.
    SetDefaultSignalColors(SignalColors);
    SetDefaultAxisScales(AxisScales);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setUsesScrollButtons(true);
    PageControl1->setElideMode(Qt::ElideNone);

    ColorDlg = new QColorDialog(this);
    ColorDlg->setOptions(QColorDialog::DontUseNativeDialog);

    // cbMetric is created inside BuildPages, so the toggled connection below has to come after
    // this call.
    BuildPages();

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnDefaults = new QPushButton(QStringLiteral("Defaults"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnDefaults);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    layout->addLayout(buttons);
    resize(307, 434);

    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Defaults resets only the tab currently shown, and it writes straight into the members.
    // EditPlotSettings copies back only on OK, so a later Cancel still leaves the caller's values
    // unchanged.
    connect(btnDefaults, &QPushButton::clicked, this, [this] { SetPageDefaults(PageControl1->currentIndex()); });
    connect(cbMetric, &QCheckBox::toggled, this, [this] { MetricClick(); });
}

void TdlgPlotSetup::BuildPages()
{
    QVBoxLayout *pageLayout[kPlotSetupPageCount];
    // Each page is created without a parent; addTab reparents it to the tab widget.
    for (int p = 0; p < kPlotSetupPageCount; ++p) {
        auto *page = new QWidget;
        page->setObjectName(QLatin1String(kPages[p].Name));
        pageLayout[p] = new QVBoxLayout(page);
        PageControl1->addTab(page, QLatin1String(kPages[p].Caption));
    }

    // Colours.
    auto *signalGroup = new QGroupBox(QStringLiteral("Signal Colors"));
    auto *markerGroup = new QGroupBox(QStringLiteral("Markers"));
    auto *signalGrid = new QGridLayout(signalGroup);
    auto *markerGrid = new QGridLayout(markerGroup);
    // m_colors is appended in kColorRows order, and Execute depends on this when it reads
    // kColorRows[i].NeedsCO2 for m_colors[i].
    for (const ColorRow &r : kColorRows) {
        auto *box = new TCustColorCombo;
        box->setObjectName(QLatin1String(r.Name));
        box->SetItemHeight(16);
        box->SetColorBoxOptions(cboUseCustom);
        box->SetColorList();
        auto *label = new QLabel(QLatin1String(r.Label));
        label->setBuddy(box);
        QGridLayout *grid = r.Marker ? markerGrid : signalGrid;
        // Each picker goes on the next free row of its group, so the table order sets the
        // on-screen order.
        const int row = grid->rowCount();
        grid->addWidget(label, row, 0);
        grid->addWidget(box, row, 1);
        m_colors.append({r.Field, box, label});
        connect(box, &QComboBox::activated, this, [this, box] { ColorBoxChange(box); });
    }
    pageLayout[tsSignalSetup]->addWidget(signalGroup);
    pageLayout[tsSignalSetup]->addWidget(markerGroup);

    // Options, in their groups; on the workload page they come first.
    auto addOptions = [this, &pageLayout](int page, const QString &caption) {
        auto *group = new QGroupBox(caption);
        auto *v = new QVBoxLayout(group);
        for (const OptionRow &r : kOptionRows)
            if (r.Page == page) {
                auto *box = new QCheckBox(QLatin1String(r.Caption));
                box->setObjectName(QLatin1String(r.Name));
                v->addWidget(box);
                m_options.append({r.Field, r.Page, box});
            }
        pageLayout[page]->addWidget(group);
    };
    // These two option groups are added before the scale groups, so they appear above them on
    // their tabs. The AT, HR and RMR groups are added at the end and appear below.
    addOptions(tsAllPlots, QStringLiteral("Legends"));
    addOptions(tsVO2Workload, QStringLiteral("Options"));

    // Scale groups.
    for (const ScaleRow &r : kScaleRows) {
        auto *group = new QGroupBox(QLatin1String(r.Group));
        auto *grid = new QGridLayout(group);
        // m_scale is indexed by axis entry. Each row fills its own slot, and the workload loop
        // below fills the rest.
        ScaleControls &c = m_scale[r.Entry];
        c.Auto = new QCheckBox(QLatin1String(r.BoxCaption));
        c.Auto->setObjectName(QLatin1String(r.Box));
        c.Max = MakeEdit(group, r.MaxEdit, r.Limits);
        c.Min = MakeEdit(group, r.MinEdit, r.Limits);
        c.MaxLabel = new QLabel(QStringLiteral("Max Value"));
        c.MinLabel = new QLabel(QStringLiteral("Min Value"));
        c.MaxLabel->setEnabled(false);
        c.MinLabel->setEnabled(false);
        grid->addWidget(c.Auto, 0, 0, 1, 2);
        grid->addWidget(c.MaxLabel, 1, 0);
        grid->addWidget(c.Max, 1, 1);
        grid->addWidget(c.MinLabel, 2, 0);
        grid->addWidget(c.Min, 2, 1);
        pageLayout[r.Page]->addWidget(group);
        connect(c.Auto, &QCheckBox::clicked, this, [this] { UpdateScales(); });
    }

    // Workload groups.
    for (const WorkloadGroup &g : kWorkloadGroups) {
        auto *group = new QGroupBox(QLatin1String(g.Group));
        auto *grid = new QGridLayout(group);
        auto *box = new QCheckBox(QLatin1String(g.BoxCaption));
        box->setObjectName(QLatin1String(g.Box));
        grid->addWidget(box, 0, 0, 1, 2);
        connect(box, &QCheckBox::clicked, this, [this] { UpdateScales(); });
        for (int i = 0; i < g.Count; ++i) {
            const WorkloadEntry &e = g.Entries[i];
            ScaleControls &c = m_scale[e.Entry];
            // All entries in the group share one Auto box. On OK every entry of the group gets the
            // same Auto value, and UpdateScales enables or disables their edits together.
            c.Auto = box;
            c.Max = MakeEdit(group, e.MaxEdit, e.Limits);
            c.Min = MakeEdit(group, e.MinEdit, e.Limits);
            c.MaxLabel = new QLabel(QLatin1String(e.MaxLabel));
            c.MinLabel = new QLabel(QLatin1String(e.MinLabel));
            const int row = grid->rowCount();
            grid->addWidget(c.MaxLabel, row, 0);
            grid->addWidget(c.Max, row, 1);
            grid->addWidget(c.MinLabel, row + 1, 0);
            grid->addWidget(c.Min, row + 1, 1);
        }
        // The units box goes in the Speed group only, found by the Auto box's object name, because
        // only the MPH entry changes with units.
        if (QLatin1String(g.Box) == QLatin1String("cbAutoSpeed")) {
            cbMetric = new QCheckBox(QStringLiteral("Metric Units"));
            cbMetric->setObjectName(QStringLiteral("cbMetric"));
            cbMetric->setFocusPolicy(Qt::ClickFocus);
            grid->addWidget(cbMetric, grid->rowCount(), 0, 1, 2);
        }
        pageLayout[tsWorkloadTime]->addWidget(group);
    }

    addOptions(tsATPlot, QStringLiteral("Options"));
    addOptions(tsHRPlot, QStringLiteral("Options"));
    addOptions(tsRMRPlot, QStringLiteral("Options"));

    // The stretch at the bottom of each page keeps its groups packed at the top.
    for (QVBoxLayout *l : pageLayout)
        l->addStretch();
}

// Linear search by member pointer; returns null when no picker edits that field.
TCustColorCombo *TdlgPlotSetup::ColorBox(TColor TSignalColors::*field) const
{
    for (const ColorControls &c : m_colors)
        if (c.Field == field)
            return c.Box;
    return nullptr;
}

bool TdlgPlotSetup::Metric() const
{
    return cbMetric->isChecked();
}

bool TdlgPlotSetup::Execute(bool co2Mode, bool useMetricUnits)
{
    // This has to come before LoadPage: LoadScale reads the box to decide whether to show
    // kilometres. If the tick changes, MetricClick also runs and converts the old edit values, but
    // LoadPage overwrites them.
    cbMetric->setChecked(useMetricUnits);

    for (int i = 0; i < m_colors.size(); ++i)
        if (kColorRows[i].NeedsCO2) {
            m_colors[i].Box->setEnabled(co2Mode);
            m_colors[i].Label->setEnabled(co2Mode);
        }
    for (const OptionControls &o : m_options)
        if (o.Field == &TPlotOptions::ATPlotShowVeVCO2)
            o.Box->setEnabled(co2Mode);
    // Without CO2 these Auto boxes cannot be changed. UpdateScales keeps the RQ edits disabled as
    // well.
    for (int entry : {asRQTrend, asRQ, asVO2VCO2_VO2, asVO2VCO2_VCO2})
        m_scale[entry].Auto->setEnabled(co2Mode);
    PageControl1->setTabVisible(tsVO2VCO2, co2Mode);
    PageControl1->setTabVisible(tsRQPlot, co2Mode);

    for (int p = 0; p < kPlotSetupPageCount; ++p)
        LoadPage(p);
    UpdateScales();
    PageControl1->setCurrentIndex(tsSignalSetup);
    // On Cancel the members keep whatever the Defaults button set. Nothing from the widgets is
    // written.
    if (Prompter().RunDialog(this) != QDialog::Accepted)
        return false;

    for (const ColorControls &c : m_colors)
        SignalColors.*(c.Field) = c.Box->GetSelection();
    // Every entry is written back, including those on hidden tabs. The edits' double values are
    // narrowed to float.
    for (int entry = 0; entry < kAxisScaleCount; ++entry) {
        const ScaleControls &c = m_scale[entry];
        AxisScales[entry].Auto = c.Auto->isChecked();
        float max = static_cast<float>(c.Max->value());
        float min = static_cast<float>(c.Min->value());
        // Kilometre edits go back to miles, so AxisScales always holds miles. For example, 25
        // typed while metric is stored as KmToMiles(25).
        if (entry == asMPHTime && Metric()) {
            max = KmToMiles(max);
            min = KmToMiles(min);
        }
        AxisScales[entry].Max = max;
        AxisScales[entry].Min = min;
    }
    for (const OptionControls &o : m_options)
        Options.*(o.Field) = o.Box->isChecked();
    return true;
}

// Puts one entry's stored limits into its edits. QDoubleSpinBox clamps each value to 0..Max and
// rounds it to the edit's decimals. Only the MPH entry is converted to kilometres and relabelled.
void TdlgPlotSetup::LoadScale(int entry)
{
    const ScaleControls &c = m_scale[entry];
    float max = AxisScales[entry].Max;
    float min = AxisScales[entry].Min;
    if (entry == asMPHTime) {
        const bool metric = Metric();
        if (metric) {
            max = MilesToKm(max);
            min = MilesToKm(min);
        }
        c.MaxLabel->setText(metric ? QStringLiteral("Max KPH") : QStringLiteral("Max MPH"));
        c.MinLabel->setText(metric ? QStringLiteral("Min KPH") : QStringLiteral("Min MPH"));
    }
    c.Max->setValue(max);
    c.Min->setValue(min);
}

void TdlgPlotSetup::LoadPage(int page)
{
    // Colours are loaded only for the Signals tab, since no other tab has pickers.
    if (page == tsSignalSetup) {
        for (const ColorControls &c : m_colors)
            c.Box->SetSelection(SignalColors.*(c.Field));
    }
    for (const OptionControls &o : m_options)
        if (o.Page == page)
            o.Box->setChecked(Options.*(o.Field));
    // Workload entries are not in kScaleRows, so this tab loads them here by name. The three
    // shared boxes take their tick from the group's first entry, and the other entries' stored
    // Auto values are not shown.
    if (page == tsWorkloadTime) {
        // Each group's box shows the tick of its first entry.
        for (int entry : {asWattsTime, asSpeedTime, asGradeTime})
            m_scale[entry].Auto->setChecked(AxisScales[entry].Auto);
        for (int entry : {asWattsTime, asWPercentTime, asWLevelTime, asSpeedTime, asMPHTime, asGradeTime, asGLevelTime})
            LoadScale(entry);
    } else {
        for (const ScaleRow &r : kScaleRows)
            if (r.Page == page) {
                m_scale[r.Entry].Auto->setChecked(AxisScales[r.Entry].Auto);
                LoadScale(r.Entry);
            }
    }
    // Brings the edits' enabled state in line with the newly set ticks.
    UpdateScales();
}

void TdlgPlotSetup::SetEntryDefault(int entry)
{
    // Replaces the whole entry (Auto, Max and Min) with its first-run value.
    AxisScales[entry] = kAxisScaleDefaults[entry].FirstRun;
}

void TdlgPlotSetup::SetPageDefaults(int page)
{
    // currentIndex() is -1 when there are no tabs, so this range check also covers that case.
    if (page < 0 || page >= kPlotSetupPageCount)
        return;
    if (page == tsSignalSetup)
        SetDefaultSignalColors(SignalColors);
    // A default-constructed TPlotOptions supplies each option's default value.
    const TPlotOptions defaults;
    for (const OptionControls &o : m_options)
        if (o.Page == page)
            Options.*(o.Field) = defaults.*(o.Field);
    for (int entry = 0; entry < kAxisScaleCount; ++entry)
        if (PageOfEntry(entry) == page)
            SetEntryDefault(entry);
    // The speed default is 25 in the unit shown.
    if (page == tsWorkloadTime && Metric()) {
        AxisScales[asMPHTime].Max = KmToMiles(AxisScales[asMPHTime].Max);
        AxisScales[asMPHTime].Min = KmToMiles(AxisScales[asMPHTime].Min);
    }
    // Reloads the tab so its widgets show the reset members.
    LoadPage(page);
}

// An edit and its label are enabled only while its Auto box is unticked. Entries that share a box
// switch together.
void TdlgPlotSetup::UpdateScales()
{
    for (int entry = 0; entry < kAxisScaleCount; ++entry) {
        const ScaleControls &c = m_scale[entry];
        bool enabled = !c.Auto->isChecked();
        // Without CO2 the RQ boxes are disabled, and so stay their edits.
        if (entry == asRQ || entry == asRQTrend)
            enabled = enabled && c.Auto->isEnabled();
        c.Max->setEnabled(enabled);
        c.Min->setEnabled(enabled);
        c.MaxLabel->setEnabled(enabled);
        c.MinLabel->setEnabled(enabled);
    }
}

void TdlgPlotSetup::ColorBoxChange(TCustColorCombo *box)
{
    // Only the custom-colour item opens the colour dialog. A named colour is kept as it was
    // picked.
    if (!box->IsCustom())
        return;
    // The dialog opens on the current selection. On Cancel the selection is left as it is.
    ColorDlg->setCurrentColor(ColorToPaint(box->GetSelection()));
    if (Prompter().RunDialog(ColorDlg) == QDialog::Accepted)
        box->SetSelection(QColorToTColor(ColorDlg->currentColor()));
}

// Converts the values now in the edits, not the stored ones, so unsaved typing is kept across a
// switch. Each switch rounds to the edit's decimals.
void TdlgPlotSetup::MetricClick()
{
    const ScaleControls &c = m_scale[asMPHTime];
    const float max = static_cast<float>(c.Max->value());
    const float min = static_cast<float>(c.Min->value());
    const bool metric = Metric();
    c.MaxLabel->setText(metric ? QStringLiteral("Max KPH") : QStringLiteral("Max MPH"));
    c.MinLabel->setText(metric ? QStringLiteral("Min KPH") : QStringLiteral("Min MPH"));
    c.Max->setValue(metric ? MilesToKm(max) : KmToMiles(max));
    c.Min->setValue(metric ? MilesToKm(min) : KmToMiles(min));
}

// The dialog works on its own copies. Caller values are overwritten only when Execute returns
// true, so Cancel, or Defaults followed by Cancel, leaves them as they were.
bool EditPlotSettings(TdlgPlotSetup &dialog, TSignalColors &colors, TAxisScale (&scales)[kAxisScaleCount],
                      TPlotOptions &options, bool co2Mode, bool useMetricUnits)
{
    dialog.SignalColors = colors;
    for (int i = 0; i < kAxisScaleCount; ++i)
        dialog.AxisScales[i] = scales[i];
    dialog.Options = options;
    if (!dialog.Execute(co2Mode, useMetricUnits))
        return false;
    colors = dialog.SignalColors;
    for (int i = 0; i < kAxisScaleCount; ++i)
        scales[i] = dialog.AxisScales[i];
    options = dialog.Options;
    return true;
}

