/*
 * Drives the workout library browser, the workout designer and the step dialog through a main
 * window whose dialogs are answered by queued steps. Workouts are files in the Plans folder under
 * the fixture's folder. The tests check listing, type filtering and preview, file names for new
 * and copied workouts, refusal of files that cannot be used, step editing by clicks on the
 * designer's chart, chart captions and the step dialog's time limits. The helpers read the
 * browser's rows and filter entries into string lists so that whole views compare in one
 * assertion.
 */
#include "workouts/WorkOutDesignerDialog.h"
#include "workouts/WorkOutPlanSetupDialog2.h"
#include "workouts/WorkOutStepDialog.h"
#include "workouts/WorkoutBrowserDialog.h"

#include "ScriptedFormFixture.h"
#include "common/FileBytes.h"
#include "platform/ui/Chart.h"
#include "platform/ui/ChartStairs.h"
#include "platform/ui/EnglishUnitsSpinEdit.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QTreeWidget>
#include <QValueAxis>
#include <gtest/gtest.h>

namespace {
// One minute as a fraction of a day, the unit of chart times and of seriesPlanStepsClick.
constexpr double kMinute = 1.0 / 1440.0;

// Builds a one-step workout; the zone defaults to Low.
TSingleWorkoutPlan Workout(const QString &title, const QString &type, int seconds, int zone = wzLow)
{
    TSingleWorkoutPlan w;
    w.Title = title;
    w.Type = type;
    w.AddWorkoutStep(seconds, zone);
    return w;
}
}

class WorkoutLibraryFixture : public ScriptedFormFixture
{
protected:
    // The same dialog object is returned on each call, which is why the first test can read the
    // browser's state after it has closed.
    TdlgWorkoutBrowser &Browser() { return form->Dialog<TdlgWorkoutBrowser>(); }
    TdlgWorkPlan &Designer() { return form->Dialog<TdlgWorkPlan>(); }
    // With no name this gives the library folder itself, ending in a slash.
    QString Library(const QString &name = QString()) { return folder.filePath(QStringLiteral("Plans/")) + name; }
    void Save(const TSingleWorkoutPlan &w, const QString &name)
    {
        Browser();   // makes the library folder
        // ASSERT_TRUE in a void helper returns only from Save; the calling test goes on.
        ASSERT_TRUE(w.SaveWorkoutFile(Library(name)));
    }
    // Lists plain file names sorted by name, for comparison as a whole list.
    QStringList Files() { return QDir(Library()).entryList(QDir::Files, QDir::Name); }
    // Reads one column of the top-level rows in the order shown.
    static QStringList Column(TdlgWorkoutBrowser &b, int column)
    {
        QStringList t;
        for (int i = 0; i < b.WorkOutList->topLevelItemCount(); ++i)
            t << b.WorkOutList->topLevelItem(i)->text(column);
        return t;
    }
    static QStringList Filters(TdlgWorkoutBrowser &b)
    {
        QStringList t;
        for (int i = 0; i < b.cbFilterType->count(); ++i)
            t << b.cbFilterType->itemText(i);
        return t;
    }
};

TEST_F(WorkoutLibraryFixture, ListsTheLibraryWithItsTypesFilterAndPreview)
{
    Save(Workout("Intervals", "Cycle", 2700), "b.rzx");
    Save(Workout("Base", "cycle", 1800), "a.rzx");
    Save(Workout("Hills", "Run", 1230), "c.rzx");
    // The upper-case extension keeps this file out of the list, as the expected rows show.
    Save(Workout("Capitals", "Run", 600), "d.RZX");
    QFile odd(Library("e.rzx"));
    ASSERT_TRUE(odd.open(QIODevice::WriteOnly));
    // A file with an unknown section is still listed, with an empty title and time 0.
    odd.write("[OTHER]\r\nTitle=x\r\n");
    odd.close();

    Then<TdlgWorkoutBrowser>([this](TdlgWorkoutBrowser &b) {
        // Rows are ordered by title, so the unusable file's empty title comes first.
        EXPECT_EQ(Column(b, TdlgWorkoutBrowser::colTitle), (QStringList{"", "Base", "Hills", "Intervals"}));
        // The time column is in minutes: 1230 s, 20.5 minutes, shows as 21.
        EXPECT_EQ(Column(b, TdlgWorkoutBrowser::colTime), (QStringList{"0", "30", "21", "45"}));
        EXPECT_EQ(Column(b, TdlgWorkoutBrowser::colFilename), (QStringList{"e.rzx", "a.rzx", "c.rzx", "b.rzx"}));
        // "Cycle" and "cycle" share one entry here, while filtering by it is case-sensitive; the
        // empty type gets an entry of its own.
        EXPECT_EQ(Filters(b), (QStringList{"All", "cycle", "Run", ""}));
        EXPECT_FALSE(b.actnEditWorkout->isEnabled());
        EXPECT_TRUE(b.chartPlan1->isHidden());

        b.cbFilterType->setCurrentIndex(1);   // "cycle": the filter counts case
        EXPECT_EQ(Column(b, TdlgWorkoutBrowser::colTitle), (QStringList{"Base"}));
        b.cbFilterType->setCurrentIndex(2);
        EXPECT_EQ(Column(b, TdlgWorkoutBrowser::colTitle), (QStringList{"Hills"}));
        b.cbFilterType->setCurrentIndex(0);
        EXPECT_EQ(Column(b, TdlgWorkoutBrowser::colTitle).size(), 4);

        // Selecting loads the file into CurrentWorkout and the preview chart and enables the
        // per-file actions.
        b.SelectWorkoutFile(Library("b.rzx"));
        EXPECT_TRUE(b.actnCopyWorkout->isEnabled());
        EXPECT_FALSE(b.chartPlan1->isHidden());
        EXPECT_EQ(b.CurrentWorkout.Title, QStringLiteral("Intervals"));
        // One step plus the start point gives two points.
        EXPECT_EQ(b.Preview.Steps->Count(), 2);
        EXPECT_EQ(b.SelectedFile, Library("b.rzx"));
        return int(QDialog::Accepted);
    });
    // The action opens the browser, which runs the queued step above.
    form->actnDesignWorkout->trigger();
    EXPECT_TRUE(script.empty());
    // After Accept the selection loaded in the dialog is still there.
    EXPECT_EQ(Browser().CurrentWorkout.Title, QStringLiteral("Intervals"));

    // Every call starts empty, whatever was selected before.
    Then<TdlgWorkoutBrowser>([](TdlgWorkoutBrowser &b) {
        EXPECT_EQ(b.CurrentWorkout.StepCount(), 0);
        EXPECT_TRUE(b.chartPlan1->isHidden());
        return int(QDialog::Rejected);
    });
    // Execute returns false when the dialog is rejected.
    EXPECT_FALSE(Browser().Execute());
}

TEST_F(WorkoutLibraryFixture, NewWorkoutsGetFreeNamesFromTitleMinutesAndType)
{
    TdlgWorkoutBrowser &b = Browser();
    // Queues an answer for the designer: checks the default title, sets title and type, and adds a
    // 45-minute step, which puts 45 in the file name.
    auto design = [this](const QString &title, const QString &type) {
        Then<TdlgWorkPlan>([title, type](TdlgWorkPlan &d) {
            EXPECT_EQ(d.eTitle->text(), QStringLiteral("New Workout"));
            d.eTitle->setText(title);
            d.eType->setEditText(type);
            d.Workout.AddWorkoutStep(2700, wzMod);
            return int(QDialog::Accepted);
        });
    };
    // A filter is chosen first; after each save the list goes back to All.
    b.cbFilterType->addItem(QStringLiteral("Cycle"));
    b.cbFilterType->setCurrentIndex(1);
    design("Intervals", "Cycle");
    b.actnNewWorkout->trigger();
    design("Intervals", "Cycle");
    b.actnNewWorkout->trigger();
    design("", "");
    b.actnNewWorkout->trigger();
    // Names are title, minutes and type; a taken name gets " (n)" before the extension starting at
    // 0, and an empty title and type become "NoName" and "None".
    EXPECT_EQ(Files(), (QStringList{"Intervals 45 Cycle (0).rzx", "Intervals 45 Cycle.rzx", "NoName 45 None.rzx"}));
    EXPECT_EQ(b.SelectedFile, Library("NoName 45 None.rzx"));
    EXPECT_EQ(b.WorkOutList->selectedItems().size(), 1);
    EXPECT_EQ(b.cbFilterType->currentIndex(), 0);
    // The filter list is rebuilt from the library, so the NoName workout's empty type appears.
    EXPECT_EQ(Filters(b), (QStringList{"All", "Cycle", ""}));

    // Cancel writes nothing.
    Then<TdlgWorkPlan>([](TdlgWorkPlan &) { return int(QDialog::Rejected); });
    b.actnNewWorkout->trigger();
    EXPECT_EQ(Files().size(), 3);

    // Names up to "(99)" taken: the next free one is used, never an existing file.
    const TSingleWorkoutPlan old = Workout("Old", "", 60);
    // Together with "(0)" this takes every number up to 99, so the new workout must get "(100)".
    for (int n = 1; n <= 99; ++n)
        Save(old, QStringLiteral("Intervals 45 Cycle (%1).rzx").arg(n));
    design("Intervals", "Cycle");
    b.actnNewWorkout->trigger();
    EXPECT_EQ(b.SelectedFile, Library("Intervals 45 Cycle (100).rzx"));
    TSingleWorkoutPlan kept;
    // The existing "(99)" file must keep its old content and not be written over.
    ASSERT_TRUE(kept.LoadWorkoutFile(Library("Intervals 45 Cycle (99).rzx")));
    EXPECT_EQ(kept.Title, QStringLiteral("Old"));

    // A name with characters no file name may hold loses them.
    design("a/b:c*?", "x|y");
    b.actnNewWorkout->trigger();
    // "a/b:c*?" loses '/', ':', '*' and '?', and "x|y" loses '|'.
    EXPECT_EQ(b.SelectedFile, Library("abc 45 xy.rzx"));

    // A title starting with dots never makes a hidden file: the workout stays in the library.
    design("..Easy", "Run");
    b.actnNewWorkout->trigger();
    EXPECT_EQ(b.SelectedFile, Library("Easy 45 Run.rzx"));
    EXPECT_TRUE(Column(b, TdlgWorkoutBrowser::colFilename).contains(QStringLiteral("Easy 45 Run.rzx")));

    // A workout that cannot be written is reported; the selection stays.
    ASSERT_TRUE(QDir(Library()).removeRecursively());
    QFile blocker(folder.filePath(QStringLiteral("Plans")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    design("Lost", "Run");
    b.actnNewWorkout->trigger();
    // prompter.asked records each message shown; only the error is expected.
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].kind, PromptKind::Error);
    // The selection stays on the last workout that was saved.
    EXPECT_EQ(b.SelectedFile, Library("Easy 45 Run.rzx"));
}

// A workout file the library cannot use is refused, naming it, and the workout shown stays
// the one selected: a file far beyond any real size (not read at all), one that cannot be
// read (the process's own memory file, which even root cannot read from its start), and one
// that holds no workout.
TEST_F(WorkoutLibraryFixture, FilesItCannotUseAreRefused)
{
    Save(Workout("Base", "Run", 600), "base.rzx");
    Browser();
    // The file is built from a real workout's bytes, so only its size can cause the refusal.
    WriteTooLargeFile(Library("huge.rzx"), ReadFileBytes(Library("base.rzx")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), Library("unreadable.rzx")));
    {
        QFile other(Library("other.rzx"));
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("[NOTES]\nText=not a workout\n");
    }
    const struct {
        const char *name;
        const char *why;
    } rows[] = {{"huge.rzx", "  The file is too large."}, {"unreadable.rzx", ""}, {"other.rzx", ""}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = Library(QString::fromLatin1(row.name));
        // Cleared on each row so that the count below sees only this row's message.
        prompter.asked.clear();
        Then<TdlgWorkoutBrowser>([this, path](TdlgWorkoutBrowser &b) {
            // Selecting a good file first lets the test see that the refused one leaves it in
            // place.
            b.SelectWorkoutFile(Library("base.rzx"));
            b.SelectWorkoutFile(path);
            EXPECT_EQ(b.CurrentWorkout.Title, QStringLiteral("Base"));
            EXPECT_EQ(b.SelectedFile, Library("base.rzx"));
            return int(QDialog::Rejected);
        });
        form->actnDesignWorkout->trigger();
        ASSERT_EQ(prompter.asked.size(), 1);
        EXPECT_EQ(prompter.asked[0].kind, PromptKind::Error);
        EXPECT_EQ(prompter.asked[0].text, path + QStringLiteral(" cannot be opened.") + QString::fromLatin1(row.why));
    }
}

TEST_F(WorkoutLibraryFixture, EditKeepsTheFileNameAndCopyMakesASecondFile)
{
    Save(Workout("Base", "Run", 600), "base.rzx");
    TdlgWorkoutBrowser &b = Browser();
    b.RefreshWorkoutList();
    // A bare file name selects the file here; SelectedFile is later compared with the full library
    // path.
    b.SelectWorkoutFile(QStringLiteral("base.rzx"));
    Then<TdlgWorkPlan>([](TdlgWorkPlan &d) {
        EXPECT_EQ(d.eTitle->text(), QStringLiteral("Base"));
        // The library holds one type, "Run", which fills the type list.
        EXPECT_EQ(d.eType->count(), 1);   // the library's types
        d.eTitle->setText(QStringLiteral("Renamed"));
        return int(QDialog::Accepted);
    });
    b.actnEditWorkout->trigger();
    // Edit saves back to the same file: no new file is made.
    EXPECT_EQ(Files(), QStringList{"base.rzx"});
    EXPECT_EQ(Column(b, TdlgWorkoutBrowser::colTitle), QStringList{"Renamed"});
    EXPECT_EQ(b.WorkOutList->selectedItems().size(), 1);

    Then<TdlgWorkPlan>([](TdlgWorkPlan &) { return int(QDialog::Accepted); });
    b.actnCopyWorkout->trigger();
    // Copy saves the accepted workout under a generated name; 600 s gives 10 minutes.
    EXPECT_EQ(Files(), (QStringList{"Renamed 10 Run.rzx", "base.rzx"}));
    QFile a(Library("base.rzx")), c(Library("Renamed 10 Run.rzx"));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && c.open(QIODevice::ReadOnly));
    // The copy's bytes equal the edited original's.
    EXPECT_EQ(a.readAll(), c.readAll());
    EXPECT_EQ(b.SelectedFile, Library("Renamed 10 Run.rzx"));

    // The selected file gone: Edit does nothing.
    QFile::remove(b.SelectedFile);
    // Nothing is queued, so any dialog opened here would fail the test through the fixture.
    b.actnEditWorkout->trigger();
    EXPECT_TRUE(script.empty());
}

TEST_F(WorkoutLibraryFixture, DesignerEditsStepsOnItsChart)
{
    TdlgWorkPlan &d = Designer();
    // Queues an answer for the step dialog: checks the values it opened with, then sets new ones.
    auto stepDialog = [this](int expectSeconds, int expectZone, int seconds, int zone) {
        Then<TdlgStep>([=](TdlgStep &s) {
            EXPECT_EQ(int(s.eTime->GetValue()), expectSeconds);
            EXPECT_EQ(s.eZone->currentIndex(), expectZone);
            s.eTime->SetValue(seconds);
            s.eZone->setCurrentIndex(zone);
            return int(QDialog::Accepted);
        });
    };
    // The designer edits run inside its queued step, which is called once Execute below shows the
    // dialog.
    Then<TdlgWorkPlan>([&](TdlgWorkPlan &dlg) -> int {
        // Add opens the step dialog at 300 s in Low.
        stepDialog(300, wzLow, 120, wzHigh);
        dlg.actnAdd->trigger();
        stepDialog(300, wzLow, 60, wzRest);
        dlg.actnEditItem->trigger();   // no step selected: a new step at the end
        EXPECT_EQ(dlg.Workout.StepCount(), 2);
        // A step reads back as (seconds, zone); Rest is zone 0.
        EXPECT_EQ(dlg.Workout.GetWorkoutStep(1), std::make_pair(60, 0));

        dlg.eRepeat->setValue(3);
        EXPECT_EQ(dlg.Workout.Repeat, 3);
        const QList<TColor> colors = dlg.Plot.Steps->Colors();
        // Three passes of two steps give six step colours plus the start point.
        EXPECT_EQ(colors.size(), 7);
        if (colors.size() != 7)
            return int(QDialog::Rejected);
        EXPECT_EQ(colors[1], dlg.ZoneColors[wzHigh]);
        EXPECT_EQ(colors[2], dlg.ZoneColors[wzRest]);
        // Every pass after the first is drawn in the button face colour.
        for (int i = 3; i < 7; ++i)
            EXPECT_EQ(colors[i], ButtonFaceColor()) << i;

        // The first pass lasts 2 + 1 = 3 minutes, so 4 minutes falls in a repeat.
        dlg.seriesPlanStepsClick(4.0 * kMinute);   // the second pass: no step
        EXPECT_EQ(dlg.SelectedStep, -1);
        // 2.5 minutes falls in step 1, which runs from 2 to 3 minutes.
        dlg.seriesPlanStepsClick(2.5 * kMinute);
        EXPECT_EQ(dlg.SelectedStep, 1);
        // popSeries is hidden before the next action is triggered.
        dlg.popSeries->hide();
        stepDialog(60, wzRest, 90, wzPeak);
        dlg.actnEditItem->trigger();
        EXPECT_EQ(dlg.Workout.GetWorkoutStep(1), std::make_pair(90, 4));
        // Editing the selected step clears the selection.
        EXPECT_EQ(dlg.SelectedStep, -1);

        dlg.seriesPlanStepsClick(0.5 * kMinute);
        dlg.popSeries->hide();
        stepDialog(300, wzLow, 30, wzMod);
        // Insert puts the new step before the selected step 0.
        dlg.actnInsertItem->trigger();
        EXPECT_EQ(dlg.Workout.GetWorkoutStep(0), std::make_pair(30, 2));
        EXPECT_EQ(dlg.Workout.StepCount(), 3);

        stepDialog(30, wzMod, 30, wzMod);
        dlg.seriesPlanStepsDblClick(0.25 * kMinute);   // double click edits
        // Selects step 0 (30 s Mod) so that Delete removes it, leaving the High and Peak steps.
        dlg.seriesPlanStepsClick(0.25 * kMinute);
        dlg.popSeries->hide();
        dlg.actnDelete->trigger();
        EXPECT_EQ(dlg.Workout.StepCount(), 2);
        EXPECT_EQ(dlg.Workout.GetWorkoutStep(0), std::make_pair(120, 3));

        // A step past eight hours in all is left out.
        dlg.Workout.ModifyWorkoutStep(0, 7200, wzHigh);
        dlg.eRepeat->setValue(3);   // 3 × 7290 s
        stepDialog(300, wzLow, 7200, wzLow);
        // Adding 7200 s would make 3 × 14490 = 43470 s, past eight hours (28800 s), so the step is
        // refused.
        dlg.actnAdd->trigger();
        EXPECT_EQ(dlg.Workout.StepCount(), 2);

        dlg.eTitle->setText(QStringLiteral("Pyramid"));
        // The chart title follows the title field as it is edited.
        EXPECT_EQ(dlg.chartPlan->Title(), QStringLiteral("Pyramid"));
        return int(QDialog::Accepted);
    });
    TSingleWorkoutPlan start;
    start.Title = QStringLiteral("Start");
    // Execute takes the starting workout and the library's types, and returns true on Accept.
    ASSERT_TRUE(d.Execute(start, {QStringLiteral("Run")}));
    EXPECT_TRUE(script.empty());
    // After the dialog closes, Workout holds the edited result.
    EXPECT_EQ(d.Workout.Title, QStringLiteral("Pyramid"));
    EXPECT_EQ(d.Workout.Repeat, 3);
}

// The library's preview and the designer name their time axis and the designer's title
// stands at the left; the plan design's previews show the steps alone.
TEST_F(WorkoutLibraryFixture, WorkoutChartsShowWhatTheirWindowsAskFor)
{
    // Both the browser's preview and the designer's chart are checked.
    for (TChart *c : {Browser().chartPlan1, Designer().chartPlan}) {
        EXPECT_EQ(c->BottomAxis()->titleText(), QStringLiteral("Time")) << c->objectName().toStdString();
        EXPECT_TRUE(TChart::AxisShown(c->BottomAxis()));
        EXPECT_TRUE(c->TitleVisible());
    }
    EXPECT_EQ(Designer().chartPlan->TitleAlignment(), Qt::AlignLeft);
    EXPECT_EQ(Browser().chartPlan1->TitleAlignment(), Qt::AlignHCenter);
    // Every preview chart of the plan design is checked.
    for (TChart *c : form->Dialog<TdlgWorkoutPlanSetupDialog2>().PreviewCharts) {
        EXPECT_FALSE(c->TitleVisible());
        for (const QAbstractAxis *a : c->Chart()->axes())
            EXPECT_FALSE(TChart::AxisShown(a));
    }
}

TEST_F(WorkoutLibraryFixture, StepDialogKeepsTheTimeWithinItsLimits)
{
    TdlgStep &s = form->Dialog<TdlgStep>();
    // Each row gives the time and zone passed in and the values stored: 5 s rises to 10, zone 9
    // becomes 0, and 9000 s falls to 7200.
    const struct { int in; int zone; int seconds; int itemZone; } rows[] = {
        {5, 9, 10, 0}, {90, 2, 90, 2}, {9000, 4, 7200, 4},
    };
    for (const auto &r : rows) {
        // Accepting with no changes shows the values the dialog set from its input.
        Then<TdlgStep>([](TdlgStep &) { return int(QDialog::Accepted); });
        ASSERT_TRUE(s.Execute(r.in, r.zone));
        EXPECT_EQ(s.Seconds, r.seconds) << r.in;
        EXPECT_EQ(s.Zone, r.itemZone) << r.in;
    }
    Then<TdlgStep>([](TdlgStep &d) {
        // The time field shows 90 s as minutes and seconds.
        EXPECT_EQ(d.eTime->text(), QStringLiteral("1:30"));
        return int(QDialog::Rejected);
    });
    // Rejecting returns false.
    EXPECT_FALSE(s.Execute(90, 1));
}
