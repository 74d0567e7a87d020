/*
 * Tests the workout zone dialog and the zone labels of the results view through the main form's
 * actions. The fixture's prompter hook replaces the modal run of the dialog with a lambda that
 * inspects and edits the dialog and returns its result code. Each test therefore runs the whole
 * command: the dialog is filled from the form's workout settings, and on Accepted its values are
 * written back. The tests cover the limits kept per method, the defaults button, the limits
 * disabled by the method at index 0, label recomputation on OK against Cancel, and the zone colour
 * shapes.
 */
#include "workouts/WorkOutZoneDialog.h"
#include "app/ResultsView.h"

#include "app/MainFormFixture.h"
#include "app/ResultsFixture.h"
#include "app/WorkoutCommands.h"
#include "platform/core/NumberFormat.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {
// Reads the five limit edits in order as floats, so they compare directly with the float percent
// lists the settings keep.
QList<float> Spins(const TdlgWorkoutZone &d)
{
    QList<float> v;
    for (QDoubleSpinBox *e : d.ZoneEdits)
        v.append(float(e->value()));
    return v;
}

// Four heart rate labels, then four calorie labels, in the same order as the expected lists built
// from HR_Zone and then Cal_Zone.
const char *const kLabels[8] = {"lblLowZoneHR", "lblModZoneHR", "lblHighZoneHR", "lblPeakZoneHR",
                                "lblLowZoneCals", "lblModZoneCals", "lblHighZoneCals", "lblPeakZoneCals"};
}

class WorkoutZoneFixture : public MainFormFixture
{
protected:
    TdlgWorkoutZone &Dlg() { return form->Dialog<TdlgWorkoutZone>(); }
    QStringList Labels()
    {
        QStringList t;
        for (const char *n : kLabels)
            t << form->Results().ResultLabel(QString::fromLatin1(n))->text();
        return t;
    }
    // Runs the command with the dialog answered by `act`.
    void RunZones(std::function<int(TdlgWorkoutZone &)> act)
    {
        // The hook receives the dialog as a QDialog; whatever act returns stands in for the result
        // of running the dialog.
        prompter.runDialog = [act](QDialog *d) { return act(*qobject_cast<TdlgWorkoutZone *>(d)); };
        form->actnWorkoutZones->trigger();
    }
};

TEST_F(WorkoutZoneFixture, MethodsKeepTheirOwnLimitsAndDefaultsRestoreThem)
{
    // MethodZonePercents is indexed [limit][method], so these change the first and fifth limits of
    // method 4 only.
    form->Workouts().MethodZonePercents[0][4] = 55;
    form->Workouts().MethodZonePercents[4][4] = 95;
    RunZones([](TdlgWorkoutZone &d) {
        EXPECT_EQ(d.eWorkoutZone->currentIndex(), 0);
        EXPECT_EQ(Spins(d), (QList<float>{50, 60, 70, 80, 90}));
        // Switching methods loads that method's own column, which shows the two edited limits 55
        // and 95.
        d.eWorkoutZone->setCurrentIndex(4);   // "% HR Max"
        EXPECT_EQ(Spins(d), (QList<float>{55, 60, 70, 80, 95}));
        d.ZoneEdits[2]->setValue(72.5);
        d.btnDefaults->click();
        EXPECT_EQ(d.eWorkoutZone->currentIndex(), 0);
        EXPECT_FALSE(d.gbZonePercents->isEnabled());
        EXPECT_DOUBLE_EQ(d.ZoneEdits[2]->value(), 72.5);   // the edits keep what they show
        d.eWorkoutZone->setCurrentIndex(4);
        // After Defaults, method 4 shows 50..90 again, so the button reset the stored limits of
        // every method, not only the edits on screen.
        EXPECT_EQ(Spins(d), (QList<float>{50, 60, 70, 80, 90}));
        d.eWorkoutZone->setCurrentIndex(5);
        EXPECT_EQ(Spins(d), (QList<float>{78, 85, 91, 96, 100}));
        d.ZoneEdits[0]->setValue(120);
        d.cbUseEstMax->setChecked(false);
        return int(QDialog::Accepted);
    });
    // Accepting stores the chosen method, the five edits as shown and the unchecked estimate box.
    EXPECT_EQ(form->Workouts().WorkoutZoneMethod, 5);
    EXPECT_EQ(QList<float>(std::begin(form->Workouts().WorkoutZonePercents), std::end(form->Workouts().WorkoutZonePercents)),
              (QList<float>{120, 85, 91, 96, 100}));
    EXPECT_FALSE(form->Workouts().UsePredictedMaxHR);
    EXPECT_EQ(form->Workouts().MethodZonePercents[0][5], 120.0f);
    EXPECT_EQ(form->Workouts().MethodZonePercents[0][4], 50.0f);   // the defaults of the other methods came back too
}

TEST_F(WorkoutZoneFixture, ATVTDisablesTheLimitsAndOkStillTakesThem)
{
    form->Workouts().WorkoutZoneMethod = 2;
    RunZones([](TdlgWorkoutZone &d) {
        EXPECT_TRUE(d.gbZonePercents->isEnabled());
        d.eWorkoutZone->setCurrentIndex(0);
        EXPECT_FALSE(d.gbZonePercents->isEnabled());
        for (int i = 0; i < kZoneLimits; ++i) {
            EXPECT_FALSE(d.ZoneEdits[i]->isEnabled());
            EXPECT_FALSE(d.ZoneLabels[i]->isEnabled());
        }
        // A value set in code reaches the disabled edit, and OK still copies it into the settings.
        d.ZoneEdits[1]->setValue(33);
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(form->Workouts().WorkoutZoneMethod, 0);
    EXPECT_EQ(form->Workouts().WorkoutZonePercents[1], 33.0f);
}

TEST_F(WorkoutZoneFixture, ZoneLabelsFollowTheTestAndTheDialog)
{
    // Without a test every label shows the empty mark.
    form->actnUpdateWorkoutZones->trigger();
    EXPECT_EQ(Labels(), QStringList(8, QStringLiteral("*****")));

    ResultsFixture::Show(*form, ResultsFixture::Exercise(false), false);
    const TPulsavoTestRecord &r = form->OpenTest().Test().TestRecord;
    QStringList expected;
    // Builds the expected text from the record: a zone whose Low is 0 shows the empty mark,
    // otherwise Low-High truncated to int, e.g. Low 60 and High 180 give "60-180".
    for (const TZoneBounds *b : {r.HR_Zone, r.Cal_Zone})
        for (int z = 0; z < 4; ++z)
            expected << (b[z].Low ? FormatC("%d-%d", int(b[z].Low), int(b[z].High)) : QStringLiteral("*****"));
    EXPECT_EQ(Labels(), expected);
    // Guards against a test whose first zone is empty, which would let the comparison pass on
    // empty marks alone.
    EXPECT_NE(expected[0], QStringLiteral("*****"));

    // Cancel: nothing changes and nothing is recomputed.
    const QStringList before = Labels();
    RunZones([](TdlgWorkoutZone &d) {
        d.eWorkoutZone->setCurrentIndex(4);
        return int(QDialog::Rejected);
    });
    // Rejected keeps method 0 even though the dialog switched to 4 before closing.
    EXPECT_EQ(form->Workouts().WorkoutZoneMethod, 0);
    EXPECT_EQ(Labels(), before);

    // OK on "% HR Max" 10..50 % recomputes: the labels show the new zones.
    RunZones([](TdlgWorkoutZone &d) {
        d.eWorkoutZone->setCurrentIndex(4);
        const double v[5] = {10, 20, 30, 40, 50};
        for (int i = 0; i < 5; ++i)
            d.ZoneEdits[i]->setValue(v[i]);
        return int(QDialog::Accepted);
    });
    // Recomputes the zones on a copy of the open test with the same method, limits and
    // predicted-max flag, giving the value the first label should now show.
    TPatientInformation check = form->OpenTest().Test();
    check.CalcHeartRateZones(4, 10, 20, 30, 40, 50, form->Workouts().UsePredictedMaxHR);
    const TZoneBounds low = check.TestRecord.HR_Zone[0];
    EXPECT_EQ(Labels()[0], FormatC("%d-%d", int(low.Low), int(low.High)));
    EXPECT_NE(Labels(), before);
}

TEST_F(WorkoutZoneFixture, ShapesShowTheLastFourZoneColours)
{
    // Index 3 of the colour list drives the High shape; the Low and Peak checks show that their
    // shapes are unaffected by the change.
    form->Workouts().WorkoutZoneColors[3] = 0x0000FF;   // red as 0x00BBGGRR
    form->actnUpdateColors->trigger();
    EXPECT_EQ(form->Results().shpHighZone->palette().color(QPalette::Window), QColor(255, 0, 0));
    EXPECT_EQ(form->Results().shpLowZone->palette().color(QPalette::Window), QColor(0xB0, 0xB0, 0xFF));
    EXPECT_EQ(form->Results().shpPeakZone->palette().color(QPalette::Window), QColor(0xFF, 0x80, 0x80));
}
