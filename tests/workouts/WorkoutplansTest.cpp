/*
 * Tests the workout model: single workouts made of (seconds, zone) steps with a repeat count,
 * their texts, calorie and EPOC figures, and plans holding up to kMaxPlanWorkouts workouts. It
 * also checks the INI-style .rzx and .rzw files, written with CRLF lines and a fixed number of
 * step and workout slots, and how loading keeps odd values within the model's limits. Helpers
 * split file bytes into lines while checking the line endings, build workouts from step lists, and
 * build a test record with fixed heart rate and calorie zones.
 */
#include "workouts/Workoutplans.h"

#include "common/FileBytes.h"
#include "common/TestRecords.h"
#include "records/PatientInformation.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
QList<QByteArray> Lines(const QByteArray &bytes)
{
    // Splitting on LF leaves an empty last element only when the final line is terminated; each
    // remaining line must end in CR, which is then chopped.
    QList<QByteArray> lines = bytes.split('\n');
    EXPECT_TRUE(lines.last().isEmpty());   // the last line ends too
    lines.removeLast();
    for (QByteArray &l : lines) {
        EXPECT_TRUE(l.endsWith('\r')) << l.constData();
        l.chop(1);
    }
    return lines;
}

TSingleWorkoutPlan Workout(std::initializer_list<std::pair<int, int>> steps, int repeat = 1)
{
    TSingleWorkoutPlan w;
    w.Repeat = repeat;
    // Each step is expected to be accepted, so a test using this helper fails at once on a step
    // over a limit.
    for (auto [s, z] : steps)
        EXPECT_TRUE(w.AddWorkoutStep(s, z));
    return w;
}

// Zones on the shared key points (HR 60/120/150/190 with VO2 5/20/30/45 ml/kg/min).
TPatientInformation ZoneTest()
{
    TPatientInformation p;
    FillRampTest(p, 90, false);
    SetKeyPoints(p.TestRecord);
    TPulsavoTestRecord &r = p.TestRecord;
    // The High heart rate zone 140..160 has a mean of 150, and the Low and High calorie zones have
    // means of 400 and 800 kcal/h, the figures the energy test traces.
    const int hr[4][2] = {{60, 180}, {100, 140}, {140, 160}, {190, 190}};
    const int cal[4][2] = {{300, 500}, {500, 700}, {700, 900}, {900, 1100}};
    for (int z = 0; z < 4; ++z) {
        r.HR_Zone[z] = {int16_t(hr[z][0]), int16_t(hr[z][1])};
        r.Cal_Zone[z] = {int16_t(cal[z][0]), int16_t(cal[z][1])};
    }
    return p;
}
}

TEST(WorkoutFile, WritesAllStepSlotsAndReadsBack)
{
    QTemporaryDir dir;
    TSingleWorkoutPlan w = Workout({{30, wzLow}});
    w.Title = QStringLiteral("Intervals é");
    w.Type = QStringLiteral("Cycle");
    w.Day = 9;
    const QString path = dir.filePath(QStringLiteral("one.rzx"));
    ASSERT_TRUE(w.SaveWorkoutFile(path));

    const QList<QByteArray> lines = Lines(ReadFileBytes(path));
    // 486 lines: the section header, five keys, and 240 step slots of two lines each, written even
    // though only one step is used.
    ASSERT_EQ(lines.size(), 486);
    const QList<QByteArray> head = {"[WORKOUT]", "Title=Intervals \xc3\xa9", "Count=1", "Day=9", "Type=Cycle",
                                    "Repeat=1", "Step00_Min=30", "Step00_Int=1", "Step01_Min=0", "Step01_Int=0"};
    EXPECT_EQ(lines.mid(0, head.size()), head);
    // Step n's Min line sits at 6 + 2n; Step100 shows that numbers past 99 take three digits
    // instead of being cut to two.
    EXPECT_EQ(lines[6 + 2 * 99], "Step99_Min=0");
    EXPECT_EQ(lines[6 + 2 * 100], "Step100_Min=0");
    EXPECT_EQ(lines[485], "Step239_Int=0");

    TSingleWorkoutPlan back;
    ASSERT_TRUE(back.LoadWorkoutFile(path));
    EXPECT_EQ(back.Title, w.Title);
    EXPECT_EQ(back.Type, w.Type);
    EXPECT_EQ(back.Day, 9);
    // Only the one non-empty step is read back, not the 239 zero slots.
    ASSERT_EQ(back.StepCount(), 1);
    EXPECT_EQ(back.GetWorkoutStep(0), std::make_pair(30, 1));
}

TEST(WorkoutFile, ReadingSkipsEmptyStepsAndKeepsValuesInsideTheModel)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("odd.rzx"));
    // Count=200 is not trusted. Steps 04 (0 s) and 06 (-5 s) are skipped and the rest move up, so
    // 00, 01, 02, 03 and 05 give five steps with Step05 at index 4. A missing Int key gives no
    // error.
    WriteFileBytes(path, "[WORKOUT]\r\nTitle=Odd\r\nCount=200\r\nRepeat=2000000000\r\n"
                     "Step00_Min=60\r\nStep01_Min=60\r\nStep01_Int=7\r\nStep02_Min=60\r\nStep02_Int=-3\r\n"
                     "Step03_Min=60\r\nStep04_Min=0\r\nStep04_Int=4\r\nStep05_Min=120\r\nStep05_Int=4\r\n"
                     "Step06_Min=-5\r\n");
    TSingleWorkoutPlan w;
    ASSERT_TRUE(w.LoadWorkoutFile(path));
    EXPECT_EQ(w.Type, QStringLiteral("None"));   // no Type key
    EXPECT_EQ(w.Day, -1);
    // The huge Repeat is cut down to kMaxWorkoutRepeat rather than rejected.
    EXPECT_EQ(w.Repeat, kMaxWorkoutRepeat);
    ASSERT_EQ(w.StepCount(), 5);
    EXPECT_EQ(w.GetWorkoutStep(4), std::make_pair(120, 4));
    EXPECT_EQ(w.GetWorkoutStep(1).second, wzPeak);   // zone codes beyond the five are held inside them
    EXPECT_EQ(w.GetWorkoutStep(2).second, wzRest);

    // A Type key that is present but empty gives an empty string, unlike the missing key that
    // gives "None".
    WriteFileBytes(path, "[WORKOUT]\r\nType=\r\n");
    ASSERT_TRUE(w.LoadWorkoutFile(path));
    EXPECT_EQ(w.Type, QString());

    WriteFileBytes(path, "[OTHER]\r\nTitle=x\r\n");
    w.Title = QStringLiteral("kept?");
    // A file without the [WORKOUT] section fails after the workout has already been reset, so the
    // title is lost; a missing file fails before anything is touched.
    EXPECT_FALSE(w.LoadWorkoutFile(path));
    EXPECT_EQ(w.Title, QString());
    w.Title = QStringLiteral("kept");
    EXPECT_FALSE(w.LoadWorkoutFile(dir.filePath(QStringLiteral("missing.rzx"))));
    EXPECT_EQ(w.Title, QStringLiteral("kept"));
}

TEST(WorkoutFile, FailedWriteReportsFalse)
{
    QTemporaryDir dir;
    EXPECT_FALSE(TSingleWorkoutPlan().SaveWorkoutFile(dir.filePath(QStringLiteral("no/such/folder/w.rzx"))));
    EXPECT_FALSE(TWorkoutPlan().SavePlanFile(dir.filePath(QStringLiteral("no/such/folder/p.rzw"))));
    // A file in the way of the folder: nothing is written and the file stays.
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    WriteFileBytes(blocker, "keep");
    // The folder path passes through a regular file, so the save fails and the file must keep its
    // contents.
    EXPECT_FALSE(TWorkoutPlan().SavePlanFile(blocker + QStringLiteral("/p.rzw")));
    EXPECT_EQ(ReadFileBytes(blocker), "keep");
}

TEST(WorkoutSteps, LimitsOfAddingAndInserting)
{
    // The total is capped at 28800 s. 28680 + 60 = 28740, so 61 more would give 28801 and is
    // refused, 60 more reaches exactly 28800, and then even 1 s is refused.
    TSingleWorkoutPlan w = Workout({{28800 - 120, wzLow}});
    EXPECT_TRUE(w.AddWorkoutStep(60, wzMod));
    EXPECT_FALSE(w.AddWorkoutStep(61, wzMod));
    EXPECT_TRUE(w.AddWorkoutStep(60, wzMod));
    EXPECT_FALSE(w.AddWorkoutStep(1, wzMod));

    TSingleWorkoutPlan twice = Workout({{14400, wzLow}}, 2);
    // The cap counts repeats: 14400 × 2 already fills 28800.
    EXPECT_FALSE(twice.AddWorkoutStep(1, wzLow));

    TSingleWorkoutPlan empty;
    EXPECT_TRUE(empty.InsertWorkoutStep(0, 45, wzHigh));   // appends
    EXPECT_TRUE(empty.InsertWorkoutStep(0, 30, wzLow));
    // Inserting at index 0 into an empty workout and at any index past the end both append rather
    // than fail.
    EXPECT_TRUE(empty.InsertWorkoutStep(5, 20, wzPeak));   // past the end appends
    EXPECT_EQ(empty.GetWorkoutStep(0), std::make_pair(30, 1));
    EXPECT_EQ(empty.GetWorkoutStep(1), std::make_pair(45, 3));
    EXPECT_EQ(empty.GetWorkoutStep(2), std::make_pair(20, 4));
    EXPECT_TRUE(empty.DeleteWorkoutStep(0));
    EXPECT_EQ(empty.StepCount(), 2);
    EXPECT_EQ(empty.GetWorkoutStep(0), std::make_pair(45, 3));
    // Deleting shifts the later steps down and clears the slot freed at the old end.
    EXPECT_EQ(empty.Steps[2].Seconds, 0);
    EXPECT_FALSE(empty.DeleteWorkoutStep(2));
    EXPECT_FALSE(empty.ModifyWorkoutStep(-1, 10, 1));
    EXPECT_TRUE(empty.ModifyWorkoutStep(1, 10, 1));

    TSingleWorkoutPlan full;
    for (int i = 0; i < kMaxWorkoutSteps; ++i)
        ASSERT_TRUE(full.AddWorkoutStep(10, wzLow));
    EXPECT_FALSE(full.AddWorkoutStep(10, wzLow));
    EXPECT_FALSE(full.InsertWorkoutStep(3, 10, wzLow));
    // kMaxWorkoutSteps steps of 10 s make 40 minutes, which puts the slot count at 240, the same
    // as the file's step slots.
    EXPECT_FLOAT_EQ(full.WorkoutMinutes(), 40.0f);
}

TEST(WorkoutSteps, StepTexts)
{
    // Times read m:ss; up to 60 s the word is "Minute" (45 and 60), from 61 s on it is "Minutes",
    // and 7190 s gives 119:50.
    const struct { int seconds; int zone; const char *text; } rows[] = {
        {90, wzMod, "1:30 Minutes at Mod"}, {45, wzRest, "0:45 Minute at Rest"}, {60, wzLow, "1:00 Minute at Low"},
        {61, wzHigh, "1:01 Minutes at High"}, {70, wzPeak, "1:10 Minutes at Peak"}, {7190, wzLow, "119:50 Minutes at Low"},
    };
    for (const auto &r : rows) {
        const TSingleWorkoutPlan w = Workout({{r.seconds, r.zone}});
        EXPECT_EQ(w.StepText(0), QString::fromLatin1(r.text));
    }
    // Every whole second reads as itself, the whole workout as well.
    for (int s = 1; s <= 28800; ++s) {
        const TSingleWorkoutPlan w = Workout({{s, wzLow}});
        ASSERT_EQ(w.MinutesText(), QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0')));
    }
    // A zero-second step and an index past the end both give empty text, and zone code 5 has no
    // name.
    TSingleWorkoutPlan w = Workout({{0, wzLow}});
    EXPECT_EQ(w.StepText(0), QString());
    EXPECT_EQ(w.StepText(1), QString());
    EXPECT_EQ(TSingleWorkoutPlan::ZoneName(5), QString());
}

TEST(WorkoutEnergy, CaloriesAndEPOC)
{
    const TPatientInformation test = ZoneTest();
    ASSERT_EQ(test.VO2AtHeartRate(150), 300);   // the High zone's mean heart rate
    // 10 min Low at 400 kcal/h and 5 min High at 800 kcal/h, twice: 960000 / 3600 = 266.7.
    EXPECT_EQ(Workout({{600, wzLow}, {300, wzHigh}}, 2).WorkoutCalories(test), 266);
    EXPECT_EQ(Workout({{3600, wzRest}}).WorkoutCalories(test), 300);
    EXPECT_EQ(TSingleWorkoutPlan().WorkoutCalories(test), 0);

    // 25 min High at 30.0 of 45.0 ml/kg/min, 75 kg:
    // (1.5 + 1.25 × 4.8 × (0.6667 − 0.28)² × 3.375) × 4.98 = 22.5.
    EXPECT_EQ(Workout({{1500, wzHigh}}).EPOCCalories(test), 22);
    EXPECT_EQ(Workout({{1500, wzMod}}).EPOCCalories(test), 10);   // 20.0 ml/kg/min
    EXPECT_EQ(Workout({{1140, wzHigh}}).EPOCCalories(test), 0);    // 19 minutes
    EXPECT_EQ(Workout({{600, wzHigh}}, 2).EPOCCalories(test), 19); // 20 minutes: (1.5 + 2.42) × 4.98

    TPatientInformation low = test;
    // Every heart rate zone at 60 bpm maps to 5.0 ml/kg/min, below the share of max VO2 the EPOC
    // formula needs.
    for (TZoneBounds &z : low.TestRecord.HR_Zone)
        z = {60, 60};   // 5.0 of 45.0 ml/kg/min: no zone reaches 30 %
    EXPECT_EQ(Workout({{1500, wzHigh}}).EPOCCalories(low), 0);

    TPatientInformation noMax = test;
    noMax.TestRecord.MAX_VO2 = 0;
    // Without a max VO2 the EPOC result is 0.
    EXPECT_EQ(Workout({{1500, wzHigh}}).EPOCCalories(noMax), 0);
}

TEST(PlanFile, WritesEverySlotAndReadsBack)
{
    QTemporaryDir dir;
    TWorkoutPlan plan;
    plan.Title = QStringLiteral("Spring");
    plan.Days = 14;
    plan.Description = {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")};
    TSingleWorkoutPlan a = Workout({{300, wzLow}, {60, wzPeak}}, 3);
    a.Title = QStringLiteral("A");
    a.Day = 0;
    TSingleWorkoutPlan b = Workout({{1200, wzMod}});
    b.Title = QStringLiteral("B");
    b.Type = QStringLiteral("Run");
    b.Day = 13;
    ASSERT_TRUE(plan.AddWorkout(a));
    ASSERT_TRUE(plan.AddWorkout(b));
    const QString path = dir.filePath(QStringLiteral("plan.rzw"));
    ASSERT_TRUE(plan.SavePlanFile(path));

    const QList<QByteArray> lines = Lines(ReadFileBytes(path));
    const QList<QByteArray> head = {"[PLAN_INFORMATION]", "Title=Spring", "Count=2", "Days=14", "", "[DESCRIPTION]",
                                    "0=one", "1=two", "2=three", "", "[WORKOUT00]", "Title=A", "Count=2", "Day=0",
                                    "Type=", "Repeat=3", "Step00_Min=300"};
    EXPECT_EQ(lines.mid(0, head.size()), head);
    // Ten header lines, namely the plan section with three keys, a blank line, the description
    // section with its three lines and a blank line, then 84 workout sections of 486 lines each
    // with no blank line between them.
    ASSERT_EQ(lines.size(), 10 + 84 * 486);
    EXPECT_EQ(lines[10 + 486], "[WORKOUT01]");
    EXPECT_EQ(lines[10 + 2 * 486], "[WORKOUT02]");
    // Unused workout slots are still written, with an empty title, no steps, Day -1 and Repeat 1.
    EXPECT_EQ(lines.mid(10 + 83 * 486, 6),
              (QList<QByteArray>{"[WORKOUT83]", "Title=", "Count=0", "Day=-1", "Type=", "Repeat=1"}));

    TWorkoutPlan back;
    ASSERT_TRUE(back.LoadPlanFile(path));
    EXPECT_EQ(back.Title, QStringLiteral("Spring"));
    EXPECT_EQ(back.Days, 14);
    // Loading pads the description to 20 entries, although only the three non-empty lines were
    // written.
    ASSERT_EQ(back.Description.size(), 20);
    EXPECT_EQ(back.Description.mid(0, 4), (QStringList{"one", "two", "three", ""}));
    ASSERT_EQ(back.WorkoutCount(), 2);
    EXPECT_EQ(back.GetWorkoutForDay(13).Title, QStringLiteral("B"));
    EXPECT_EQ(back.GetWorkoutForDay(13).Type, QStringLiteral("Run"));
    EXPECT_EQ(back.GetWorkout(0).Repeat, 3);
    EXPECT_EQ(back.GetWorkout(0).GetWorkoutStep(1), std::make_pair(60, 4));
    // A day with no workout gives an empty workout rather than an error.
    EXPECT_EQ(back.GetWorkoutForDay(5).StepCount(), 0);

    TWorkoutPlan copy;
    copy.Assign(back);
    EXPECT_EQ(copy.WorkoutCount(), 2);
    EXPECT_EQ(copy.Description, back.Description);
    // Loading into a plan that already holds workouts succeeds again.
    EXPECT_TRUE(back.LoadPlanFile(path));
}

TEST(PlanFile, CountAndDaysFromAFileStayInsideThePlan)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("odd.rzw"));
    // Count is clamped to 0..84 and Days to 1..84, a missing Days defaults to 7, and each load
    // resets the description to 20 empty lines, dropping "old".
    const struct { const char *info; int count; int days; } rows[] = {
        {"Count=500\r\nDays=10000\r\n", 84, 84},
        {"Count=-3\r\nDays=-1\r\n", 0, 1},
        {"Count=2\r\n", 2, 7},   // missing sections still count as empty workouts
        {"", 0, 7},
    };
    for (const auto &r : rows) {
        WriteFileBytes(path, QByteArray("[PLAN_INFORMATION]\r\nTitle=T\r\n") + r.info);
        TWorkoutPlan plan;
        plan.Description = {QStringLiteral("old")};
        ASSERT_TRUE(plan.LoadPlanFile(path));
        EXPECT_EQ(plan.WorkoutCount(), r.count) << r.info;
        EXPECT_EQ(plan.Days, r.days) << r.info;
        EXPECT_EQ(plan.Description, QStringList(QList<QString>(20)));
    }
    TWorkoutPlan plan;
    plan.Title = QStringLiteral("kept");
    // A missing file fails without touching the plan, so the title stays.
    EXPECT_FALSE(plan.LoadPlanFile(dir.filePath(QStringLiteral("missing.rzw"))));
    EXPECT_EQ(plan.Title, QStringLiteral("kept"));
}

TEST(Plan, AddDeleteAndUnscheduled)
{
    TWorkoutPlan plan;
    for (int i = 0; i < kMaxPlanWorkouts; ++i) {
        TSingleWorkoutPlan w;
        w.Title = QString::number(i);
        // Every third workout (i = 0, 3, ..., 81) is unscheduled, 28 of the 84, so removing them
        // leaves 56, from "1" to "83".
        w.Day = i % 3 == 0 ? -1 : i;
        ASSERT_TRUE(plan.AddWorkout(w));
    }
    EXPECT_FALSE(plan.AddWorkout(TSingleWorkoutPlan()));
    EXPECT_TRUE(plan.RemoveUnscheduledWorkouts());
    EXPECT_EQ(plan.WorkoutCount(), 56);
    EXPECT_EQ(plan.GetWorkout(0).Title, QStringLiteral("1"));
    EXPECT_EQ(plan.GetWorkout(55).Title, QStringLiteral("83"));
    // The slot freed at the end is cleared.
    EXPECT_EQ(plan.Workouts[56].Title, QString());
    // The second call finds nothing to remove and reports false.
    EXPECT_FALSE(plan.RemoveUnscheduledWorkouts());
    EXPECT_FALSE(plan.SetWorkout(56, TSingleWorkoutPlan()));
    EXPECT_FALSE(plan.DeleteWorkout(56));
    // An invalid index gives a default workout rather than failing, whose Day is -1.
    EXPECT_EQ(plan.GetWorkout(-1).Day, -1);

    plan.Description = {QStringLiteral("stays")};
    // Clear empties the workouts and resets Days to 7 but leaves the description as it was.
    plan.Clear();
    EXPECT_EQ(plan.WorkoutCount(), 0);
    EXPECT_EQ(plan.Days, 7);
    EXPECT_EQ(plan.Description, QStringList{QStringLiteral("stays")});
}
