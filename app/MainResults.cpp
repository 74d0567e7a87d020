// The recompute pipeline and the two text views of a test: the results panel on the
// left and the fixed-width results table.

#include "Main.h"

#include "app/ResultsDisplay.h"
#include "platform/core/NumberFormat.h"
#include "records/GeneralFunctions.h"
#include "records/ResultsText.h"
#include "records/SampleQuantities.h"
#include "records/TestAnalysis.h"

#include <QAction>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

const QString kEmpty = QStringLiteral("*****");

QLabel *MakeLabel(TMainForm &form, const QString &name, bool bold, const QString &text = QString())
{
    auto *l = new QLabel(text);
    l->setObjectName(name);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    form.ResultLabels.insert(name, l);
    return l;
}

// A line of labels that follow one another, with the given gaps before each.
QWidget *LabelLine(TMainForm &form, const QList<QPair<QString, int>> &names)
{
    auto *w = new QWidget;
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    bool value = true;
    for (const auto &n : names) {
        if (n.second > 0)
            row->addSpacing(n.second);
        row->addWidget(MakeLabel(form, n.first, value));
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
void ExtendPatientSheet(TMainForm &form)
{
    for (const char *name : {"lblPatientName", "lblGender", "lblAge", "lblTestID", "lblTestType",
                             "lblTrainerName", "lblRecordDate"})
        if (auto *l = form.tsPatientInfo->findChild<QLabel *>(QString::fromLatin1(name)))
            form.ResultLabels.insert(QString::fromLatin1(name), l);
    auto replace = [&form](const char *old, QWidget *line) {
        QLabel *l = form.tsPatientInfo->findChild<QLabel *>(QString::fromLatin1(old));
        auto *layout = l ? form.tsPatientInfo->findChild<QFormLayout *>() : nullptr;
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
    if (auto *layout = form.tsPatientInfo->findChild<QFormLayout *>()) {
        layout->setRowWrapPolicy(QFormLayout::WrapLongRows);
        layout->setHorizontalSpacing(4);
    }
    replace("lblHeightFt", LabelLine(form, {{QStringLiteral("lblHeightFt"), 0}, {QStringLiteral("lblHeightUnitsFt"), 0},
                                            {QStringLiteral("lblHeightIn"), 8}, {QStringLiteral("lblHeightUnitsIn"), 0},
                                            {QStringLiteral("lblHeightCm"), 16}, {QStringLiteral("lblHeightUnitsCm"), 0}}));
    replace("lblWeight", LabelLine(form, {{QStringLiteral("lblWeight"), 0}, {QStringLiteral("lblWeightUnits"), 0},
                                          {QStringLiteral("lblWeightKg"), 16}, {QStringLiteral("lblWeightUnitsKg"), 0}}));
}

void CreateVO2ResultsSheet(TMainForm &form)
{
    auto *grid = new QGridLayout(form.tsVO2Results);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(3);
    struct Group { const char *heading; const char *vo2; const char *hr; const char *cal; };
    const Group groups[4] = {{"Start", "lblVO2Start", "lblHRStart", "lblCaloriesStart"},
                             {"AeT", "lblVO2VT", "lblHRVT", "lblCaloriesVT"},
                             {"AT", "lblVO2Anaerobic", "lblHRAnaerobic", "lblCaloriesAnaerobic"},
                             {"Peak", "lblVO2Peak", "lblHRMaximal", "lblCaloriesPeak"}};
    QFrame *bevels[4] = {form.Bevels[3], form.Bevels[6], form.Bevels[9], form.Bevels[12]};
    int row = 0;
    for (int g = 0; g < 4; ++g) {
        grid->addWidget(Caption(groups[g].heading, true), row++, 0, 1, 2);
        grid->addWidget(Caption("VO2 (ml O2/kg/min):"), row, 0);
        grid->addWidget(MakeLabel(form, QString::fromLatin1(groups[g].vo2), true, kEmpty), row++, 1);
        grid->addWidget(Caption("Heart Rate:"), row, 0);
        grid->addWidget(MakeLabel(form, QString::fromLatin1(groups[g].hr), true, kEmpty), row++, 1);
        grid->addWidget(Caption("Calories Per Hour:"), row, 0);
        grid->addWidget(MakeLabel(form, QString::fromLatin1(groups[g].cal), true, kEmpty), row++, 1);
        if (bevels[g])
            grid->addWidget(bevels[g], row++, 0, 1, 2);
    }
    grid->addWidget(Caption("Fitness Level:"), row, 0);
    grid->addWidget(MakeLabel(form, QStringLiteral("lblCardioFitnessLevel"), true, kEmpty), row++, 1);
    grid->addWidget(Caption("Recovery", true), row++, 0, 1, 2);
    grid->addWidget(Caption("1 Minute Heart Rate:"), row, 0);
    grid->addWidget(MakeLabel(form, QStringLiteral("lbl1MinRecHR"), true, kEmpty), row++, 1);
    grid->addWidget(Caption("2 Minute Heart Rate:"), row, 0);
    grid->addWidget(MakeLabel(form, QStringLiteral("lbl2MinRecHR"), true, kEmpty), row++, 1);
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);
}

// The two RMR sheets hold the same rows; the second one's label names end in "2"
// (weights in "3") and it adds the resting VO2, VCO2 and RER.
void CreateMetabolicSheet(TMainForm &form, QWidget *sheet, bool co2, QFrame *const bevels[3])
{
    const QString s = co2 ? QStringLiteral("2") : QString();
    auto *grid = new QGridLayout(sheet);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(5);
    int row = 0;
    auto valueRow = [&](const char *caption, const QString &name, const char *unit) {
        grid->addWidget(Caption(caption), row, 0);
        grid->addWidget(MakeLabel(form, name, true, kEmpty), row, 1);
        if (unit)
            grid->addWidget(Caption(unit), row, 2);
        ++row;
    };
    valueRow(" RMR:", QStringLiteral("lblRMR") + s, "kcal/day");
    valueRow(" Predicted RMR:", QStringLiteral("lblPredRMR") + s, "kcal/day");
    // The percent line runs across the sheet: "Above Normal" is wider than a value column.
    grid->addWidget(LabelLine(form, {{QStringLiteral("lblPercentPred") + s, 12}, {QStringLiteral("lblPercentPredUnits") + s, 0},
                                     {QStringLiteral("lblAboveBelow") + s, 8}}),
                    row++, 0, 1, 4);
    if (bevels[0])
        grid->addWidget(bevels[0], row++, 0, 1, 4);
    const QString w = co2 ? QStringLiteral("3") : QStringLiteral("2");
    grid->addWidget(Caption(" Weight:"), row, 0);
    grid->addWidget(LabelLine(form, {{QStringLiteral("lblWeightLbs") + w, 0}, {QStringLiteral("lblWeightLbsUnits") + w, 0},
                                     {QStringLiteral("lblWeightKg") + w, 16}, {QStringLiteral("lblWeightUnitsKg") + w, 0}}),
                    row++, 1, 1, 2);
    grid->addWidget(Caption(" Goal Wt:"), row, 0);
    grid->addWidget(LabelLine(form, {{QStringLiteral("lblGWeightLbs") + s, 0}, {QStringLiteral("lblGWeightLbsUnits") + s, 0},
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

// "150 (25%)": the recovery heart rate and its share of the drop from peak to rest.
QString RecoveryText(int recoveryHR, int maxHR, int minHR)
{
    return recoveryHR == 0 ? kEmpty : RecoveryHeartRateText(recoveryHR, maxHR, minHR);
}

} // namespace

void CreateResultSheets(TMainForm &form)
{
    ExtendPatientSheet(form);
    CreateVO2ResultsSheet(form);
    QFrame *const plain[3] = {form.Bevels[4], form.Bevels[7], form.Bevels[10]};
    QFrame *const co2[3] = {form.Bevels[5], form.Bevels[8], form.Bevels[11]};
    CreateMetabolicSheet(form, form.tsMetabolicResults, false, plain);
    CreateMetabolicSheet(form, form.tsCO2MetabolicResults, true, co2);

    // The pipeline names each stage here as it starts; nobody sees it.
    form.lbldebug = new QLabel(form.tsLiveData);
    form.lbldebug->setObjectName(QStringLiteral("lbldebug"));
    form.lbldebug->hide();
}

void TMainForm::CreateResultsDisplay()
{
    if (seriesVO2_1)
        return;
    CreateResultSheets(*this);
    CreateChartSeries(*this);
    CreateThresholdTools(*this);
    connect(Button1, &QPushButton::clicked, this, [this]() { Button1Click(); });
}

QLabel *TMainForm::ResultLabel(const QString &name) const
{
    return ResultLabels.value(name);
}

void TMainForm::actnUpdateFiltersExecute()
{
    if (!m_openTest.Loaded() && !TestRunning)
        return;
    lbldebug->setText(QStringLiteral("UpdateFilters()"));
    const int method = CO2Mode && actnATDetectionModeRQ->isChecked() ? tmRER : tmVeVO2;
    TPulsavoTestRecord &r = m_openTest.Test().TestRecord;
    FilterSamples(r, true, true, true);
    lbldebug->setText(QStringLiteral("DrawPlots()"));
    if (r.Test_Type == ttRMR) {
        actnDrawPlotsRMR->trigger();
    } else {
        // A running test keeps the thresholds it had; only the finished test is searched.
        if (!TestRunning) {
            FindAnaerobicThreshold(r, 0, r.Samples, method, static_cast<int>(ATThresholdLevel * 100.0f));
            if (CO2Mode)
                CalcKeyPointValues(r, 0, r.Samples);
        }
        CalcCurrentZones();
        actnDrawPlotsVO2->trigger();
    }
    lbldebug->setText(QStringLiteral("DrawTable()"));
    DrawATTable->trigger();
    lbldebug->setText(QStringLiteral("RefreshPatientInfo()"));
    RefreshPatientInformation->trigger();
    lbldebug->setText(QStringLiteral("UpdateThumbNails()"));
    actnUpdateThumbnails->trigger();
}

bool TMainForm::AddLiveSample(int index)
{
    if (index < 0 || index >= kMaxSamples)
        return false;
    m_openTest.Test().TestRecord.Samples = static_cast<uint16_t>(index + 1);
    actnUpdateFilters->trigger();
    return true;
}

void TMainForm::RefreshPatientInformationExecute()
{
    TPulsavoTestRecord &r = m_openTest.Test().TestRecord;
    auto set = [this](const char *name, const QString &text) {
        if (QLabel *l = ResultLabels.value(QString::fromLatin1(name)))
            l->setText(text);
    };

    set("lblPatientName", NameOrEmpty(m_openTest.Test().Patient));
    set("lblGender", GenderName(r.Gender));
    set("lblAge", IntOrEmpty(r.Age));
    if (m_openTest.Test().HeightCm() > 0) {
        const int inches = m_openTest.Test().HeightIn();
        set("lblHeightFt", FormatC("%d", inches / 12));
        set("lblHeightUnitsFt", QStringLiteral(" ft"));
        set("lblHeightIn", FormatC("%d", inches % 12));
        set("lblHeightUnitsIn", QStringLiteral(" in"));
        set("lblHeightCm", FormatC("%d", m_openTest.Test().HeightCm()));
        set("lblHeightUnitsCm", QStringLiteral(" cm"));
    } else {
        set("lblHeightFt", kEmpty);
        for (const char *n : {"lblHeightUnitsFt", "lblHeightIn", "lblHeightUnitsIn", "lblHeightCm", "lblHeightUnitsCm"})
            set(n, QString());
    }
    QString weight[4] = {kEmpty, QString(), QString(), QString()};
    if (m_openTest.Test().WeightKg() > 0) {
        weight[0] = FormatFloat(QStringLiteral("0"), m_openTest.Test().WeightLb());
        weight[1] = QStringLiteral(" lbs");
        weight[2] = FormatFloat(QStringLiteral("0.0"), m_openTest.Test().WeightKg());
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
    set("lblTrainerName", NameOrEmpty(m_openTest.Test().Trainer));
    set("lblRecordDate", m_openTest.Test().DateTime > 0 ? FormatLongDateTime(m_openTest.Test().DateTime) : kEmpty);

    const struct { const char *name; int code; } keyValues[] = {
        {"lblVO2Start", tvMinVO2}, {"lblHRStart", tvMinHR}, {"lblCaloriesStart", tvMinCal},
        {"lblVO2VT", tvVtVO2}, {"lblHRVT", tvVtHR}, {"lblCaloriesVT", tvVtCal},
        {"lblVO2Anaerobic", tvAtVO2}, {"lblHRAnaerobic", tvAtHR}, {"lblCaloriesAnaerobic", tvAtCal},
        {"lblVO2Peak", tvMaxVO2}, {"lblHRMaximal", tvMaxHR}, {"lblCaloriesPeak", tvMaxCal},
    };
    for (const auto &k : keyValues)
        set(k.name, m_openTest.Test().ThresholdValueText(k.code, kEmpty));
    r.FitnessLevel = static_cast<uint16_t>(CalcFitnessLevel(r.Gender, r.Age, m_openTest.Test().GetThresholdValue(tvMaxVO2)));
    set("lblCardioFitnessLevel", FitnessLevelName(r.FitnessLevel));
    const int maxHR = m_openTest.Test().GetThresholdValue(tvMaxHR);
    const int minHR = m_openTest.Test().GetThresholdValue(tvMinHR);
    set("lbl1MinRecHR", RecoveryText(r.Rec_1_HR, maxHR, minHR));
    set("lbl2MinRecHR", RecoveryText(r.Rec_2_HR, maxHR, minHR));

    // Both RMR sheets carry the same values.
    m_openTest.Test().CalcRMRBudget(nullptr);
    QString goal[4] = {kEmpty, QString(), QString(), QString()};
    if (m_openTest.Test().GoalWeightKg() > 0) {
        goal[0] = FormatFloat(QStringLiteral("0"), m_openTest.Test().GoalWeightLb());
        goal[1] = QStringLiteral(" lbs");
        goal[2] = FormatFloat(QStringLiteral("0.0"), m_openTest.Test().GoalWeightKg());
        goal[3] = QStringLiteral(" kg");
    }
    // Without a goal weight, or when the goal is never reached (32767 days), there is no
    // number of weeks to show.
    const bool reachable = m_openTest.Test().GoalWeightKg() > 0 && r.Time_To_Goal != 0 && r.Time_To_Goal != 32767;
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

    actnUpdateWorkoutZones->trigger();
}

void TMainForm::actnUpdateATVTLabelsExecute()
{
    const struct { const char *name; int code; } rows[] = {
        {"lblHRAnaerobic", tvAtHR}, {"lblVO2Anaerobic", tvAtVO2}, {"lblCaloriesAnaerobic", tvAtCal},
        {"lblHRVT", tvVtHR}, {"lblVO2VT", tvVtVO2}, {"lblCaloriesVT", tvVtCal},
    };
    for (const auto &row : rows)
        if (QLabel *l = ResultLabels.value(QString::fromLatin1(row.name)))
            l->setText(m_openTest.Loaded() ? m_openTest.Test().ThresholdValueText(row.code, kEmpty) : kEmpty);
    if (m_openTest.Loaded())
        actnUpdateWorkoutZones->trigger();
}

void TMainForm::DrawATTableExecute()
{
    const QStringList header = ResultsTableHeader(DisplayMode);
    const int samples = ValidSampleCount(m_openTest.Test().TestRecord);
    QStringList rows;
    rows.reserve(samples);
    for (int i = 0; i < samples; ++i)
        rows.append(ResultsTableRow(m_openTest.Test(), DisplayMode, i));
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

void TMainForm::Button1Click()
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
