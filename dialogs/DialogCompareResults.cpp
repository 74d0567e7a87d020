/*
 * Compares up to kMaxTests tests side by side. Execute copies them newest first into m_tests,
 * analyses each copy with the host's comparison settings, fills a result table and four charts,
 * then runs the window modally. CellText is the one source of cell text, used by FillList for the
 * list on screen and by the comparison report while it prints, and RowTitle keeps both in step
 * when the Name row is left out for a single customer. Each test owns one column and one series
 * per quantity group, coloured by its slot.
 */
#include "DialogCompareResults.h"

#include "ComparisonReport.h"
#include "platform/core/NumberFormat.h"
#include "platform/ui/Chart.h"
#include "platform/ui/ChartSeries.h"
#include "platform/ui/DialogOwner.h"
#include "platform/ui/Prompts.h"
#include "records/GeneralFunctions.h"
#include "records/PatientInformation.h"
#include "records/SampleQuantities.h"
#include "records/TestAnalysis.h"
#include "reports/ReportCommon.h"
#include "widgets/ChartSettings.h"

#include <QAction>
#include <QChart>
#include <QHeaderView>
#include <QLegend>
#include <QLocale>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>

// Slot s draws its VCO2 and Ve/VCO2 series in SecondaryColors[s] and all its other series in
// PrimaryColors[s].
const TColor TdlgCompareTests::PrimaryColors[kMaxTests] = {0x0000FF, 0xFF0000, 0x00FF00, 0x00FFFF, 0xFF00FF};
const TColor TdlgCompareTests::SecondaryColors[kMaxTests] = {0x000080, 0x800000, 0x008000, 0x008080, 0x800080};

namespace {

// Passed to ThresholdValueText as the text for a missing value.
const char *const kNoValue = "*****";

// The key-value codes of the result rows 4 to 12.
constexpr int kRowCodes[9] = {1, 9, 2, 10, 3, 11, 24, 22, 23};
// Indexed by the full row number 0 to 13. Row 0 is the header taken from each test's key, and the
// title of row 3 is built in RowTitle with the weight unit.
const char *const kRowTitles[14] = {"",        "Date",    "Name",    "Weight",        "AeT VO2",
                                    "AeT HR",  "AT VO2",  "AT HR",   "Peak VO2",      "Peak HR",
                                    "Fitness Level", "Recovery HR 1 Min", "Recovery HR 2 Min", ""};

// "mmm dd, yyyy"
QString CompareDateText(TDateTime dt)
{
    int year, month, day;
    DecodeDate(dt, year, month, day);
    // The month is held to 1..12, so an out-of-range date still names a month. For example, day 7
    // of month 3 gives "Mar 07, " followed by the four-digit year.
    return QLocale::c().monthName(qBound(1, month, 12), QLocale::ShortFormat) + FormatC(" %02d, %04d", day, year);
}

TChart *MakeChart(QWidget *parent, const QString &title, const QString &leftTitle)
{
    auto *chart = new TChart(parent);
    chart->SetTitle(title);
    chart->SetBottomAxisTime();
    chart->BottomAxis()->setTitleText(QStringLiteral("Time min:sec"));
    chart->LeftAxis()->setTitleText(leftTitle);
    chart->Chart()->legend()->setAlignment(Qt::AlignBottom);
    chart->SetLegendVisible(true);
    // A test's series are hidden and shown again by their legend entries.
    chart->SetLegendCheckBoxes(true);
    return chart;
}

} // namespace

TdlgCompareTests::TdlgCompareTests(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint), m_tests(std::make_unique<TPatientInformation[]>(kMaxTests))
{
    setWindowTitle(QStringLiteral("Compare Tests"));
    setFont(QFont(QStringLiteral("Tahoma"), font().pointSize()));
    setSizeGripEnabled(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ToolBar = new QToolBar(this);
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    actnClose = ToolBar->addAction(QStringLiteral("Back"), this, &TdlgCompareTests::actnCloseExecute);
    ToolBar->addSeparator();
    actnPrint = ToolBar->addAction(QStringLiteral("Print"), this, &TdlgCompareTests::actnPrintExecute);
    layout->addWidget(ToolBar);

    PageControl = new QStackedWidget(this);
    ListView = new QTreeWidget(PageControl);
    ListView->setRootIsDecorated(false);
    ListView->setObjectName(QStringLiteral("Data"));
    chtVO2Comp = MakeChart(PageControl, QStringLiteral("VO2 vs Time"), QStringLiteral("VO2 ml/kg/min"));
    chtVeVO2Comp = MakeChart(PageControl, QStringLiteral("Ve/VO2 vs Time"), QStringLiteral("Ve/VO2"));
    chtVeComp = MakeChart(PageControl, QStringLiteral("Ve vs Time"), QStringLiteral("Ve"));
    chtVO2HRComp = MakeChart(PageControl, QStringLiteral("VO2/HR vs Time"), QStringLiteral("VO2/HR"));
    const char *const pageNames[5] = {"Data", "VO2", "VeVO2", "Ve", "VO2/HR"};
    QWidget *pages[5] = {ListView, chtVO2Comp, chtVeVO2Comp, chtVeComp, chtVO2HRComp};
    for (int i = 0; i < 5; ++i) {
        pages[i]->setObjectName(QString::fromLatin1(pageNames[i]));
        PageControl->addWidget(pages[i]);
    }
    layout->addWidget(PageControl, 1);
    TabSet = new QTabBar(this);
    TabSet->setShape(QTabBar::RoundedSouth);
    layout->addWidget(TabSet);
    connect(TabSet, &QTabBar::currentChanged, this, &TdlgCompareTests::TabSetChange);

    // Series groups map to charts: VO2 and VCO2 share the VO2 chart, and Ve/VO2 and Ve/VCO2 share
    // the Ve/VO2 chart.
    TChart *const charts[kSeriesGroups] = {chtVO2Comp, chtVO2Comp, chtVeVO2Comp, chtVeVO2Comp, chtVeComp, chtVO2HRComp};
    for (int g = 0; g < kSeriesGroups; ++g)
        for (int s = 0; s < kMaxTests; ++s) {
            const bool secondary = g == sgVCO2 || g == sgVeVCO2;
            // The series of every slot exist from construction, and Execute only clears and
            // refills them. Ve is drawn as points and the others as lines.
            Series[g][s] = new TChartSeries(charts[g], g == sgVe ? TSeriesKind::Points : TSeriesKind::Line, QString(),
                                            charts[g]->LeftAxis(), secondary ? SecondaryColors[s] : PrimaryColors[s]);
        }
    resize(720, 520);
}

TdlgCompareTests::~TdlgCompareTests() = default;

TRecordsHost *TdlgCompareTests::Host()
{
    return TDialogOwner::Of(this).Host<TRecordsHost>();
}

void TdlgCompareTests::ResetSeries()
{
    // Each series is left empty, inactive and out of the legend, with its slot colour, so slots
    // beyond the new TestCount show nothing from an earlier comparison.
    for (int g = 0; g < kSeriesGroups; ++g)
        for (int s = 0; s < kMaxTests; ++s) {
            TChartSeries *series = Series[g][s];
            series->Clear();
            series->Commit();
            series->SetListedWhenOff(false);
            series->SetActive(false);
            const bool secondary = g == sgVCO2 || g == sgVeVCO2;
            series->SetColor(secondary ? SecondaryColors[s] : PrimaryColors[s]);
        }
}

void TdlgCompareTests::PlaceInDateOrder(int count, const TPatientInformation *tests)
{
    // Newest first; of equal dates the one earlier in the caller's list, and tests without a
    // date after the dated ones. Placement is marked here, so the caller's tests stay intact.
    bool placed[kMaxTests] = {};
    for (int slot = 0; slot < count; ++slot) {
        int best = -1;
        for (int i = 0; i < count; ++i) {
            if (placed[i])
                continue;
            // The strict > keeps the earliest of equal dates: dates 5, 9, 9 fill the slots from
            // indexes 1, 2, 0.
            if (best < 0 || tests[i].DateTime > tests[best].DateTime)
                best = i;
        }
        placed[best] = true;
        // Each slot holds a copy, and the analysis that follows changes only that copy.
        m_tests[slot] = tests[best];
    }
}

void TdlgCompareTests::Analyse(TPatientInformation &test) const
{
    // Without a host the default analysis settings apply and the heart-rate zones are left
    // untouched.
    const TAnalysisSettings a = m_settings ? m_settings->Analysis : TAnalysisSettings();
    TPulsavoTestRecord &r = test.TestRecord;
    const bool co2 = test.HasCO2Data();
    FilterSamples(r, true, true, true);
    // The threshold method is 2 only with CO2 data and RQMethod set, and 1 otherwise. A threshold
    // level of 0.85 is passed as 85.
    FindAnaerobicThreshold(r, 0, r.Samples, co2 && a.RQMethod ? 2 : 1, int(a.ATThresholdLevel * 100.0f));
    if (co2)
        CalcKeyPointValues(r, 0, r.Samples);
    if (m_settings)
        test.CalcHeartRateZones(a.ZoneMethod, a.ZonePercents[0], a.ZonePercents[1], a.ZonePercents[2],
                                a.ZonePercents[3], a.ZonePercents[4], a.UsePredictedMaxHR);
}

bool TdlgCompareTests::Execute(int count, const TPatientInformation *tests)
{
    // More tests than slots are cut to kMaxTests, and a negative count becomes none.
    count = std::clamp(count, 0, int(kMaxTests));
    const TRecordsHost *host = Host();
    // Settings are read once here and kept for the analysis, the series and the axes.
    m_settings = host ? std::optional(host->CompareSettings()) : std::nullopt;
    ResetSeries();
    // Ordering must come first, since the slots decide columns, series and colours.
    PlaceInDateOrder(count, tests);
    TestCount = count;
    for (int slot = 0; slot < count; ++slot)
        Analyse(m_tests[slot]);
    DifferentCustomers = false;
    for (int slot = 1; slot < count; ++slot)
        DifferentCustomers = DifferentCustomers || m_tests[slot].P_KEY != m_tests[0].P_KEY;
    FillList();
    for (int slot = 0; slot < count; ++slot)
        FillSeries(slot);
    SetAxisRanges();

    {
        // Blocked so that rebuilding the tabs does not switch pages through TabSetChange; the page
        // is set explicitly below.
        const QSignalBlocker quiet(TabSet);
        while (TabSet->count() > 0)
            TabSet->removeTab(0);
        // Tab names come from the pages' object names in page order, so tab i shows page i.
        for (int i = 0; i < PageControl->count(); ++i)
            TabSet->addTab(PageControl->widget(i)->objectName());
        TabSet->setCurrentIndex(0);
    }
    PageControl->setCurrentIndex(0);
    return Prompter().RunDialog(this) == QDialog::Accepted;
}

QString TdlgCompareTests::RowTitle(int row) const
{
    if (row < 0 || row > 13)
        return QString();
    // With one customer, rows from 2 onward move up by one to skip "Name". Row 2 then shows
    // "Weight", and row 13 runs past the table and gets an empty title.
    if (!DifferentCustomers && row >= 2)
        ++row;   // no "Name" row for one customer
    if (row > 13)
        return QString();
    if (row == 3)
        return QStringLiteral("Weight") + (Metric() ? QStringLiteral(" (kg)") : QStringLiteral(" (lbs)"));
    return QString::fromLatin1(kRowTitles[row]);
}

QString TdlgCompareTests::ValueText(int slot, int code) const
{
    return m_tests[slot].ThresholdValueText(code, QString::fromLatin1(kNoValue));
}

QString TdlgCompareTests::CellText(int column, int row) const
{
    if (column == 0)
        return RowTitle(row);
    // Only columns 1 to TestCount hold tests. Any other column, or a row outside 0..13, is blank.
    if (column < 1 || column > TestCount || row < 0 || row > 13)
        return QString();
    const int slot = column - 1;
    if (!DifferentCustomers && row >= 2)
        ++row;
    const TPatientInformation &test = m_tests[slot];
    switch (row) {
    case 0: return test.TestIdKey();
    case 1: return CompareDateText(test.DateTime);
    case 2: return test.Patient.First + QLatin1Char(' ') + test.Patient.Last;
    case 3:
        return Metric() ? FormatFloat(QStringLiteral("0.0"), test.WeightKg()) + QStringLiteral(" kg")
                        : FormatFloat(QStringLiteral("0"), test.WeightLb()) + QStringLiteral(" lbs");
    default:
        // Rows 4 to 12 take their codes from kRowCodes in order: row 4 uses code 1 and row 12 uses
        // code 23.
        if (row >= 4 && row <= 12)
            return ValueText(slot, kRowCodes[row - 4]);
        return QString();
    }
}

void TdlgCompareTests::FillList()
{
    ListView->clear();
    ListView->setColumnCount(TestCount + 1);
    QStringList headers{QString()};
    for (int k = 1; k <= TestCount; ++k)
        headers << CellText(k, 0);
    ListView->setHeaderLabels(headers);
    ListView->setColumnWidth(0, 125);
    for (int k = 1; k <= TestCount; ++k)
        ListView->setColumnWidth(k, 100);
    // Thirteen items cover full rows 1 to 13, and the last one receives a title but no values.
    for (int i = 0; i < 13; ++i) {
        auto *item = new QTreeWidgetItem(ListView);
        item->setText(0, CellText(0, i + 1));
        if (i < 12)
            for (int k = 1; k <= TestCount; ++k)
                item->setText(k, CellText(k, i + 1));
    }
}

void TdlgCompareTests::FillSeries(int slot)
{
    TPatientInformation &test = m_tests[slot];
    const bool co2 = test.HasCO2Data();
    const bool showVeVCO2 = m_settings && m_settings->ShowVeVCO2;
    const QString key = test.TestIdKey();
    const char *const titles[kSeriesGroups] = {"VO2 ", "VCO2 ", "VeVO2 ", "VeVCO2 ", "Ve ", "VO2/HR "};
    const TPulsavoTestRecord &r = test.TestRecord;
    for (int i = 0; i < r.Samples; ++i) {
        const double x = SampleIndexToTime(i);
        Series[sgVO2][slot]->AddXY(x, test.GetSampleValue(i, sqVO2PerKg, true));
        if (co2)
            Series[sgVCO2][slot]->AddXY(x, test.GetSampleValue(i, sqVCO2PerKg, true));
        // Only samples whose Mode is below 3 add to the Ve/VO2, Ve, VO2/HR and Ve/VCO2 series,
        // while VO2 and VCO2 take every sample.
        if (r.Timed_15_Second_Data[i].Mode < 3) {
            Series[sgVeVO2][slot]->AddXY(x, test.GetSampleValue(i, sqVeVO2, true));
            Series[sgVe][slot]->AddXY(x, test.GetSampleValue(i, sqVE, true));
            Series[sgVO2HR][slot]->AddXY(x, test.GetSampleValue(i, sqVO2PerHR, true));
            if (co2)
                Series[sgVeVCO2][slot]->AddXY(x, test.GetSampleValue(i, sqVeVCO2, true));
        }
    }
    // The ventilatory equivalent of CO2 is listed whenever the test has it, and drawn only
    // when the window shows it too; its check box brings it in.
    const bool listed[kSeriesGroups] = {true, co2, true, co2, true, true};
    // Ve/VCO2 is listed whenever the test has CO2 data, but starts active only when the settings
    // show it.
    const bool on[kSeriesGroups] = {true, co2, true, co2 && showVeVCO2, true, true};
    for (int g = 0; g < kSeriesGroups; ++g) {
        TChartSeries *s = Series[g][slot];
        s->SetTitle(QString::fromLatin1(titles[g]) + key);
        s->Commit();
        // A series that is listed but inactive stays in the legend, where its check box can turn
        // it on.
        s->SetListedWhenOff(listed[g]);
        s->SetActive(on[g]);
    }
}

void TdlgCompareTests::SetAxisRanges()
{
    const bool showVeVCO2 = m_settings && m_settings->ShowVeVCO2;
    double latest = 0.0;
    for (int slot = 0; slot < TestCount; ++slot)
        if (m_tests[slot].TestRecord.Samples > 0)
            latest = std::max(latest, SampleIndexToTime(m_tests[slot].TestRecord.Samples - 1));
    // Without a point the time axis still spans a minute rather than nothing.
    const double timeEnd = latest > 0.0 ? latest * 1.05 : SampleIndexToTime(4);

    struct Range {
        TChart *chart;
        int scale;
        int code;
        int co2Code;   // 0: none
    };
    // Each entry gives a chart, its axis scale setting, the quantity it plots and an optional CO2
    // quantity. The Ve/VCO2 values count only when that series is shown.
    const Range ranges[4] = {{chtVO2Comp, asVeVO2_VO2, sqVO2PerKg, sqVCO2PerKg},
                             {chtVeVO2Comp, asVeTrend, sqVeVO2, showVeVCO2 ? int(sqVeVCO2) : 0},
                             {chtVeComp, asVeTime, sqVE, 0},
                             {chtVO2HRComp, asVO2HR, sqVO2PerHR, 0}};
    for (const Range &range : ranges) {
        TChart::SetAxisRange(range.chart->BottomAxis(), 0.0, timeEnd);
        TAxisScale scale;
        if (m_settings)
            scale = m_settings->AxisScales[range.scale];
        double max = scale.Max, min = scale.Min;
        if (scale.Auto) {
            double foundMax = -999999.0, foundMin = 99999.0;
            for (int slot = 0; slot < TestCount; ++slot) {
                const TPatientInformation &test = m_tests[slot];
                if (test.TestRecord.Samples == 0)
                    continue;
                QList<int> codes{range.code};
                // A CO2 quantity counts only for tests that have CO2 data.
                if (range.co2Code && test.HasCO2Data())
                    codes << range.co2Code;
                for (int code : codes) {
                    foundMax = std::max(foundMax, double(test.SampleMaximum(code, false, true)));
                    foundMin = std::min(foundMin, double(test.SampleMinimum(code, false, true)));
                }
            }
            // No point at all keeps the manual range rather than an upside-down axis.
            if (foundMin <= foundMax) {
                max = foundMax;
                min = foundMin;
            }
        }
        // A 10 % margin on each side: values from 20 to 40 give an axis from 18 to 44.
        double low = min * 0.9, high = max * 1.1;
        // Values all 0 (a device without that quantity) would make an empty range.
        if (!(low < high)) {
            low = scale.Min * 0.9;
            high = scale.Max * 1.1;
        }
        // The range is still empty when the manual range is zero too, so 0 to 0 becomes 0 to 1.
        if (!(low < high))
            high = low + 1.0;
        TChart::SetAxisRange(range.chart->LeftAxis(), low, high);
    }
}

void TdlgCompareTests::TabSetChange(int index)
{
    // An index with no page, such as -1, is ignored.
    if (index >= 0 && index < PageControl->count())
        PageControl->setCurrentIndex(index);
}

void TdlgCompareTests::actnCloseExecute()
{
    accept();
}

void TdlgCompareTests::actnPrintExecute()
{
    const TRecordsHost *host = Host();
    // Printing needs the host for the office file and the logo; without one the action does
    // nothing.
    if (!host)
        return;
    const TCompareSettings settings = host->CompareSettings();
    TReportInputs inputs;
    inputs.Parent = parentWidget();
    try {
        // The report reads this dialog's cells and charts while it prints, so it shows the
        // comparison currently on screen.
        TDialogOwner::Of(this).ReportForm<TrptCompare>().FillCompareReport(*this, settings.OfficeFile,
                                                                          settings.LogoFile, inputs, false);
    } catch (const std::exception &e) {
        // A report failure is shown to the user instead of escaping the action's slot.
        ShowError(this, QString::fromUtf8(e.what()));
    }
}
