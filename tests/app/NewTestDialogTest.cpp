#include "common/Bytes.h"
#include "app/LiveRun.h"
#include "DialogAnswers.h"
#include "MainFormFixture.h"

#include "app/NewTestDialog2.h"
#include "device/Testprotocolunit.h"
#include "dialogs/CategoryDialog.h"
#include "dialogs/NewCustomerDialog.h"
#include "platform/ui/Chart.h"
#include "platform/ui/ChartSeries.h"
#include "platform/ui/EnglishUnitsSpinEdit.h"
#include "records/GeneralFunctions.h"
#include "records/Patientdetails.h"
#include "records/TarvexDataModule.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSpinBox>
#include <QValueAxis>
#include <gtest/gtest.h>

namespace {

// What the user does: picks a row of a list, as a click on it would.
void Pick(QComboBox *list, int index)
{
    list->setCurrentIndex(index);
    emit list->activated(index);
}

void PickText(QComboBox *list, const QString &text)
{
    const int index = list->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    Pick(list, index);
}

class NewTestDialogTest : public MainFormFixture
{
protected:
    void SetUp() override
    {
        MainFormFixture::SetUp();
        answers = std::make_unique<DialogAnswers>(prompter);
        // Two protocols: a cycle protocol in watts with two levels, a treadmill one in speed and grade.
        TTestProtocol cycle;
        cycle.ClearProtocol();
        cycle.Title = QStringLiteral("Ramp Cycle");
        cycle.Description = QStringLiteral("Ramps on the ergometer");
        cycle.Equipment = QStringLiteral("Lode Ergometer");
        cycle.UseWatts = true;
        cycle.LevelCount = 2;
        cycle.Levels[0].Description = QStringLiteral("Easy");
        cycle.Levels[0].AddStep(50, 0, 0, 60, QString());
        cycle.Levels[0].AddStep(100, 0, 0, 120, QString());
        cycle.Levels[1].Description = QStringLiteral("Hard");
        cycle.Levels[1].AddStep(100, 0, 0, 30, QString());
        cycle.Levels[1].AddStep(150, 0, 0, 30, QString());
        cycle.Levels[1].AddStep(200, 0, 0, 30, QString());
        TTestProtocol walk;
        walk.ClearProtocol();
        walk.Title = QStringLiteral("Walk");
        walk.UseSpeed = walk.UseGrade = true;
        walk.LevelCount = 1;
        walk.Levels[0].Description = QStringLiteral("Only");
        walk.Levels[0].AddStep(0, 3.0f, 2.0f, 90, QString());
        *form->LiveRun().ProtocolTable[0] = cycle;
        *form->LiveRun().ProtocolTable[1] = walk;
        form->LiveRun().ProtocolCount = 2;
    }
    void TearDown() override
    {
        answers.reset();
        MainFormFixture::TearDown();
    }

    TNewTestDlg2 &Dialog() { return form->Dialog<TNewTestDlg2>(); }

    // Runs the dialog on the test; act plays the user, then OK (or Cancel) closes it.
    bool Run(TPatientInformation &test, bool newTest, bool metric, bool rmr, std::function<void(TNewTestDlg2 *)> act,
             bool ok = true)
    {
        answers->On<TNewTestDlg2>([&](TNewTestDlg2 *d) {
            act(d);
            return int(ok ? QDialog::Accepted : QDialog::Rejected);
        });
        return Dialog().Execute(test, newTest, metric, rmr);
    }

    static int StorePerson(const QString &first, const QString &last, bool trainer, int weight = 0, int height = 0)
    {
        TPatientData p;
        p.USERKEY = -2;
        p.FNAME = first;
        p.LNAME = last;
        p.ISTRAINER = trainer;
        p.WEIGHT_KG = weight;
        p.HEIGHT_CM = height;
        p.GENDER = 2;
        EXPECT_TRUE(p.SaveToDataBase(true));
        return p.USERKEY;
    }

    std::unique_ptr<DialogAnswers> answers;
};

// A cleared test in either unit system: every default the dialog shows, and what OK makes of them.
TEST_F(NewTestDialogTest, ClearedTestGetsDefaultsAndBlock)
{
    for (const bool metric : {false, true}) {
        SCOPED_TRACE(metric);
        TPatientInformation test;
        test.Clear();
        ASSERT_TRUE(Run(test, true, metric, false, [&](TNewTestDlg2 *d) {
            EXPECT_EQ(d->windowTitle(), "Start New Test");
            EXPECT_EQ(d->eCustomerName->currentText(), "None");
            EXPECT_EQ(d->eTrainerName->currentText(), "None");
            EXPECT_EQ(d->eCategory->currentText(), "None");
            EXPECT_EQ(d->eTestType->currentText(), "Treadmill Test");
            EXPECT_EQ(d->eTestType->count(), 4 + 2);
            EXPECT_EQ(d->eEquipment->currentText(), "None");
            EXPECT_EQ(d->eEquipment->count(), 5);
            EXPECT_EQ(d->eAge->value(), 30);
            EXPECT_EQ(d->eHeightIn->GetValue(), 72);
            EXPECT_EQ(d->eHeightCm->value(), 183);
            EXPECT_EQ(d->eWeightLbs->value(), 160);
            EXPECT_DOUBLE_EQ(d->eWeightKg->value(), 72.5);
            EXPECT_EQ(d->eGoalWeightLbs->value(), 160);
            EXPECT_DOUBLE_EQ(d->eGoalWeightKg->value(), 72.5);
            EXPECT_EQ(d->eGender->currentText(), "Male");
            EXPECT_EQ(d->eHeightCm->isVisibleTo(d), metric);
            EXPECT_EQ(d->eHeightIn->isVisibleTo(d), !metric);
            EXPECT_FALSE(d->eGoalWeightLbs->isVisibleTo(d));
            EXPECT_FALSE(d->eGoalWeightKg->isVisibleTo(d));
            EXPECT_TRUE(d->eEquipment->isVisibleTo(d));
            EXPECT_FALSE(d->eLevel->isVisibleTo(d));
            EXPECT_FALSE(d->chtEffort->isVisibleTo(d));
            EXPECT_EQ(d->StartTestBlock, QByteArray(14, '\0'));
        }));
        const TPulsavoTestRecord &r = test.TestRecord;
        EXPECT_EQ(r.Weight_Kg, 725);
        EXPECT_EQ(r.Goal_Weight_Kg, 725);
        EXPECT_EQ(r.Height_Cm, 183);
        EXPECT_EQ(r.Age, 30);
        EXPECT_EQ(r.Gender, 1);
        EXPECT_EQ(r.Test_Type, ttTreadmill);
        EXPECT_FLOAT_EQ(r.BMI, CalcBMI(725, 183) * 0.1f);
        EXPECT_EQ(test.P_KEY, -1);
        EXPECT_EQ(test.T_KEY, -1);
        EXPECT_EQ(test.T_CATEGORY, -1);
        EXPECT_EQ(test.Category, "None");
        EXPECT_GT(test.DateTime, 0.0);
        EXPECT_EQ(Dialog().ProtocolIndex, -1);
        EXPECT_EQ(Dialog().EquipmentIndex, -1);
        // 160 lb, 72 in, 30 years, male, treadmill, 160 lb goal, 145 and 145 half kilograms, 183 cm.
        EXPECT_EQ(Dialog().StartTestBlock, Bytes({0, 160, 72, 30, 1, 2, 0, 0, 160, 0, 145, 0, 145, 183}));
    }
}

// Body values typed in either unit system: what is stored and what the device is sent.
TEST_F(NewTestDialogTest, BodyValuesStoredAndSentInBothUnits)
{
    struct Case {
        bool metric;
        bool rmr;               // "RMR" chosen, which shows the goal weight
        double weight, goal;    // lb or kg as typed; goal 0 leaves it alone
        int height;             // in or cm
        int age;
        int gender;             // list position
        int storedWeight, storedGoal, storedHeight;
        QByteArray block;
    };
    const Case cases[] = {
        {true, true, 72.5, 65.0, 175, 44, 1, 725, 650, 175,
         Bytes({0, 160, 69, 44, 2, 4, 0, 0, 143, 0, 145, 0, 130, 175})},
        {false, false, 200, 0, 70, 52, 0, 910, 910, 178,
         Bytes({0, 201, 70, 52, 1, 2, 0, 0, 201, 0, 182, 0, 182, 178})},
        {false, true, 250, 180, 90, 100, 0, 1135, 815, 229,
         Bytes({0, 250, 90, 100, 1, 4, 0, 0, 180, 0, 227, 0, 163, 229})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.storedWeight);
        TPatientInformation test;
        test.Clear();
        ASSERT_TRUE(Run(test, true, c.metric, c.rmr, [&](TNewTestDlg2 *d) {
            if (c.rmr)
                Pick(d->eTestType, d->RmrItemIndex);
            d->eAge->setValue(c.age);
            d->eGender->setCurrentIndex(c.gender);
            if (c.metric) {
                d->eHeightCm->setValue(c.height);
                d->eWeightKg->setValue(c.weight);
                if (c.goal > 0)
                    d->eGoalWeightKg->setValue(c.goal);
            } else {
                d->eHeightIn->SetValue(c.height);
                d->eWeightLbs->setValue(int(c.weight));
                if (c.goal > 0)
                    d->eGoalWeightLbs->setValue(int(c.goal));
            }
        }));
        EXPECT_EQ(test.TestRecord.Weight_Kg, c.storedWeight);
        EXPECT_EQ(test.TestRecord.Goal_Weight_Kg, c.storedGoal);
        EXPECT_EQ(test.TestRecord.Height_Cm, c.storedHeight);
        EXPECT_EQ(test.TestRecord.Age, c.age);
        EXPECT_EQ(Dialog().StartTestBlock, c.block);
    }
}

// The test type list: fixed types, "RMR" when offered, protocols after them, and what each gives.
TEST_F(NewTestDialogTest, TestTypeChoiceGivesTypeProtocolAndEquipment)
{
    struct Case {
        bool rmr;
        const char *type;
        int equipment;     // equipment list position picked first
        int level;         // level list position, for a protocol
        int testType, protocolIndex, levelIndex, equipmentIndex;
        bool equipmentShown, goalShown;
    };
    const Case cases[] = {
        {false, "Cycle Test", 3, 0, ttCycle, -1, 0, 2, true, false},
        {true, "Step Test", 1, 0, ttStep, -1, 0, 0, true, false},
        {true, "Other", 0, 0, ttOther, -1, 0, -1, true, false},
        {true, "RMR", 3, 0, ttRMR, -1, 0, -1, false, true},
        {false, "Ramp Cycle", 2, 1, ttOther, 0, 1, -1, false, false},
        {true, "Walk", 2, 0, ttOther, 1, 0, -1, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        TPatientInformation test;
        test.Clear();
        ASSERT_TRUE(Run(test, true, false, c.rmr, [&](TNewTestDlg2 *d) {
            EXPECT_EQ(d->FirstProtocolItem, c.rmr ? 5 : 4);
            EXPECT_EQ(d->RmrItemIndex, c.rmr ? 4 : -1);
            EXPECT_EQ(d->eTestType->count(), d->FirstProtocolItem + 2);
            EXPECT_EQ(d->eTestType->itemText(d->FirstProtocolItem), "Ramp Cycle");
            Pick(d->eEquipment, c.equipment);
            PickText(d->eTestType, QString::fromLatin1(c.type));
            if (d->eLevel->isVisibleTo(d))
                Pick(d->eLevel, c.level);
            EXPECT_EQ(d->eEquipment->isVisibleTo(d), c.equipmentShown);
            EXPECT_EQ(d->eGoalWeightLbs->isVisibleTo(d), c.goalShown);
            EXPECT_EQ(d->eLevel->isVisibleTo(d), c.protocolIndex >= 0);
            EXPECT_EQ(d->chtEffort->isVisibleTo(d), c.protocolIndex >= 0);
        }));
        EXPECT_EQ(test.TestRecord.Test_Type, c.testType);
        EXPECT_EQ(Dialog().StartTestBlock[5], char(c.testType));
        EXPECT_EQ(Dialog().ProtocolIndex, c.protocolIndex);
        EXPECT_EQ(Dialog().LevelIndex, c.levelIndex);
        EXPECT_EQ(Dialog().EquipmentIndex, c.equipmentIndex);
    }
}

// The level list, description and effort chart work on the dialog's own copy of the protocol:
// neither Cancel nor OK moves the main window's protocol to another level.
TEST_F(NewTestDialogTest, LevelChoiceDrawsStairsAndStaysInTheDialog)
{
    form->LiveRun().ProtocolTable[0]->CurrentLevelIndex = 0;
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        // An automatic scale fits the protocol's largest step; a fixed one is the setting's.
        form->AxisScales[asWattsTime] = ok ? TAxisScale{true, 500.0f, 0.0f} : TAxisScale{false, 400.0f, 20.0f};
        TPatientInformation test;
        test.Clear();
        test.TestRecord.Age = 41;
        const TPatientInformation before = test;
        const bool result = Run(
            test, true, false, false,
            [&](TNewTestDlg2 *d) {
                PickText(d->eTestType, QStringLiteral("Ramp Cycle"));
                EXPECT_EQ(d->eTestType->toolTip(), "Ramp Cycle");
                EXPECT_EQ(d->eLevel->count(), 2);
                EXPECT_EQ(d->lblProtocolDescription->text(), "Ramps on the ergometer\nEasy");
                EXPECT_EQ(d->seriesWatts->Points(),
                          (QList<QPointF>{{0, 50}, {60, 50}, {60, 100}, {180, 100}}));
                Pick(d->eLevel, 1);
                EXPECT_EQ(d->lblProtocolDescription->text(), "Ramps on the ergometer\nHard");
                EXPECT_EQ(d->seriesWatts->Points(), (QList<QPointF>{{0, 100}, {30, 100}, {30, 150}, {60, 150},
                                                                     {60, 200}, {90, 200}}));
                EXPECT_EQ(d->seriesSpeed->Count(), 0);
                EXPECT_EQ(d->seriesGrade->Count(), 0);
                // Both levels on the scale of the protocol's largest step (200 W).
                EXPECT_DOUBLE_EQ(d->seriesWatts->VertAxis()->max(), ok ? 250.0 : 400.0);
                EXPECT_DOUBLE_EQ(d->seriesWatts->VertAxis()->min(), ok ? 0.0 : 20.0);
                EXPECT_EQ(d->ChosenProtocol()->CurrentLevelIndex, 1);
                EXPECT_EQ(form->LiveRun().ProtocolTable[0]->CurrentLevelIndex, 0);
            },
            ok);
        EXPECT_EQ(result, ok);
        EXPECT_EQ(form->LiveRun().ProtocolTable[0]->CurrentLevelIndex, 0);
        if (!ok) {
            EXPECT_EQ(test.TestRecord.Age, before.TestRecord.Age);
            EXPECT_EQ(test.TestRecord.Test_Type, before.TestRecord.Test_Type);
            EXPECT_EQ(test.DateTime, before.DateTime);
        } else {
            EXPECT_EQ(Dialog().LevelIndex, 1);
        }
    }
}

// The goal weight follows the weight until the user changes it, in either unit system.
TEST_F(NewTestDialogTest, GoalFollowsWeightUntilEdited)
{
    for (const bool metric : {false, true}) {
        SCOPED_TRACE(metric);
        TPatientInformation test;
        test.Clear();
        ASSERT_TRUE(Run(test, true, metric, true, [&](TNewTestDlg2 *d) {
            Pick(d->eTestType, d->RmrItemIndex);
            auto setWeight = [&](double v) { metric ? d->eWeightKg->setValue(v) : d->eWeightLbs->setValue(int(v)); };
            auto goal = [&] { return metric ? d->eGoalWeightKg->value() : double(d->eGoalWeightLbs->value()); };
            setWeight(90);
            EXPECT_DOUBLE_EQ(goal(), 90);
            EXPECT_TRUE(d->GoalFollowsWeight);
            metric ? d->eGoalWeightKg->setValue(80) : d->eGoalWeightLbs->setValue(80);
            EXPECT_FALSE(d->GoalFollowsWeight);
            setWeight(100);
            EXPECT_DOUBLE_EQ(goal(), 80);
        }));
        EXPECT_EQ(test.TestRecord.Goal_Weight_Kg, metric ? 800 : LbToKgTenthsRounded(80));
    }
}

// Switching units carries the values over: 200 lb and 70 in become 91.0 kg and 178 cm.
TEST_F(NewTestDialogTest, UnitSwitchConvertsFields)
{
    TPatientInformation test;
    test.Clear();
    ASSERT_TRUE(Run(test, true, false, false, [&](TNewTestDlg2 *d) {
        d->eWeightLbs->setValue(200);
        d->eHeightIn->SetValue(70);
        d->cbMetric->click();
        EXPECT_DOUBLE_EQ(d->eWeightKg->value(), 91.0);
        EXPECT_DOUBLE_EQ(d->eGoalWeightKg->value(), 91.0);
        EXPECT_EQ(d->eHeightCm->value(), 178);
        EXPECT_TRUE(d->eWeightKg->isVisibleTo(d));
        EXPECT_FALSE(d->eWeightLbs->isVisibleTo(d));
        // Back again each conversion rounds: 91.0 kg is 200.6 lb.
        d->cbMetric->click();
        EXPECT_EQ(d->eWeightLbs->value(), 201);
        EXPECT_EQ(d->eGoalWeightLbs->value(), 201);
        EXPECT_EQ(d->eHeightIn->GetValue(), 70);
        EXPECT_TRUE(d->GoalFollowsWeight);
    }));
    EXPECT_EQ(test.TestRecord.Weight_Kg, LbToKgTenthsRounded(201));
    EXPECT_EQ(test.TestRecord.Height_Cm, 178);
}

// The name lists: fixed rows, sorted people (trashed ones too), trainers apart, separators.
TEST_F(NewTestDialogTest, NameListsHoldPeopleAndCategories)
{
    const int zed = StorePerson(QStringLiteral("Ann"), QStringLiteral("Zed"), false, 650, 170);
    const int adams = StorePerson(QStringLiteral("Bob"), QStringLiteral("Adams"), true);
    const int gone = StorePerson(QStringLiteral("Cy"), QStringLiteral("Moe"), false);
    TPatientData trashed;
    trashed.LoadFromDataBase(gone);
    ASSERT_TRUE(trashed.SetTrashed(true));
    const int runners = DBase->StoreCategory(-1, QStringLiteral("Runners"));
    const int cyclists = DBase->StoreCategory(-1, QStringLiteral("Cyclists"));
    TPatientData zedData;
    zedData.LoadFromDataBase(zed);
    zedData.P_CATEGORY = runners;
    ASSERT_TRUE(zedData.SaveToDataBase(true));
    DBase->Exec(QStringLiteral("update USER_INFO set P_CATEGORY = ? where USERKEY = ?;"), false, {runners, zed});

    TPatientInformation test;
    test.Clear();
    test.T_CATEGORY = cyclists;
    ASSERT_TRUE(Run(test, true, true, false, [&](TNewTestDlg2 *d) {
        auto texts = [](QComboBox *c) {
            QStringList t;
            for (int i = 0; i < c->count(); ++i)
                t << c->itemText(i) + QLatin1Char('=') + QString::number(c->itemData(i).toInt());
            return t;
        };
        EXPECT_EQ(texts(d->eCustomerName),
                  (QStringList{"New Customer=-2", "-=-10", "None=-1", QStringLiteral("Adams, Bob  =%1").arg(adams),
                               QStringLiteral("Moe, Cy  =%1").arg(gone), QStringLiteral("Zed, Ann  =%1").arg(zed)}));
        EXPECT_EQ(texts(d->eTrainerName),
                  (QStringList{"New Trainer=-2", "-=-10", "None=-1", QStringLiteral("Adams, Bob  =%1").arg(adams)}));
        EXPECT_EQ(texts(d->eCategory), (QStringList{"New Category=-2", "-=-10", "None=-1",
                                                    QStringLiteral("Cyclists=%1").arg(cyclists),
                                                    QStringLiteral("Runners=%1").arg(runners)}));
        EXPECT_EQ(d->eCategory->currentText(), "Cyclists");
        // The separator row is a thin line; choosing it chooses "None".
        EXPECT_EQ(d->eCustomerName->view()->sizeHintForRow(1), 5);
        Pick(d->eCustomerName, 3);
        Pick(d->eTrainerName, 1);
        EXPECT_EQ(d->eTrainerName->currentText(), "None");
        // A customer stored without height and weight leaves the fields as they were.
        PickText(d->eCustomerName, QStringLiteral("Adams, Bob  "));
        EXPECT_EQ(d->eHeightCm->value(), 183);
        EXPECT_DOUBLE_EQ(d->eWeightKg->value(), 72.5);
        // A customer chosen for a new test brings body values and category.
        PickText(d->eCustomerName, QStringLiteral("Zed, Ann  "));
        EXPECT_DOUBLE_EQ(d->eWeightKg->value(), 65.0);
        EXPECT_EQ(d->eHeightCm->value(), 170);
        EXPECT_EQ(d->eGender->currentText(), "Female");
        EXPECT_EQ(d->eCategory->currentText(), "Runners");
    }));
    EXPECT_EQ(test.P_KEY, zed);
    EXPECT_EQ(test.Patient.Last, "Zed");
    EXPECT_EQ(test.T_KEY, -1);
    EXPECT_EQ(test.T_CATEGORY, runners);
    EXPECT_EQ(test.Category, "Runners");
    EXPECT_EQ(test.TestRecord.Weight_Kg, 650);
}

// "New Trainer" (entry or button) stores the person as a trainer and selects them; Cancel in the
// customer dialog keeps the choice; "New Category" stores and selects the category.
TEST_F(NewTestDialogTest, NewEntriesStoreAndSelect)
{
    struct Case {
        const char *how;
        bool trainer;
        bool viaButton;
    };
    const Case cases[] = {{"trainer entry", true, false}, {"trainer button", true, true}, {"customer button", false, true}};
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        const QString last = QStringLiteral("Person%1").arg(++n);
        answers->On<TNewCustDlg>([&](TNewCustDlg *p) {
            EXPECT_EQ(p->cbTrainer->isChecked(), c.trainer);
            p->ePatFirstName->setText(QStringLiteral("Tom"));
            p->ePatLastName->setText(last);
            p->eWeightKg->setValue(88.0);
            return int(QDialog::Accepted);
        });
        TPatientInformation test;
        test.Clear();
        ASSERT_TRUE(Run(test, true, true, false, [&](TNewTestDlg2 *d) {
            if (!c.viaButton)
                PickText(d->eTrainerName, QStringLiteral("New Trainer"));
            else if (c.trainer)
                d->btnNewTrainer->click();
            else
                d->btnNewCustomer->click();
            QComboBox *list = c.trainer ? d->eTrainerName : d->eCustomerName;
            EXPECT_EQ(list->currentText(), last + QStringLiteral(", Tom  "));
            // Only a new customer brings body values; a trainer's are not the test's.
            EXPECT_DOUBLE_EQ(d->eWeightKg->value(), c.trainer ? 72.5 : 88.0);
        }));
        const int key = c.trainer ? test.T_KEY : test.P_KEY;
        ASSERT_GE(key, 0);
        TPatientData stored;
        stored.LoadFromDataBase(key);
        EXPECT_EQ(stored.LNAME, last);
        EXPECT_EQ(stored.ISTRAINER, c.trainer);
    }

    // Cancel in the customer dialog: no one added, the choice as it was.
    answers->On<TNewCustDlg>([](TNewCustDlg *) { return int(QDialog::Rejected); });
    answers->On<TdlgCategory>([](TdlgCategory *d) {
        d->eCategory->setText(QStringLiteral("Walkers"));
        return int(QDialog::Accepted);
    });
    TPatientInformation test;
    test.Clear();
    ASSERT_TRUE(Run(test, true, true, false, [&](TNewTestDlg2 *d) {
        PickText(d->eCustomerName, QStringLiteral("New Customer"));
        EXPECT_EQ(d->Customer.USERKEY, -1);
        PickText(d->eCategory, QStringLiteral("New Category"));
        EXPECT_EQ(d->eCategory->currentText(), "Walkers");
    }));
    EXPECT_EQ(test.P_KEY, -1);
    EXPECT_EQ(test.Category, "Walkers");
    EXPECT_EQ(DBase->CategoryName(test.T_CATEGORY, QString()), "Walkers");
}

// Edit Information on the open test: its own caption and size, no test type part, a goal weight
// the user never saw left as stored, body values kept when another customer is chosen, and
// values left untouched stored exactly as they were.
TEST_F(NewTestDialogTest, EditInformationChangesOnlyWhatItShows)
{
    const int zed = StorePerson(QStringLiteral("Ann"), QStringLiteral("Zed"), false, 990, 190);
    struct Case {
        bool metric;
        int testType;
        int goalBefore;
        int storedGoal;   // goal weight after OK
    };
    const Case cases[] = {
        {false, ttTreadmill, 0, 0},
        {true, ttCycle, 0, 0},
        {false, ttNone, 0, 0},
        {false, ttStep, 703, 703},   // 155 lb would be written back as 705
        {true, ttRMR, 0, 725},       // an RMR test shows its goal weight, 72.5 kg when none was stored
        {false, ttRMR, 0, 725},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.testType);
        form->OpenTest().Test().Clear();
        TPulsavoTestRecord &r = form->OpenTest().Test().TestRecord;
        r.Test_Type = c.testType;
        r.Weight_Kg = 812;
        r.Height_Cm = 181;
        r.Age = 47;
        r.Gender = 1;
        r.Goal_Weight_Kg = c.goalBefore;
        const TDateTime when = form->OpenTest().Test().DateTime = 45000.5;
        form->UseMetricUnits = c.metric;
        form->OpenTest().SetLoaded(true);
        form->OpenTest().SetModified(false);
        answers->On<TNewTestDlg2>([&](TNewTestDlg2 *d) {
            EXPECT_EQ(d->windowTitle(), "Edit Information");
            EXPECT_EQ(d->height(), 390);
            EXPECT_FALSE(d->eTestType->isVisibleTo(d));
            EXPECT_EQ(d->eGoalWeightKg->isVisibleTo(d), c.metric && c.testType == ttRMR);
            EXPECT_EQ(d->eGoalWeightLbs->isVisibleTo(d), !c.metric && c.testType == ttRMR);
            PickText(d->eCustomerName, QStringLiteral("Zed, Ann  "));
            EXPECT_EQ(d->eAge->value(), 47);
            return int(QDialog::Accepted);
        });
        form->InfoPatientInfoExecute();
        const TPatientInformation &t = form->OpenTest().Test();
        EXPECT_EQ(form->OpenTest().Modified(), 1);
        EXPECT_EQ(t.P_KEY, zed);
        EXPECT_EQ(t.Patient.First, "Ann");
        EXPECT_EQ(t.TestRecord.Test_Type, c.testType);
        EXPECT_EQ(t.TestRecord.Goal_Weight_Kg, c.storedGoal);
        EXPECT_EQ(t.TestRecord.Height_Cm, 181);
        EXPECT_EQ(t.TestRecord.Age, 47);
        EXPECT_EQ(t.DateTime, when);
        // Untouched, the body values stay as stored although 81.2 kg and 181 cm show rounded in
        // pounds and inches.
        EXPECT_EQ(t.TestRecord.Weight_Kg, 812);
    }
}

} // namespace
