#include "reports/DialogText.h"
#include "workouts/ReportWorkoutPlan.h"
#include "workouts/ReportWorkoutPlan2.h"
#include "workouts/WorkOutPlanSetupDialog2.h"
#include "workouts/WorkoutBrowserDialog.h"

#include "ScriptedFormFixture.h"
#include "common/FileBytes.h"
#include "common/PageChecks.h"
#include "app/ResultsFixture.h"
#include "app/SelectComm.h"
#include "app/WorkoutCommands.h"
#include "common/WaitUntil.h"
#include "common/Watchdog.h"
#include "platform/core/EventLoopWait.h"
#include "platform/ui/Chart.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {
TSingleWorkoutPlan Workout(const QString &title, int seconds, int day = -1)
{
    TSingleWorkoutPlan w;
    w.Title = title;
    w.Type = QStringLiteral("Run");
    w.Day = day;
    w.AddWorkoutStep(seconds, wzMod);
    return w;
}

QList<int> Days(const TWorkoutPlan &p)
{
    QList<int> d;
    for (int i = 0; i < p.WorkoutCount(); ++i)
        d << p.GetWorkout(i).Day;
    return d;
}

QList<bool> Pages(const TdlgWorkoutPlanSetupDialog2 &d)
{
    QList<bool> v;
    for (int w = 0; w < kPlanWeeks; ++w)
        v << d.PageControl1->isTabVisible(w);
    return v;
}

int VisiblePages(const TdlgWorkoutPlanSetupDialog2 &d)
{
    return int(Pages(d).count(true));
}
}

class WorkoutPlanFixture : public ScriptedFormFixture
{
protected:
    TdlgWorkoutPlanSetupDialog2 &Dlg() { return form->Dialog<TdlgWorkoutPlanSetupDialog2>(); }
    // Opens the plan design on the plan; the steps run inside it.
    void Design(const TWorkoutPlan &plan, std::function<void(TdlgWorkoutPlanSetupDialog2 &)> steps,
                bool ok = true)
    {
        Then<TdlgWorkoutPlanSetupDialog2>([steps, ok](TdlgWorkoutPlanSetupDialog2 &d) {
            steps(d);
            return int(ok ? QDialog::Accepted : QDialog::Rejected);
        });
        EXPECT_EQ(Dlg().Execute(plan), ok);
        EXPECT_TRUE(script.empty());
    }
    // The browser answers with the library file selected (none: nothing selected).
    void Browse(const QString &file, bool ok = true)
    {
        Then<TdlgWorkoutBrowser>([file, ok](TdlgWorkoutBrowser &b) {
            if (!file.isEmpty())
                b.SelectWorkoutFile(file);
            return int(ok ? QDialog::Accepted : QDialog::Rejected);
        });
    }
    void OpenFile(const QString &path)
    {
        Then<QFileDialog>([path](QFileDialog &f) {
            EXPECT_EQ(f.nameFilters(), QStringList{QStringLiteral("Workout Plans (*.rzw)")});
            f.selectFile(path);
            return int(QDialog::Accepted);
        });
    }
    // The print dialog of the plan reports, named after the plan: cancelled, or printed into
    // the PDF file.
    void PrintDialog(const QString &title, const QString &pdf = QString())
    {
        Then<QPrintDialog>([title, pdf](QPrintDialog &d) {
            EXPECT_EQ(d.windowTitle(), title);
            if (pdf.isEmpty())
                return int(QDialog::Rejected);
            d.printer()->setOutputFormat(QPrinter::PdfFormat);
            d.printer()->setOutputFileName(pdf);
            return int(QDialog::Accepted);
        });
    }
    QString SavePlan(const TWorkoutPlan &p, const QString &name)
    {
        const QString path = folder.filePath(name);
        EXPECT_TRUE(p.SavePlanFile(path));
        return path;
    }
    // Every command that opens a plan file refuses the file at path: it is reported once, by
    // name, and nothing goes on with the plan in hand: it is not printed, not designed, not
    // saved over the file or as a copy, and the file does not join the recent plans.
    void ExpectEveryCommandRefuses(const QString &path)
    {
        ResultsFixture::Show(*form, ResultsFixture::Exercise(false), false);
        TLastFiles &recent = form->Workouts().LastWorkoutFiles;
        recent.AddFile(SavePlan(TWorkoutPlan(), QStringLiteral("listed.rzw")), QStringLiteral("Listed"));
        const struct {
            const char *command;
            QAction *action;
            bool recentEntry;   // opened from the recent plans rather than asked for
        } rows[] = {
            {"Select Plan", form->actnSelectPlan, false},
            {"Edit Plan", form->actnEditPlan, false},
            {"New Copy", form->actnNewCopyPlan, false},
            {"recent plan", form->actnLastWorkout[0], true},
        };
        for (const auto &r : rows) {
            form->Workouts().WorkoutPlan.Title = QStringLiteral("In hand");
            prompter.asked.clear();
            if (r.recentEntry)
                recent.AddFile(path, QStringLiteral("Unreadable"));
            else
                OpenFile(path);
            const QStringList files = recent.Files, descriptions = recent.Descriptions;
            r.action->trigger();
            EXPECT_TRUE(script.empty()) << r.command;
            script.clear();
            ASSERT_EQ(prompter.asked.size(), 1) << r.command;
            EXPECT_EQ(prompter.asked[0].text, path + QStringLiteral(" cannot be opened.")) << r.command;
            EXPECT_EQ(form->Workouts().WorkoutPlan.Title, QStringLiteral("In hand")) << r.command;
            EXPECT_EQ(recent.Files, files) << r.command;
            EXPECT_EQ(recent.Descriptions, descriptions) << r.command;
        }
        EXPECT_TRUE(prompter.proposedSaveFileNames.isEmpty());
    }
};

TEST_F(WorkoutPlanFixture, DaysTakeTheirOwnCopiesFromTheLibraryAndThePlan)
{
    form->Dialog<TdlgWorkoutBrowser>();
    ASSERT_TRUE(Workout(QStringLiteral("Tempo"), 1500).SaveWorkoutFile(folder.filePath(QStringLiteral("Plans/tempo.rzx"))));
    Design(TWorkoutPlan(), [this](TdlgWorkoutPlanSetupDialog2 &d) {
        EXPECT_EQ(VisiblePages(d), 1);
        Browse(QStringLiteral("tempo.rzx"));
        d.DayLists[0]->setCurrentIndex(1);   // "Browse"
        EXPECT_EQ(d.PickList, (QStringList{"None", "Browse", "Tempo"}));
        EXPECT_EQ(d.DayLists[0]->currentText(), QStringLiteral("Tempo"));
        d.DayLists[1]->setCurrentIndex(2);   // the same workout again
        EXPECT_EQ(Days(d.Plan), (QList<int>{0, 1}));
        EXPECT_EQ(d.Plan.GetWorkout(1).StepCount(), 1);
        EXPECT_EQ(d.PreviewTexts[1]->toPlainText(), QStringLiteral("Day 2\n25:00 Min\nTempo"));
        EXPECT_FALSE(d.PreviewCharts[1]->isHidden());
        EXPECT_EQ(d.PreviewTexts[2]->toPlainText(), QStringLiteral("Day 3\nRest"));
        EXPECT_TRUE(d.PreviewCharts[2]->isHidden());

        d.DayLists[0]->setCurrentIndex(0);   // "None"
        EXPECT_EQ(Days(d.Plan), (QList<int>{1}));
        Browse(QString(), false);
        d.DayLists[1]->setCurrentIndex(1);   // "Browse", then Cancel: the day is empty
        EXPECT_EQ(d.Plan.WorkoutCount(), 0);
        Browse(QString());
        d.DayLists[4]->setCurrentIndex(1);   // OK without a selection: an empty workout
        ASSERT_EQ(d.Plan.WorkoutCount(), 1);
        EXPECT_EQ(d.Plan.GetWorkout(0).Day, 4);
        EXPECT_EQ(d.Plan.GetWorkout(0).Title, QString());
        EXPECT_EQ(d.Plan.GetWorkout(0).StepCount(), 0);
        d.ePlanTitle->setText(QStringLiteral("Spring"));
    });
    EXPECT_EQ(Dlg().Plan.Title, QStringLiteral("Spring"));
}

TEST_F(WorkoutPlanFixture, WeeksShownFollowThePlanLength)
{
    const struct { int days; int pages; int weeks; } rows[] = {
        {1, 1, 1}, {7, 1, 1}, {8, 2, 1}, {14, 2, 2}, {78, 12, 11}, {84, 12, 12},
    };
    for (const auto &r : rows) {
        TWorkoutPlan p;
        p.Days = r.days;
        Design(p, [&](TdlgWorkoutPlanSetupDialog2 &d) {
            EXPECT_EQ(VisiblePages(d), r.pages) << r.days;
            EXPECT_EQ(d.eNumberWeeks->value(), r.weeks) << r.days;
        }, false);
    }

    TWorkoutPlan p;
    p.Days = 28;
    p.AddWorkout(Workout(QStringLiteral("Late"), 600, 22));
    p.AddWorkout(Workout(QStringLiteral("late"), 900, 8));   // the same title: one pick entry
    Design(p, [](TdlgWorkoutPlanSetupDialog2 &d) {
        EXPECT_EQ(d.PickList, (QStringList{"None", "Browse", "Late"}));
        EXPECT_EQ(d.DayLists[8]->currentText(), QStringLiteral("Late"));
        d.eNumberWeeks->setValue(2);
        EXPECT_EQ(Pages(d).mid(0, 4), (QList<bool>{true, true, false, false}));
        EXPECT_EQ(d.Plan.WorkoutCount(), 2);
        d.eNumberWeeks->setValue(4);
        EXPECT_EQ(VisiblePages(d), 4);
        EXPECT_EQ(d.DayLists[22]->currentText(), QStringLiteral("Late"));
        d.PageControl1->setCurrentIndex(1);   // the previews follow the page shown
        EXPECT_EQ(d.PreviewTexts[0]->toPlainText(), QStringLiteral("Day 8\nRest"));
        EXPECT_EQ(d.PreviewTexts[1]->toPlainText(), QStringLiteral("Day 9\n15:00 Min\nlate"));
    });
    EXPECT_EQ(Dlg().Plan.Days, 28);
}

// The week pages change from the keyboard, over the weeks the plan shows only.
TEST_F(WorkoutPlanFixture, WeekPagesChangeFromTheKeyboard)
{
    TWorkoutPlan p;
    p.Days = 14;
    Design(p, [](TdlgWorkoutPlanSetupDialog2 &d) {
        const auto press = [](QWidget *to, int key, Qt::KeyboardModifiers modifiers) {
            QKeyEvent event(QEvent::KeyPress, key, modifiers);
            QApplication::sendEvent(to, &event);
        };
        press(d.DayLists[0], Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_EQ(d.PageControl1->currentIndex(), 1);
        EXPECT_EQ(d.PreviewTexts[0]->toPlainText(), QStringLiteral("Day 8\nRest"));
        press(d.DayLists[7], Qt::Key_Tab, Qt::ControlModifier);   // past the last week shown: the first
        EXPECT_EQ(d.PageControl1->currentIndex(), 0);
        press(d.DayLists[0], Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(d.PageControl1->currentIndex(), 1);
        QTabBar *tabs = d.PageControl1->tabBar();
        press(tabs, Qt::Key_Right, Qt::NoModifier);
        EXPECT_EQ(d.PageControl1->currentIndex(), 1);
        press(tabs, Qt::Key_Left, Qt::NoModifier);
        EXPECT_EQ(d.PageControl1->currentIndex(), 0);
        EXPECT_EQ(d.PreviewTexts[0]->toPlainText(), QStringLiteral("Day 1\nRest"));
    }, false);
}

TEST_F(WorkoutPlanFixture, AFullPlanTakesNoMoreWorkoutsAndTheDescriptionIsEdited)
{
    TWorkoutPlan p;
    p.Days = 84;
    p.Description = {QStringLiteral("old")};
    for (int d = 0; d < kMaxPlanWorkouts; ++d)
        p.AddWorkout(Workout(QStringLiteral("W%1").arg(d % 3), 600, d < 83 ? d : 90));
    Design(p, [this](TdlgWorkoutPlanSetupDialog2 &d) {
        EXPECT_EQ(d.DayLists[83]->currentText(), QStringLiteral("None"));
        d.DayLists[83]->setCurrentIndex(3);   // "W1": the 85th workout is left out
        EXPECT_EQ(d.Plan.WorkoutCount(), kMaxPlanWorkouts);
        EXPECT_EQ(d.DayLists[83]->currentText(), QStringLiteral("None"));
        d.DayLists[0]->setCurrentIndex(4);   // "W2" in place of day 1's "W0", also in a full plan
        EXPECT_EQ(d.Plan.GetWorkoutForDay(0).Title, QStringLiteral("W2"));
        EXPECT_EQ(d.Plan.WorkoutCount(), kMaxPlanWorkouts);
        EXPECT_EQ(d.Plan.GetWorkout(kMaxPlanWorkouts - 1).Day, 0);   // the new copy goes last

        Then<TdlgText>([](TdlgText &t) {
            EXPECT_EQ(t.Editor->toPlainText(), QStringLiteral("old"));
            EXPECT_FALSE(t.SpeedBar->isVisibleTo(&t));   // plain text: no format bar
            EXPECT_EQ(t.Editor->lineWrapMode(), QTextEdit::WidgetWidth);   // long lines wrap in view
            t.Editor->setPlainText(QStringLiteral("Warm up well.\nDrink."));
            return int(QDialog::Accepted);
        });
        d.actnSetDescription->trigger();
        EXPECT_EQ(d.Plan.Description, (QStringList{"Warm up well.", "Drink."}));
    });
}

TEST_F(WorkoutPlanFixture, NewPlanSavesWhereTheUserChoseAndListsIt)
{
    form->Workouts().WorkoutPlan.Description = {QStringLiteral("kept from before")};
    form->Workouts().WorkoutPlan.Title = QStringLiteral("Old");
    prompter.saveFileNames = {folder.filePath(QStringLiteral("spring.txt"))};
    Design(TWorkoutPlan(), [](TdlgWorkoutPlanSetupDialog2 &) {}, false);   // warms the dialog up
    Then<TdlgWorkoutPlanSetupDialog2>([](TdlgWorkoutPlanSetupDialog2 &d) {
        EXPECT_EQ(d.ePlanTitle->text(), QString());
        d.ePlanTitle->setText(QStringLiteral("Spring"));
        d.DayLists[0]->setCurrentIndex(0);
        return int(QDialog::Accepted);
    });
    form->actnNewPlan->trigger();
    EXPECT_EQ(prompter.proposedSaveFileNames, QStringList{QDir(folder.path()).filePath(QStringLiteral("NoName.rzw"))});
    const QString path = folder.filePath(QStringLiteral("spring.rzw"));
    TWorkoutPlan saved;
    ASSERT_TRUE(saved.LoadPlanFile(path));
    EXPECT_EQ(saved.Title, QStringLiteral("Spring"));
    EXPECT_EQ(saved.Description.first(), QStringLiteral("kept from before"));
    EXPECT_EQ(form->Workouts().LastWorkoutFiles.Files.value(0), path);
    EXPECT_EQ(form->Workouts().LastWorkoutFiles.Descriptions.value(0), QStringLiteral("Spring"));

    // Cancel in the save box: nothing happens at all.
    form->actnNewPlan->trigger();
    EXPECT_EQ(form->Workouts().WorkoutPlan.Title, QStringLiteral("Spring"));

    // A plan that cannot be written is reported and not listed.
    prompter.saveFileNames = {folder.filePath(QStringLiteral("missing/plan.rzw"))};
    Then<TdlgWorkoutPlanSetupDialog2>([](TdlgWorkoutPlanSetupDialog2 &) { return int(QDialog::Accepted); });
    form->actnNewPlan->trigger();
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].kind, PromptKind::Error);
    EXPECT_EQ(form->Workouts().LastWorkoutFiles.Count(), 1);
}

TEST_F(WorkoutPlanFixture, EditAndNewCopyWorkOnTheOpenedPlan)
{
    TWorkoutPlan base;
    base.Title = QStringLiteral("Base");
    base.AddWorkout(Workout(QStringLiteral("Easy"), 600, 2));
    QDir(folder.path()).mkpath(QStringLiteral("old.rzw plans"));
    const QString path = SavePlan(base, QStringLiteral("old.rzw plans/Base.rzw"));

    OpenFile(path);
    Then<TdlgWorkoutPlanSetupDialog2>([](TdlgWorkoutPlanSetupDialog2 &d) {
        EXPECT_EQ(d.Plan.WorkoutCount(), 1);
        d.ePlanTitle->setText(QStringLiteral("Base edited"));
        return int(QDialog::Accepted);
    });
    form->actnEditPlan->trigger();
    TWorkoutPlan check;
    ASSERT_TRUE(check.LoadPlanFile(path));
    EXPECT_EQ(check.Title, QStringLiteral("Base edited"));
    EXPECT_EQ(form->Workouts().LastWorkoutFiles.Descriptions.value(0), QStringLiteral("Base edited"));

    // New Copy proposes " Copy (n)" before the file's extension (not in the folder that holds
    // the same text), the first n not taken.
    for (int round = 1; round <= 2; ++round) {
        const QString proposal = folder.filePath(QStringLiteral("old.rzw plans/Base Copy (%1).rzw").arg(round));
        prompter.saveFileNames = {proposal};
        OpenFile(path);
        Then<TdlgWorkoutPlanSetupDialog2>([](TdlgWorkoutPlanSetupDialog2 &) { return int(QDialog::Accepted); });
        form->actnNewCopyPlan->trigger();
        EXPECT_EQ(prompter.proposedSaveFileNames.last(), proposal);
        EXPECT_TRUE(QFileInfo::exists(proposal));
    }
    EXPECT_TRUE(script.empty());
    EXPECT_EQ(form->Workouts().LastWorkoutFiles.Count(), 3);

    // Cancel in the design leaves the loaded plan and writes nothing.
    OpenFile(path);
    Then<TdlgWorkoutPlanSetupDialog2>([](TdlgWorkoutPlanSetupDialog2 &d) {
        d.ePlanTitle->setText(QStringLiteral("not kept"));
        return int(QDialog::Rejected);
    });
    form->actnEditPlan->trigger();
    EXPECT_EQ(form->Workouts().WorkoutPlan.Title, QStringLiteral("Base edited"));
}

// A plan file far beyond any real size is neither read nor written over: opening it says
// so, naming it, and the plan in hand stays.
TEST_F(WorkoutPlanFixture, FarTooLargePlanIsRefused)
{
    TWorkoutPlan base;
    base.Title = QStringLiteral("Base");
    const QString path = folder.filePath(QStringLiteral("huge.rzw"));
    WriteTooLargeFile(path, ReadFileBytes(SavePlan(base, QStringLiteral("base.rzw"))));
    form->Workouts().WorkoutPlan.Title = QStringLiteral("In hand");
    OpenFile(path);
    form->actnEditPlan->trigger();
    EXPECT_TRUE(script.empty());
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].text, path + QStringLiteral(" cannot be opened.  The file is too large."));
    EXPECT_EQ(form->Workouts().WorkoutPlan.Title, QStringLiteral("In hand"));
    EXPECT_EQ(QFileInfo(path).size(), kMaxReadFileBytes + 1);
}

// A plan file that is there but cannot be read stops every command that opens it. The
// process's own memory file is one that even root cannot read from its start, which is never
// mapped.
TEST_F(WorkoutPlanFixture, UnreadablePlanStopsEveryCommand)
{
    const QString path = QStringLiteral("/proc/self/mem");
    ASSERT_TRUE(QFileInfo(path).isFile());
    ExpectEveryCommandRefuses(path);
}

// A file that holds no plan is refused as one that cannot be read, and its bytes stay as they
// were; so is a name that is no regular file, without waiting on it.
TEST_F(WorkoutPlanFixture, FileHoldingNoPlanStopsEveryCommand)
{
    TWorkoutPlan real;
    real.Title = QStringLiteral("Real");
    real.AddWorkout(Workout(QStringLiteral("Tempo"), 1500, 0));
    const QString text = QString::fromUtf8(ReadFileBytes(SavePlan(real, QStringLiteral("real.rzw"))));
    QByteArray utf16("\xFF\xFE");
    utf16.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    QByteArray noise(4096, 0);
    quint32 seed = 12345;
    for (char &c : noise) {
        seed = seed * 1103515245u + 12345u;
        c = char(seed >> 24);
    }
    const struct {
        const char *kind;
        QByteArray bytes;
    } rows[] = {
        {"empty", QByteArray()},
        {"random bytes", noise},
        {"UTF-16", utf16},
        {"other sections only", QByteArray("[WORKOUT]\r\nTitle=Tempo\r\n")},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.kind);
        const QString path = folder.filePath(QString::fromLatin1(r.kind) + QStringLiteral(".rzw"));
        WriteFileBytes(path, r.bytes);
        ExpectEveryCommandRefuses(path);
        EXPECT_EQ(ReadFileBytes(path), r.bytes);
    }
    for (const SpecialFileKind &kind : kSpecialFiles) {
        SCOPED_TRACE(kind.name);
        const QString path = folder.filePath(QString::fromLatin1(kind.name).replace(QLatin1Char('/'), QLatin1Char('_')) + QStringLiteral(".rzw"));
        kind.make(path);
        const Watchdog guard(std::string("a plan command on a ") + kind.name);
        ExpectEveryCommandRefuses(path);
        EXPECT_FALSE(QFileInfo(path).isFile());
    }
}

TEST_F(WorkoutPlanFixture, SelectPlanAndRecentPlansNeedAShownTest)
{
    TWorkoutPlan a, b;
    a.Title = QStringLiteral("Plan A");
    b.Title = QStringLiteral("Plan B");
    const QString pa = SavePlan(a, QStringLiteral("a.rzw")), pb = SavePlan(b, QStringLiteral("b.rzw"));

    form->actnSelectPlan->trigger();   // no test shown: nothing is asked
    EXPECT_TRUE(prompter.dialogs.isEmpty());

    ResultsFixture::Show(*form, ResultsFixture::Exercise(false), false);
    OpenFile(pa);
    PrintDialog(QStringLiteral("Plan A"));
    form->actnSelectPlan->trigger();
    OpenFile(pb);
    PrintDialog(QStringLiteral("Plan B"));
    form->actnSelectPlan->trigger();
    EXPECT_EQ(form->Workouts().WorkoutPlan.Title, QStringLiteral("Plan B"));
    EXPECT_EQ(form->Workouts().LastWorkoutFiles.Files, (QStringList{pb, pa}));
    EXPECT_EQ(form->actnLastWorkout[1]->text(), QStringLiteral("2  Plan A"));

    PrintDialog(QStringLiteral("Plan A"));
    form->actnLastWorkout[1]->trigger();
    EXPECT_EQ(form->Workouts().WorkoutPlan.Title, QStringLiteral("Plan A"));
    EXPECT_EQ(form->Workouts().LastWorkoutFiles.Files, (QStringList{pa, pb}));

    // A plan saved under a new title shows that title in the menu next time.
    a.Title = QStringLiteral("Plan A2");
    a.SavePlanFile(pa);
    PrintDialog(QStringLiteral("Plan A2"));
    form->actnLastWorkout[0]->trigger();
    EXPECT_EQ(form->Workouts().LastWorkoutFiles.Descriptions.value(0), QStringLiteral("Plan A2"));

    QFile::remove(pb);
    form->actnLastWorkout[1]->trigger();
    EXPECT_EQ(form->Workouts().WorkoutPlan.Title, QStringLiteral("Plan A2"));
    EXPECT_TRUE(script.empty());
}

// The window's "Print Workout Plan" opens its entries whenever it is enabled, and is enabled
// only when it has one to choose: not with an RMR test, and again for an exercise test after
// the workout library was left with Esc.
TEST_F(WorkoutPlanFixture, PrintWorkoutPlanOpensWheneverEnabled)
{
    Then<TSelectCommPortDlg>([](TSelectCommPortDlg &) { return int(QDialog::Rejected); });   // no device
    form->show();
    ASSERT_TRUE(WaitUntil([this]() { return script.empty(); }, 10000));
    auto *plans = qobject_cast<QMenu *>(form->menuPrintWO->parentWidget());   // "Workout Plans"
    ASSERT_TRUE(plans);
    // Opens the submenu from the menu bar with the keyboard; true when it shows an entry.
    const auto opens = [&]() {
        form->menuBar()->setActiveAction(plans->menuAction());
        plans->setActiveAction(form->menuPrintWO->menuAction());
        QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QApplication::sendEvent(plans, &right);
        ProcessPendingEvents();
        const QMenu *sub = form->menuPrintWO;
        const bool shown = sub->isVisible() && !sub->actionGeometry(form->actnSelectPlan).isEmpty();
        for (int i = 0; i < 3 && QApplication::activePopupWidget(); ++i) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(QApplication::activePopupWidget(), &escape);
        }
        form->menuBar()->setActiveAction(nullptr);
        return shown;
    };
    const auto enabled = [&]() { return form->menuPrintWO->menuAction()->isEnabled(); };

    EXPECT_FALSE(enabled());   // no test: nothing to choose
    EXPECT_FALSE(opens());
    ResultsFixture::Show(*form, ResultsFixture::Rmr(false), false);
    EXPECT_FALSE(enabled());
    EXPECT_FALSE(opens());

    Then<TdlgWorkoutBrowser>([](TdlgWorkoutBrowser &b) {
        QTimer::singleShot(0, &b, [&b]() {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(&b, &escape);
        });
        return b.exec();
    });
    form->actnDesignWorkout->trigger();
    EXPECT_TRUE(script.empty());
    ResultsFixture::Show(*form, ResultsFixture::Exercise(false), false);
    EXPECT_TRUE(enabled());
    EXPECT_TRUE(opens());
    ResultsFixture::Show(*form, ResultsFixture::Rmr(false), false);
    EXPECT_FALSE(enabled());
    ResultsFixture::Show(*form, ResultsFixture::Exercise(false), false);
    EXPECT_TRUE(opens());
}
// The plan prints in the chosen style with the window's zone colours, through the print dialog.
TEST_F(WorkoutPlanFixture, PlansPrintInTheChosenStyle)
{
    TWorkoutPlan plan;
    plan.Title = QStringLiteral("One Week");
    plan.AddWorkout(Workout(QStringLiteral("Tempo"), 1500, 2));
    const QString path = SavePlan(plan, QStringLiteral("week.rzw"));
    ResultsFixture::Show(*form, ResultsFixture::Exercise(false), false);
    form->Workouts().WorkoutZoneColors[wzLow] = 0x123456;
    struct Case {
        QAction *style;
        const char *pdf;
        int pages;
    } cases[] = {{form->actnSetWorkoutReportLong, "weekly.pdf", 3}, {form->actnSetWorkoutReportCalendar, "calendar.pdf", 2}};
    for (const Case &c : cases) {
        c.style->trigger();
        const QString pdf = folder.filePath(QString::fromLatin1(c.pdf));
        OpenFile(path);
        PrintDialog(QStringLiteral("One Week"), pdf);
        form->actnSelectPlan->trigger();
        EXPECT_TRUE(script.empty());
        EXPECT_EQ(PdfPageCount(pdf), c.pages) << c.pdf;
    }
    EXPECT_EQ(form->ReportForm<TrptWorkoutPlan>().ZoneColors[wzLow], 0x123456);
    EXPECT_EQ(form->ReportForm<TrptWorkoutPlanCalendar>().ZoneColors[wzLow], 0x123456);
    EXPECT_EQ(form->ReportForm<TrptWorkoutPlanCalendar>().ZoneColors[wzRest], form->Workouts().WorkoutZoneColors[wzRest]);
}

TEST_F(WorkoutPlanFixture, ReportStyleChecksOneOfTheTwo)
{
    form->actnSetWorkoutReportCalendar->trigger();
    EXPECT_EQ(form->Workouts().WorkoutReportKind, 10);
    EXPECT_TRUE(form->actnSetWorkoutReportCalendar->isChecked());
    EXPECT_FALSE(form->actnSetWorkoutReportLong->isChecked());
    form->actnSetWorkoutReportLong->trigger();
    EXPECT_EQ(form->Workouts().WorkoutReportKind, 5);
    EXPECT_TRUE(form->actnSetWorkoutReportLong->isChecked());
    EXPECT_FALSE(form->actnSetWorkoutReportCalendar->isChecked());
}
