/*
 * Checks TTestProtocol through its protocol files, its step values and texts, and its timed run.
 * Files are written with CRLF line ends as a [SETTINGS] section followed by one [LEVEL nn] section
 * per level. The tests compare exact bytes, reload saved files, and load hand-written, headerless
 * and unreadable ones to pin down defaults and clamping. A folder load fills a caller's array of
 * protocols. The run tests drive a TManualProtocolClock and log the OnLevelStart, OnStepChange and
 * OnRunStop hooks with the clock's millisecond time, so each step boundary is checked exactly.
 */
#include "common/FileBytes.h"
#include "common/ManualProtocolClock.h"
#include "device/Testprotocolunit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A ramp of three steps: 60 s at 50 W, 60 s at 100 W, 30 s at 150 W.
void MakeRamp(TTestProtocol &p)
{
    // Clearing first means the three steps are the only ones in level 0, so the level lasts 60 +
    // 60 + 30 = 150 s.
    p.ClearProtocol();
    p.Title = QStringLiteral("Ramp");
    p.UseWatts = true;
    p.Equipment = QStringLiteral("Lode Ergometer");
    p.Levels[0].AddStep(50, 0, 0, 60, QStringLiteral("Warm up"));
    p.Levels[0].AddStep(100, 0, 0, 60, QString());
    p.Levels[0].AddStep(150, 0, 0, 30, QStringLiteral("Last"));
}

} // namespace

TEST(TestProtocol, ClearedProtocolWritesExactFile)
{
    QTemporaryDir dir;
    TTestProtocol p;
    // The file is saved under a .txt name but read back as .ptcl, so the save replaces the
    // extension.
    ASSERT_TRUE(p.SaveProtocolFile(dir.filePath(QStringLiteral("empty.txt"))));
    // A default protocol already has one empty level: NUM_SETS is 1, its section is numbered 00
    // while its description is "Level 1", and the equipment text defaults to "Equipment".
    EXPECT_EQ(ReadFileBytes(dir.filePath(QStringLiteral("empty.ptcl"))),
              QByteArray("[SETTINGS]\r\nTITLE=\r\nDESC=\r\nUSE_WATTS=0\r\nUSE_SPEED=0\r\nUSE_GRADE=0\r\n"
                         "UNITS_WATTS=0\r\nUNITS_SPEED=0\r\nUNITS_GRADE=0\r\nEQUIP_DESC=Equipment\r\nNUM_SETS=1\r\n"
                         "[LEVEL 00]\r\nNUM_STEPS=0\r\nDESC=Level 1\r\n"));
}

TEST(TestProtocol, RoundTripKeepsEverythingAndWritesLineBreaksAsBlanks)
{
    QTemporaryDir dir;
    TTestProtocol p;
    p.Title = QStringLiteral("Bruce ä");
    // The CRLF pair becomes two spaces in the file and a lone LF in a step description becomes one
    // space, so these texts do not come back unchanged.
    p.Description = QStringLiteral("two\r\nlines");
    p.UseSpeed = p.UseGrade = true;
    p.SpeedUnits = 1;
    p.GradeUnits = 0;
    p.Equipment = QStringLiteral("Trackmaster Treadmill");
    p.Levels[0].AddStep(0, 2.7f, 10, 180, QStringLiteral("Stage 1\nwalk"));
    // A third is written with six decimals as 0.333333, which is why the reload is compared with
    // 0.333333f.
    p.Levels[0].AddStep(0, 1.0f / 3.0f, 12.25f, 5, QString());
    ASSERT_TRUE(p.AddProtocolLevel());
    p.Levels[1].Description = QStringLiteral("Fit");
    p.Levels[1].AddStep(1, 2, 3, 4, QStringLiteral("x"));
    const QString path = dir.filePath(QStringLiteral("bruce.ptcl"));
    ASSERT_TRUE(p.SaveProtocolFile(path));

    const QByteArray bytes = ReadFileBytes(path);
    EXPECT_TRUE(bytes.contains("DESC=two  lines\r\n"));
    EXPECT_TRUE(bytes.contains("[LEVEL 00]\r\nNUM_STEPS=2\r\nDESC=Level 1\r\nWATTS_00=0.000000\r\nSPEED_00=2.700000\r\n"
                               "GRADE_00=10.000000\r\nTIME_00=180\r\nDESC_00=Stage 1 walk\r\nWATTS_01="));
    EXPECT_TRUE(bytes.contains("SPEED_01=0.333333\r\n"));
    EXPECT_TRUE(bytes.endsWith("[LEVEL 01]\r\nNUM_STEPS=1\r\nDESC=Fit\r\nWATTS_00=1.000000\r\nSPEED_00=2.000000\r\n"
                               "GRADE_00=3.000000\r\nTIME_00=4\r\nDESC_00=x\r\n"));

    TTestProtocol q;
    // Set away from 0 to show that loading resets the current level.
    q.CurrentLevelIndex = 5;
    ASSERT_TRUE(q.LoadProtocolFile(path));
    EXPECT_EQ(q.Title, p.Title);
    EXPECT_EQ(q.Description, QStringLiteral("two  lines"));
    EXPECT_EQ(q.Equipment, p.Equipment);
    EXPECT_FALSE(q.UseWatts);
    EXPECT_TRUE(q.UseSpeed);
    EXPECT_TRUE(q.UseGrade);
    EXPECT_EQ(q.SpeedUnits, 1);
    EXPECT_EQ(q.LevelCount, 2);
    EXPECT_EQ(q.CurrentLevelIndex, 0);
    EXPECT_EQ(q.Levels[1].Description, QStringLiteral("Fit"));
    ASSERT_EQ(q.Levels[0].StepCount, 2);
    EXPECT_FLOAT_EQ(q.Levels[0].Steps[0].Speed, 2.7f);
    EXPECT_FLOAT_EQ(q.Levels[0].Steps[1].Speed, 0.333333f);
    EXPECT_FLOAT_EQ(q.Levels[0].Steps[1].Grade, 12.25f);
    EXPECT_EQ(q.Levels[0].Steps[0].Time, 180);
    EXPECT_EQ(q.Levels[0].Steps[0].Desc, QStringLiteral("Stage 1 walk"));
    // Once the line breaks and decimals have been converted, saving the reloaded protocol gives
    // the same bytes.
    EXPECT_EQ(q.ProtocolFileBytes(), p.ProtocolFileBytes());

    // A file that cannot be written says so and leaves what was there.
    EXPECT_FALSE(p.SaveProtocolFile(dir.filePath(QStringLiteral("missing/folder/x.ptcl"))));
}

TEST(TestProtocol, HandWrittenFileReadsWithDefaultsAndClampedCounts)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hand.ptcl"));
    // Keys are read regardless of case, with spaces trimmed around key and value. USE_SPEED=2
    // reads as on while "x" and -1 read as off, "abc" units read as 0, an empty EQUIP_DESC stays
    // empty, and NUM_STEPS=99 is clamped to 50, so TIME_49 is still read.
    WriteFileBytes(path, "[SETTINGS]\r\ntitle = Hand \r\nUSE_SPEED=2\r\nUSE_GRADE=x\r\nUSE_WATTS=-1\r\nEQUIP_DESC=\r\n"
                     "UNITS_WATTS=abc\r\n"
                     "[LEVEL 00]\r\nNUM_STEPS=99\r\nSPEED_00=3.5\r\nTIME_00=60\r\nTIME_49=7\r\n");
    TTestProtocol p;
    ASSERT_TRUE(p.LoadProtocolFile(path));
    EXPECT_EQ(p.Title, QStringLiteral("Hand"));
    EXPECT_TRUE(p.UseSpeed);
    EXPECT_FALSE(p.UseGrade);
    EXPECT_FALSE(p.UseWatts);
    EXPECT_EQ(p.WattsUnits, 0);
    EXPECT_EQ(p.Equipment, QString());
    EXPECT_EQ(p.LevelCount, 1);
    EXPECT_EQ(p.Levels[0].StepCount, 50);
    EXPECT_FLOAT_EQ(p.Levels[0].Steps[0].Speed, 3.5f);
    EXPECT_EQ(p.Levels[0].Steps[49].Time, 7);
    // With watts off the label still reads "Resistance".
    EXPECT_EQ(p.WattsLabel, QStringLiteral("Resistance"));

    // NUM_SETS=20 is clamped to 10 levels, so no further level can be added; an absent EQUIP_DESC,
    // unlike one present but empty, gives "Equipment".
    WriteFileBytes(path, "[SETTINGS]\r\nNUM_SETS=20\r\n");
    ASSERT_TRUE(p.LoadProtocolFile(path));
    EXPECT_EQ(p.LevelCount, 10);
    EXPECT_EQ(p.Equipment, QStringLiteral("Equipment"));
    EXPECT_FALSE(p.AddProtocolLevel());

    // A negative level count is clamped to 0.
    WriteFileBytes(path, "[SETTINGS]\r\nNUM_SETS=-3\r\n");
    ASSERT_TRUE(p.LoadProtocolFile(path));
    EXPECT_EQ(p.LevelCount, 0);

    // Only a missing file is refused, and leaves the protocol as it was.
    p.Title = QStringLiteral("kept");
    EXPECT_FALSE(p.LoadProtocolFile(dir.filePath(QStringLiteral("none.ptcl"))));
    EXPECT_EQ(p.Title, QStringLiteral("kept"));
}

TEST(TestProtocol, FileWithoutItsExactHeaderLoadsWithDefaults)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("other.ptcl"));
    // The header is matched by its exact line: "[settings]" is not it, so every setting takes
    // its default; the level sections are still read.
    const QByteArray files[] = {
        "[settings]\r\nTITLE=Lower\r\nNUM_SETS=2\r\nEQUIP_DESC=Lode Ergometer\r\n"
        "[LEVEL 00]\r\nNUM_STEPS=1\r\nWATTS_00=75\r\nTIME_00=60\r\n",
        "TITLE=No header\r\n[LEVEL 00]\r\nNUM_STEPS=1\r\nWATTS_00=75\r\nTIME_00=60\r\n",
        "\x01\x02garbage\xff",
    };
    for (const QByteArray &bytes : files) {
        WriteFileBytes(path, bytes);
        TTestProtocol p;
        p.Title = QStringLiteral("old");
        // Streaming the bytes names the failing file in the test output.
        ASSERT_TRUE(p.LoadProtocolFile(path)) << bytes.constData();
        EXPECT_EQ(p.Title, QString()) << bytes.constData();
        EXPECT_EQ(p.Equipment, QStringLiteral("Equipment"));
        EXPECT_EQ(p.LevelCount, 1);
        // The garbage bytes have no level section, so level 0 keeps no steps; the other two files
        // each read their one step.
        EXPECT_EQ(p.Levels[0].StepCount, bytes.startsWith('\x01') ? 0 : 1);
    }
}

TEST(TestProtocol, FolderLoadsEveryProtocolFile)
{
    QTemporaryDir dir;
    auto protocol = [](const char *title) {
        TTestProtocol p;
        p.Title = QString::fromLatin1(title);
        return p;
    };
    // Files count by the .ptcl extension in any case: a.ptcl, b.ptcl, c.PTCL and d.ptcl load,
    // while e.ptclx, the file named only ".ptcl" and the folder f.ptcl do not.
    ASSERT_TRUE(protocol("A").SaveProtocolFile(dir.filePath(QStringLiteral("a.ptcl"))));
    WriteFileBytes(dir.filePath(QStringLiteral("b.ptcl")), "not a protocol\r\n");
    ASSERT_TRUE(protocol("C").SaveProtocolFile(dir.filePath(QStringLiteral("c.PTCL"))));
    ASSERT_TRUE(protocol("D").SaveProtocolFile(dir.filePath(QStringLiteral("d.txt"))));   // becomes d.ptcl
    WriteFileBytes(dir.filePath(QStringLiteral("e.ptclx")), "[SETTINGS]\r\nTITLE=E\r\n");
    WriteFileBytes(dir.filePath(QStringLiteral(".ptcl")), "[SETTINGS]\r\nTITLE=dot\r\n");
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("f.ptcl")));

    // table owns the protocols and entries hands raw pointers to LoadProtocolFolder; each starts
    // titled "old" so an untouched entry would show.
    std::vector<std::unique_ptr<TTestProtocol>> table;
    std::vector<TTestProtocol *> entries;
    for (int i = 0; i < 5; ++i) {
        table.push_back(std::make_unique<TTestProtocol>());
        table.back()->Title = QStringLiteral("old");
        entries.push_back(table.back().get());
    }
    // The four loads land in name order, and the return value is the number loaded.
    ASSERT_EQ(LoadProtocolFolder(dir.path(), entries.data(), 5), 4);
    EXPECT_EQ(entries[0]->Title, QStringLiteral("A"));
    EXPECT_EQ(entries[1]->Title, QString());   // b.ptcl holds no settings: all defaults
    EXPECT_EQ(entries[2]->Title, QStringLiteral("C"));
    EXPECT_EQ(entries[3]->Title, QStringLiteral("D"));

    // The count passed caps the loads: with room for two, two are loaded.
    EXPECT_EQ(LoadProtocolFolder(dir.path(), entries.data(), 2), 2);
}

TEST(TestProtocol, ValuesAndTextsFollowTheStepRule)
{
    // The first argument picks watts, speed or grade as 0, 1 and 2, the second the units code;
    // pairs with no text, and quantity 3, give an empty string.
    EXPECT_EQ(ProtocolUnitText(1, 5), QStringLiteral("mph"));
    EXPECT_EQ(ProtocolUnitText(0, 0), QStringLiteral("watts"));
    EXPECT_EQ(ProtocolUnitText(0, 1), QStringLiteral("%"));
    EXPECT_EQ(ProtocolUnitText(1, 1), QStringLiteral("kph"));
    EXPECT_EQ(ProtocolUnitText(1, 2), QStringLiteral("rpm"));
    EXPECT_EQ(ProtocolUnitText(2, 0), QStringLiteral("%"));
    for (auto [q, c] : {std::pair{0, 2}, {2, 1}, {3, 0}})
        EXPECT_EQ(ProtocolUnitText(q, c), QString()) << q << "," << c;

    TManualProtocolClock clock;
    TTestProtocol p(&clock);
    // A fresh protocol has an empty level 0, so values read -1 and texts are empty.
    EXPECT_EQ(p.ProtocolStepValue(0, 0), -1.0f);   // empty level
    EXPECT_EQ(p.ProtocolStepText(0, 3, false), QString());
    MakeRamp(p);
    p.Levels[0].Steps[1].Speed = 5;
    p.UseSpeed = true;
    // Kinds as the cases show: 0 watts, 1 speed, 2 grade (unused here, so -1), 3 step time, 4 time
    // left in a running step (-1 when stopped), 5 seconds from level start to the step's end,
    // other kinds -1. A step past the end reads the last step, and -1 reads the current one, step
    // 0 while stopped; kind 5 of step 1 is 60 + 60 = 120.
    struct Case { int step, kind; float value; };
    const Case cases[] = {
        {7, 0, 150}, {0, 0, 50}, {-1, 0, 50}, {1, 1, 5}, {0, 2, -1}, {1, 3, 60}, {0, 4, -1},
        {0, 5, 60}, {1, 5, 120}, {2, 5, 150}, {-1, 5, 60}, {0, 9, -1},
    };
    for (const Case &c : cases)
        EXPECT_FLOAT_EQ(p.ProtocolStepValue(c.step, c.kind), c.value) << c.step << "," << c.kind;
    // -1 asks for the whole level: 150 s.
    EXPECT_EQ(p.Levels[0].CumulativeSeconds(-1), 150);
    // Watts and speed are on, so two quantities are used; NthUsedQuantity counts from 1 and
    // returns the quantity number, speed being 1, and -1 past the last.
    EXPECT_EQ(p.UsedQuantityCount(), 2);
    EXPECT_EQ(p.NthUsedQuantity(2), 1);
    EXPECT_EQ(p.NthUsedQuantity(3), -1);
    EXPECT_EQ(p.ProtocolStepText(1, 0, true), QStringLiteral("100 watts"));
    EXPECT_EQ(p.ProtocolStepText(1, 1, true), QStringLiteral("5.0 mph"));
    // An unused quantity's text is a single space, and times read m:ss with a leading space: 60 s
    // is " 1:00" and the 150 s end of step 2 is " 2:30".
    EXPECT_EQ(p.ProtocolStepText(1, 2, true), QStringLiteral(" "));
    EXPECT_EQ(p.ProtocolStepText(1, 3, false), QStringLiteral(" 1:00"));
    EXPECT_EQ(p.ProtocolStepText(2, 5, false), QStringLiteral(" 2:30"));
    p.Levels[0].Steps[1].Desc = QStringLiteral("Faster");
    p.Levels[0].Steps[1].Watts = 150;
    // One form puts each setting on its own line without the step time; the other joins them with
    // two spaces and includes the step time of 60 s.
    EXPECT_EQ(p.StepSettingsText(1, false, true), QStringLiteral("Resistance: 150 watts\nSpeed: 5.0 mph\nFaster"));
    EXPECT_EQ(p.StepSettingsText(1, true, false), QStringLiteral("Resistance: 150 watts  Speed: 5.0 mph  60  Faster"));
    // Unlike ProtocolStepValue, a step past the end gives no text.
    EXPECT_EQ(p.StepSettingsText(3, false, false), QString());
    EXPECT_EQ(p.UsedQuantityText(1, true, true), QString());   // not running
    // Units code 1 shows watts as a percent with one decimal, so 35.25 becomes "35.3 %".
    p.WattsUnits = 1;
    p.Levels[0].Steps[0].Watts = 35.25f;
    EXPECT_EQ(p.ProtocolStepText(0, 0, true), QStringLiteral("35.3 %"));
}

TEST(TestProtocol, LevelEditingKeepsTheTableBounds)
{
    TTestProtocolLevel l;
    // 49 steps leave one free slot of the 50; inserting at 0 fills it and shifts the rest, so the
    // watts-48 step ends at index 49.
    for (int i = 0; i < 49; ++i)
        ASSERT_TRUE(l.AddStep(float(i), 0, 0, 1, QString()));
    EXPECT_TRUE(l.InsertStep(0, -5, 0, 0, 1, QStringLiteral("first")));
    EXPECT_EQ(l.StepCount, 50);
    EXPECT_EQ(l.Steps[0].Desc, QStringLiteral("first"));
    EXPECT_FLOAT_EQ(l.Steps[49].Watts, 48);
    // A full level refuses both adds and inserts, and deletes outside 0..49 are refused.
    EXPECT_FALSE(l.AddStep(1, 1, 1, 1, QString()));
    EXPECT_FALSE(l.InsertStep(3, 1, 1, 1, 1, QString()));
    EXPECT_FALSE(l.DeleteStep(50));
    EXPECT_FALSE(l.DeleteStep(-1));
    // A move to -1 leaves the order alone; a move to 3 puts "first" at index 3 and brings the
    // watts-0 step to the front.
    l.MoveStep(0, -1);
    EXPECT_EQ(l.Steps[0].Desc, QStringLiteral("first"));
    l.MoveStep(0, 3);
    EXPECT_EQ(l.Steps[3].Desc, QStringLiteral("first"));
    EXPECT_FLOAT_EQ(l.Steps[0].Watts, 0);
    // The maximum watts is 48, above the inserted -5.
    EXPECT_FLOAT_EQ(l.MaxStepValue(0), 48);

    TTestProtocolLevel one;
    one.AddStep(1, 0, 0, 1, QString());
    EXPECT_TRUE(one.DeleteStep(0));
    EXPECT_EQ(one.StepCount, 0);
    // An empty level has no maximum and gives -1.
    EXPECT_EQ(one.MaxStepValue(0), -1.0f);
}

TEST(TestProtocol, RunTimelineOnTheInjectedClock)
{
    TManualProtocolClock clock;
    TTestProtocol p(&clock);
    MakeRamp(p);
    std::vector<std::pair<int64_t, QString>> events;
    // Each hook records the clock time in milliseconds, counted from 0 when the run starts.
    p.OnLevelStart = [&] { events.push_back({clock.Ms(), QStringLiteral("start")}); };
    p.OnStepChange = [&] { events.push_back({clock.Ms(), QStringLiteral("step %1").arg(p.CurrentStep)}); };
    p.OnRunStop = [&] { events.push_back({clock.Ms(), QStringLiteral("stop")}); };

    p.ResetProtocolRun();
    p.StartProtocolRun();
    EXPECT_TRUE(p.Running);
    clock.Advance(30000);
    EXPECT_EQ(p.ProtocolStepText(-1, 4, false), QStringLiteral(" 0:30"));
    // At 60 s the first step's time is over.
    clock.Advance(30000);   // 60 s: step 1
    EXPECT_EQ(p.CurrentStep, 1);
    EXPECT_EQ(p.UsedQuantityText(1, true, true), QStringLiteral("Resistance: 100 watts"));

    // Paused 5 s before the step ends and resumed 20 s later: held, then on within 500 ms.
    clock.Advance(55000);
    // At 115 s, 5 s before step 1 ends at 120 s; the clock then moves on to 135 s.
    p.Paused = true;
    EXPECT_EQ(p.ProtocolStepText(-1, 4, false), QStringLiteral("-----"));
    clock.Advance(20000);
    EXPECT_EQ(p.CurrentStep, 1);
    // StepTimerInterval reads 500 ms here, so step 2 must arrive by 135000 + 500 = 135500.
    EXPECT_EQ(p.StepTimerInterval(), 500);
    p.Paused = false;
    // The step's time is over: no negative time left while the next check is due.
    EXPECT_EQ(p.ProtocolStepText(-1, 4, false), QStringLiteral(" 0:00"));
    clock.Advance(500);
    EXPECT_EQ(p.CurrentStep, 2);
    const int64_t step2At = clock.Ms();
    EXPECT_LE(step2At, 135500);

    // A pause in the middle of a step changes nothing.
    clock.Advance(10000);
    p.Paused = true;
    clock.Advance(5000);
    p.Paused = false;
    clock.Advance(15000);   // 30 s after step 2 began: the end position
    // CurrentStep 3 is one past the last step: the timer stops, the run stays on and the values
    // read 0.
    EXPECT_EQ(p.CurrentStep, 3);
    EXPECT_FALSE(p.StepTimerActive());
    EXPECT_TRUE(p.Running);
    EXPECT_FLOAT_EQ(p.ProtocolStepValue(-1, 0), 0);
    clock.Advance(600000);   // holds at the end
    EXPECT_EQ(p.CurrentStep, 3);
    p.SkipToLevelEnd();      // already there: nothing fires
    // Stop fires OnRunStop 600 s after the end was reached and resets the current step to 0.
    p.StopProtocolRun();
    EXPECT_FALSE(p.Running);
    EXPECT_EQ(p.CurrentStep, 0);

    const std::vector<std::pair<int64_t, QString>> expected = {
        {0, QStringLiteral("start")}, {60000, QStringLiteral("step 1")},
        {step2At, QStringLiteral("step 2")}, {step2At + 30000, QStringLiteral("step 3")},
        {step2At + 630000, QStringLiteral("stop")}};
    EXPECT_EQ(events, expected);

    // Skip moves a running level to its end at once.
    events.clear();
    // Running again from step 0 fires start, then the skip fires a single step change to 3.
    p.StartProtocolRun();
    clock.Advance(1000);
    p.SkipToLevelEnd();
    EXPECT_EQ(p.CurrentStep, 3);
    EXPECT_FALSE(p.StepTimerActive());
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].second, QStringLiteral("step 3"));

    // An empty level starts and never ticks.
    TTestProtocol empty(&clock);
    int starts = 0;
    empty.OnLevelStart = [&] { ++starts; };
    empty.StartProtocolRun();
    EXPECT_EQ(starts, 1);
    EXPECT_FALSE(empty.StepTimerActive());
}

TEST(TestProtocol, ZeroSecondStepHoldsOnTheEventLoopTimer)
{
    // A zero interval must not fire over and over: the run holds on such a step.
    TTestProtocol p;
    // A first step of 0 s followed by a 60 s step.
    p.Levels[0].AddStep(0, 0, 0, 0, QString());
    p.Levels[0].AddStep(0, 0, 0, 60, QString());
    int changes = 0;
    p.OnStepChange = [&] { ++changes; };
    p.StartProtocolRun();
    EXPECT_FALSE(p.StepTimerActive());
    // Lets any queued timer fire; none does, so there is no step change and the run stays on step
    // 0.
    QCoreApplication::processEvents();
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(p.CurrentStep, 0);
    p.StopProtocolRun();
}
