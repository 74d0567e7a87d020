/*
 * Saves PNG pictures of the main window showing the fixture tests from ResultsFixture, for looking
 * at by eye, and is skipped unless PULSAVO_SCREENSHOT_DIR names a folder. For each shot it sets
 * the selected plot, loads the test through ResultsFixture::Show, sets the selected plot again,
 * resizes the plots, turns to the results page that fits the test type and lets events run before
 * grabbing the window. The patient panel is then grabbed twice: once with the fixture's names,
 * once after SetLongNames.
 */
#include "MainFormFixture.h"
#include "app/ResultsView.h"
#include "ResultsFixture.h"
#include "common/TestRecords.h"
#include "platform/core/EventLoopWait.h"

#include <QDir>
#include <QPixmap>
#include <gtest/gtest.h>

using ResultsScreens = MainFormFixture;

// Pictures of the main window for looking at by eye: run with PULSAVO_SCREENSHOT_DIR set.
TEST_F(ResultsScreens, SavesMainWindowPictures)
{
    const QString dir = qEnvironmentVariable("PULSAVO_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "PULSAVO_SCREENSHOT_DIR not set";
    TMainForm &form = *this->form;
    form.resize(1277, 711);
    form.show();
    WaitProcessingEvents(50);
    struct Shot { const char *name; TPatientInformation test; bool co2; int selected; };
    // Only the first 32 samples get watts, 50 plus 10 per sample (sample 31 gets 360 W); 32 is
    // Exercise's default 40 samples less its 8 in recovery.
    TPatientInformation cycle = ResultsFixture::Exercise(true);
    for (int i = 0; i < 32; ++i)
        cycle.TestRecord.Timed_15_Second_Data[i].WorkLoad.Watts = 50.0f + 10.0f * i;
    const Shot shots[] = {
        {"exercise-co2", ResultsFixture::Exercise(true), true, -1},
        {"exercise", ResultsFixture::Exercise(false), false, -1},
        {"exercise-ten", cycle, true, -1},
        {"exercise-trend", ResultsFixture::Exercise(true), true, 1},
        {"exercise-vslope", ResultsFixture::Exercise(true), true, 9},
        {"exercise-table", ResultsFixture::Exercise(true), true, -2},
        {"rmr-co2", ResultsFixture::Rmr(true), true, -1},
        {"rmr", ResultsFixture::Rmr(false), false, -1},
    };
    for (const Shot &s : shots) {
        // Set both before and after Show, so the value holds even if loading the test changes it.
        form.Results().SelectedPlot = s.selected;
        ResultsFixture::Show(form, s.test, s.co2);
        form.Results().SelectedPlot = s.selected;
        form.actnResizePlots->trigger();
        if (s.test.TestRecord.Test_Type == ttRMR)
            form.PageControl2->setCurrentWidget(form.Results().DisplayMode == 3 ? form.tsCO2MetabolicResults : form.tsMetabolicResults);
        else
            form.PageControl2->setCurrentWidget(form.tsVO2Results);
        // Lets layout and painting finish before the grab.
        WaitProcessingEvents(100);
        form.grab().save(QDir(dir).filePath(QString::fromLatin1(s.name) + QStringLiteral(".png")));
    }
    form.PageControl2->setCurrentWidget(form.tsPatientInfo);
    WaitProcessingEvents(50);
    // Only the top-left 400 by 500 pixels, where the patient panel is.
    form.grab(QRect(0, 0, 400, 500)).save(QDir(dir).filePath(QStringLiteral("patient.png")));
    // Sixty-character names on the narrow panel.
    TPatientInformation named = ResultsFixture::Exercise(true);
    SetLongNames(named);
    ResultsFixture::Show(form, named, true);
    form.PageControl2->setCurrentWidget(form.tsPatientInfo);
    WaitProcessingEvents(50);
    form.grab(QRect(0, 0, 400, 500)).save(QDir(dir).filePath(QStringLiteral("patient-long-names.png")));
}
