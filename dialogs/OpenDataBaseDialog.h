#pragma once

#include <QDialog>
#include <QList>
#include <functional>
#include <optional>

class QAction;
class QComboBox;
class QMenu;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TPatientInformation;
class TRecordsHost;

// "Browse Records": the stored tests in a tree by customer, trainer, day, device or category,
// with the trash view, and the commands on the selected tests; import and export are the
// window's, through the records host.
class TdlgOpenDataBase : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgOpenDataBase(QWidget *parent = nullptr);

    // True when closed with OK on a test; SelectedTestKey is then its TESTKEY.
    bool Execute();

    // What a node carries: a test's TESTKEY, or one of these.
    static constexpr int GroupNode = -5;
    static constexpr int DeletedItemsNode = -25;
    static constexpr int NumberRole = 0x0100;

    bool HasDeletedTests();
    // The fills by the position of eSortBy (0 None .. 5 Category).
    void FillUnsorted();
    void FillByCustomer();
    void FillByTrainer();
    void FillByDate();
    void FillByUnit();
    void FillByCategory();

    void actnUpdateSortExecute();
    void actnUpdateButtonsBySelectionExecute();
    void tvDBaseChange();
    void tvDBaseDblClick(QTreeWidgetItem *item);
    void actnOpenTestExecute();
    void actnImportTestsExecute();
    void actnExportTestsExecute();
    void actnDeleteExecute();
    void actnRestoreItemExecute();
    void actnShowTrashExecute();
    void actnEmptyTrashExecute();
    void actnCompareTestsExecute();
    void actnCloseExecute();

    // The selected nodes in the order the user selected them.
    const QList<QTreeWidgetItem *> &SelectionOrder() const { return m_selectionOrder; }
    // The node the commands act on (the current one when it is selected), or none.
    QTreeWidgetItem *SelectedNode() const;
    // The tests the selection stands for, in selection order: the selected tests and the
    // tests of the selected groups.
    QList<int> SelectedTestKeys() const;
    static int NodeNumber(const QTreeWidgetItem *item);

    int SelectedTestKey = -1;
    bool ShowDeleted = false;

    QComboBox *eSortBy;
    QTreeWidget *tvDBase;
    QToolBar *ToolBar;
    QMenu *popRecordMenu;
    QAction *actnOpenTest;
    QAction *actnImportTests;
    QAction *actnExportTests;
    QAction *actnDelete;
    QAction *actnRestoreItem;
    QAction *actnShowTrash;
    QAction *actnEmptyTrash;
    QAction *actnCompareTests;
    QAction *actnClose;
    QAction *actnUpdateSort;
    QAction *actnUpdateButtonsBySelection;

protected:
    // Enter opens the test, the Delete key deletes what is selected.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Row;
    // Refills after a change of the stored tests: the groups that were open stay open and the
    // list keeps its place.
    void RefillKeepingView();
    // Makes the change to each of the tests, refills and reports the tests the database
    // refused, saying they could not be done ("deleted").
    void ChangeTests(const QList<int> &keys, const char *done, const std::function<bool(TPatientInformation &)> &change);
    // The texts a fill needs beside the node text and the keys.
    enum class RowParts { Keys, WithDay, WithUnit };
    // The window's import and export; none when the owner offers none.
    TRecordsHost *Host();
    void TrackSelection();
    // The listed rows of the current view, in key order.
    QList<Row> ReadRows(RowParts parts);
    // Where the fills put their top nodes: the tree, or "Deleted Items" in the trash view.
    QTreeWidgetItem *Root();
    void AddTopNodes(const QList<QTreeWidgetItem *> &nodes);

    QList<QTreeWidgetItem *> m_selectionOrder;
    QTreeWidgetItem *m_deletedRoot = nullptr;
    // Whether the last list view's scan met a test in the trash; none when no such scan ran.
    std::optional<bool> m_deletedSeen;
};
