#pragma once

#include <QDialog>

class QAction;
class QMenu;
class QTreeWidget;
class QToolBar;
class TNewCustDlg;
class TPatientData;

// "Manage Records": every customer and trainer, with the trash view.
class TdlgManageUsers : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgManageUsers(QWidget *parent = nullptr);

    // True when closed with OK; SelectedUserKey is then the chosen person's key, or -1.
    // MetricUnits starts as metricUnits and takes the unit choice of every customer dialog
    // confirmed meanwhile.
    bool Execute(bool metricUnits);
    void FillList();
    bool HasDeletedUsers();

    void actnNewCustomerExecute();
    void actnEditCustomerExecute();
    void actnDeleteCustomerExecute();
    void actnRestoreCustomerExecute();
    void actnOpenCustomerTrashExecute();
    void actnEmptyCustomerTrashExecute();
    void actnCloseExecute();
    void lvUsersChange();

    // The key of the selected item, -1 without one.
    int SelectedItemKey() const;

    int SelectedUserKey = -1;
    bool ShowDeleted = false;
    bool MetricUnits = false;

    // Item data: the person's key, and the image number (0 in the trash view, 2 trainer,
    // 3 customer); the trash action's image number is kept the same way.
    static constexpr int KeyRole = 0x0100;
    static constexpr int ImageRole = 0x0101;

    QTreeWidget *lvUsers;
    QToolBar *ToolBar;
    QMenu *menuUsers;
    QMenu *popCustomerMenu;
    QAction *actnNewCustomer;
    QAction *actnEditCustomer;
    QAction *actnDeleteCustomer;
    QAction *actnRestoreCustomer;
    QAction *actnOpenCustomerTrash;
    QAction *actnEmptyCustomerTrash;
    QAction *actnClose;

private:
    void SetTrashActions(bool hasDeleted);
    // Runs the customer dialog on its prepared record and stores it on OK.
    void RunCustomerDialog();
    TNewCustDlg &CustomerDialog();
    // The selected person (key 1 or more) read from the database; false without one.
    bool LoadSelectedPerson(TPatientData &person) const;
};
