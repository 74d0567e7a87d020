/*
 * Collects the customer, trainer, category and body values for a new test, or edits them for a
 * stored one; for a new test it also picks the test type, equipment or protocol and level. Execute
 * fills the fields from the test record and the database, runs the dialog modally, then writes
 * people, category and changed body values into the test, sets the type, protocol and equipment
 * indices, and builds StartTestBlock. Each keyed list keeps a database key in every row's item
 * data, with fixed keys for the New, separator and None rows. FillGuard marks changes made by
 * code, so the goal weight stops following the weight only when the user edits it. A chosen
 * protocol is copied into m_protocol, which feeds the level list, the description and the effort
 * chart.
 */
#include "NewTestDialog2.h"

#include "LiveRun.h"
#include "Main.h"

#include "device/Exercizedeviceunit.h"
#include "device/SerComm.h"
#include "dialogs/CategoryDialog.h"
#include "dialogs/NewCustomerDialog.h"
#include "platform/ui/Chart.h"
#include "platform/ui/ChartSeries.h"
#include "platform/ui/EnglishUnitsSpinEdit.h"
#include "platform/ui/KeyedListDelegate.h"
#include "platform/ui/Prompts.h"
#include "records/GeneralFunctions.h"
#include "records/TarvexDataModule.h"
#include "widgets/BodyValueFields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QValueAxis>
#include <algorithm>

namespace {

// Item data of the New and None rows at the top of each keyed list; the select handlers compare
// ChosenKey against these.
constexpr int kNewItemKey = -2;
// A person loaded with -1 whose USERKEY is -1 therefore selects this None row in
// actnUpdateUsersListsExecute.
constexpr int kNoneItemKey = -1;

// Test type list positions of the fixed types, and the codes they stand for.
constexpr uint16_t kFixedTestTypes[4] = {ttStep, ttTreadmill, ttCycle, ttOther};

// Window and frame heights of the two modes; the test part lies below the shorter window.
constexpr int kNewTestFrame = 470, kNewTestHeight = 520;
// Edit-mode sizes: the window shrinks so the hidden test part lies below its bottom edge.
constexpr int kEditFrame = 335, kEditHeight = 390;
constexpr int kWidth = 423;

// Columns of the two-column rows.
constexpr int kLabel1 = 18, kField1 = 112, kLabel2 = 222, kField2 = 304;
// Each field is one row high; the constructor spaces rows 30 to 34 pixels apart.
constexpr int kRowHeight = 24;

QLabel *AddLabel(QWidget *parent, const QString &text, int x, int y)
{
    auto *l = new QLabel(text, parent);
    // Label width comes from the first column: 112 - 18 - 2 = 92, so the label stops 2 pixels
    // before the field.
    l->setGeometry(x, y, kField1 - kLabel1 - 2, kRowHeight);
    return l;
}

QFrame *AddLine(QWidget *parent, int y)
{
    auto *f = new QFrame(parent);
    f->setFrameShape(QFrame::HLine);
    f->setFrameShadow(QFrame::Sunken);
    // The line spans the window width less a 12-pixel margin on each side.
    f->setGeometry(12, y, kWidth - 24, 4);
    return f;
}

QComboBox *AddKeyedList(QWidget *parent, int x, int y, int width)
{
    auto *list = new QComboBox(parent);
    list->setItemDelegate(new TKeyedListDelegate(list));
    list->setGeometry(x, y, width, kRowHeight);
    return list;
}

// Weight and goal weight fields in kilograms: one decimal, steps of half a kilogram.
QDoubleSpinBox *AddKgField(QWidget *parent, int x, int y)
{
    auto *s = new QDoubleSpinBox(parent);
    s->setDecimals(1);
    s->setSingleStep(0.5);
    // CorrectToNearestValue pulls a typed value outside 4.5 to 1814.5 to the nearest bound instead
    // of reverting it.
    s->setRange(4.5, 1814.5);
    s->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    s->setGeometry(x, y, 90, kRowHeight);
    return s;
}

QSpinBox *AddIntField(QWidget *parent, int x, int y, int min, int max)
{
    auto *s = new QSpinBox(parent);
    s->setRange(min, max);
    s->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    s->setGeometry(x, y, 90, kRowHeight);
    return s;
}

// Weights in 0.1 kg from a one-decimal kilogram field: value × 10 is whole, so rounding
// only takes away the binary error that cutting would turn into a lost tenth.
int KgFieldTenths(const QDoubleSpinBox *kg)
{
    // For example, a field showing 72.3 kg is stored as 723.
    return qRound(kg->value() * 10.0);
}

} // namespace

// All widgets are built once, as Qt children of the dialog, in the new-test layout; Execute hides
// parts and resizes for each mode.
TNewTestDlg2::TNewTestDlg2(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Start New Test"));
    setFixedSize(kWidth, kNewTestHeight);

    Bevel1 = new QFrame(this);
    Bevel1->setFrameShape(QFrame::Box);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setGeometry(6, 6, kWidth - 12, kNewTestFrame);

    // Customer part.
    auto *caption = new QLabel(QStringLiteral("Customer Informaion"), this);
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    caption->setGeometry(kLabel1, 12, 200, 20);
    // y is the top of the current row; each section moves it down.
    int y = 36;
    AddLabel(this, QStringLiteral("Customer:"), kLabel1, y);
    eCustomerName = AddKeyedList(this, kField1, y, 214);
    btnNewCustomer = new QPushButton(QStringLiteral("New"), this);
    btnNewCustomer->setGeometry(334, y, 70, kRowHeight);

    y += 32;
    // The inch and centimetre labels and fields share one spot; actnUpdateMetricEditsExecute shows
    // only the pair for the current units.
    lblHeightIn = AddLabel(this, QStringLiteral("Height (ft in):"), kLabel1, y);
    lblHeightCm = AddLabel(this, QStringLiteral("Height (cm):"), kLabel1, y);
    // Holds whole inches: Execute sets it from CmToInch or to 72, and the range 36 to 90 is in
    // inches.
    eHeightIn = new TJvEnglishUnitsSpinEdit(this);
    eHeightIn->Divisor = 12;
    eHeightIn->Unit1 = QStringLiteral("' ");
    eHeightIn->Unit2 = QStringLiteral("\"");
    eHeightIn->DisplayFormatU2 = QStringLiteral("00");
    eHeightIn->MinValue = 36;
    eHeightIn->MaxValue = 90;
    eHeightIn->setGeometry(kField1, y, 90, kRowHeight);
    eHeightCm = AddIntField(this, kField1, y, 90, 230);
    AddLabel(this, QStringLiteral("Age:"), kLabel2, y);
    eAge = AddIntField(this, kField2, y, 2, 100);

    y += 30;
    lblWeightLbs = AddLabel(this, QStringLiteral("Weight (lbs):"), kLabel1, y);
    lblWeightKg = AddLabel(this, QStringLiteral("Weight (kg):"), kLabel1, y);
    // The pounds and kilograms weight fields overlap in the same way; only one is visible.
    eWeightLbs = AddIntField(this, kField1, y, 9, 4000);
    eWeightKg = AddKgField(this, kField1, y);
    AddLabel(this, QStringLiteral("Gender:"), kLabel2, y);
    eGender = new QComboBox(this);
    eGender->addItems({QStringLiteral("Male"), QStringLiteral("Female")});
    eGender->setGeometry(kField2, y, 90, kRowHeight);

    y += 30;
    lblGoalLbs = AddLabel(this, QStringLiteral("Goal Wt (lbs):"), kLabel1, y);
    lblGoalKg = AddLabel(this, QStringLiteral("Goal Wt (kg):"), kLabel1, y);
    eGoalWeightLbs = AddIntField(this, kField1, y, 9, 4000);
    eGoalWeightKg = AddKgField(this, kField1, y);
    cbMetric = new QCheckBox(QStringLiteral("Metric Units"), this);
    cbMetric->setGeometry(kLabel2, y, 180, kRowHeight);

    // Trainer part.
    y += 34;
    AddLine(this, y);
    auto *trainerCaption = new QLabel(QStringLiteral("Trainer Informaion"), this);
    trainerCaption->setFont(bold);
    trainerCaption->setGeometry(kLabel1, y + 6, 200, 20);
    y += 30;
    AddLabel(this, QStringLiteral("Name:"), kLabel1, y);
    eTrainerName = AddKeyedList(this, kField1, y, 214);
    btnNewTrainer = new QPushButton(QStringLiteral("New"), this);
    btnNewTrainer->setGeometry(334, y, 70, kRowHeight);

    // Category.
    y += 34;
    Bevel3 = AddLine(this, y);
    y += 10;
    AddLabel(this, QStringLiteral("Test Category:"), kLabel1, y);
    eCategory = AddKeyedList(this, kField1, y, 214);
    btnNewCategory = new QPushButton(QStringLiteral("New"), this);
    btnNewCategory->setGeometry(334, y, 70, kRowHeight);

    // Test part: shown only for a new test.
    y += 34;
    // Everything for the test choice sits on this child widget, so one hide or show covers it; it
    // reaches down to the new-test frame bottom.
    m_testPart = new QWidget(this);
    m_testPart->setGeometry(0, y, kWidth, kNewTestFrame - y);
    Bevel4 = AddLine(m_testPart, 0);
    int ty = 10;
    lblTestType = AddLabel(m_testPart, QStringLiteral("Test Type:"), kLabel1, ty);
    eTestType = new QComboBox(m_testPart);
    eTestType->setGeometry(kField1, ty, 214, kRowHeight);
    ty += 30;
    lblEquipment = AddLabel(m_testPart, QStringLiteral("Equipment:"), kLabel1, ty);
    eEquipment = new QComboBox(m_testPart);
    eEquipment->setGeometry(kField1, ty, 214, kRowHeight);
    lblLevel = AddLabel(m_testPart, QStringLiteral("Level:"), kLabel1, ty);
    eLevel = new QComboBox(m_testPart);
    eLevel->setGeometry(kField1, ty, 214, kRowHeight);
    ty += 32;
    chtEffort = new TChart(m_testPart);
    // The chart fills the test part below the level row, 4 pixels short of the frame.
    chtEffort->setGeometry(12, ty, 200, kNewTestFrame - y - ty - 4);
    chtEffort->SetLegendVisible(false);
    chtEffort->SetMargins(0, 0, 0, 0);
    chtEffort->Chart()->setBackgroundRoundness(0);
    chtEffort->Chart()->setPlotAreaBackgroundVisible(false);
    // Watts, speed and grade each need their own vertical scale, so a third axis joins the left
    // and right ones.
    QValueAxis *third = chtEffort->AddCustomAxis(Qt::AlignRight, false);
    seriesWatts = new TChartSeries(chtEffort, TSeriesKind::StairsArea, QStringLiteral("Resistance"), chtEffort->LeftAxis(), clRed);
    seriesSpeed = new TChartSeries(chtEffort, TSeriesKind::StairsArea, QStringLiteral("Speed"), chtEffort->RightAxis(), clBlue);
    seriesGrade = new TChartSeries(chtEffort, TSeriesKind::StairsArea, QStringLiteral("Grade"), third, clGreen);
    // Every axis and grid line is hidden; the chart shows only the shape of the steps.
    for (QValueAxis *axis : {chtEffort->BottomAxis(), chtEffort->LeftAxis(), chtEffort->RightAxis(), third}) {
        TChart::SetAxisShown(axis, false);
        axis->setGridLineVisible(false);
    }
    lblProtocolDescription = new QLabel(m_testPart);
    lblProtocolDescription->setWordWrap(true);
    lblProtocolDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The description sits to the right of the chart, with the chart's height.
    lblProtocolDescription->setGeometry(220, ty, kWidth - 232, chtEffort->height());

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setDefault(true);
    // The OK and Cancel positions are set in Execute because they depend on that mode's window
    // height.
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);

    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // activated is emitted only when the user picks an item, so the setCurrentIndex calls in
    // Execute run none of these handlers.
    connect(eCustomerName, &QComboBox::activated, this, &TNewTestDlg2::eCustomerNameSelect);
    connect(eTrainerName, &QComboBox::activated, this, &TNewTestDlg2::eTrainerNameSelect);
    connect(eCategory, &QComboBox::activated, this, &TNewTestDlg2::eCategorySelect);
    connect(btnNewCustomer, &QPushButton::clicked, this, &TNewTestDlg2::btnNewCustomerClick);
    connect(btnNewTrainer, &QPushButton::clicked, this, &TNewTestDlg2::btnNewTrainerClick);
    connect(btnNewCategory, &QPushButton::clicked, this, &TNewTestDlg2::btnNewCategoryClick);
    connect(eTestType, &QComboBox::activated, this, &TNewTestDlg2::eTestTypeChange);
    connect(eLevel, &QComboBox::activated, this, &TNewTestDlg2::eLevelChange);
    // Equipment shares the level handler, which returns at once when no protocol is chosen.
    connect(eEquipment, &QComboBox::activated, this, &TNewTestDlg2::eLevelChange);
    connect(cbMetric, &QCheckBox::clicked, this, &TNewTestDlg2::cbMetricClick);
    // valueChanged also fires when code sets a value, which is why these handlers look at
    // FillGuard.
    connect(eWeightLbs, &QSpinBox::valueChanged, this, [this] { WeightChanged(false); });
    connect(eWeightKg, &QDoubleSpinBox::valueChanged, this, [this] { WeightChanged(true); });
    connect(eGoalWeightLbs, &QSpinBox::valueChanged, this, &TNewTestDlg2::GoalWeightChanged);
    connect(eGoalWeightKg, &QDoubleSpinBox::valueChanged, this, &TNewTestDlg2::GoalWeightChanged);
}

TNewTestDlg2::~TNewTestDlg2() = default;

// Uses the parent when it is the main form and the global MainForm otherwise; this can be null,
// and callers check for that.
TMainForm *TNewTestDlg2::Main() const
{
    if (auto *main = qobject_cast<TMainForm *>(parentWidget()))
        return main;
    return MainForm;
}

void TNewTestDlg2::AddKeyedItem(QComboBox *list, const QString &text, int key)
{
    list->addItem(text, key);
}

void TNewTestDlg2::SelectKeyedItem(QComboBox *list, int key)
{
    // findData gives -1 for an unknown key, which leaves the list with no row chosen.
    list->setCurrentIndex(list->findData(key, Qt::UserRole));
}

bool TNewTestDlg2::Execute(TPatientInformation &test, bool newTest, bool metricUnits, bool rmrMode)
{
    TMainForm *main = Main();
    const TPulsavoTestRecord &r = test.TestRecord;
    if (main) {
        seriesWatts->SetColor(main->SignalColors.WattsColor);
        seriesSpeed->SetColor(main->SignalColors.SpeedColor);
        seriesGrade->SetColor(main->SignalColors.GradeColor);
    }
    EditMode = !newTest;
    m_goalWeightShown = false;
    // The protocol copy from an earlier run is dropped, so Level and OK start with none.
    m_protocol.reset();
    m_wattsUnit = test.WATTS_UNIT;
    m_speedUnit = test.SPEED_UNIT;
    m_gradeUnit = test.GRADE_UNIT;

    // Both people are cleared first, so a test without a key gets the empty person and not one
    // left from a previous run.
    Customer.LoadFromDataBase(-1);
    Trainer.LoadFromDataBase(-1);
    if (test.P_KEY >= 0)
        Customer.LoadFromDataBase(test.P_KEY);
    if (test.T_KEY >= 0)
        Trainer.LoadFromDataBase(test.T_KEY);
    CategoryKey = test.T_CATEGORY;
    // The lists are rebuilt after the people and category are loaded, so their rows come up
    // selected.
    actnUpdateUsersListsExecute();

    // The goal fields stay hidden unless actnUpdateMetricEditsExecute finds RMR chosen.
    for (QWidget *w : std::initializer_list<QWidget *>{eGoalWeightLbs, eGoalWeightKg, lblGoalLbs, lblGoalKg})
        w->hide();
    if (!EditMode) {
        m_testPart->show();
        eTestType->show();
        lblTestType->show();
        Bevel3->show();
        Bevel4->show();
        Bevel1->resize(Bevel1->width(), kNewTestFrame);
        setFixedSize(kWidth, kNewTestHeight);
        setWindowTitle(QStringLiteral("Start New Test"));
        GoalFollowsWeight = true;
    } else {
        m_testPart->hide();
        eTestType->hide();
        lblTestType->hide();
        Bevel3->show();
        Bevel4->hide();
        Bevel1->resize(Bevel1->width(), kEditFrame);
        setFixedSize(kWidth, kEditHeight);
        setWindowTitle(QStringLiteral("Edit Information"));
        GoalFollowsWeight = false;
    }
    // height() has just been fixed for the mode, so the buttons sit 36 pixels above the bottom in
    // either layout.
    btnOK->setGeometry(kWidth - 170, height() - 36, 75, 26);
    btnCancel->setGeometry(kWidth - 88, height() - 36, 75, 26);

    // An RMR test being edited keeps its own entry.
    const bool offerRmr = rmrMode || r.Test_Type == ttRMR;
    eTestType->clear();
    eTestType->addItems({QStringLiteral("Step Test"), QStringLiteral("Treadmill Test"), QStringLiteral("Cycle Test"),
                         QStringLiteral("Other")});
    if (offerRmr) {
        eTestType->addItem(QStringLiteral("RMR"));
        // With RMR at row 4, protocols start at row 5; without it they start at row 4.
        RmrItemIndex = 4;
        FirstProtocolItem = 5;
    } else {
        RmrItemIndex = -1;
        FirstProtocolItem = 4;
    }
    // The count is clamped to 0 to kMaxProtocols, and a null table entry still adds an empty row,
    // so row minus FirstProtocolItem stays equal to the table index.
    if (main)
        for (int i = 0; i < std::clamp(main->LiveRun().ProtocolCount, 0, kMaxProtocols); ++i)
            eTestType->addItem(main->LiveRun().ProtocolTable[i] ? main->LiveRun().ProtocolTable[i]->Title : QString());
    eTestType->setToolTip(QString());
    LevelIndex = 0;
    ProtocolIndex = -1;

    eEquipment->clear();
    // None takes row 0, so row minus one is the index in EquipmentList, and -1 means none.
    eEquipment->addItem(QStringLiteral("None"));
    if (main)
        for (TExerciseDevice *d : main->LiveRun().EquipmentList)
            eEquipment->addItem(d ? d->DeviceName : QString());
    eEquipment->setCurrentIndex(0);
    EquipmentIndex = -1;
    eEquipment->show();
    lblEquipment->show();
    eLevel->hide();
    lblLevel->hide();
    eLevel->clear();
    // Fourteen zero bytes until an accepted dialog replaces them with BuildStartTestBlock.
    StartTestBlock.fill('\0', 14);

    // Setting the weight below fires WeightChanged and GoalWeightChanged; the guard keeps those
    // from cancelling GoalFollowsWeight.
    FillGuard = true;
    // A record without values gets defaults of 30 years, 72 inches and 160 pounds.
    eAge->setValue(r.Age != 0 ? r.Age : 30);
    if (r.Height_Cm != 0) {
        eHeightIn->SetValue(CmToInch(int16_t(r.Height_Cm)));
        eHeightCm->setValue(r.Height_Cm);
    } else {
        eHeightIn->SetValue(72);
        eHeightCm->setValue(InchToCm(72));
    }
    const auto setDefaultWeight = [](QSpinBox *lbs, QDoubleSpinBox *kg) {
        lbs->setValue(160);
        // The kilogram field gets the 160 lb default converted to tenths and scaled back to
        // kilograms.
        kg->setValue(LbToKgTenthsRounded(160) * 0.1);
    };
    if (r.Weight_Kg != 0)
        SetWeightFields(eWeightLbs, eWeightKg, r.Weight_Kg);
    else
        setDefaultWeight(eWeightLbs, eWeightKg);
    // A new test starts with the goal equal to the weight; an edited test keeps its stored goal.
    if (GoalFollowsWeight) {
        eGoalWeightLbs->setValue(eWeightLbs->value());
        eGoalWeightKg->setValue(eWeightKg->value());
    } else if (r.Goal_Weight_Kg != 0) {
        SetWeightFields(eGoalWeightLbs, eGoalWeightKg, r.Goal_Weight_Kg);
    } else {
        setDefaultWeight(eGoalWeightLbs, eGoalWeightKg);
    }
    FillGuard = false;
    // Snapshot of the filled values; on OK a field still equal to it counts as untouched.
    m_filled.heightIn = int(eHeightIn->GetValue());
    m_filled.heightCm = eHeightCm->value();
    m_filled.weightLbs = eWeightLbs->value();
    m_filled.weightKg = eWeightKg->value();
    m_filled.goalLbs = eGoalWeightLbs->value();
    m_filled.goalKg = eGoalWeightKg->value();

    // The gender row is 0 for male and 1 for female; on OK it is written back as row + 1.
    eGender->setCurrentIndex(r.Gender == gdFemale ? 1 : 0);

    // No protocol is chosen yet, so no effort chart is shown.
    chtEffort->hide();
    lblProtocolDescription->clear();
    // Treadmill and any unlisted type fall to row 1; ttRMR always finds its row because offerRmr
    // is true for an RMR record.
    switch (r.Test_Type) {
    case ttStep: eTestType->setCurrentIndex(0); break;
    case ttCycle: eTestType->setCurrentIndex(2); break;
    case ttOther: eTestType->setCurrentIndex(3); break;
    case ttRMR: eTestType->setCurrentIndex(RmrItemIndex); break;
    default: eTestType->setCurrentIndex(1); break;
    }

    cbMetric->setChecked(metricUnits);
    // Shows the field set for the chosen units and the goal fields when RMR is chosen.
    actnUpdateMetricEditsExecute();
    if (EditMode && RmrSelected())
        m_goalWeightShown = true;

    // Nothing in the test is written before this point, so a cancel leaves it as it was.
    if (Prompter().RunDialog(this) != QDialog::Accepted)
        return false;

    TPulsavoTestRecord &w = test.TestRecord;
    // Only a new test is stamped with the current time.
    if (!EditMode)
        test.SetTestTimeNow();
    test.P_KEY = Customer.USERKEY;
    test.T_KEY = Trainer.USERKEY;
    test.Patient.First = Customer.FNAME;
    test.Patient.Last = Customer.LNAME;
    test.Patient.MI = Customer.MINITIAL;
    test.Trainer.First = Trainer.FNAME;
    test.Trainer.Last = Trainer.LNAME;
    test.Trainer.MI = Trainer.MINITIAL;
    test.T_CATEGORY = CategoryKey;
    test.Category = eCategory->currentText();

    w.Age = uint16_t(eAge->value());
    // A stored value whose field was left as filled in is kept as it is: the pounds and
    // inches shown are rounded, and writing them back would move the stored test.
    const bool metric = cbMetric->isChecked();
    // A zero stored height is always written; otherwise it is written only when the field shown
    // differs from its filled value.
    if (metric ? eHeightCm->value() != m_filled.heightCm || w.Height_Cm == 0
               : int(eHeightIn->GetValue()) != m_filled.heightIn || w.Height_Cm == 0)
        w.Height_Cm = uint16_t(metric ? eHeightCm->value() : InchToCm(int16_t(eHeightIn->GetValue())));
    if (metric ? eWeightKg->value() != m_filled.weightKg || w.Weight_Kg == 0
               : eWeightLbs->value() != m_filled.weightLbs || w.Weight_Kg == 0)
        w.Weight_Kg = uint16_t(metric ? KgFieldTenths(eWeightKg) : LbToKgTenthsRounded(int16_t(eWeightLbs->value())));
    // A goal weight the user never had before them is not made up for a stored test.
    const bool goalChanged = metric ? eGoalWeightKg->value() != m_filled.goalKg : eGoalWeightLbs->value() != m_filled.goalLbs;
    // m_goalWeightShown is set when RMR was chosen or a customer was loaded, so only then can an
    // edited test get a goal weight.
    if ((!EditMode || m_goalWeightShown) && (goalChanged || w.Goal_Weight_Kg == 0))
        w.Goal_Weight_Kg = uint16_t(metric ? KgFieldTenths(eGoalWeightKg) : LbToKgTenthsRounded(int16_t(eGoalWeightLbs->value())));
    w.Gender = uint16_t(eGender->currentIndex() + 1);

    // Row 0 (None) gives -1, and row 2 gives equipment 1; RMR, protocol tests and editing set it
    // back to -1.
    EquipmentIndex = eEquipment->currentIndex() - 1;
    ProtocolIndex = -1;
    // The test type part is hidden while editing: the stored type stays as it is.
    if (!EditMode) {
        const int pos = eTestType->currentIndex();
        // Rows 0 to 3 map to the fixed test types in that order.
        if (pos >= 0 && pos < 4) {
            w.Test_Type = kFixedTestTypes[pos];
        } else if (pos == RmrItemIndex) {
            w.Test_Type = ttRMR;
            EquipmentIndex = -1;
        } else if (pos >= FirstProtocolItem) {
            w.Test_Type = ttOther;
            // For example, with RMR offered, row 6 is protocol 1; max keeps the level at 0 when
            // the level list is empty.
            ProtocolIndex = pos - FirstProtocolItem;
            LevelIndex = std::max(0, eLevel->currentIndex());
            EquipmentIndex = -1;
        }
    } else {
        EquipmentIndex = -1;
    }

    // BMI is left as stored unless both height and weight are known; the CalcBMI result is scaled
    // by a tenth.
    if (w.Height_Cm != 0 && w.Weight_Kg != 0)
        w.BMI = CalcBMI(int16_t(w.Weight_Kg), int16_t(w.Height_Cm)) * 0.1f;
    StartTestBlock = BuildStartTestBlock(test);
    return true;
}

bool TNewTestDlg2::RmrSelected() const
{
    // False whenever no RMR row exists, whatever row is current.
    return RmrItemIndex >= 0 && eTestType->currentIndex() == RmrItemIndex;
}

// Shows the height and weight fields for the chosen units, plus the goal fields in those units
// when RMR is chosen.
void TNewTestDlg2::actnUpdateMetricEditsExecute()
{
    const bool metric = cbMetric->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{lblHeightIn, eHeightIn, lblWeightLbs, eWeightLbs})
        w->setVisible(!metric);
    for (QWidget *w : std::initializer_list<QWidget *>{lblHeightCm, eHeightCm, lblWeightKg, eWeightKg})
        w->setVisible(metric);
    const bool goal = RmrSelected();
    for (QWidget *w : std::initializer_list<QWidget *>{lblGoalLbs, eGoalWeightLbs})
        w->setVisible(goal && !metric);
    for (QWidget *w : std::initializer_list<QWidget *>{lblGoalKg, eGoalWeightKg})
        w->setVisible(goal && metric);
    // Once the goal has been on show, Execute may write it for an edited test.
    if (goal)
        m_goalWeightShown = true;
}

void TNewTestDlg2::cbMetricClick()
{
    // The earlier guard value is put back rather than cleared, so a call made while Execute is
    // filling stays guarded.
    const bool wasGuarded = FillGuard;
    FillGuard = true;
    ConvertBodyValueFields({eHeightIn, eHeightCm, eWeightLbs, eWeightKg, eGoalWeightLbs, eGoalWeightKg}, cbMetric->isChecked());
    FillGuard = wasGuarded;
    actnUpdateMetricEditsExecute();
}

void TNewTestDlg2::WeightChanged(bool metric)
{
    // While the goal follows the weight, only the goal field in the edited weight's units is
    // copied.
    if (!GoalFollowsWeight)
        return;
    const bool wasGuarded = FillGuard;
    FillGuard = true;
    if (metric)
        eGoalWeightKg->setValue(eWeightKg->value());
    else
        eGoalWeightLbs->setValue(eWeightLbs->value());
    FillGuard = wasGuarded;
}

void TNewTestDlg2::GoalWeightChanged()
{
    // Only a user edit of the goal, with no guard set, stops it from following the weight.
    if (!FillGuard)
        GoalFollowsWeight = false;
}

void TNewTestDlg2::actnUpdateUsersListsExecute()
{
    eCustomerName->clear();
    eTrainerName->clear();
    eCategory->clear();
    // Customer and trainer lists each start with New, a separator and None, followed by the sorted
    // people.
    for (auto [list, text] : {std::pair{eCustomerName, QStringLiteral("New Customer")},
                              std::pair{eTrainerName, QStringLiteral("New Trainer")}}) {
        AddKeyedItem(list, text, kNewItemKey);
        AddKeyedItem(list, QStringLiteral("-"), kSeparatorItemKey);
        AddKeyedItem(list, QStringLiteral("None"), kNoneItemKey);
    }
    QList<std::pair<QString, int>> customers, trainers;
    if (DBase->Query(QStringLiteral("SELECT USERKEY, FNAME, LNAME, MINITIAL, ISTRAINER from USER_INFO;"))) {
        while (!DBase->Eof()) {
            TPatientData p;
            p.LoadFromDataBase(-2);
            customers.append({p.DisplayName(true), p.USERKEY});
            // Trainers appear in both lists.
            if (p.ISTRAINER)
                trainers.append({p.DisplayName(true), p.USERKEY});
            DBase->Next();
        }
    }
    DBase->CloseQuery();
    const auto byText = [](const std::pair<QString, int> &a, const std::pair<QString, int> &b) { return a.first < b.first; };
    // QString comparison is case-sensitive, and stable_sort keeps the query order for equal names.
    std::stable_sort(customers.begin(), customers.end(), byText);
    std::stable_sort(trainers.begin(), trainers.end(), byText);
    for (const auto &[text, key] : customers)
        AddKeyedItem(eCustomerName, text, key);
    for (const auto &[text, key] : trainers)
        AddKeyedItem(eTrainerName, text, key);
    eCustomerName->setCurrentIndex(-1);
    eTrainerName->setCurrentIndex(-1);
    // A key of -1 selects the None row; keys below -1 leave the list blank.
    if (Customer.USERKEY >= -1)
        SelectKeyedItem(eCustomerName, Customer.USERKEY);
    if (Trainer.USERKEY >= -1)
        SelectKeyedItem(eTrainerName, Trainer.USERKEY);

    AddKeyedItem(eCategory, QStringLiteral("New Category"), kNewItemKey);
    AddKeyedItem(eCategory, QStringLiteral("-"), kSeparatorItemKey);
    AddKeyedItem(eCategory, QStringLiteral("None"), kNoneItemKey);
    QList<std::pair<QString, int>> categories;
    if (DBase->Query(QStringLiteral("SELECT * from CATEGORY_VALUES;"))) {
        while (!DBase->Eof()) {
            categories.append({DBase->FieldAsString(QStringLiteral("VAL")), DBase->FieldAsInteger(QStringLiteral("FID"), -1)});
            DBase->Next();
        }
    }
    DBase->CloseQuery();
    std::stable_sort(categories.begin(), categories.end(), byText);
    for (const auto &[text, key] : categories)
        AddKeyedItem(eCategory, text, key);
    eCategory->setCurrentIndex(-1);
    // The category list keeps the same New, separator and None head, and the same selection rule.
    if (CategoryKey >= -1)
        SelectKeyedItem(eCategory, CategoryKey);
}

// Returns the key of the chosen row; with no row it returns the separator key, which callers
// ignore.
int TNewTestDlg2::ChosenKey(QComboBox *list)
{
    int index = list->currentIndex();
    if (index < 0)
        return kSeparatorItemKey;
    // A chosen separator moves to the row below it; for example, separator row 1 becomes None row
    // 2.
    if (list->itemData(index).toInt() == kSeparatorItemKey && index + 1 < list->count()) {
        ++index;
        list->setCurrentIndex(index);
    }
    return list->itemData(index).toInt();
}

// Adds a person through the customer dialog; the person is stored only if the dialog is accepted
// and the save succeeds.
bool TNewTestDlg2::AddPerson(bool trainer)
{
    TMainForm *main = Main();
    if (!main)
        return false;
    TNewCustDlg &dialog = main->Dialog<TNewCustDlg>();
    dialog.Customer.Clear();
    dialog.Customer.USERKEY = -2;
    if (trainer)
        dialog.Customer.ISTRAINER = true;
    if (!dialog.Execute(cbMetric->isChecked()))
        return false;
    // The units choice reaches the main form even if the save below fails.
    main->UseMetricUnits = dialog.MetricUnits;
    if (!dialog.Customer.SaveToDataBase(true))
        return false;
    if (trainer)
        Trainer = dialog.Customer;
    else
        Customer = dialog.Customer;
    return true;
}

void TNewTestDlg2::eCustomerNameSelect()
{
    const int key = ChosenKey(eCustomerName);
    if (key == kSeparatorItemKey)
        return;
    if (key == kNoneItemKey) {
        Customer.LoadFromDataBase(-1);
    } else if (key == kNewItemKey) {
        btnNewCustomerClick();
        // Cancel leaves the New entry showing; the choice stays as it was.
    } else {
        Customer.LoadFromDataBase(key);
        // A new test takes the chosen customer's body values; an edited test keeps its stored
        // ones.
        if (!EditMode)
            actnUpdateFromCustomerExecute();
    }
}

void TNewTestDlg2::eTrainerNameSelect()
{
    const int key = ChosenKey(eTrainerName);
    if (key == kSeparatorItemKey)
        return;
    if (key == kNoneItemKey)
        Trainer.LoadFromDataBase(-1);
    else if (key == kNewItemKey)
        btnNewTrainerClick();
    else
        Trainer.LoadFromDataBase(key);
}

void TNewTestDlg2::eCategorySelect()
{
    const int key = ChosenKey(eCategory);
    if (key == kSeparatorItemKey)
        return;
    if (key == kNewItemKey)
        btnNewCategoryClick();
    else
        CategoryKey = key;
}

void TNewTestDlg2::btnNewCustomerClick()
{
    if (AddPerson(false)) {
        // Fields are refilled from the new customer before the rebuild, which then selects the
        // customer by Customer.USERKEY.
        actnUpdateFromCustomerExecute();
        actnUpdateUsersListsExecute();
    }
}

void TNewTestDlg2::btnNewTrainerClick()
{
    // The body values are the tested customer's: a trainer added here leaves them alone.
    if (AddPerson(true))
        actnUpdateUsersListsExecute();
}

void TNewTestDlg2::btnNewCategoryClick()
{
    TMainForm *main = Main();
    if (!main)
        return;
    TdlgCategory &dialog = main->Dialog<TdlgCategory>();
    // The category changes only when the dialog is accepted; the lists are rebuilt either way.
    if (dialog.Execute(-1))
        CategoryKey = dialog.CategoryId;
    actnUpdateUsersListsExecute();
}

// Fills age, gender, body fields and category from Customer under FillGuard; only the field set in
// the current units is written.
void TNewTestDlg2::actnUpdateFromCustomerExecute()
{
    FillGuard = true;
    eAge->setValue(Customer.Age());
    // Gender codes are clamped to the two rows; code 0 gives max(0, min(1, -1)) = 0, the Male row.
    eGender->setCurrentIndex(std::max(0, std::min(1, int(Customer.GENDER) - 1)));
    // A person stored without height or weight leaves those fields as they are rather than
    // at the bottom of their range.
    const int goal = Customer.GOALWEIGHT_KG != 0 ? Customer.GOALWEIGHT_KG : Customer.WEIGHT_KG;
    const bool metric = cbMetric->isChecked();
    if (Customer.HEIGHT_CM != 0) {
        if (metric)
            eHeightCm->setValue(Customer.HEIGHT_CM);
        else
            eHeightIn->SetValue(CmToInch(int16_t(Customer.HEIGHT_CM)));
    }
    if (Customer.WEIGHT_KG != 0) {
        if (metric) {
            eWeightKg->setValue(Customer.WEIGHT_KG * 0.1);
            eGoalWeightKg->setValue(goal * 0.1);
        } else {
            eWeightLbs->setValue(KgTenthsToLb(int16_t(Customer.WEIGHT_KG)));
            eGoalWeightLbs->setValue(KgTenthsToLb(int16_t(goal)));
        }
    }
    // A customer without a goal makes the goal follow the weight again.
    if (Customer.GOALWEIGHT_KG == 0)
        GoalFollowsWeight = true;
    FillGuard = false;
    // A loaded customer counts as a shown goal, so OK may write the goal for an edited test.
    m_goalWeightShown = true;
    CategoryKey = Customer.P_CATEGORY;
    if (CategoryKey >= -1)
        SelectKeyedItem(eCategory, CategoryKey);
}

void TNewTestDlg2::eTestTypeChange()
{
    actnUpdateMetricEditsExecute();
    TMainForm *main = Main();
    // Row minus FirstProtocolItem gives the protocol; a fixed row such as 1 with FirstProtocolItem
    // 4 gives -3, which means no protocol.
    int index = eTestType->currentIndex() - FirstProtocolItem;
    if (!main || index < 0 || index >= std::min(main->LiveRun().ProtocolCount, kMaxProtocols) || !main->LiveRun().ProtocolTable[index])
        index = -1;
    if (index < 0) {
        m_protocol.reset();
        lblProtocolDescription->clear();
        eTestType->setToolTip(QString());
        eLevel->hide();
        lblLevel->hide();
        chtEffort->hide();
        const bool rmr = RmrSelected();
        // RMR hides the equipment choice; other fixed types show it.
        eEquipment->setVisible(!rmr);
        lblEquipment->setVisible(!rmr);
        return;
    }
    // The dialog works on its own copy: choosing a level here must not move the main
    // window's protocol before the test is started (or at all when it is cancelled).
    m_protocol = std::make_unique<TTestProtocol>(*main->LiveRun().ProtocolTable[index]);
    eLevel->clear();
    // The level count is clamped to 0 to kMaxProtocolLevels before the Levels array is read.
    for (int i = 0; i < std::clamp(m_protocol->LevelCount, 0, kMaxProtocolLevels); ++i)
        eLevel->addItem(m_protocol->Levels[i].Description);
    // A new protocol always starts at its first level.
    m_protocol->CurrentLevelIndex = 0;
    eLevel->setCurrentIndex(0);
    eLevel->show();
    lblLevel->show();
    eEquipment->hide();
    lblEquipment->hide();
    ShowProtocolDescription();
    eTestType->setToolTip(m_protocol->Title);
    DrawEffortChart();
    chtEffort->show();
}

void TNewTestDlg2::eLevelChange()
{
    if (!m_protocol)
        return;
    // max keeps level 0 when the list has no row.
    m_protocol->CurrentLevelIndex = std::max(0, eLevel->currentIndex());
    ShowProtocolDescription();
    DrawEffortChart();
    chtEffort->show();
}

void TNewTestDlg2::ShowProtocolDescription()
{
    // Protocol text, a line break, then the current level's text.
    lblProtocolDescription->setText(m_protocol->Description + QLatin1Char('\n') + m_protocol->CurrentLevel().Description);
}

// Picks each quantity's scale by unit, with speed unit 1 converting a miles scale to kilometres,
// then draws the current level as stairs over cumulative seconds.
void TNewTestDlg2::DrawEffortChart()
{
    TMainForm *main = Main();
    if (!m_protocol || !main)
        return;
    const TTestProtocol &p = *m_protocol;
    const TAxisScale *as = main->AxisScales;
    TAxisScale watts = as[m_wattsUnit == 1 ? asWPercentTime : m_wattsUnit == 2 ? asWLevelTime : asWattsTime];
    TAxisScale speed = as[m_speedUnit == 2 ? asSpeedTime : asMPHTime];
    if (m_speedUnit == 1) {
        speed.Max = MilesToKm(speed.Max);
        speed.Min = MilesToKm(speed.Min);
    }
    const TAxisScale grade = as[m_gradeUnit == 1 ? asGLevelTime : asGradeTime];

    const struct {
        TChartSeries *series;
        int kind;
        bool used;
        TAxisScale scale;
    } quantities[] = {{seriesWatts, pvkWatts, p.UseWatts, watts},
                      {seriesSpeed, pvkSpeed, p.UseSpeed, speed},
                      {seriesGrade, pvkGrade, p.UseGrade, grade}};
    // The step count is clamped to 0 to kMaxProtocolSteps.
    const int steps = std::clamp(p.CurrentLevel().StepCount, 0, kMaxProtocolSteps);
    for (const auto &q : quantities) {
        q.series->Clear();
        // Every level of a protocol is drawn on the scale of its largest value.
        if (q.scale.Auto)
            TChart::SetAxisRange(q.series->VertAxis(), 0.0, 1.25 * p.MaxStepValue(q.kind));
        else
            TChart::SetAxisRange(q.series->VertAxis(), q.scale.Min, q.scale.Max);
        if (q.used && steps > 0) {
            // Each step adds points at the previous step's end and at its own end, both at its
            // value. For steps ending at 60 and 180 s with values 50 and 100, the points are
            // (0,50) (60,50) (60,100) (180,100).
            q.series->AddXY(0.0, p.ProtocolStepValue(0, q.kind));
            for (int i = 0; i < steps; ++i) {
                const double value = p.ProtocolStepValue(i, q.kind);
                if (i > 0)
                    q.series->AddXY(p.ProtocolStepValue(i - 1, pvkCumulativeSeconds), value);
                q.series->AddXY(p.ProtocolStepValue(i, pvkCumulativeSeconds), value);
            }
        }
        q.series->Commit();
    }
    const double end = steps > 0 ? p.ProtocolStepValue(steps - 1, pvkCumulativeSeconds) : 0.0;
    // The time axis ends at the last step's end, and at least at 1, so an empty level still has a
    // range.
    TChart::SetAxisRange(chtEffort->BottomAxis(), 0.0, std::max(end, 1.0));
}
