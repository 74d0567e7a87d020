#include "BrowserFixture.h"

#include "dialogs/DialogCompareResults.h"

#include "platform/core/EventLoopWait.h"
#include "platform/core/NumberFormat.h"

#include <QAction>
#include <QFileInfo>
#include <QComboBox>
#include <QDir>
#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTemporaryDir>

namespace {

using OpenDataBaseTest = BrowserFixture;

const char *const A = "7-000001 Treadmill 2026-03-05 02:30 pm";
const char *const B = "7-000002 Cycle 2026-03-05 09:05 am";
const char *const C = "12-000003 RMR 2026-03-07 08:00 am";
const char *const D = "12-000004 Step 2026-02-01 05:45 pm";
const char *const E = "7-000005 Other 2026-03-07 08:10 pm";

// Every grouping with its node texts and order: the tests of a group in time order, units in
// number order; the test whose persons and category were purged, and the serial number that
// reads like SQL, are listed in their own groups.
TEST_F(OpenDataBaseTest, ListsEveryTestInEveryGrouping)
{
    auto t = [&](const char *text, int test) { return QStringLiteral("  ") + QString::fromLatin1(text) + FormatC("#%d", keys[test]); };
    auto tt = [&](const char *text, int test) { return QStringLiteral("  ") + t(text, test); };
    const struct {
        int sort;
        QStringList tree;
    } cases[] = {
        {0, {t(A, 0).mid(2), t(B, 1).mid(2), t(C, 2).mid(2), t(D, 3).mid(2), t(E, 4).mid(2)}},
        {1, {"-----#-5", t(D, 3), t(E, 4), "Lee, Ann Q#-5", t(A, 0), t(C, 2), "Zed, Cy R#-5", t(B, 1)}},
        {2, {"-----#-5", t(D, 3), t(B, 1), t(E, 4), "Ames, Bob T#-5", t(A, 0), t(C, 2)}},
        {3, {"Mar 07, 2026#-5", t(C, 2), t(E, 4), "Mar 05, 2026#-5", t(A, 0), t(B, 1), "Feb 01, 2026#-5", t(D, 3)}},
        {4, {"1 OR 1=1#-5", t(E, 4), "7#-5", t(B, 1), t(A, 0), "12#-5", t(D, 3), t(C, 2)}},
        {5,
         {"None#-5", "  -----#-5", tt(D, 3), tt(E, 4), "  Zed, Cy R#-5", tt(B, 1), "Runners#-5", "  Lee, Ann Q#-5",
          tt(A, 0), tt(C, 2)}},
    };
    Browser().ShowDeleted = false;
    for (const auto &c : cases) {
        Browser().eSortBy->setCurrentIndex(c.sort);
        Browser().actnUpdateSortExecute();
        EXPECT_EQ(Tree(), c.tree) << "sort " << c.sort;
    }
    EXPECT_FALSE(Browser().actnEmptyTrash->isEnabled());
    EXPECT_EQ(Browser().actnShowTrash->data().toInt(), 0);
    // Without deleted tests the trash view does not come on.
    Browser().actnShowTrash->trigger();
    EXPECT_FALSE(Browser().ShowDeleted);
    EXPECT_FALSE(Browser().actnShowTrash->isChecked());
}

// Stored times in the database's own form and in older forms give one node text and day.
TEST_F(OpenDataBaseTest, ReadsStoredTimesOfEveryForm)
{
    const struct {
        const char *stored, *text, *day;
    } cases[] = {
        {"2026-03-05 00:05:00", "7-000001 Treadmill 2026-03-05 12:05 am", "Mar 05, 2026"},
        {"2026-03-05 12:05:00", "7-000001 Treadmill 2026-03-05 12:05 pm", "Mar 05, 2026"},
        {"2026/03/06 14.30.00", "7-000001 Treadmill 2026-03-06 02:30 pm", "Mar 06, 2026"},
        {"2026-03-04", "7-000001 Treadmill 2026-03-04 12:00 am", "Mar 04, 2026"},
    };
    Browser().ShowDeleted = false;
    Browser().eSortBy->setCurrentIndex(3);
    for (const auto &c : cases) {
        ASSERT_EQ(DBase->Exec(QStringLiteral("UPDATE TEST_RESULTS SET TESTTIME=? WHERE TESTKEY=?;"), false,
                              {QString::fromLatin1(c.stored), keys[0]}),
                  1);
        Browser().actnUpdateSortExecute();
        QTreeWidgetItem *node = Find(QString::fromLatin1(c.text));
        ASSERT_NE(node, nullptr) << c.stored;
        EXPECT_EQ(node->text(0), QString::fromLatin1(c.text));
        ASSERT_NE(node->parent(), nullptr);
        EXPECT_EQ(node->parent()->text(0), QString::fromLatin1(c.day)) << c.stored;
    }
}

// Trash, restore and purge by test and by group; purging takes the samples and levels along.
TEST_F(OpenDataBaseTest, TrashRestoreAndPurge)
{
    Browser().eSortBy->setCurrentIndex(1);
    Browser().ShowDeleted = false;
    Browser().actnUpdateSortExecute();

    // Cancel leaves the test; OK trashes it, and the customer's group keeps only C.
    Select({QString::fromLatin1(A)});
    prompter.answers = {PromptCancel, PromptOk};
    Browser().actnDelete->trigger();
    EXPECT_EQ(prompter.asked.last().text, QStringLiteral("Delete this test?"));
    EXPECT_NE(Find(QString::fromLatin1(A)), nullptr);
    Browser().actnDelete->trigger();
    EXPECT_EQ(Find(QString::fromLatin1(A)), nullptr);
    EXPECT_TRUE(Browser().actnEmptyTrash->isEnabled());
    EXPECT_EQ(Browser().actnShowTrash->data().toInt(), 1);

    // The trash view: Restore on, Open, Export and Import off.
    Browser().actnShowTrash->trigger();
    EXPECT_TRUE(Browser().ShowDeleted);
    EXPECT_TRUE(Browser().actnShowTrash->isChecked());
    EXPECT_EQ(Tree(), (QStringList{"Deleted Items#-25", "  Lee, Ann Q#-5", FormatC("    %s#%d", A, keys[0])}));
    Select({QString::fromLatin1(A)});
    EXPECT_TRUE(Browser().actnRestoreItem->isEnabled());
    EXPECT_FALSE(Browser().actnOpenTest->isEnabled());
    EXPECT_FALSE(Browser().actnExportTests->isEnabled());
    EXPECT_FALSE(Browser().actnImportTests->isEnabled());
    Select({QStringLiteral("Deleted Items")});
    EXPECT_FALSE(Browser().actnDelete->isEnabled());

    // Restoring the last deleted test ends the trash view by itself.
    Select({QString::fromLatin1(A)});
    Browser().actnRestoreItem->trigger();
    EXPECT_FALSE(Browser().ShowDeleted);
    EXPECT_NE(Find(QString::fromLatin1(A)), nullptr);

    // A group: all its tests go to the trash, then, from the trash view, for good.
    Select({QStringLiteral("-----")});
    prompter.answers = {PromptOk};
    Browser().actnDelete->trigger();
    EXPECT_EQ(prompter.asked.last().text, QStringLiteral("Delete all tests for '-----'?"));
    EXPECT_EQ(Find(QString::fromLatin1(D)), nullptr);
    EXPECT_EQ(Find(QString::fromLatin1(E)), nullptr);
    Browser().actnShowTrash->trigger();
    Select({QStringLiteral("-----")});
    prompter.answers = {PromptOk};
    Browser().actnDelete->trigger();
    for (int k : {keys[3], keys[4]})
        for (const char *table : {"TEST_RESULTS", "TIMED_15_SEC_DATA_TABLE", "METABOLIC_LEVEL_TABLE"})
            EXPECT_EQ(Rows(table, k), 0) << table;
    EXPECT_GT(Rows("TIMED_15_SEC_DATA_TABLE", keys[0]), 0);
    EXPECT_GT(Rows("METABOLIC_LEVEL_TABLE", keys[0]), 0);

    // One test in the trash is asked about as a purge; Empty Deleted Items takes the rest.
    Select({QString::fromLatin1(B)});
    prompter.answers = {PromptOk};
    Browser().actnDelete->trigger();
    Select({QString::fromLatin1(C)});
    prompter.answers = {PromptOk};
    Browser().actnDelete->trigger();
    Browser().actnShowTrash->trigger();
    Select({QString::fromLatin1(C)});
    prompter.answers = {PromptCancel};
    Browser().actnDelete->trigger();
    EXPECT_EQ(prompter.asked.last().text, QStringLiteral("Permanently delete this test?"));
    EXPECT_EQ(Rows("TEST_RESULTS", keys[2]), 1);
    prompter.answers = {PromptCancel, PromptOk};
    Browser().actnEmptyTrash->trigger();
    EXPECT_EQ(Rows("TEST_RESULTS", keys[1]), 1);
    Browser().actnEmptyTrash->trigger();
    EXPECT_EQ(prompter.asked.last().text, QStringLiteral("Permanently delete all deleted items?"));
    for (int k : {keys[1], keys[2]})
        for (const char *table : {"TEST_RESULTS", "TIMED_15_SEC_DATA_TABLE", "METABOLIC_LEVEL_TABLE"})
            EXPECT_EQ(Rows(table, k), 0) << table;
    EXPECT_FALSE(Browser().ShowDeleted);
    EXPECT_EQ(Tree(), (QStringList{"Lee, Ann Q#-5", FormatC("  %s#%d", A, keys[0])}));
}

// A category group holds customer groups: deleting it trashes nothing.
TEST_F(OpenDataBaseTest, DeletingACategoryGroupTrashesNothing)
{
    Browser().eSortBy->setCurrentIndex(5);
    Browser().actnUpdateSortExecute();
    Select({QStringLiteral("Runners")});
    prompter.answers = {PromptOk};
    Browser().actnDelete->trigger();
    EXPECT_FALSE(Browser().HasDeletedTests());
    Select({QStringLiteral("Lee, Ann Q")});
    prompter.answers = {PromptOk};
    Browser().actnDelete->trigger();
    EXPECT_EQ(DBase->Exec(QStringLiteral("SELECT COUNT(*) FROM TEST_RESULTS WHERE TRASHED=?;"), true, {1}), 2);
}

// Compare needs two tests that are not RMR among the selection.
TEST_F(OpenDataBaseTest, CompareNeedsTwoExerciseTests)
{
    Browser().eSortBy->setCurrentIndex(0);
    Browser().actnUpdateSortExecute();
    const struct {
        QStringList selection;
        bool compare;
    } cases[] = {
        {{}, false},
        {{A}, false},
        {{A, C}, false},
        {{C, B}, false},
        {{C, A, B}, true},
        {{A, B, D, E}, true},
    };
    for (const auto &c : cases) {
        Select(c.selection);
        EXPECT_EQ(Browser().actnCompareTests->isEnabled(), c.compare) << c.selection.join(',').toStdString();
        EXPECT_EQ(Browser().actnDelete->isEnabled(), !c.selection.isEmpty());
    }
    // The comparison gets the exercise tests in selection order, the RMR test left out.
    QStringList compared;
    Answer<TdlgCompareTests>([&](TdlgCompareTests *d) {
        for (int k = 1; k <= d->TestCount; ++k)
            compared << d->CellText(k, 0);
        return int(QDialog::Accepted);
    });
    Select({E, C, A, B, D});
    Browser().actnCompareTests->trigger();
    // Newest first: E (Mar 7; its text serial reads as 1), A (Mar 5 pm), B (Mar 5 am), D (Feb 1).
    EXPECT_EQ(compared, (QStringList{"1-000005", "7-000001", "7-000002", "12-000004"}));
}

// The Open command of the main window opens the test chosen in the browser, by Open or by a
// double click (which also opens a deleted test).
TEST_F(OpenDataBaseTest, OpenCommandOpensTheChosenTest)
{
    Answer<TdlgOpenDataBase>([&](TdlgOpenDataBase *d) {
        d->tvDBase->setCurrentItem(Find(QString::fromLatin1(B)));
        d->actnOpenTest->trigger();
        return d->result();
    });
    form->actnOpenDataBase->trigger();
    EXPECT_EQ(form->OpenTest().Test().TESTKEY, keys[1]);
    EXPECT_TRUE(form->OpenTest().Loaded());

    ASSERT_TRUE(form->CloseCurrentTest(false));
    Trash(keys[3]);
    answers.clear();
    Answer<TdlgOpenDataBase>([&](TdlgOpenDataBase *d) {
        d->setResult(QDialog::Rejected);
        d->actnShowTrash->trigger();
        d->tvDBase->setCurrentItem(Find(QString::fromLatin1(D)));
        d->actnOpenTest->trigger();   // refused in the trash view
        EXPECT_NE(d->result(), int(QDialog::Accepted));
        d->tvDBaseDblClick(Find(QString::fromLatin1(D)));
        return d->result();
    });
    form->actnOpenDataBase->trigger();
    EXPECT_EQ(form->OpenTest().Test().TESTKEY, keys[3]);

    // Closing without a choice opens nothing; a group is no test.
    ASSERT_TRUE(form->CloseCurrentTest(false));
    answers.clear();
    Answer<TdlgOpenDataBase>([&](TdlgOpenDataBase *d) {
        d->tvDBase->setCurrentItem(Find(QStringLiteral("Lee, Ann Q")));
        d->accept();
        return d->result();
    });
    form->actnOpenDataBase->trigger();
    EXPECT_FALSE(form->OpenTest().Loaded());
}

// Export writes the selected test to a file; importing it back stores a copy beside it.
TEST_F(OpenDataBaseTest, ExportsAndImportsTestFiles)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("a.rz3"));
    Browser().eSortBy->setCurrentIndex(4);
    Browser().actnUpdateSortExecute();
    Select({QString::fromLatin1(A)});
    prompter.saveFileNames = {path};
    Browser().actnExportTests->trigger();
    auto t = std::make_unique<TPatientInformation>();
    ASSERT_TRUE(QFileInfo::exists(path));
    t->LoadFromFile(path);
    EXPECT_EQ(t->TestIdKey(), QStringLiteral("7-000001"));
    EXPECT_EQ(t->TestRecord.Samples, 90);

    prompter.openFileNames = {{path}};
    prompter.answers = {PromptNo};   // "alread exists": store another copy
    Browser().actnImportTests->trigger();
    const auto groups = Browser().tvDBase->findItems(QStringLiteral("7"), Qt::MatchExactly);
    QTreeWidgetItem *unit7 = groups.isEmpty() ? nullptr : groups.first();
    ASSERT_NE(unit7, nullptr);
    ASSERT_EQ(unit7->childCount(), 3);
    EXPECT_EQ(unit7->child(1)->text(0), unit7->child(2)->text(0));
}

// Delete and Restore act on every selected test and say how many; a selected group stands
// for its tests.
TEST_F(OpenDataBaseTest, DeleteAndRestoreActOnEverySelectedTest)
{
    Browser().eSortBy->setCurrentIndex(1);
    Browser().ShowDeleted = false;
    Browser().actnUpdateSortExecute();
    auto trashed = [&] { return DBase->Exec(QStringLiteral("SELECT COUNT(*) FROM TEST_RESULTS WHERE TRASHED=1;"), true); };

    Select({QString::fromLatin1(A), QString::fromLatin1(B), QString::fromLatin1(E)});
    prompter.answers = {PromptCancel, PromptOk};
    Browser().actnDelete->trigger();
    EXPECT_EQ(prompter.asked.last().text, QStringLiteral("Delete the 3 selected tests?"));
    EXPECT_EQ(trashed(), 0);
    Browser().actnDelete->trigger();
    EXPECT_EQ(trashed(), 3);
    EXPECT_EQ(Tree(), (QStringList{"-----#-5", FormatC("  %s#%d", D, keys[3]), "Lee, Ann Q#-5",
                                   FormatC("  %s#%d", C, keys[2])}));

    // A group and a test of another group: the group's tests and that one.
    Select({QStringLiteral("-----"), QString::fromLatin1(C)});
    prompter.answers = {PromptOk};
    Browser().actnDelete->trigger();
    EXPECT_EQ(prompter.asked.last().text, QStringLiteral("Delete the 2 selected tests?"));
    EXPECT_EQ(trashed(), 5);

    // In the trash view: two restored at once, then two purged at once.
    Browser().actnShowTrash->trigger();
    Select({QString::fromLatin1(A), QString::fromLatin1(B)});
    Browser().actnRestoreItem->trigger();
    EXPECT_EQ(trashed(), 3);
    Select({QString::fromLatin1(C), QString::fromLatin1(D)});
    prompter.answers = {PromptOk};
    Browser().actnDelete->trigger();
    EXPECT_EQ(prompter.asked.last().text, QStringLiteral("Permanently delete the 2 selected tests?"));
    EXPECT_EQ(DBase->Exec(QStringLiteral("SELECT COUNT(*) FROM TEST_RESULTS;"), true), 3);
    EXPECT_EQ(Rows("TIMED_15_SEC_DATA_TABLE", keys[2]), 0);
}

void PressKey(QWidget *w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

// Enter opens the test the cursor is on; the Delete key deletes what is selected.
TEST_F(OpenDataBaseTest, EnterOpensAndDeleteKeyDeletes)
{
    Browser().eSortBy->setCurrentIndex(0);
    Browser().ShowDeleted = false;
    Browser().actnUpdateSortExecute();
    Select({QString::fromLatin1(B)});
    prompter.answers = {PromptOk};
    PressKey(Browser().tvDBase, Qt::Key_Delete);
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].text, QStringLiteral("Delete this test?"));
    EXPECT_EQ(Find(QString::fromLatin1(B)), nullptr);

    Browser().setResult(QDialog::Rejected);
    Select({QString::fromLatin1(C)});
    PressKey(Browser().tvDBase, Qt::Key_Return);
    EXPECT_EQ(Browser().result(), int(QDialog::Accepted));
    EXPECT_EQ(TdlgOpenDataBase::NodeNumber(Browser().SelectedNode()), keys[2]);
}

// After a delete and after a restore the open groups stay open and the list stays where it
// was scrolled to.
TEST_F(OpenDataBaseTest, KeepsOpenGroupsAndPlaceAfterDeleteAndRestore)
{
    for (int i = 0; i < 50; ++i)
        keys << Store({9, 100 + i, 2, 2025, 1 + i / 28, 1 + i % 28, 10, 0, 1, 2, 1, true});
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(Trash(keys[5 + i]));
    Browser().eSortBy->setCurrentIndex(1);
    Browser().ShowDeleted = false;
    Browser().actnUpdateSortExecute();
    Browser().resize(494, 300);
    Browser().show();
    QTreeWidget *tree = Browser().tvDBase;
    for (const char *group : {"-----", "Lee, Ann Q"})
        Find(QString::fromLatin1(group))->setExpanded(true);
    WaitProcessingEvents(30);
    QScrollBar *bar = tree->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 10);
    auto openGroups = [&] {
        QStringList open;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->isExpanded())
                open << tree->topLevelItem(i)->text(0);
        return open;
    };
    const QStringList open = openGroups();
    // Selecting scrolls to the test; the user then scrolls on.
    Select({QString::fromLatin1(D)});
    bar->setValue(bar->maximum() / 2);
    const int scrolled = bar->value();
    prompter.answers = {PromptOk};
    Browser().actnDelete->trigger();
    EXPECT_EQ(Find(QString::fromLatin1(D)), nullptr);
    EXPECT_EQ(openGroups(), open);
    EXPECT_EQ(bar->value(), scrolled);

    // In the trash view, restoring one of several keeps the place as well.
    Browser().actnShowTrash->trigger();
    Select({QString::fromLatin1(D)});
    bar->setValue(bar->maximum());
    const int inTrash = bar->value();
    ASSERT_GT(inTrash, 0);
    Browser().actnRestoreItem->trigger();
    EXPECT_TRUE(Browser().ShowDeleted);
    EXPECT_EQ(bar->value(), std::min(inTrash, bar->maximum()));
    EXPECT_GT(bar->value(), 0);
    Browser().hide();
}

// A purge the database refuses (a full disk) is reported, and the deleted tests stay.
TEST_F(OpenDataBaseTest, FailedEmptyDeletedItemsIsReported)
{
    ASSERT_TRUE(Trash(keys[0]));
    ASSERT_GE(DBase->Exec(QStringLiteral("CREATE TRIGGER FULL_DISK BEFORE DELETE ON TEST_RESULTS "
                                         "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;")),
              0);
    Browser().ShowDeleted = false;
    Browser().actnUpdateSortExecute();
    prompter.answers = {PromptOk};
    Browser().actnEmptyTrash->trigger();
    ASSERT_EQ(prompter.asked.size(), 2);
    EXPECT_EQ(prompter.asked[1].kind, PromptKind::Error);
    EXPECT_EQ(prompter.asked[1].text, QStringLiteral("The deleted tests could not be removed; they are still in "
                                                     "Deleted Items.\n\ndatabase or disk is full"));
    EXPECT_EQ(Rows("TEST_RESULTS", keys[0]), 1);
    EXPECT_GT(Rows("TIMED_15_SEC_DATA_TABLE", keys[0]), 0);
    EXPECT_TRUE(Browser().actnEmptyTrash->isEnabled());

    // The same for one test deleted for good.
    Browser().actnShowTrash->trigger();
    Select({QString::fromLatin1(A)});
    prompter.answers = {PromptOk};
    Browser().actnDelete->trigger();
    EXPECT_TRUE(prompter.asked.last().text.startsWith(QStringLiteral("The test could not be deleted.")));
    EXPECT_EQ(Rows("TEST_RESULTS", keys[0]), 1);
}

} // namespace

namespace {

// Pictures of the browser for looking at by eye: run with PULSAVO_SCREENSHOT_DIR set.
TEST_F(OpenDataBaseTest, SavesBrowserPictures)
{
    const QString dir = qEnvironmentVariable("PULSAVO_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "PULSAVO_SCREENSHOT_DIR not set";
    Answer<TdlgOpenDataBase>([&](TdlgOpenDataBase *d) {
        d->show();
        const struct {
            int sort;
            bool trash;
            const char *name;
        } shots[] = {{1, false, "browser-customer"}, {3, false, "browser-date"}, {5, false, "browser-category"},
                     {1, true, "browser-trash"}};
        for (const auto &s : shots) {
            d->eSortBy->setCurrentIndex(s.sort);
            if (s.trash) {
                Trash(keys[0]);
                d->actnShowTrash->trigger();
            }
            d->tvDBase->expandAll();
            if (QTreeWidgetItem *item = Find(QString::fromLatin1(A)))
                d->tvDBase->setCurrentItem(item);
            WaitProcessingEvents(150);
            d->grab().save(QDir(dir).filePath(QString::fromLatin1(s.name) + QStringLiteral(".png")));
        }
        d->hide();
        return int(QDialog::Rejected);
    });
    Browser().Execute();
}

} // namespace
