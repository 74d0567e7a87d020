/*
 * Shows a tool window listing the persons in USER_INFO, with actions to create, edit, trash,
 * restore and purge them. FillList queries the database and lists either live or trashed persons
 * according to ShowDeleted. Every action ends by calling FillList again, so the list and the
 * enabled actions follow the database. Creating and editing go through the customer dialog fetched
 * from the dialog owner, and its confirmed unit choice is carried back in MetricUnits. Execute
 * starts in the live view and, on OK, records the selected key.
 */
#include "ManageUserDialog.h"

#include "DatabaseFailure.h"
#include "NewCustomerDialog.h"
#include "ToolWindowFrame.h"
#include "platform/ui/DialogOwner.h"
#include "platform/ui/Prompts.h"
#include "records/Patientdetails.h"
#include "records/TarvexDataModule.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// The list's images: 0 trash (empty), 1 trash holding persons, 2 trainer, 3 customer.
QIcon ImageIcon(const QWidget *w, int image)
{
    static const QStyle::StandardPixmap pixmaps[4] = {QStyle::SP_TrashIcon, QStyle::SP_DialogDiscardButton,
                                                      QStyle::SP_FileDialogContentsView, QStyle::SP_FileIcon};
    // qBound keeps an out-of-range image number inside the table, so 7 shows the customer icon.
    return w->style()->standardIcon(pixmaps[qBound(0, image, 3)]);
}
} // namespace

TdlgManageUsers::TdlgManageUsers(QWidget *parent)
    : QDialog(parent, Qt::Tool)
{
    const TToolWindowFrame frame = MakeToolWindowFrame(this, QStringLiteral("Manage Records"));
    QVBoxLayout *layout = frame.Layout;
    QMenuBar *menuBar = frame.MenuBar;
    ToolBar = frame.ToolBar;
    lvUsers = new QTreeWidget(this);
    lvUsers->setRootIsDecorated(false);
    lvUsers->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvUsers->setSelectionMode(QAbstractItemView::SingleSelection);
    lvUsers->setIconSize(QSize(16, 16));
    lvUsers->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(lvUsers, 1);

    // Each action is created once and shared by the menu bar, the toolbar and the context menu, so
    // enabling or disabling it affects all three.
    auto make = [this](const char *caption, void (TdlgManageUsers::*handler)()) {
        auto *a = new QAction(QString::fromLatin1(caption), this);
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    actnNewCustomer = make("New User", &TdlgManageUsers::actnNewCustomerExecute);
    actnEditCustomer = make("Edit User", &TdlgManageUsers::actnEditCustomerExecute);
    actnDeleteCustomer = make("Delete User", &TdlgManageUsers::actnDeleteCustomerExecute);
    actnRestoreCustomer = make("Restore User", &TdlgManageUsers::actnRestoreCustomerExecute);
    actnOpenCustomerTrash = make("View Deleted Items", &TdlgManageUsers::actnOpenCustomerTrashExecute);
    actnEmptyCustomerTrash = make("Empty Deleted Items", &TdlgManageUsers::actnEmptyCustomerTrashExecute);
    actnClose = make("Close", &TdlgManageUsers::actnCloseExecute);
    actnNewCustomer->setIcon(ImageIcon(this, 3));
    actnEditCustomer->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    actnDeleteCustomer->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    actnRestoreCustomer->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    actnEmptyCustomerTrash->setIcon(style()->standardIcon(QStyle::SP_DialogResetButton));
    actnClose->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));

    const QList<QAction *> actions{actnNewCustomer, actnEditCustomer, actnDeleteCustomer, actnRestoreCustomer,
                                   actnOpenCustomerTrash, actnEmptyCustomerTrash, actnClose};
    menuUsers = menuBar->addMenu(QStringLiteral("&Users"));
    popCustomerMenu = new QMenu(this);
    for (QAction *a : actions) {
        menuUsers->addAction(a);
        ToolBar->addAction(a);
        popCustomerMenu->addAction(a);
    }
    connect(lvUsers, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { popCustomerMenu->popup(lvUsers->viewport()->mapToGlobal(pos)); });
    connect(lvUsers, &QTreeWidget::itemSelectionChanged, this, &TdlgManageUsers::lvUsersChange);
    // The double-click calls the edit handler directly rather than triggering actnEditCustomer.
    connect(lvUsers, &QTreeWidget::itemDoubleClicked, this, &TdlgManageUsers::actnEditCustomerExecute);
    resize(525, 395);
    // Empty Deleted Items stays disabled until FillList has checked the database.
    SetTrashActions(false);
}

bool TdlgManageUsers::Execute(bool metricUnits)
{
    MetricUnits = metricUnits;
    // Cleared first so a cancelled run reports -1 rather than an earlier choice.
    SelectedUserKey = -1;
    ShowDeleted = false;
    FillList();
    const bool ok = Prompter().RunDialog(this) == QDialog::Accepted;
    if (ok)
        SelectedUserKey = SelectedItemKey();
    return ok;
}

bool TdlgManageUsers::HasDeletedUsers()
{
    DBase->Query(QStringLiteral("SELECT USERKEY, TRASHED from USER_INFO where TRASHED=1;"));
    // The first trashed row counts only if its USERKEY reads as 0 or more.
    const bool has = !DBase->Eof() && DBase->FieldAsInteger(QStringLiteral("USERKEY"), -1) >= 0;
    DBase->CloseQuery();
    return has;
}

void TdlgManageUsers::SetTrashActions(bool hasDeleted)
{
    // The trash action's data follows the ImageRole numbering: 1 when deleted persons exist, 0
    // otherwise.
    actnOpenCustomerTrash->setData(hasDeleted ? 1 : 0);
    actnOpenCustomerTrash->setIcon(ImageIcon(this, hasDeleted ? 1 : 0));
    actnEmptyCustomerTrash->setEnabled(hasDeleted);
    // With nothing in the trash the view falls back to live persons.
    if (!hasDeleted)
        ShowDeleted = false;
}

void TdlgManageUsers::FillList()
{
    // Checked before the query, so ShowDeleted is already reset for an empty trash before rows are
    // filtered.
    SetTrashActions(HasDeletedUsers());
    lvUsers->clear();
    lvUsers->setColumnCount(3);
    lvUsers->setHeaderLabels({QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Trainer")});
    lvUsers->setColumnWidth(0, 50);
    lvUsers->setColumnWidth(1, 200);
    lvUsers->setColumnWidth(2, 50);

    bool metDeleted = false;
    TPatientData person;
    DBase->Query(QStringLiteral("SELECT USERKEY, FNAME, LNAME, MINITIAL, ISTRAINER, TRASHED from USER_INFO;"));
    while (!DBase->Eof()) {
        person.LoadFromDataBase(-2);
        // Every row counts toward metDeleted whatever the view, so the trash state comes from the
        // whole table.
        metDeleted = metDeleted || person.TRASHED;
        // Only rows matching the current view are listed: trashed ones in the trash view, live
        // ones otherwise.
        if (person.TRASHED == ShowDeleted) {
            auto *item = new QTreeWidgetItem(lvUsers);
            item->setText(0, QString::number(person.USERKEY));
            item->setText(1, person.DisplayName(true));
            item->setText(2, person.ISTRAINER ? QStringLiteral("X") : QString());
            const int image = ShowDeleted ? 0 : (person.ISTRAINER ? 2 : 3);
            item->setData(0, KeyRole, person.USERKEY);
            item->setData(0, ImageRole, image);
            item->setIcon(0, ImageIcon(this, image));
        }
        DBase->Next();
    }
    DBase->CloseQuery();
    SetTrashActions(metDeleted);
    actnNewCustomer->setEnabled(!ShowDeleted);
    // Re-evaluates Edit, Delete and Restore for the rebuilt list, whose selection clear() removed.
    lvUsersChange();
}

int TdlgManageUsers::SelectedItemKey() const
{
    const QList<QTreeWidgetItem *> selected = lvUsers->selectedItems();
    // With single selection the first item is the only one; KeyRole holds the person's USERKEY.
    return selected.isEmpty() ? -1 : selected.first()->data(0, KeyRole).toInt();
}

void TdlgManageUsers::RunCustomerDialog()
{
    TNewCustDlg &dialog = CustomerDialog();
    if (dialog.Execute(MetricUnits)) {
        // Only a confirmed dialog changes the unit choice that Execute's caller sees.
        MetricUnits = dialog.MetricUnits;
        dialog.StoreCustomer();
    }
    // The list is rebuilt even after Cancel.
    FillList();
}

void TdlgManageUsers::actnNewCustomerExecute()
{
    TPatientData &customer = CustomerDialog().Customer;
    // Clearing the shared record first stops fields of a previously edited person from carrying
    // over into the new one.
    customer.Clear();
    customer.USERKEY = -2;
    customer.ISTRAINER = false;
    RunCustomerDialog();
}

void TdlgManageUsers::actnEditCustomerExecute()
{
    const int key = SelectedItemKey();
    // Keys of 0 or below, including -1 for no selection, are ignored.
    if (key <= 0)
        return;
    CustomerDialog().Customer.LoadFromDataBase(key);
    RunCustomerDialog();
}

TNewCustDlg &TdlgManageUsers::CustomerDialog()
{
    // The customer dialog is fetched from this window's dialog owner rather than built here, so
    // new and edit runs share whatever instance it returns.
    return TDialogOwner::Of(this).Dialog<TNewCustDlg>();
}

bool TdlgManageUsers::LoadSelectedPerson(TPatientData &person) const
{
    const int key = SelectedItemKey();
    if (key < 1)
        return false;
    person.LoadFromDataBase(key);
    return true;
}

void TdlgManageUsers::actnDeleteCustomerExecute()
{
    TPatientData person;
    if (!LoadSelectedPerson(person))
        return;
    // Deleting has two stages: a live person is only marked trashed, while a person already in the
    // trash is removed from the database.
    const bool done = person.TRASHED ? person.DeleteFromDataBase(person.USERKEY) : person.SetTrashed(true);
    // The list is refreshed before any failure message, so it shows the database as it now is.
    FillList();
    if (!done)
        ShowDatabaseFailure(this, QStringLiteral("The person could not be deleted."));
}

void TdlgManageUsers::actnRestoreCustomerExecute()
{
    TPatientData person;
    if (!LoadSelectedPerson(person))
        return;
    // Restoring a person who is not trashed counts as done without touching the database.
    const bool done = !person.TRASHED || person.SetTrashed(false);
    FillList();
    if (!done)
        ShowDatabaseFailure(this, QStringLiteral("The person could not be restored."));
}

void TdlgManageUsers::actnOpenCustomerTrashExecute()
{
    // Toggles between the two views; FillList switches back to live persons if the trash is empty.
    ShowDeleted = !ShowDeleted;
    FillList();
}

void TdlgManageUsers::actnEmptyCustomerTrashExecute()
{
    // A temporary record issues the purge of all trashed persons.
    const bool done = TPatientData().EmptyTrash();
    FillList();
    if (!done)
        ShowDatabaseFailure(this, QStringLiteral("The deleted persons could not be removed; they are still in Deleted Items."));
}

void TdlgManageUsers::actnCloseExecute()
{
    // Close accepts, so Execute returns true and reports the selection.
    accept();
}

void TdlgManageUsers::lvUsersChange()
{
    const bool selected = !lvUsers->selectedItems().isEmpty();
    actnDeleteCustomer->setEnabled(selected);
    // Restore works only in the trash view and Edit only in the live view; Delete works in both,
    // trashing or purging.
    actnRestoreCustomer->setEnabled(selected && ShowDeleted);
    actnEditCustomer->setEnabled(selected && !ShowDeleted);
}
