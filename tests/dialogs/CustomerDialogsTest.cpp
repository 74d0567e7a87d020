/*
 * Drives the customer and category dialogs the way a user would. Each test registers handlers with
 * Answer that run inside a dialog while Execute shows it, fill or read its widgets, and return
 * Accepted or Rejected. After Execute the test checks the dialog's Customer record, and after
 * StoreCustomer it reloads the row to see what the database kept. Customer lives on the one dialog
 * the main window owns, so it carries over between runs within a test. answers is cleared between
 * runs because the first handler of a type that gives a result wins.
 */
#include "DialogsFixture.h"

#include "dialogs/CategoryDialog.h"
#include "dialogs/NewCustomerDialog.h"
#include "platform/core/DateTime.h"
#include "platform/ui/EnglishUnitsSpinEdit.h"
#include "records/Patientdetails.h"
#include "records/TarvexDataModule.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace {

class CustomerDialogTest : public DialogsFixture
{
protected:
    // The main window holds this one instance, so Customer and the widgets keep their state from
    // one Execute to the next.
    TNewCustDlg &Dialog() { return form->Dialog<TNewCustDlg>(); }

    void PrepareNew()
    {
        Dialog().Customer.Clear();
        // With -2 the dialog shows the id as "-----", and after StoreCustomer the field holds the
        // new row's key, which Stored then reads back.
        Dialog().Customer.USERKEY = -2;
    }

    TPatientData Stored(int key)
    {
        // A separate record, so the checks see what the database kept rather than the dialog's own
        // Customer.
        TPatientData p;
        p.LoadFromDataBase(key);
        return p;
    }

    // Returns -1 when the combo has no entry with that text.
    int CategoryIndex(const QString &text) { return Dialog().eCategory->findText(text); }
};

// A new customer in either unit system: the defaults, the goal that follows, what is stored.
TEST_F(CustomerDialogTest, NewCustomerInBothUnitSystems)
{
    struct Case {
        bool metric;
        int weightLbs;         // typed in imperial units
        double weightKg;       // typed in metric units
        int heightIn;
        int heightCm;
        // Weights are stored in tenths of a kilogram and heights in whole centimetres. 80.0 kg
        // stores as 800. 200 lb is 90.72 kg, which on whole half kilograms is 91.0 and stores as
        // 910. 70 in is 177.8 cm and stores as 178.
        int storedWeight, storedHeight;
    };
    const Case cases[] = {
        {true, 0, 80.0, 0, 175, 800, 175},
        {false, 200, 0, 70, 0, 910, 178},   // 200 lb on whole half kilograms, 70 in
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.metric);
        PrepareNew();
        // Set inside the handler, so the test also fails if the handler never ran and its checks
        // were never made.
        bool checkedDefaults = false;
        Answer<TNewCustDlg>([&](TNewCustDlg *d) {
            EXPECT_EQ(d->eCustId->text(), QStringLiteral("-----"));
            // The defaults are January 1 thirty years back and 72 in, shown as 6' 00", which is
            // 182.9 cm and shows as 183. The weight is 160 lb, which is 72.57 kg and shows as 72.5
            // on half kilograms.
            EXPECT_EQ(d->eBirthday->date(), QDate(QDate::currentDate().year() - 30, 1, 1));
            EXPECT_EQ(d->eHeightIn->GetValue(), 72);
            EXPECT_EQ(d->eHeightIn->text(), QStringLiteral("6' 00\""));
            EXPECT_EQ(d->eHeightCm->value(), 183);
            EXPECT_EQ(d->eWeightLbs->value(), 160);
            EXPECT_DOUBLE_EQ(d->eWeightKg->value(), 72.5);
            EXPECT_EQ(d->eGoalWeightLbs->value(), 160);
            EXPECT_TRUE(d->GoalFollowsWeight());
            EXPECT_EQ(d->eWeightKg->isVisibleTo(d), c.metric);
            EXPECT_EQ(d->eWeightLbs->isVisibleTo(d), !c.metric);
            checkedDefaults = true;
            d->ePatFirstName->setText(QStringLiteral("Ann"));
            d->ePatLastName->setText(QStringLiteral("Lee"));
            d->eGender->setCurrentIndex(1);
            if (c.metric) {
                d->eWeightKg->setValue(c.weightKg);
                d->eHeightCm->setValue(c.heightCm);
                // While the goal still follows the weight, setting the weight moves the goal along
                // with it.
                EXPECT_DOUBLE_EQ(d->eGoalWeightKg->value(), c.weightKg);
            } else {
                d->eWeightLbs->setValue(c.weightLbs);
                d->eHeightIn->SetValue(c.heightIn);
                EXPECT_EQ(d->eGoalWeightLbs->value(), c.weightLbs);
            }
            return int(QDialog::Accepted);
        });
        // The argument picks the unit system the dialog opens in.
        ASSERT_TRUE(Dialog().Execute(c.metric));
        // Drops this case's handler before the next case adds its own.
        answers.clear();
        EXPECT_TRUE(checkedDefaults);
        EXPECT_EQ(Dialog().MetricUnits, c.metric);
        ASSERT_TRUE(Dialog().StoreCustomer());
        const TPatientData p = Stored(Dialog().Customer.USERKEY);
        EXPECT_EQ(p.FNAME, QStringLiteral("Ann"));
        // An empty middle initial is stored as a space.
        EXPECT_EQ(p.MINITIAL, ' ');
        // Gender index 1 in the combo is stored as 2.
        EXPECT_EQ(p.GENDER, 2);
        EXPECT_EQ(p.WEIGHT_KG, c.storedWeight);
        // The goal followed the weight, so it is stored with the same value.
        EXPECT_EQ(p.GOALWEIGHT_KG, c.storedWeight);
        EXPECT_EQ(p.HEIGHT_CM, c.storedHeight);
        EXPECT_EQ(p.BIRTHDAY, EncodeDate(QDate::currentDate().year() - 30, 1, 1));
    }
}

// 72.3 kg opens as 72.3 kg and 159 lb, stores 723 again, and comes back from a trip
// through pounds on whole half kilograms.
TEST_F(CustomerDialogTest, UnitSwitchConvertsThroughPounds)
{
    TPatientData &c = Dialog().Customer;
    c.Clear();
    c.USERKEY = -2;
    c.FNAME = QStringLiteral("Kim");
    c.WEIGHT_KG = 723;
    // A goal different from the weight makes the dialog treat the goal as set on its own.
    c.GOALWEIGHT_KG = 700;
    c.HEIGHT_CM = 183;
    Answer<TNewCustDlg>([](TNewCustDlg *d) {
        EXPECT_DOUBLE_EQ(d->eWeightKg->value(), 72.3);
        // 72.3 kg is 159.4 lb, shown as 159.
        EXPECT_EQ(d->eWeightLbs->value(), 159);
        EXPECT_FALSE(d->GoalFollowsWeight());   // a goal of its own
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(Dialog().Execute(true));
    // Accepting without touching the fields keeps 723 exactly, because no trip through pounds
    // happens.
    EXPECT_EQ(c.WEIGHT_KG, 723);
    EXPECT_EQ(c.GOALWEIGHT_KG, 700);

    answers.clear();
    Answer<TNewCustDlg>([](TNewCustDlg *d) {
        d->cbMetric->click();   // imperial
        EXPECT_EQ(d->eWeightLbs->value(), 159);
        // 183 cm is 72.05 in, shown as 72.
        EXPECT_EQ(d->eHeightIn->GetValue(), 72);
        d->cbMetric->click();   // metric again
        // Back in metric the weight comes from the 159 lb, which is 72.12 kg and becomes 72.0 on
        // half kilograms, so the stored value drops from 723 to 720.
        EXPECT_DOUBLE_EQ(d->eWeightKg->value(), 72.0);
        EXPECT_TRUE(d->eWeightKg->isVisibleTo(d));
        EXPECT_FALSE(d->eWeightLbs->isVisibleTo(d));
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(Dialog().Execute(true));
    EXPECT_EQ(c.WEIGHT_KG, 720);
}

TEST_F(CustomerDialogTest, GoalStopsFollowingOnceItIsEdited)
{
    PrepareNew();
    Answer<TNewCustDlg>([](TNewCustDlg *d) {
        d->eWeightKg->setValue(90.0);
        EXPECT_DOUBLE_EQ(d->eGoalWeightKg->value(), 90.0);
        d->eGoalWeightKg->setValue(85.0);
        EXPECT_FALSE(d->GoalFollowsWeight());
        d->eWeightKg->setValue(95.0);
        EXPECT_DOUBLE_EQ(d->eGoalWeightKg->value(), 85.0);
        // Rejected acts as Cancel: Execute returns false, and Customer keeps the zero weight left
        // by Clear.
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(Dialog().Execute(true));
    EXPECT_EQ(Dialog().Customer.WEIGHT_KG, 0);   // Cancel changes nothing
}

// A category made from the list is chosen; the separator chooses "None"; "None" and an
// emptied e-mail reach the stored row as cleared.
TEST_F(CustomerDialogTest, CategoryAddedChosenAndCleared)
{
    PrepareNew();
    Dialog().Customer.FNAME = QStringLiteral("Pat");
    Dialog().Customer.APP_ID = QStringLiteral("pat@example.org");
    // Both handlers are registered before Execute, and each answers only its own type because the
    // cast in Answer fails for the other. The category dialog starts empty when it is opened for a
    // new category.
    Answer<TdlgCategory>([](TdlgCategory *d) {
        EXPECT_TRUE(d->eCategory->text().isEmpty());
        d->eCategory->setText(QStringLiteral("Runners"));
        return int(QDialog::Accepted);
    });
    Answer<TNewCustDlg>([this](TNewCustDlg *d) {
        EXPECT_EQ(d->eCategory->itemText(0), QStringLiteral("New Category"));
        EXPECT_EQ(d->eCategory->itemText(1), QStringLiteral("-"));
        EXPECT_EQ(d->eCategory->itemText(2), QStringLiteral("None"));
        EXPECT_EQ(d->eCategory->currentText(), QStringLiteral("None"));
        // Choosing New Category opens the category dialog, and once that is accepted the combo
        // shows the new name.
        d->eCategory->setCurrentIndex(CategoryIndex(QStringLiteral("New Category")));
        EXPECT_EQ(d->eCategory->currentText(), QStringLiteral("Runners"));
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(Dialog().Execute(true));
    ASSERT_TRUE(Dialog().StoreCustomer());
    const int key = Dialog().Customer.USERKEY;
    const int runners = Stored(key).P_CATEGORY;
    EXPECT_GE(runners, 0);
    EXPECT_EQ(DBase->CategoryName(runners, QString()), QStringLiteral("Runners"));
    EXPECT_EQ(Stored(key).APP_ID, QStringLiteral("pat@example.org"));

    answers.clear();
    Dialog().Customer.LoadFromDataBase(key);
    Answer<TNewCustDlg>([](TNewCustDlg *d) {
        EXPECT_EQ(d->eCategory->currentText(), QStringLiteral("Runners"));
        // The separator is not kept as a choice. The combo falls back to None, which stores as -1.
        d->eCategory->setCurrentIndex(1);   // the separator
        EXPECT_EQ(d->eCategory->currentText(), QStringLiteral("None"));
        // An emptied e-mail field clears APP_ID in the stored row.
        d->eEmail->clear();
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(Dialog().Execute(true));
    ASSERT_TRUE(Dialog().StoreCustomer());
    EXPECT_EQ(Stored(key).P_CATEGORY, -1);
    EXPECT_TRUE(Stored(key).APP_ID.isEmpty());

    // A cancelled new category keeps the category chosen before.
    answers.clear();
    Dialog().Customer.LoadFromDataBase(key);
    // The stored row now has no category, so the earlier one is set again to see that a cancelled
    // New Category returns to it.
    Dialog().Customer.P_CATEGORY = runners;
    // No category handler is registered now, so the fixture rejects the category dialog.
    Answer<TNewCustDlg>([this](TNewCustDlg *d) {
        d->eCategory->setCurrentIndex(CategoryIndex(QStringLiteral("New Category")));
        EXPECT_EQ(d->eCategory->currentText(), QStringLiteral("Runners"));
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(Dialog().Execute(true));
    EXPECT_EQ(Dialog().Customer.P_CATEGORY, runners);
}

TEST_F(CustomerDialogTest, CategoryDialogRenamesAnExistingCategory)
{
    // -1 asks for a new category. The returned id is then passed to Execute to open that category
    // for editing.
    const int id = DBase->StoreCategory(-1, QStringLiteral("Walkers"));
    TdlgCategory &d = form->Dialog<TdlgCategory>();
    Answer<TdlgCategory>([](TdlgCategory *c) {
        EXPECT_EQ(c->eCategory->text(), QStringLiteral("Walkers"));
        c->eCategory->setText(QStringLiteral("Hikers"));
        return int(QDialog::Accepted);
    });
    // Accepting writes the new name to the database under the same id.
    ASSERT_TRUE(d.Execute(id));
    EXPECT_EQ(d.CategoryId, id);
    EXPECT_EQ(d.CategoryText, QStringLiteral("Hikers"));
    EXPECT_EQ(DBase->CategoryName(id, QString()), QStringLiteral("Hikers"));
}

} // namespace
