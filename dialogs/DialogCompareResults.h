#pragma once

#include "RecordsHost.h"
#include "platform/ui/TColor.h"
#include "records/PatientInformation.h"

#include <QDialog>
#include <memory>
#include <optional>

class QAction;
class QStackedWidget;
class QTabBar;
class QToolBar;
class QTreeWidget;
class TChart;
class TChartSeries;

// "Compare Tests": up to five exercise tests side by side, a table of their key results and
// four charts over time, one coloured series per test. The tests are analysed and drawn with
// the settings of the records host (TRecordsHost).
class TdlgCompareTests : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kMaxTests = 5;
    // The six series groups, one series per test slot in each.
    enum SeriesGroup { sgVO2, sgVCO2, sgVeVO2, sgVeVCO2, sgVe, sgVO2HR, kSeriesGroups };

    explicit TdlgCompareTests(QWidget *parent = nullptr);
    ~TdlgCompareTests() override;

    // Copies the count (0 to 5) tests newest first into the slots, analyses and draws them and
    // shows the comparison; true when closed with "Back". The caller's tests stay as they are.
    bool Execute(int count, const TPatientInformation *tests);

    // The comparison table: column 0 the row titles, columns 1 to 5 the tests by slot.
    QString CellText(int column, int row) const;
    QString RowTitle(int row) const;

    void TabSetChange(int index);
    void actnCloseExecute();
    void actnPrintExecute();

    // The test in a slot (0 to 4) as analysed.
    TPatientInformation &Test(int slot) { return m_tests[slot]; }
    int TestCount = 0;
    bool DifferentCustomers = false;

    TChartSeries *Series[kSeriesGroups][kMaxTests] = {};
    static const TColor PrimaryColors[kMaxTests];
    static const TColor SecondaryColors[kMaxTests];

    QToolBar *ToolBar;
    QAction *actnClose;
    QAction *actnPrint;
    QStackedWidget *PageControl;
    QTreeWidget *ListView;
    TChart *chtVO2Comp;
    TChart *chtVeVO2Comp;
    TChart *chtVeComp;
    TChart *chtVO2HRComp;
    QTabBar *TabSet;

private:
    TRecordsHost *Host();
    void ResetSeries();
    void PlaceInDateOrder(int count, const TPatientInformation *tests);
    void Analyse(TPatientInformation &test) const;
    void FillList();
    void FillSeries(int slot);
    void SetAxisRanges();
    // The key-value text of a code in a slot's test, "*****" for none.
    QString ValueText(int slot, int code) const;

    std::unique_ptr<TPatientInformation[]> m_tests;
    // The host's settings as the comparison was shown; none without a host.
    std::optional<TCompareSettings> m_settings;
    bool Metric() const { return m_settings && m_settings->MetricUnits; }
};
