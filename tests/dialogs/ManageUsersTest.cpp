#include "DialogsFixture.h"
#include "common/QtPrinters.h"

#include "dialogs/ManageUserDialog.h"
#include "dialogs/NewCustomerDialog.h"
#include "records/Patientdetails.h"
#include "records/TarvexDataModule.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

class ManageUsersTest : public DialogsFixture
{
protected:
    TdlgManageUsers &Manager() { return form->Dialog<TdlgManageUsers>(); }

    // The rows of the list: key, name, trainer mark and image.
    QStringList Rows()
    {
        QStringList rows;
        QTreeWidget *list = Manager().lvUsers;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *item = list->topLevelItem(i);
            rows << item->text(0) + QLatin1Char('|') + item->text(1) + QLatin1Char('|') + item->text(2)
                        + QLatin1Char('|') + item->data(0, TdlgManageUsers::ImageRole).toString();
        }
        return rows;
    }

    void Select(int key)
    {
        QTreeWidget *list = Manager().lvUsers;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->data(0, TdlgManageUsers::KeyRole).toInt() == key)
                list->setCurrentItem(list->topLevelItem(i));
    }

    // New User through the customer dialog with these names.
    void NewUser(const QString &first, const QString &mi, const QString &last, bool trainer)
    {
        answers.clear();
        Answer<TNewCustDlg>([=](TNewCustDlg *d) {
            d->ePatFirstName->setText(first);
            d->ePatMiddleInitial->setText(mi);
            d->ePatLastName->setText(last);
            d->cbTrainer->setChecked(trainer);
            return int(QDialog::Accepted);
        });
        Manager().actnNewCustomer->trigger();
    }

    QString TrashImage() { return Manager().actnOpenCustomerTrash->data().toString(); }
};

// New, edit, trash, restore and purge, the way a user goes through the manager.
TEST_F(ManageUsersTest, PersonsThroughTheirWholeLife)
{
    Manager().FillList();
    EXPECT_TRUE(Rows().isEmpty());
    EXPECT_EQ(TrashImage(), QStringLiteral("0"));
    EXPECT_FALSE(Manager().actnEmptyCustomerTrash->isEnabled());

    NewUser(QStringLiteral("Sean"), QStringLiteral("P"), QStringLiteral("O'Brien"), false);
    NewUser(QStringLiteral("Zoë"), QString(), QStringLiteral("Ødegård"), true);
    EXPECT_EQ(Rows(), (QStringList{QStringLiteral("1|O'Brien, Sean P||3"), QStringLiteral("2|Ødegård, Zoë  |X|2")}));
    TPatientData p;
    p.LoadFromDataBase(2);
    EXPECT_EQ(p.FNAME, QStringLiteral("Zoë"));
    EXPECT_EQ(p.LNAME, QStringLiteral("Ødegård"));
    EXPECT_TRUE(p.ISTRAINER);
    EXPECT_EQ(p.FindByName(QString(), QString(), QString()), 2);   // found again by its stored name

    // Nothing selected: edit, delete and restore are off and do nothing.
    Manager().lvUsers->clearSelection();
    EXPECT_FALSE(Manager().actnEditCustomer->isEnabled());
    Manager().actnDeleteCustomerExecute();
    EXPECT_EQ(Rows().size(), 2);

    // Edit: the dialog opens on the person and stores the change.
    Select(1);
    EXPECT_TRUE(Manager().actnEditCustomer->isEnabled());
    EXPECT_FALSE(Manager().actnRestoreCustomer->isEnabled());
    answers.clear();
    Answer<TNewCustDlg>([](TNewCustDlg *d) {
        EXPECT_EQ(d->eCustId->text(), QStringLiteral("1"));
        EXPECT_EQ(d->ePatLastName->text(), QStringLiteral("O'Brien"));
        d->ePatFirstName->setText(QStringLiteral("Seán"));
        return int(QDialog::Accepted);
    });
    Manager().actnEditCustomer->trigger();
    EXPECT_EQ(Rows().first(), QStringLiteral("1|O'Brien, Seán P||3"));

    // Delete moves to the trash; the trash view shows it with image 0.
    Select(1);
    Manager().actnDeleteCustomer->trigger();
    EXPECT_EQ(Rows(), QStringList{QStringLiteral("2|Ødegård, Zoë  |X|2")});
    EXPECT_EQ(TrashImage(), QStringLiteral("1"));
    EXPECT_TRUE(Manager().actnEmptyCustomerTrash->isEnabled());
    Manager().actnOpenCustomerTrash->trigger();
    EXPECT_TRUE(Manager().ShowDeleted);
    EXPECT_FALSE(Manager().actnNewCustomer->isEnabled());
    EXPECT_EQ(Rows(), QStringList{QStringLiteral("1|O'Brien, Seán P||0")});

    // Restore takes it out; the trash view ends by itself with the trash empty.
    Select(1);
    EXPECT_TRUE(Manager().actnRestoreCustomer->isEnabled());
    EXPECT_FALSE(Manager().actnEditCustomer->isEnabled());
    Manager().actnRestoreCustomer->trigger();
    EXPECT_FALSE(Manager().ShowDeleted);
    EXPECT_EQ(Rows().size(), 2);
    EXPECT_EQ(TrashImage(), QStringLiteral("0"));

    // Deleting twice purges; Empty Deleted Items purges the rest of the trash.
    Select(1);
    Manager().actnDeleteCustomer->trigger();
    Manager().actnOpenCustomerTrash->trigger();
    Select(1);
    Manager().actnDeleteCustomer->trigger();
    EXPECT_EQ(DBase->Exec(QStringLiteral("select count(*) from USER_INFO where USERKEY = 1;"), true), 0);
    Select(2);
    Manager().actnDeleteCustomer->trigger();
    Manager().actnOpenCustomerTrash->trigger();
    EXPECT_EQ(Rows(), QStringList{QStringLiteral("2|Ødegård, Zoë  |X|0")});
    Manager().actnEmptyCustomerTrash->trigger();
    EXPECT_TRUE(Rows().isEmpty());
    EXPECT_EQ(DBase->Exec(QStringLiteral("select count(*) from USER_INFO;"), true), 0);
}

// A purge the database refuses (a full disk) is reported, and the persons stay in the trash.
TEST_F(ManageUsersTest, FailedPurgeIsReported)
{
    NewUser(QStringLiteral("Ann"), QStringLiteral("Q"), QStringLiteral("Lee"), false);
    Select(1);
    Manager().actnDeleteCustomer->trigger();
    ASSERT_GE(DBase->Exec(QStringLiteral("CREATE TRIGGER FULL_DISK BEFORE DELETE ON USER_INFO "
                                         "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;")),
              0);
    const QString reason = QStringLiteral("\n\ndatabase or disk is full");
    Manager().actnEmptyCustomerTrash->trigger();
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].kind, PromptKind::Error);
    EXPECT_EQ(prompter.asked[0].text,
              QStringLiteral("The deleted persons could not be removed; they are still in Deleted Items.") + reason);
    Manager().actnOpenCustomerTrash->trigger();
    Select(1);
    Manager().actnDeleteCustomer->trigger();
    ASSERT_EQ(prompter.asked.size(), 2);
    EXPECT_EQ(prompter.asked[1].text, QStringLiteral("The person could not be deleted.") + reason);
    EXPECT_EQ(DBase->Exec(QStringLiteral("select count(*) from USER_INFO where TRASHED = 1;"), true), 1);
}

TEST_F(ManageUsersTest, ListUsersCommandReturnsTheChosenPerson)
{
    TPatientData p;
    p.USERKEY = -2;
    p.FNAME = QStringLiteral("Ada");
    ASSERT_TRUE(p.SaveToDataBase(true));
    Answer<TdlgManageUsers>([](TdlgManageUsers *m) {
        m->lvUsers->setCurrentItem(m->lvUsers->topLevelItem(0));
        m->actnClose->trigger();
        return m->result();
    });
    form->actnUserListDatabase->trigger();
    EXPECT_EQ(Manager().SelectedUserKey, p.USERKEY);
    EXPECT_TRUE(prompter.dialogs.contains(QStringLiteral("Manage Records")));
}

// The unit chosen in a customer dialog under Manage Records stays the window's: the next
// customer dialog opens in it, and so does the window after Manage Records closes.
TEST_F(ManageUsersTest, CustomerDialogsUnitChoiceBecomesTheWindows)
{
    form->UseMetricUnits = false;
    int shown = 0;
    bool secondOpensMetric = false;
    Answer<TNewCustDlg>([&](TNewCustDlg *d) {
        if (++shown == 2) {
            secondOpensMetric = d->cbMetric->isChecked();
            return int(QDialog::Rejected);
        }
        d->ePatFirstName->setText(QStringLiteral("Ann"));
        d->cbMetric->click();
        return int(QDialog::Accepted);
    });
    Answer<TdlgManageUsers>([](TdlgManageUsers *m) {
        m->actnNewCustomer->trigger();
        m->actnNewCustomer->trigger();
        m->actnClose->trigger();
        return m->result();
    });
    form->actnUserListDatabase->trigger();
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(secondOpensMetric);
    EXPECT_TRUE(form->UseMetricUnits);
}

// A new person starts with the category and activity level of the person shown last.
TEST_F(ManageUsersTest, NewUserStartsWithTheLastCategoryAndActivity)
{
    const int category = DBase->StoreCategory(-1, QStringLiteral("A"));
    TPatientData p;
    p.USERKEY = -2;
    p.FNAME = QStringLiteral("Bo");
    p.P_CATEGORY = category;
    p.P_ACTIVITY_FACTOR = 3;
    ASSERT_TRUE(p.SaveToDataBase(true));
    Manager().FillList();
    Select(p.USERKEY);
    Answer<TNewCustDlg>([](TNewCustDlg *) { return int(QDialog::Accepted); });
    Manager().actnEditCustomer->trigger();
    answers.clear();
    Answer<TNewCustDlg>([](TNewCustDlg *d) {
        EXPECT_EQ(d->eCustId->text(), QStringLiteral("-----"));
        EXPECT_EQ(d->eCategory->currentText(), QStringLiteral("A"));
        EXPECT_EQ(d->eActivity->currentText(), QStringLiteral("Active"));
        return int(QDialog::Rejected);
    });
    Manager().actnNewCustomer->trigger();
    EXPECT_EQ(DBase->Exec(QStringLiteral("select count(*) from USER_INFO;"), true), 1);
}

} // namespace
