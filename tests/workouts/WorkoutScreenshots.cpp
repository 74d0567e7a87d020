/*
 * Saves pictures of the workout library, the workout designer, the plan setup dialog and the
 * workout zone sheet of the main form into the folder named by PULSAVO_SCREENSHOT_DIR. Three
 * workouts are built in memory and written as files into the browser's library folder so its list
 * has entries. Each is then shown in a dialog, which is captured and hidden. The plan reuses the
 * same three workouts across 28 days.
 */
#include "workouts/WorkOutDesignerDialog.h"
#include "workouts/WorkOutPlanSetupDialog2.h"
#include "workouts/WorkoutBrowserDialog.h"

#include "app/MainFormFixture.h"
#include "app/ResultsFixture.h"
#include "common/SavePicture.h"
#include "platform/core/EventLoopWait.h"

#include <QDir>
#include <QTabWidget>
#include <gtest/gtest.h>

using WorkoutScreens = MainFormFixture;

// Pictures of the workout dialogs and the zone sheet for looking at by eye: run with
// PULSAVO_SCREENSHOT_DIR set.
TEST_F(WorkoutScreens, SavesWorkoutPictures)
{
    const QString dir = qEnvironmentVariable("PULSAVO_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "PULSAVO_SCREENSHOT_DIR not set";
    TMainForm &form = *this->form;
    form.resize(1277, 711);
    form.show();
    WaitProcessingEvents(50);
    // Hides each dialog once it is captured, so the next one is grabbed without it on screen.
    auto save = [&](QWidget &w, const char *name) {
        SavePicture(w, dir, name, 150);
        w.hide();
    };

    TSingleWorkoutPlan pyramid;
    pyramid.Title = QStringLiteral("Pyramid");
    pyramid.Type = QStringLiteral("Cycle");
    pyramid.Repeat = 2;
    for (auto [s, z] : {std::pair{300, 0}, {240, 1}, {180, 2}, {120, 3}, {60, 4}, {180, 1}})
        pyramid.AddWorkoutStep(s, z);
    TSingleWorkoutPlan easy;
    easy.Title = QStringLiteral("Easy Run");
    easy.Type = QStringLiteral("Run");
    easy.AddWorkoutStep(600, 1);
    easy.AddWorkoutStep(1200, 2);
    TSingleWorkoutPlan hills;
    hills.Title = QStringLiteral("Hill Repeats");
    hills.Type = QStringLiteral("Run");
    hills.Repeat = 4;
    hills.AddWorkoutStep(120, 3);
    hills.AddWorkoutStep(180, 1);

    TdlgWorkoutBrowser &browser = form.Dialog<TdlgWorkoutBrowser>();
    pyramid.SaveWorkoutFile(browser.LibraryFolder + QStringLiteral("pyramid.rzx"));
    easy.SaveWorkoutFile(browser.LibraryFolder + QStringLiteral("easy.rzx"));
    hills.SaveWorkoutFile(browser.LibraryFolder + QStringLiteral("hills.rzx"));
    // The list is re-read only after the three files exist, and the selection comes last because
    // it looks the entry up by file name.
    browser.RefreshWorkoutList();
    browser.actnUpdateTypeFilterExecute();
    browser.SelectWorkoutFile(QStringLiteral("pyramid.rzx"));
    save(browser, "workout-library");

    TdlgWorkPlan &designer = form.Dialog<TdlgWorkPlan>();
    designer.Workout = pyramid;
    designer.ShowWorkout();
    save(designer, "workout-designer");

    TWorkoutPlan plan;
    plan.Title = QStringLiteral("Spring Base");
    plan.Days = 28;
    const TSingleWorkoutPlan week[3] = {easy, pyramid, hills};
    // Workouts go on even days only, cycling easy, pyramid, hills: day 0 easy, 2 pyramid, 4 hills,
    // 6 easy again, giving 14 workouts in all.
    for (int d = 0; d < 28; d += 2) {
        TSingleWorkoutPlan w = week[(d / 2) % 3];
        w.Day = d;
        plan.AddWorkout(w);
    }
    TdlgWorkoutPlanSetupDialog2 &design = form.Dialog<TdlgWorkoutPlanSetupDialog2>();
    design.Plan.Assign(plan);
    design.FillDialog();
    save(design, "workout-plan-design");

    ResultsFixture::Show(form, ResultsFixture::Exercise(true), true);
    form.PageControl2->setCurrentWidget(form.tsWorkoutZones);
    WaitProcessingEvents(100);
    // Grabs only the top-left 420 × 560 area of the form, where the zone sheet sits, rather than
    // the whole window.
    form.grab(QRect(0, 0, 420, 560)).save(QDir(dir).filePath(QStringLiteral("workout-zones.png")));
}
