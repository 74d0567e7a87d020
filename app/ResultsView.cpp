// The results view's recompute pipeline and the two text views of a test: the results panel
// on the left and the fixed-width results table.

#include "ResultsView.h"

#include "LiveRun.h"
#include "Main.h"
#include "OpenTest.h"
#include "WorkoutCommands.h"

#include "platform/core/NumberFormat.h"
#include "platform/ui/Chart.h"
#include "records/GeneralFunctions.h"
#include "records/ResultsText.h"
#include "records/SampleQuantities.h"
#include "records/TestAnalysis.h"

#include <QAction>

#include <algorithm>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kEmpty = QStringLiteral("*****");

using TLabels = QHash<QString, QLabel *>;

QLabel *MakeLabel(TLabels &labels, const QString &name, bool bold, const QString &text = QString())
{
    auto *l = new QLabel(text);
    l->setObjectName(name);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    labels.insert(name, l);
    return l;
}

// A line of labels that follow one another, with the given gaps before each.
QWidget *LabelLine(TLabels &labels, const QList<QPair<QString, int>> &names)
{
    auto *w = new QWidget;
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    bool value = true;
    for (const auto &n : names) {
        if (n.second > 0)
            row->addSpacing(n.second);
        row->addWidget(MakeLabel(labels, n.first, value));
        value = !value;
    }
    row->addStretch();
    return w;
}

QLabel *Caption(const char *text, bool bold = false)
{
    auto *l = new QLabel(QString::fromLatin1(text));
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

// The height and weight rows of the patient sheet show a value in two units each.
void ExtendPatientSheet(TLabels &labels, QWidget *sheet)
{
    for (const char *name : {"lblPatientName", "lblGender", "lblAge", "lblTestID", "lblTestType",
                             "lblTrainerName", "lblRecordDate"})
        if (auto *l = sheet->findChild<QLabel *>(QString::fromLatin1(name)))
            labels.insert(QString::fromLatin1(name), l);
    auto replace = [sheet](const char *old, QWidget *line) {
        QLabel *l = sheet->findChild<QLabel *>(QString::fromLatin1(old));
        auto *layout = l ? sheet->findChild<QFormLayout *>() : nullptr;
        int row = -1;
        QFormLayout::ItemRole role;
        if (layout)
            layout->getWidgetPosition(l, &row, &role);
        if (row < 0) {
            delete line;
            return;
        }
        layout->removeWidget(l);
        l->setObjectName(QString());
        l->deleteLater();
        layout->setWidget(row, QFormLayout::FieldRole, line);
    };
    // A value too wide beside its caption goes below it rather than off the narrow panel.
    // The height in three units needs the room of a narrow gap after the captions.
    if (auto *layout = sheet->findChild<QFormLayout *>()) {
        layout->setRowWrapPolicy(QFormLayout::WrapLongRows);
        layout->setHorizontalSpacing(4);
    }
    replace("lblHeightFt", LabelLine(labels, {{QStringLiteral("lblHeightFt"), 0}, {QStringLiteral("lblHeightUnitsFt"), 0},
                                            {QStringLiteral("lblHeightIn"), 8}, {QStringLiteral("lblHeightUnitsIn"), 0},
                                            {QStringLiteral("lblHeightCm"), 16}, {QStringLiteral("lblHeightUnitsCm"), 0}}));
    replace("lblWeight", LabelLine(labels, {{QStringLiteral("lblWeight"), 0}, {QStringLiteral("lblWeightUnits"), 0},
                                          {QStringLiteral("lblWeightKg"), 16}, {QStringLiteral("lblWeightUnitsKg"), 0}}));
}

void CreateVO2ResultsSheet(TLabels &labels, QWidget *sheet, QFrame *const *sheetBevels)
{
    auto *grid = new QGridLayout(sheet);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(3);
    struct Group { const char *heading; const char *vo2; const char *hr; const char *cal; };
    const Group groups[4] = {{"Start", "lblVO2Start", "lblHRStart", "lblCaloriesStart"},
                             {"AeT", "lblVO2VT", "lblHRVT", "lblCaloriesVT"},
                             {"AT", "lblVO2Anaerobic", "lblHRAnaerobic", "lblCaloriesAnaerobic"},
                             {"Peak", "lblVO2Peak", "lblHRMaximal", "lblCaloriesPeak"}};
    QFrame *bevels[4] = {sheetBevels[3], sheetBevels[6], sheetBevels[9], sheetBevels[12]};
    int row = 0;
    for (int g = 0; g < 4; ++g) {
        grid->addWidget(Caption(groups[g].heading, true), row++, 0, 1, 2);
        grid->addWidget(Caption("VO2 (ml O2/kg/min):"), row, 0);
        grid->addWidget(MakeLabel(labels, QString::fromLatin1(groups[g].vo2), true, kEmpty), row++, 1);
        grid->addWidget(Caption("Heart Rate:"), row, 0);
        grid->addWidget(MakeLabel(labels, QString::fromLatin1(groups[g].hr), true, kEmpty), row++, 1);
        grid->addWidget(Caption("Calories Per Hour:"), row, 0);
        grid->addWidget(MakeLabel(labels, QString::fromLatin1(groups[g].cal), true, kEmpty), row++, 1);
        if (bevels[g])
            grid->addWidget(bevels[g], row++, 0, 1, 2);
    }
    grid->addWidget(Caption("Fitness Level:"), row, 0);
    grid->addWidget(MakeLabel(labels, QStringLiteral("lblCardioFitnessLevel"), true, kEmpty), row++, 1);
    grid->addWidget(Caption("Recovery", true), row++, 0, 1, 2);
    grid->addWidget(Caption("1 Minute Heart Rate:"), row, 0);
    grid->addWidget(MakeLabel(labels, QStringLiteral("lbl1MinRecHR"), true, kEmpty), row++, 1);
    grid->addWidget(Caption("2 Minute Heart Rate:"), row, 0);
    grid->addWidget(MakeLabel(labels, QStringLiteral("lbl2MinRecHR"), true, kEmpty), row++, 1);
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);
}

// The two RMR sheets hold the same rows; the second one's label names end in "2"
// (weights in "3") and it adds the resting VO2, VCO2 and RER.
void CreateMetabolicSheet(TLabels &labels, QWidget *sheet, bool co2, QFrame *const bevels[3])
{
    const QString s = co2 ? QStringLiteral("2") : QString();
    auto *grid = new QGridLayout(sheet);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(5);
    int row = 0;
    auto valueRow = [&](const char *caption, const QString &name, const char *unit) {
        grid->addWidget(Caption(caption), row, 0);
        grid->addWidget(MakeLabel(labels, name, true, kEmpty), row, 1);
        if (unit)
            grid->addWidget(Caption(unit), row, 2);
        ++row;
    };
    valueRow(" RMR:", QStringLiteral("lblRMR") + s, "kcal/day");
    valueRow(" Predicted RMR:", QStringLiteral("lblPredRMR") + s, "kcal/day");
    // The percent line runs across the sheet: "Above Normal" is wider than a value column.
    grid->addWidget(LabelLine(labels, {{QStringLiteral("lblPercentPred") + s, 12}, {QStringLiteral("lblPercentPredUnits") + s, 0},
                                     {QStringLiteral("lblAboveBelow") + s, 8}}),
                    row++, 0, 1, 4);
    if (bevels[0])
        grid->addWidget(bevels[0], row++, 0, 1, 4);
    const QString w = co2 ? QStringLiteral("3") : QStringLiteral("2");
    grid->addWidget(Caption(" Weight:"), row, 0);
    grid->addWidget(LabelLine(labels, {{QStringLiteral("lblWeightLbs") + w, 0}, {QStringLiteral("lblWeightLbsUnits") + w, 0},
                                     {QStringLiteral("lblWeightKg") + w, 16}, {QStringLiteral("lblWeightUnitsKg") + w, 0}}),
                    row++, 1, 1, 2);
    grid->addWidget(Caption(" Goal Wt:"), row, 0);
    grid->addWidget(LabelLine(labels, {{QStringLiteral("lblGWeightLbs") + s, 0}, {QStringLiteral("lblGWeightLbsUnits") + s, 0},
                                     {QStringLiteral("lblGWeightKg") + s, 16}, {QStringLiteral("lblGWeightUnitsKg") + s, 0}}),
                    row++, 1, 1, 2);
    valueRow(" Time To Goal:", QStringLiteral("lblTimeToGoal") + s, "weeks");
    if (bevels[1])
        grid->addWidget(bevels[1], row++, 0, 1, 4);
    valueRow(" FFM Estimate:", QStringLiteral("lblFFM") + s, "kg");
    if (co2) {
        if (bevels[2])
            grid->addWidget(bevels[2], row++, 0, 1, 4);
        valueRow(" VO2:", QStringLiteral("lblVO2"), "ml/min");
        valueRow(" VCO2:", QStringLiteral("lblVCO2"), "ml/min");
        valueRow(" RER:", QStringLiteral("lblRQ"), nullptr);
    } else if (bevels[2]) {
        grid->addWidget(bevels[2], row++, 0, 1, 4);
    }
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(3, 1);
}

QString NameOrEmpty(const TNameSpace &name)
{
    const QString text = FormatPersonName(name, 0);
    return text.isEmpty() ? kEmpty : text;
}

QString IntOrEmpty(unsigned value)
{
    return value == 0 ? kEmpty : FormatC("%u", value);
}

QString PatternOrEmpty(const char *pattern, unsigned value, double scale = 1.0)
{
    return value == 0 ? kEmpty : FormatFloat(QString::fromLatin1(pattern), value * scale);
}

} // namespace

TResultsView::TResultsView(TMainForm &form, TOpenTest &openTest)
    : m_form(form)
    , m_open(openTest)
{
}

TResultsView::~TResultsView() = default;

void TResultsView::CreateResultSheets(const TResultSheets &sheets)
{
    ExtendPatientSheet(ResultLabels, sheets.PatientInfo);
    CreateVO2ResultsSheet(ResultLabels, sheets.VO2Results, sheets.Bevels);
    QFrame *const plain[3] = {sheets.Bevels[4], sheets.Bevels[7], sheets.Bevels[10]};
    QFrame *const co2[3] = {sheets.Bevels[5], sheets.Bevels[8], sheets.Bevels[11]};
    CreateMetabolicSheet(ResultLabels, sheets.MetabolicResults, false, plain);
    CreateMetabolicSheet(ResultLabels, sheets.CO2MetabolicResults, true, co2);

    // The pipeline names each stage here as it starts; nobody sees it.
    lbldebug = new QLabel(sheets.LiveData);
    lbldebug->setObjectName(QStringLiteral("lbldebug"));
    lbldebug->hide();
}

void TResultsView::CreateResultsDisplay(const TResultSheets &sheets)
{
    if (seriesVO2_1)
        return;
    CreateResultSheets(sheets);
    CreateChartSeries();
    CreateThresholdTools();
    QObject::connect(Button1, &QPushButton::clicked, &m_form, [this]() { Button1Click(); });
}

QLabel *TResultsView::ResultLabel(const QString &name) const
{
    return ResultLabels.value(name);
}

void TResultsView::UpdateFilters()
{
    TMainForm &f = m_form;
    if (!m_open.Loaded() && !f.LiveRun().Running())
        return;
    lbldebug->setText(QStringLiteral("UpdateFilters()"));
    const int method = f.CO2Mode && f.actnATDetectionModeRQ->isChecked() ? tmRER : tmVeVO2;
    TPulsavoTestRecord &r = m_open.Test().TestRecord;
    FilterSamples(r, true, true, true);
    lbldebug->setText(QStringLiteral("DrawPlots()"));
    if (r.Test_Type == ttRMR) {
        f.actnDrawPlotsRMR->trigger();
    } else {
        // A running test keeps the thresholds it had; only the finished test is searched.
        if (!f.LiveRun().Running()) {
            FindAnaerobicThreshold(r, 0, r.Samples, method, static_cast<int>(f.ATThresholdLevel * 100.0f));
            if (f.CO2Mode)
                CalcKeyPointValues(r, 0, r.Samples);
        }
        CalcCurrentZones();
        f.actnDrawPlotsVO2->trigger();
    }
    lbldebug->setText(QStringLiteral("DrawTable()"));
    f.DrawATTable->trigger();
    lbldebug->setText(QStringLiteral("RefreshPatientInfo()"));
    f.RefreshPatientInformation->trigger();
    lbldebug->setText(QStringLiteral("UpdateThumbNails()"));
    f.actnUpdateThumbnails->trigger();
}

bool TResultsView::AddLiveSample(int index)
{
    if (index < 0 || index >= kMaxSamples)
        return false;
    m_open.Test().TestRecord.Samples = static_cast<uint16_t>(index + 1);
    m_form.actnUpdateFilters->trigger();
    return true;
}

void TResultsView::RefreshPatientInformation()
{
    TPatientInformation &test = m_open.Test();
    TPulsavoTestRecord &r = test.TestRecord;
    auto set = [this](const char *name, const QString &text) {
        if (QLabel *l = ResultLabels.value(QString::fromLatin1(name)))
            l->setText(text);
    };

    set("lblPatientName", NameOrEmpty(test.Patient));
    set("lblGender", GenderName(r.Gender));
    set("lblAge", IntOrEmpty(r.Age));
    if (test.HeightCm() > 0) {
        const int inches = test.HeightIn();
        set("lblHeightFt", FormatC("%d", inches / 12));
        set("lblHeightUnitsFt", QStringLiteral(" ft"));
        set("lblHeightIn", FormatC("%d", inches % 12));
        set("lblHeightUnitsIn", QStringLiteral(" in"));
        set("lblHeightCm", FormatC("%d", test.HeightCm()));
        set("lblHeightUnitsCm", QStringLiteral(" cm"));
    } else {
        set("lblHeightFt", kEmpty);
        for (const char *n : {"lblHeightUnitsFt", "lblHeightIn", "lblHeightUnitsIn", "lblHeightCm", "lblHeightUnitsCm"})
            set(n, QString());
    }
    QString weight[4] = {kEmpty, QString(), QString(), QString()};
    if (test.WeightKg() > 0) {
        weight[0] = FormatFloat(QStringLiteral("0"), test.WeightLb());
        weight[1] = QStringLiteral(" lbs");
        weight[2] = FormatFloat(QStringLiteral("0.0"), test.WeightKg());
        weight[3] = QStringLiteral(" kg");
    }
    const char *weightNames[3][4] = {{"lblWeight", "lblWeightUnits", "lblWeightKg", "lblWeightUnitsKg"},
                                     {"lblWeightLbs2", "lblWeightLbsUnits2", "lblWeightKg2", "lblWeightUnitsKg2"},
                                     {"lblWeightLbs3", "lblWeightLbsUnits3", "lblWeightKg3", "lblWeightUnitsKg3"}};
    for (auto &names : weightNames)
        for (int k = 0; k < 4; ++k)
            set(names[k], weight[k]);
    set("lblTestID", IntOrEmpty(r.Test_ID));
    set("lblTestType", TestTypeName(r.Test_Type));
    set("lblTrainerName", NameOrEmpty(test.Trainer));
    set("lblRecordDate", test.DateTime > 0 ? FormatLongDateTime(test.DateTime) : kEmpty);

    const struct { const char *name; int code; } keyValues[] = {
        {"lblVO2Start", tvMinVO2}, {"lblHRStart", tvMinHR}, {"lblCaloriesStart", tvMinCal},
        {"lblVO2VT", tvVtVO2}, {"lblHRVT", tvVtHR}, {"lblCaloriesVT", tvVtCal},
        {"lblVO2Anaerobic", tvAtVO2}, {"lblHRAnaerobic", tvAtHR}, {"lblCaloriesAnaerobic", tvAtCal},
        {"lblVO2Peak", tvMaxVO2}, {"lblHRMaximal", tvMaxHR}, {"lblCaloriesPeak", tvMaxCal},
    };
    for (const auto &k : keyValues)
        set(k.name, test.ThresholdValueText(k.code, kEmpty));
    r.FitnessLevel = static_cast<uint16_t>(CalcFitnessLevel(r.Gender, r.Age, test.GetThresholdValue(tvMaxVO2)));
    set("lblCardioFitnessLevel", FitnessLevelName(r.FitnessLevel));
    const int maxHR = test.GetThresholdValue(tvMaxHR);
    const int minHR = test.GetThresholdValue(tvMinHR);
    set("lbl1MinRecHR", RecoveryText(r.Rec_1_HR, maxHR, minHR));
    set("lbl2MinRecHR", RecoveryText(r.Rec_2_HR, maxHR, minHR));

    // Both RMR sheets carry the same values.
    test.CalcRMRBudget(nullptr);
    QString goal[4] = {kEmpty, QString(), QString(), QString()};
    if (test.GoalWeightKg() > 0) {
        goal[0] = FormatFloat(QStringLiteral("0"), test.GoalWeightLb());
        goal[1] = QStringLiteral(" lbs");
        goal[2] = FormatFloat(QStringLiteral("0.0"), test.GoalWeightKg());
        goal[3] = QStringLiteral(" kg");
    }
    // Without a goal weight, or when the goal is never reached (32767 days), there is no
    // number of weeks to show.
    const bool reachable = test.GoalWeightKg() > 0 && r.Time_To_Goal != 0 && r.Time_To_Goal != 32767;
    const QString timeToGoal = reachable ? FormatFloat(QStringLiteral("0"), DaysToWeeks(r.Time_To_Goal)) : kEmpty;
    const bool percent = r.RMR != 0 && r.Pred_RMR != 0;
    for (const QString &s : {QString(), QStringLiteral("2")}) {
        auto setS = [&](const char *name, const QString &text) { set((QByteArray(name) + s.toLatin1()).constData(), text); };
        setS("lblRMR", PatternOrEmpty("0", r.RMR));
        setS("lblPredRMR", PatternOrEmpty("0", r.Pred_RMR));
        setS("lblPercentPred", percent ? FormatFloat(QStringLiteral("0.0"), r.Percent_Pred_RMR * 0.1) : QStringLiteral(" "));
        setS("lblPercentPredUnits", percent ? QStringLiteral("%") : QString());
        setS("lblAboveBelow", !percent ? QString()
                              : r.RMR >= r.Pred_RMR ? QStringLiteral("Above Normal") : QStringLiteral("Below Normal"));
        const char *goalNames[4] = {"lblGWeightLbs", "lblGWeightLbsUnits", "lblGWeightKg", "lblGWeightUnitsKg"};
        for (int k = 0; k < 4; ++k)
            setS(goalNames[k], goal[k]);
        setS("lblTimeToGoal", timeToGoal);
        setS("lblFFM", PatternOrEmpty("0.0", r.FFM, 0.1));
    }
    set("lblVO2", PatternOrEmpty("0", r.VO2));
    set("lblVCO2", PatternOrEmpty("0", r.VCO2));
    set("lblRQ", PatternOrEmpty("0.00", r.RQ, 0.01));

    m_form.actnUpdateWorkoutZones->trigger();
}

void TResultsView::UpdateATVTLabels()
{
    const struct { const char *name; int code; } rows[] = {
        {"lblHRAnaerobic", tvAtHR}, {"lblVO2Anaerobic", tvAtVO2}, {"lblCaloriesAnaerobic", tvAtCal},
        {"lblHRVT", tvVtHR}, {"lblVO2VT", tvVtVO2}, {"lblCaloriesVT", tvVtCal},
    };
    for (const auto &row : rows)
        if (QLabel *l = ResultLabels.value(QString::fromLatin1(row.name)))
            l->setText(m_open.Loaded() ? m_open.Test().ThresholdValueText(row.code, kEmpty) : kEmpty);
    if (m_open.Loaded())
        m_form.actnUpdateWorkoutZones->trigger();
}

void TResultsView::DrawTable()
{
    const TPatientInformation &test = m_open.Test();
    const QStringList header = ResultsTableHeader(DisplayMode);
    const int samples = ValidSampleCount(test.TestRecord);
    QStringList rows;
    rows.reserve(samples);
    for (int i = 0; i < samples; ++i)
        rows.append(ResultsTableRow(test, DisplayMode, i));
    // One edit without undo. A live sample changes only the last rows: while the header and
    // the document are as this wrote them, the rows from the first changed one are
    // rewritten and the others kept, which reads the same as writing it all again.
    QTextDocument *doc = reTable->document();
    doc->setUndoRedoEnabled(false);
    QTextCursor cursor(doc);
    int first = 0;
    const bool kept = header == m_tableHeader && doc->revision() == m_tableRevision;
    if (kept) {
        const int common = std::min(rows.size(), m_tableRows.size());
        while (first < common && rows[first] == m_tableRows[first])
            ++first;
        cursor = QTextCursor(doc->findBlockByNumber(m_tableFirstRowBlock + first));
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    }
    cursor.beginEditBlock();
    if (kept) {
        if (cursor.hasSelection())
            cursor.removeSelectedText();
    } else {
        doc->clear();
        // Column names and units in bold.
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        cursor.insertText(header[0] + QLatin1Char('\n') + header[1], bold);
        cursor.insertText(QStringLiteral("\n") + header[2] + QStringLiteral("\n\n"), QTextCharFormat());
    }
    QString text;
    for (int i = first; i < rows.size(); ++i)
        text += rows[i] + QLatin1Char('\n');
    if (!text.isEmpty())
        cursor.insertText(text, QTextCharFormat());
    cursor.endEditBlock();
    m_tableHeader = header;
    m_tableRows = rows;
    m_tableFirstRowBlock = doc->blockCount() - 1 - int(rows.size());
    m_tableRevision = doc->revision();
    reTable->setTextCursor(QTextCursor(doc));
}

void TResultsView::Button1Click()
{
    Memo1->clear();
    Memo1->setFont(QFont(QStringLiteral("Courier New")));
    QStringList lines{QStringLiteral("RQ        pCarb   pFat      gCarb    gFat")};
    float rq = 0.69f;
    for (int i = 0; i < 31; ++i) {
        rq += 0.01f;
        const float carb = CarbPercentFromRQ(rq);
        lines << FormatC("% 6.2f  % 6.1f  % 6.1f    % 6.3f    %6.3f", double(rq), double(carb), double(100.0f - carb),
                         double(CarbGramsPerLiterO2(rq)), double(FatGramsPerLiterO2(rq)));
    }
    Memo1->setPlainText(lines.join(QLatin1Char('\n')));
}

// ---- Plots and thumbnails ----

QWidget *TResultsView::CreateThumbnailStrip()
{
    auto *strip = new QWidget;
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(4);
    // Slot order puts "Trend Table" last although its panel is number 7.
    const int panelNumbers[kThumbnailCount] = {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 7};
    const int plotIndex[kThumbnailCount] = {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -2};
    for (int slot = 0; slot < kThumbnailCount; ++slot) {
        const int n = panelNumbers[slot];
        auto *panel = new QFrame;
        panel->setObjectName(QStringLiteral("pnlThumb%1").arg(n));
        panel->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
        auto *col = new QVBoxLayout(panel);
        col->setContentsMargins(2, 2, 2, 2);
        col->setSpacing(1);
        auto *button = new QToolButton;
        button->setObjectName(QStringLiteral("btnThumb%1").arg(n));
        button->setAutoRaise(true);
        button->setIconSize(QSize(88, 58));
        auto *image = new QLabel;
        image->setObjectName(n == 0 ? QStringLiteral("imgThumb0a") : QStringLiteral("imgThumb%1").arg(n));
        image->setFixedSize(88, 58);
        image->setAlignment(Qt::AlignCenter);
        image->setStyleSheet(QStringLiteral("background: white; border: 1px solid #c8c8c8;"));
        auto *label = new QLabel;
        label->setObjectName(QStringLiteral("lblThumb%1").arg(n));
        label->setAlignment(Qt::AlignCenter);
        if (plotIndex[slot] == -1)
            label->setText(QStringLiteral("All Plots"));
        else if (plotIndex[slot] == -2)
            label->setText(QStringLiteral("Trend Table"));
        col->addWidget(image);
        col->addWidget(label);
        row->addWidget(panel);
        // A click anywhere on the panel chooses the plot (the window's eventFilter); the button is
        // kept for code that clicks it.
        button->setParent(panel);
        button->hide();
        Thumbnails[slot] = {label, panel, image, button, plotIndex[slot]};
    }
    row->addStretch();
    return strip;
}

void TResultsView::BindPlots(QObject *thumbnailFilter)
{
    TChart *charts[kPlotterCount] = {chartTrend, chartAT, chartRQ_2, chartVO2HR_2, chtVe,
                                     chtHRvsVO2, chartVeVsTime, chtEffort, chtVO2Effort, chtVCO2vsVO2};
    for (int i = 0; i < kPlotterCount; ++i) {
        Plotters[i].Bind(charts[i]);
        Plotters[i].ThumbIndex = i + 1;
    }

    for (int slot = 0; slot < kThumbnailCount; ++slot) {
        ThumbnailSlot &t = Thumbnails[slot];
        for (QObject *o : {static_cast<QObject *>(t.Button), static_cast<QObject *>(t.Panel),
                           static_cast<QObject *>(t.Label), static_cast<QObject *>(t.Image)})
            if (o)
                o->setProperty("Tag", slot);
        if (t.Button) {
            QObject::disconnect(t.Button, &QToolButton::clicked, nullptr, nullptr);
            QObject::connect(t.Button, &QToolButton::clicked, &m_form, [this, b = t.Button]() { ThumbnailClick(b); });
        }
        if (t.Panel)
            t.Panel->installEventFilter(thumbnailFilter);
    }
}

void TResultsView::ThumbnailClick(QObject *sender)
{
    if (sender) {
        const int slot = sender->property("Tag").toInt();
        if (slot >= 0 && slot < kThumbnailCount)
            SelectedPlot = Thumbnails[slot].PlotIndex;
    }
    m_form.actnResizePlots->trigger();
}

void TResultsView::LayoutPlots(int height, int width)
{
    int n = 0;
    for (const TVO2Plotter &p : Plotters)
        if (p.Shown)
            ++n;
    int columns = 1, rows = 1;
    if (n == 2) { columns = 1; rows = 2; }
    else if (n == 3 || n == 4) { columns = 2; rows = 2; }
    else if (n == 5 || n == 6) { columns = 2; rows = 3; }
    else if (n >= 7 && n <= 9) { columns = 3; rows = 3; }
    // Ten charts do not fit nine cells; a fourth column keeps every one in view.
    else if (n == 10) { columns = 4; rows = 3; }
    const int cellWidth = width / columns;
    const int cellHeight = height / rows;

    int j = 0;
    for (TVO2Plotter &p : Plotters) {
        if (!p.Chart)
            continue;
        if (!p.Shown) {
            p.Chart->hide();
            continue;
        }
        if (SelectedPlot == -1 || SelectedPlot == -2) {
            p.Chart->SetLegendVisible(!m_form.PlotOptions.AllPlotsHideLegend);
            p.Chart->setGeometry((j % columns) * cellWidth, (j / columns) * cellHeight, cellWidth, cellHeight);
            p.Chart->show();
            ++j;
        } else {
            p.Chart->hide();
        }
    }
    if (SelectedPlot >= 0 && SelectedPlot < kPlotterCount && n > 0 && Plotters[SelectedPlot].Chart) {
        TChart *c = Plotters[SelectedPlot].Chart;
        c->SetLegendVisible(true);
        c->setGeometry(0, 0, width, height);
        c->show();
    }
    for (const TVO2Plotter &p : Plotters) {
        if (p.ThumbIndex < 0 || p.ThumbIndex >= kThumbnailCount)
            continue;
        ThumbnailSlot &t = Thumbnails[p.ThumbIndex];
        t.Panel->setVisible(p.Shown);
        if (p.Chart)
            t.Label->setText(p.Chart->Title().section(QLatin1Char('\n'), 0, 0));
    }
    Thumbnails[0].Panel->setVisible(n > 1);
    Thumbnails[kThumbnailCount - 1].Panel->setVisible(n > 0);
}

void TResultsView::SetDisplayMode(int mode)
{
    const TPatientInformation &test = m_open.Test();
    DisplayMode = mode;
    for (TVO2Plotter &p : Plotters)
        p.Shown = false;
    const bool rmr = IsRMRDisplayMode(mode);
    const bool exercise = IsExerciseDisplayMode(mode);
    // Which charts a test of each kind shows; the series and axis titles come with the plots.
    if (rmr || exercise)
        Plotters[0].Shown = true;
    if (exercise) {
        for (int i : {1, 3, 4, 5, 6})
            Plotters[i].Shown = true;
        if (mode == 4)
            Plotters[2].Shown = Plotters[9].Shown = true;
        const bool workload = test.HasWattsData() || test.HasSpeedData() || test.HasGradeData();
        Plotters[7].Shown = workload || (mode == 4 && m_form.LiveRun().RunningEquipment);
        Plotters[8].Shown = test.HasWattsData() || (m_form.LiveRun().RunningEquipment && m_form.LiveRun().RunningEquipmentReportsWatts());
    }
    auto keep = [this](std::initializer_list<int> allowed, int fallback) {
        for (int v : allowed)
            if (SelectedPlot == v)
                return;
        SelectedPlot = fallback;
    };
    if (rmr)
        keep({-2, 0}, 0);
    else if (mode == 2)
        keep({-2, -1, 0, 1, 3, 4, 6}, -1);
    else if (mode == 4)
        keep({-2, -1, 0, 1, 2, 3, 4, 6, 9}, -1);
    ApplyDisplayModeSeries(mode);
}

// ---- Building ----

void TResultsView::CreateCharts(QWidget *plotArea)
{
    struct ChartDef { TChart **member; const char *name; const char *title; };
    const ChartDef defs[kPlotterCount] = {
        {&chartTrend, "chartTrend", "VO2 vs Time"},       {&chartAT, "chartAT", "Ve/VO2 vs Time"},
        {&chartRQ_2, "chartRQ_2", "RER vs Time"},         {&chartVO2HR_2, "chartVO2HR_2", "Heart Rate"},
        {&chtVe, "chtVe", "Ve vs VO2"},                   {&chtHRvsVO2, "chtHRvsVO2", "HR vs VO2"},
        {&chartVeVsTime, "chartVeVsTime", "Ve vs Time"},  {&chtEffort, "chtEffort", "Workload vs Time"},
        {&chtVO2Effort, "chtVO2Effort", "VO2 vs Workload"}, {&chtVCO2vsVO2, "chtVCO2vsVO2", "VCO2 vs VO2"},
    };
    for (const ChartDef &d : defs) {
        *d.member = new TChart(plotArea);
        (*d.member)->setObjectName(QString::fromLatin1(d.name));
        (*d.member)->SetTitle(QString::fromLatin1(d.title));
        (*d.member)->hide();
    }
}

QTextEdit *TResultsView::CreateTable()
{
    reTable = new QTextEdit;
    reTable->setObjectName(QStringLiteral("reTable"));
    reTable->setReadOnly(true);
    reTable->setLineWrapMode(QTextEdit::NoWrap);
    // The vertical scroll bar keeps its room: appearing as the rows of a live run outgrow the
    // box, it would narrow the view, and the edit then lays the whole table out again.
    reTable->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    reTable->setFont(QFont(QStringLiteral("Courier New"), 8));
    return reTable;
}

void TResultsView::CreateHiddenParts(QWidget *thumbnailHolder, QWidget *tableHolder)
{
    chtThumb1 = new TChart(thumbnailHolder);
    chtThumb1->setObjectName(QStringLiteral("chtThumb1"));
    chtThumb1->resize(176, 116);
    Button1 = new QPushButton(QStringLiteral("Button1"), tableHolder);
    Button1->setObjectName(QStringLiteral("Button1"));
    Memo1 = new QPlainTextEdit(tableHolder);
    Memo1->setObjectName(QStringLiteral("Memo1"));
}

namespace {

struct TZoneRow {
    const char *shape;
    const char *name;
    const char *hrLabel;
    const char *calLabel;
};
const TZoneRow kZoneRows[4] = {
    {"shpLowZone", "Low Zone", "lblLowZoneHR", "lblLowZoneCals"},
    {"shpModerateZone", "Moderate Zone", "lblModZoneHR", "lblModZoneCals"},
    {"shpHighZone", "High Zone", "lblHighZoneHR", "lblHighZoneCals"},
    {"shpPeakZone", "Peak Zone", "lblPeakZoneHR", "lblPeakZoneCals"},
};

QString ZoneRangeText(const TZoneBounds &b)
{
    // Read from the smaller bound to the larger, as on paper, whichever way round they are kept.
    const int low = int(b.Low), high = int(b.High);
    return low == 0 ? kEmpty : FormatC("%d-%d", std::min(low, high), std::max(low, high));
}
} // namespace

// ---- The workout zones read-out ----

QWidget *TResultsView::CreateWorkoutZonesSheet()
{
    auto *sheet = new QWidget;
    auto *box = new QVBoxLayout(sheet);
    QFrame **shapes[4] = {&shpLowZone, &shpModerateZone, &shpHighZone, &shpPeakZone};
    for (int z = 0; z < 4; ++z) {
        const TZoneRow &row = kZoneRows[z];
        auto *shape = new QFrame;
        shape->setObjectName(QString::fromLatin1(row.shape));
        shape->setFrameShape(QFrame::Box);
        shape->setAutoFillBackground(true);
        auto *grid = new QGridLayout(shape);
        auto *name = new QLabel(QString::fromLatin1(row.name));
        QFont bold = name->font();
        bold.setBold(true);
        bold.setUnderline(true);
        name->setFont(bold);
        grid->addWidget(name, 0, 0, 1, 2);
        const char *captions[2] = {"HR:", "C/Hr:"};
        const char *names[2] = {row.hrLabel, row.calLabel};
        for (int k = 0; k < 2; ++k) {
            grid->addWidget(new QLabel(QString::fromLatin1(captions[k])), k + 1, 0);
            auto *value = new QLabel(kEmpty);
            value->setObjectName(QString::fromLatin1(names[k]));
            grid->addWidget(value, k + 1, 1);
            ResultLabels.insert(value->objectName(), value);
        }
        grid->setColumnStretch(1, 1);
        *shapes[z] = shape;
        box->addWidget(shape);
    }
    box->addStretch();
    return sheet;
}

void TResultsView::ApplyWorkoutZoneColors()
{
    QFrame *shapes[4] = {shpLowZone, shpModerateZone, shpHighZone, shpPeakZone};
    for (int z = 0; z < 4; ++z) {
        QPalette pal = shapes[z]->palette();
        pal.setColor(QPalette::Window, TColorToQColor(m_form.Workouts().WorkoutZoneColors[z + 1], m_form.palette().color(QPalette::Window)));
        shapes[z]->setPalette(pal);
    }
}

void TResultsView::UpdateWorkoutZones()
{
    CalcCurrentZones();
    const TPulsavoTestRecord &r = m_open.Test().TestRecord;
    for (int z = 0; z < 4; ++z) {
        ResultLabels.value(QString::fromLatin1(kZoneRows[z].hrLabel))->setText(ZoneRangeText(r.HR_Zone[z]));
        ResultLabels.value(QString::fromLatin1(kZoneRows[z].calLabel))->setText(ZoneRangeText(r.Cal_Zone[z]));
    }
}

void TResultsView::ApplyColors()
{
    ApplySeriesColors();
    const QColor background
        = TColorToQColor(m_form.SignalColors.PlotBGColor, m_form.palette().color(QPalette::Window));
    for (TVO2Plotter &plotter : Plotters)
        if (plotter.Chart)
            plotter.Chart->SetBackgroundColor(background);
    ApplyWorkoutZoneColors();
}

void TResultsView::StopChartEvents()
{
    delete m_chartMouseRouter;
    m_chartMouseRouter = nullptr;
}
