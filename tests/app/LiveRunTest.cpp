// Live tests from start to the stored test: the main window with its real device link on the
// device emulator's pseudo-terminal, real equipment drivers on the equipment emulators and a
// real database in a temporary program folder. The device's frames are sent one at a time by
// the test, which waits for the window to have acted on each.

#include "DeviceFormFixture.h"
#include "app/DeviceLink.h"
#include "app/DialogDeviceManualControl.h"
#include "app/AboutBox.h"
#include "app/EquipmentControls.h"
#include "app/LiveRun.h"
#include "app/Main.h"
#include "app/ResultsView.h"
#include "app/NewTestDialog2.h"
#include "app/PopupForm.h"
#include "app/RecoveryDialog.h"
#include "common/DeviceEmulator.h"
#include "common/EquipmentEmulators.h"
#include "common/QtPrinters.h"
#include "common/SavePicture.h"
#include "common/TestRecords.h"
#include "common/TempProgramFolder.h"
#include "common/WaitUntil.h"
#include "device/Ergosanaergometercomm.h"
#include "device/Lodeergometercomm.h"
#include "device/SerComm.h"
#include "device/Testprotocolunit.h"
#include "device/Trackmastertreadmillcomm.h"
#include "platform/core/EventLoopWait.h"
#include "platform/core/ProgramFolder.h"
#include "platform/ui/ChartSeries.h"
#include "platform/ui/LedReadout.h"
#include "platform/ui/Prompts.h"
#include "records/TarvexDataModule.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QLCDNumber>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <memory>
#include <utility>

namespace {

constexpr int kWait = 20000;

class LiveRunTest : public DeviceFormFixture
{
protected:
    void SetUp() override
    {
        emulator.SetVersion(3, 3, 0, "HC");
        DeviceFormFixture::SetUp();
        if (HasFatalFailure())
            return;
        // Replies are measured by the line, not the clock: a loaded machine makes none late.
        UseQuietLineReplyClock(form->LiveRun().EquipmentList);
        // The connection check is not what these tests are about; its requests would mix in.
        form->tmrConnectionStatus->stop();
        form->resize(1277, 711);
        form->show();
    }

    // New Test, its dialog answered with the test type (a protocol when one is given) and the
    // equipment; true when the test runs.
    bool Start(int testType, int protocolIndex, int equipmentIndex)
    {
        emulator.SetRMRMode(testType == ttRMR);
        prompter.runDialog = [&](QDialog *d) {
            auto *dialog = qobject_cast<TNewTestDlg2 *>(d);
            if (!dialog)
                return int(QDialog::Rejected);
            int item = 1;   // "Treadmill Test"
            if (testType == ttRMR)
                item = dialog->RmrItemIndex;
            else if (protocolIndex >= 0)
                item = dialog->FirstProtocolItem + protocolIndex;
            dialog->eTestType->setCurrentIndex(item);
            dialog->eEquipment->setCurrentIndex(equipmentIndex + 1);
            return int(QDialog::Accepted);
        };
        form->CommandNewExecute();
        prompter.runDialog = nullptr;
        return form->LiveRun().Running() != 0;
    }
    // One state frame, handled.
    void Screen(uint8_t screen, uint8_t mode, uint16_t seconds = 0)
    {
        const int before = ++stateFrames;
        emulator.SendRaw(TDeviceEmulator::StateFrame(screen, mode, seconds, uint16_t(1000 + 10 * (before % 90))));
        ASSERT_TRUE(WaitUntil([&] { return form->LiveRun().segHeartRate->intValue() == 100 + before % 90; }, kWait))
            << "screen " << int(screen);
    }
    void Sample(int index, int vo2, uint8_t mode = 2)
    {
        emulator.SendRaw(TDeviceEmulator::SampleFrame(uint16_t(index), int16_t(vo2), int16_t(120 + index), 2500, mode,
                                                      0, true, int16_t(vo2 - 100), 1650, 420, 2800));
        ASSERT_TRUE(WaitUntil([&] { return form->OpenTest().Test().TestRecord.Samples == index + 1; }, kWait));
    }
    // The device's end of the test: status 6, then the download and the save.
    void EndOfTest()
    {
        emulator.SendRaw(TDeviceEmulator::StatusFrame(6));
        ASSERT_TRUE(WaitUntil([&] { return EventRows().contains("Saving Complete"); }, 60000));
    }
    // Host frames from the start-test frame on: letters, keys with their number.
    QStringList FramesFromStart() const
    {
        QStringList out;
        bool started = false;
        for (const QByteArray &f : emulator.ReceivedFrames()) {
            if (f.size() < 4)
                continue;
            started = started || f[2] == 'Q';
            if (!started)
                continue;
            if (f[2] == 'd')
                out << QStringLiteral("key %1").arg(int(uint8_t(f[5])));
            else if (f[2] != 'r')
                out << QString(QChar(f[2]));
            else if (out.isEmpty() || out.last() != "reads")
                out << QStringLiteral("reads");
        }
        return out;
    }
    static void ClearEventRows()
    {
        DBase->FlushEventLog();
        DBase->Exec(QStringLiteral("delete from EVENT_LOG;"), false);
    }
    QStringList Labels() const
    {
        return {form->LiveRun().lblProtocolSettingsL1P1->text(), form->LiveRun().lblProtocolSettingsL2P1->text(),
                form->LiveRun().lblProtocolSettingsL3P1->text(), form->LiveRun().lblProtocolSettingsL4P1->text()};
    }
    // A protocol of two long steps in slot 0; the run leaves them by the recovery choice.
    TTestProtocol &Protocol(const QString &equipment, float w1, float s1, float g1, float w2, float s2, float g2)
    {
        TTestProtocol &p = *form->LiveRun().ProtocolTable[0];
        p.ClearProtocol();
        p.Title = QStringLiteral("Short");
        p.Equipment = equipment;
        p.WattsLabel = QStringLiteral("Power");
        p.SpeedLabel = QStringLiteral("Speed");
        p.GradeLabel = QStringLiteral("Grade");
        p.UseWatts = w1 > 0;
        p.UseSpeed = s1 > 0;
        p.UseGrade = g1 > 0;
        p.Levels[0].AddStep(w1, s1, g1, 600, QString());
        p.Levels[0].AddStep(w2, s2, g2, 600, QString());
        form->LiveRun().ProtocolCount = 1;
        return p;
    }

    int stateFrames = 0;
};

// Answers a question (the start question unless told otherwise; matched by its beginning)
// only after whileOpen has run with the question open.
class TLatePrompter : public TScriptedPrompter
{
public:
    QString lateText = QStringLiteral("Press OK to start the test.");
    std::function<void()> whileOpen;
    int Ask(QWidget *parent, PromptKind kind, const QString &caption, const QString &text, int buttons) override
    {
        if (text.startsWith(lateText) && whileOpen)
            std::exchange(whileOpen, nullptr)();
        return TScriptedPrompter::Ask(parent, kind, caption, text, buttons);
    }
};

struct EquipmentRow {
    const char *name;
    QString equipment;
    float step1[3], step2[3];
    int units[3];   // WATTS_UNIT, SPEED_UNIT, GRADE_UNIT
    QStringList labelsAtStart;
    std::function<bool()> firstStepSet;   // the equipment shows the first step's set-points
    std::function<bool()> endSet;         // and later the end position's zeros
    std::function<bool()> stopped;
};

} // namespace

TEST_F(LiveRunTest, ExerciseTestWithAProtocolRunsFromStartToStoredTest)
{
    TLodeEmulator lode(1);
    TTreadmillEmulator treadmill;
    form->LiveRun().LodeErgometer->PortName = lode.SlavePath();
    form->LiveRun().LodeErgometer->DeviceAddress = 1;
    form->LiveRun().TrackmasterTreadmill->PortName = treadmill.SlavePath();
    const QList<EquipmentRow> rows = {
        {"lode", QStringLiteral("lode ergometer"), {80, 0, 0}, {120, 0, 0}, {0, 2, -1},
         {"", "Please set your lode ergometer to:", "Power: 80 watts"},
         [&] { return lode.PowerSetPoint() == 80; }, [&] { return lode.PowerSetPoint() == 0; },
         [&] { return lode.CountCommand("MM") == 1; }},
        {"treadmill", QStringLiteral("Trackmaster Treadmill"), {0, 3, 2}, {0, 4, 4}, {-1, 0, 0},
         {"Please set your Trackmaster Treadmill to:", "Speed: 3.0 mph", "Grade: 2.0 %"},
         [&] { return treadmill.SpeedTenths() == 30 && treadmill.GradeTenths() == 20; },
         [&] { return treadmill.SpeedTenths() == 0 && treadmill.GradeTenths() == 0; },
         [&] {
             const auto log = treadmill.Log();
             return !log.isEmpty() && log.last().Command == QByteArray(1, char(0xAA));
         }},
    };
    uint16_t testId = 40;
    for (const EquipmentRow &row : rows) {
        SCOPED_TRACE(row.name);
        emulator.ClearReceived();
        ClearEventRows();
        emulator.StoreTests({StoredTestRecord(testId, 2, true)}, 2500, 90000, 65, 0);
        Protocol(row.equipment, row.step1[0], row.step1[1], row.step1[2], row.step2[0], row.step2[1], row.step2[2]);
        prompter.asked.clear();
        ASSERT_TRUE(Start(ttTreadmill, 0, -1));
        EXPECT_TRUE(form->LiveRun().Running());
        EXPECT_TRUE(form->OpenTest().Loaded());
        EXPECT_EQ(form->Results().DisplayMode, 4);
        EXPECT_TRUE(form->LiveRun().pnlProtocol->isVisibleTo(form.get()));
        EXPECT_TRUE(form->LiveRun().pnlEquipmentReadings->isVisibleTo(form.get()));
        EXPECT_EQ(form->OpenTest().Test().WATTS_UNIT, row.units[0]);
        EXPECT_EQ(form->OpenTest().Test().SPEED_UNIT, row.units[1]);
        EXPECT_EQ(form->OpenTest().Test().GRADE_UNIT, row.units[2]);
        // Until the start prompt the protocol waits: no labels, no notice.
        EXPECT_EQ(Labels(), QStringList({"", "", "", ""}));
        EXPECT_EQ(form->LiveRun().DlgPopupForm->Shown, 0);

        Screen(10, 1);
        EXPECT_EQ(form->StatusText(0), "Calibrating:  Please Wait.");
        Screen(19, 1);
        EXPECT_EQ(form->StatusText(0), "Waiting for First Breath");
        Screen(22, 1);
        ASSERT_TRUE(WaitUntil([&] { return form->LiveRun().ProtocolTable[0]->Running; }, kWait));
        ASSERT_FALSE(prompter.asked.isEmpty());
        EXPECT_EQ(prompter.asked.last().text, "Press OK to start the test.");
        EXPECT_TRUE(WaitUntil(row.firstStepSet, kWait));
        // A driver's routine steps (the treadmill's port opened) are no warning.
        EXPECT_FALSE(form->LiveRun().EquipmentWarning->isVisibleTo(form.get()));
        EXPECT_EQ(form->LiveRun().EquipmentWarning->text(), QString());
        // The fourth line counts the step's time down.
        EXPECT_EQ(Labels().mid(0, 3), row.labelsAtStart);
        EXPECT_TRUE(Labels()[3].contains(QLatin1Char(':')));
        EXPECT_EQ(form->LiveRun().DlgPopupForm->lblTitle->text(), "Adjust Equipment Settings");
        EXPECT_TRUE(form->LiveRun().DlgPopupForm->lblMessage->text().startsWith("Please set your " + row.equipment + " to: \n"));
        Screen(22, 1);   // the same screen again asks nothing
        EXPECT_EQ(prompter.asked.size(), 1);

        Screen(23, 2, 75);
        EXPECT_EQ(form->StatusText(0), "Testing...");
        EXPECT_EQ(form->StatusText(1), "Test Mode");
        EXPECT_EQ(form->LiveRun().lblTime->text(), " 1:15");
        for (int i = 0; i < 3; ++i)
            Sample(i, 1500 + 100 * i);
        EXPECT_EQ(form->OpenTest().Test().TestRecord.Timed_15_Second_Data[2].VO2, 1700);
        EXPECT_EQ(form->OpenTest().Test().TestRecord.Timed_15_Second_Data[2].HR, 122);
        EXPECT_EQ(form->Results().seriesVO2_1->Count(), 3);

        // End Current Mode on the testing screen: key 3, then the recovery choice Peak.
        prompter.runDialog = [](QDialog *d) {
            auto *recovery = qobject_cast<TdlgRecoveryMode *>(d);
            if (recovery)
                recovery->PeakBtn->click();
            return recovery ? int(TdlgRecoveryMode::mrYes) : int(QDialog::Rejected);
        };
        form->CommandEndCurrentMode->trigger();
        prompter.runDialog = nullptr;
        EXPECT_TRUE(WaitUntil(row.endSet, kWait));
        Screen(34, 3, 200);
        // The last notice closes; the run's stop shows none and clears the labels.
        form->LiveRun().DlgPopupForm->JvXPToolButton1Click();
        Screen(33, 3, 215);
        EXPECT_EQ(form->StatusText(0), "Test Complete");
        EXPECT_FALSE(form->LiveRun().ProtocolTable[0]->Running);
        EXPECT_TRUE(WaitUntil([&] { return form->LiveRun().DlgPopupForm->Shown == 0; }, kWait));
        EXPECT_EQ(Labels(), QStringList({"", "", "", ""}));
        EXPECT_TRUE(WaitUntil(row.stopped, kWait));
        EXPECT_EQ(form->LiveRun().RunningEquipment, nullptr);

        EndOfTest();
        EXPECT_FALSE(form->LiveRun().Running());
        EXPECT_EQ(form->OpenTest().Test().TestRecord.Test_ID, testId);
        EXPECT_EQ(StoredCopies(testId), 1);
        EXPECT_EQ(form->LiveRun().CurrentProtocol, nullptr);
        EXPECT_FALSE(form->LiveRun().ProtocolTable[0]->OnStepChange);
        EXPECT_EQ(FramesFromStart(), QStringList({"Q", "key 3", "key 3", "key 10", "reads", "V", "reads"}));
        // Nothing of the equipment is logged: it told of no fault.
        EXPECT_EQ(EventRows(), QStringList({"Starting Test", "Starting Recovery Command", "Status Update: 6",
                                            "Downloading File Now", "Saving File Now", "Saving Complete"}));
        ++testId;
    }
}

TEST_F(LiveRunTest, ScreensShowTheirTextsOncePerChange)
{
    ASSERT_TRUE(Start(ttTreadmill, -1, -1));
    struct Row {
        uint8_t screen;
        uint16_t seconds;
        const char *panel0, *panel1, *time;
    };
    const Row rows[] = {
        {10, 0, "Calibrating:  Please Wait.", "", " 0:00"},
        {11, 0, "Calibrating:  Please Wait.", "", " 0:00"},
        {19, 0, "Waiting for First Breath", "", " 0:00"},
        {20, 0, "Waiting for VO2 Reading", "", " 0:00"},
        {21, 0, "Continue breathing normally through the Hose and Mask", "", " 0:00"},
        {22, 75, "Start Testing.", "", " 0:00"},
        {23, 75, "Testing...", "Test Mode", " 1:15"},
        {30, 600, "Screen 30", "Test Mode", " 10:00"},
        {34, 615, "Start Recovery Mode?", "", " 10:15"},
        {35, 630, "Stop Testing?", "", " 10:30"},
        {33, 645, "Test Complete", "", " 10:45"},
        {40, 5, "Screen 40", "", " 0:00"},
    };
    for (const Row &row : rows) {
        Screen(row.screen, 2, row.seconds);
        EXPECT_EQ(form->StatusText(0), row.panel0) << int(row.screen);
        EXPECT_EQ(form->StatusText(1), row.panel1) << int(row.screen);
        EXPECT_EQ(form->LiveRun().lblTime->text(), row.time) << int(row.screen);
        // The same screen again: listed screens keep what was written since, others rewrite.
        form->SetStatusText(0, QStringLiteral("other"));
        Screen(row.screen, 2, row.seconds);
        const bool listed = row.screen != 30 && row.screen != 40;
        EXPECT_EQ(form->StatusText(0), listed ? QString("other") : QString(row.panel0)) << int(row.screen);
    }
    EXPECT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(form->LiveRun().segHeartRate->intValue(), 100 + stateFrames % 90);
}

TEST_F(LiveRunTest, RmrTestRunsFromStartToStoredTest)
{
    emulator.StoreTests({StoredTestRecord(50, ttRMR, true)}, 2500, 90000, 65, 0);
    ASSERT_TRUE(Start(ttRMR, -1, -1));
    EXPECT_EQ(form->Results().DisplayMode, 3);
    EXPECT_FALSE(form->LiveRun().pnlProtocol->isVisibleTo(form.get()));
    EXPECT_FALSE(form->LiveRun().pnlEquipmentReadings->isVisibleTo(form.get()));
    Screen(10, 1);
    Screen(20, 1);
    EXPECT_EQ(form->StatusText(0), "Waiting for VO2 Reading");
    // Cancel overrides nothing; OK sends the key.
    prompter.answers = {PromptCancel, PromptOk};
    form->CommandEndCurrentMode->trigger();
    form->CommandEndCurrentMode->trigger();
    Screen(21, 1);
    EXPECT_EQ(form->StatusText(0), "Continue breathing normally through the Hose and Mask");
    Screen(23, 2, 30);
    for (int i = 0; i < 2; ++i)
        Sample(i, 300 + 10 * i);
    EXPECT_EQ(form->Results().seriesVO2_1->Count(), 2);
    // An RMR test on the testing screen asks whether to end; No sends only key 3.
    prompter.answers = {PromptNo, PromptYes};
    form->CommandEndCurrentMode->trigger();
    form->CommandEndCurrentMode->trigger();
    EndOfTest();
    EXPECT_EQ(StoredCopies(50), 1);
    QStringList asked;
    for (const auto &a : prompter.asked)
        asked << a.text;
    EXPECT_EQ(asked, QStringList({"Override stable VO2 and Heartrate mode?", "Override stable VO2 and Heartrate mode?",
                                  "End the test now?", "End the test now?"}));
    EXPECT_EQ(FramesFromStart(), QStringList({"Q", "key 3", "key 3", "key 3", "key 9", "reads", "V", "reads"}));
    EXPECT_EQ(EventRows(), QStringList({"Starting Test", "Overriding VO2 & HR", "Sending End Test Command",
                                        "Status Update: 6", "Downloading File Now", "Saving File Now",
                                        "Saving Complete"}));
}

TEST_F(LiveRunTest, FirmwareOutsideTheRangeOrNoAnswerStartsNothing)
{
    struct Row {
        const char *name;
        int major, minor, patch;
        TDeviceEmulator::Fault fault;
        const char *error;
    };
    const char *refused = "This software is designed to work with Pulsavo Firmware 3.02-3.03 ";
    const char *silent =
        "The Pulsavo is not responding, please check the connections, reset the Pulsavo, then try again.";
    const Row rows[] = {
        {"3.01.99", 3, 1, 99, TDeviceEmulator::NoFault, refused},
        {"3.04.00", 3, 4, 0, TDeviceEmulator::NoFault, refused},
        {"silent", 3, 3, 0, TDeviceEmulator::Silence, silent},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        emulator.ClearReceived();
        emulator.SetVersion(uint8_t(row.major), uint8_t(row.minor), uint8_t(row.patch), "HC");
        emulator.SetFault(row.fault);
        prompter.asked.clear();
        const int modeBefore = form->Results().DisplayMode;
        EXPECT_FALSE(Start(ttTreadmill, -1, -1));
        ASSERT_EQ(prompter.asked.size(), 1);
        EXPECT_EQ(prompter.asked[0].text, row.error);
        EXPECT_EQ(emulator.CountReceived('Q'), 0);
        EXPECT_FALSE(form->LiveRun().Running());
        EXPECT_FALSE(form->OpenTest().Loaded());
        EXPECT_EQ(form->Results().DisplayMode, modeBefore);
        emulator.SetFault(TDeviceEmulator::NoFault);
    }
    // Both ends of the range start a test.
    for (uint8_t minor : {2, 3}) {
        emulator.SetVersion(3, minor, minor == 2 ? 0 : 99, "HC");
        EXPECT_TRUE(Start(ttTreadmill, -1, -1));
        form->LiveRun().SetRunning(false);
        form->OpenTest().SetLoaded(false);
    }
}

TEST_F(LiveRunTest, UnacknowledgedStartFrameLeavesTheWindowAsItWas)
{
    // The version is answered; every frame after it is refused.
    QObject::connect(&Link(), &TSerialCommunications::FlagsChanged, form.get(), [&] {
        const QList<QByteArray> frames = emulator.ReceivedFrames();
        if (!frames.isEmpty() && frames.last().size() > 2 && frames.last()[2] == 'V')
            emulator.SetFault(TDeviceEmulator::Nak);
    });
    const int modeBefore = form->Results().DisplayMode;
    EXPECT_FALSE(Start(ttTreadmill, -1, 2));
    EXPECT_EQ(emulator.CountReceived('Q'), 4);
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].text,
              "The Pulsavo is not responding, please check the connections, reset the Pulsavo, then try again.");
    EXPECT_FALSE(form->LiveRun().Running());
    EXPECT_FALSE(form->OpenTest().Loaded());
    EXPECT_EQ(form->Results().DisplayMode, modeBefore);
    EXPECT_EQ(form->LiveRun().RunningEquipment, nullptr);
    EXPECT_EQ(EventRows(), QStringList({"Starting Test", "Nack_Recieved [Q]"}));
}

TEST_F(LiveRunTest, SamplesOutsideTheRecordOrWithoutARunningTestAreIgnored)
{
    // Without a running test a sample frame changes nothing.
    form->OpenTest().Test().TestRecord.Samples = 0;
    emulator.SendRaw(TDeviceEmulator::SampleFrame(0, 1500, 120, 2500, 2, 0, true, 1400, 1650, 420, 2800));
    Screen(10, 1);
    EXPECT_EQ(form->OpenTest().Test().TestRecord.Samples, 0);

    ASSERT_TRUE(Start(ttTreadmill, -1, -1));
    Sample(5, 1500);   // index 5 counts six samples, whether or not 0 to 4 came
    for (int index : {100, 1000}) {
        emulator.SendRaw(TDeviceEmulator::SampleFrame(uint16_t(index), 1500, 120, 2500, 2, 0, true, 1400, 1650, 420,
                                                      2800));
        const QString row = QStringLiteral("Sample Ignored [%1]").arg(index);
        EXPECT_TRUE(WaitUntil([&] { return EventRows().contains(row); }, kWait)) << index;
    }
    EXPECT_EQ(form->OpenTest().Test().TestRecord.Samples, 6);
}

// The read-outs show every value the device sends whole, the tens of VO2 and the hundreds
// of the heart rate included.
TEST_F(LiveRunTest, ReadoutsShowEveryValueWhole)
{
    ASSERT_TRUE(Start(ttTreadmill, -1, -1));
    form->OpenTest().Test().TestRecord.Weight_Kg = 800;
    // Digit places the text takes: a point takes one unless the read-out draws it small.
    auto shownWhole = [](const QLCDNumber *lcd, const QString &text) {
        const qsizetype places = text.size() - (lcd->smallDecimalPoint() ? text.count(QLatin1Char('.')) : 0);
        return places <= lcd->digitCount();
    };
    const struct {
        int vo2;   // ml/min of a 80 kg customer
        const char *text;
    } rows[] = {{544, "6.8"}, {896, "11.2"}, {2304, "28.8"}, {2944, "36.8"}, {7992, "99.9"}, {9640, "120.5"}};
    int index = 0;
    for (const auto &row : rows) {
        Sample(index++, row.vo2);
        EXPECT_DOUBLE_EQ(form->LiveRun().segVO2->value(), QString::fromLatin1(row.text).toDouble());
        EXPECT_EQ(form->LiveRun().segVO2->Text().trimmed(), QString::fromLatin1(row.text));
        EXPECT_TRUE(shownWhole(form->LiveRun().segVO2, form->LiveRun().segVO2->Text())) << row.text;
    }
    emulator.SendRaw(TDeviceEmulator::StateFrame(23, 2, 30, 1875));
    ASSERT_TRUE(WaitUntil([&] { return form->LiveRun().segHeartRate->intValue() == 188; }, kWait));
    EXPECT_TRUE(shownWhole(form->LiveRun().segHeartRate, form->LiveRun().segHeartRate->Text()));
}

// Pulled out mid-run, the device ends the run: the equipment comes to rest, the samples
// received become the open test, which Save stores, and the user is told what to do. Plugged
// in again on the chosen port, the device is taken up on its own and a new test starts.
TEST_F(LiveRunTest, UnpluggedDeviceEndsTheRunKeepsTheSamplesAndComesBackOnItsOwn)
{
    const QString chosen = folder.filePath(QStringLiteral("ttyPulsavo"));
    ASSERT_TRUE(QFile::link(emulator.SlavePath(), chosen));
    ASSERT_EQ(Link().OpenPort(chosen, 19200), 1);
    DBase->WriteSettingString(QStringLiteral("Communications"), QStringLiteral("Port"), chosen);
    TTreadmillEmulator treadmill;
    form->LiveRun().TrackmasterTreadmill->PortName = treadmill.SlavePath();
    ASSERT_TRUE(Start(ttTreadmill, -1, 2));
    Screen(23, 2, 15);
    Sample(0, 1500);
    Sample(1, 1600);
    prompter.asked.clear();
    emulator.Unplug();
    ASSERT_TRUE(WaitUntil([&] { return !prompter.asked.isEmpty(); }, kWait));
    EXPECT_EQ(prompter.asked[0].kind, PromptKind::Warning);
    EXPECT_TRUE(prompter.asked[0].text.startsWith("The connection to the Pulsavo was lost during the test"));
    EXPECT_TRUE(prompter.asked[0].text.contains("Save"));
    EXPECT_TRUE(prompter.asked[0].text.contains("Retrieve Test"));
    EXPECT_FALSE(form->LiveRun().Running());
    EXPECT_TRUE(form->OpenTest().Loaded());
    EXPECT_TRUE(form->OpenTest().Modified());
    EXPECT_TRUE(form->actnSaveDataBase->isEnabled());
    EXPECT_FALSE(form->CommandEndCurrentMode->isEnabled());
    EXPECT_TRUE(form->CommandNew->isEnabled());
    EXPECT_EQ(form->LiveRun().RunningEquipment, nullptr);
    EXPECT_FALSE(form->Dialog<TdlgDeviceManualControl>().isVisible());
    EXPECT_TRUE(WaitUntil([&] { return !treadmill.Log().isEmpty() && treadmill.Log().last().Command == QByteArray(1, char(0xAA)); }, kWait));
    EXPECT_EQ(form->OpenTest().Test().TestRecord.Samples, 2);
    EXPECT_EQ(form->OpenTest().Test().TestRecord.Timed_15_Second_Data[1].VO2, 1600);
    EXPECT_EQ(form->StatusText(1), "Disconnected");
    const QStringList events = EventRows();
    EXPECT_TRUE(events.contains("Connection Lost"));
    EXPECT_TRUE(events.contains("Test Ended, Samples Kept"));
    EXPECT_EQ(prompter.asked.size(), 1);

    // Back on the chosen port: the next connection check takes it up, no dialog.
    TDeviceEmulator again;
    again.SetVersion(3, 3, 0, "HC");
    again.SetSerialNumber("4711");
    QFile::remove(chosen);
    ASSERT_TRUE(QFile::link(again.SlavePath(), chosen));
    form->tmrConnectionStatusTimer();
    EXPECT_TRUE(WaitUntil([&] { return form->StatusText(1) == "Connected (4711)"; }, kWait)) << form->StatusText(1).toStdString();
    EXPECT_TRUE(prompter.dialogs.filter("Select Comm Port").isEmpty());

    // New Test asks about the kept samples first; Yes stores them, then the new test runs.
    prompter.answers = {PromptYes};
    ASSERT_TRUE(Start(ttTreadmill, -1, -1));
    EXPECT_EQ(prompter.asked.last().text, "Do you want to save the changes to this file?");
    EXPECT_EQ(again.CountReceived('Q'), 1);
    EXPECT_EQ(DBase->Exec(QStringLiteral("select COUNT(*) from TIMED_15_SEC_DATA_TABLE;"), true), 2);
}

// Every command that closes the open test asks before it ends a running one: the answer
// that keeps the run leaves it going; the one that ends it keeps the samples as the open test
// and asks whether to save them. Closing the program saves them on Yes.
TEST_F(LiveRunTest, ClosingDuringARunAsksAndNeverDropsTheSamples)
{
    const QString endIt = QStringLiteral("A test is running. End it?");
    const QString terminate = QStringLiteral("This will terminate the current test.  Do you wish end this test, now?");
    const QString save = QStringLiteral("Do you want to save the changes to this file?");
    // Open asks once a whole test file is chosen.
    const QString chosenFile = ProgramFilePath(QStringLiteral("chosen.rz3"));
    ASSERT_TRUE(ExerciseFixture(false).SaveToFile(chosenFile));
    const struct {
        const char *command;
        std::function<void()> run;
        QString question;
        int keep, end;
    } rows[] = {
        {"File Close", [&] { form->FileClose->trigger(); }, endIt, PromptNo, PromptYes},
        {"Close", [&] { form->actnCloseDataBase->trigger(); }, endIt, PromptNo, PromptYes},
        {"window", [&] { form->close(); }, endIt, PromptNo, PromptYes},
        {"Open RZ3 File", [&] { prompter.openFileNames = {{chosenFile}}; form->FileOpen->trigger(); }, terminate, PromptCancel, PromptOk},
        {"Open", [&] { form->actnOpenDataBase->trigger(); }, terminate, PromptCancel, PromptOk},
        {"New Test", [&] { form->CommandNewExecute(); }, terminate, PromptCancel, PromptOk},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.command);
        ASSERT_TRUE(Start(ttTreadmill, -1, -1));
        Screen(23, 2, 15);
        Sample(0, 1500);
        Sample(1, 1600);
        prompter.asked.clear();
        prompter.answers = {row.keep};
        row.run();
        EXPECT_TRUE(form->LiveRun().Running());
        EXPECT_TRUE(form->isVisible());
        ASSERT_EQ(prompter.asked.size(), 1);
        EXPECT_EQ(prompter.asked[0].text, row.question);

        // Ended, and the save question cancelled: the samples stay open, for Save.
        prompter.asked.clear();
        prompter.answers = {row.end, PromptCancel};
        row.run();
        EXPECT_FALSE(form->LiveRun().Running());
        EXPECT_TRUE(form->isVisible());
        ASSERT_EQ(prompter.asked.size(), 2);
        EXPECT_EQ(prompter.asked[1].text, save);
        EXPECT_TRUE(form->OpenTest().Loaded());
        EXPECT_TRUE(form->OpenTest().Modified());
        EXPECT_TRUE(form->actnSaveDataBase->isEnabled());
        EXPECT_EQ(form->OpenTest().Test().TestRecord.Samples, 2);
        EXPECT_TRUE(EventRows().contains("Test Ended By User, Samples Kept"));
        EXPECT_EQ(form->StatusText(1), QString());   // no "Test Mode" left over
        form->OpenTest().SetModified(false);
        form->CloseCurrentTest(false);
    }
    // Exit while a test runs: Yes and Yes store the samples and the program ends.
    ASSERT_TRUE(Start(ttTreadmill, -1, -1));
    Sample(0, 1500);
    prompter.answers = {PromptYes, PromptYes};
    form->Exit->trigger();
    EXPECT_FALSE(form->isVisible());
    ASSERT_TRUE(DBase->OpenProgramDataBase());
    EXPECT_EQ(DBase->Exec(QStringLiteral("select COUNT(*) from TIMED_15_SEC_DATA_TABLE;"), true), 1);
    DBase->Close();
}

TEST_F(LiveRunTest, NewTestStopsTheOldRunFirst)
{
    TLodeEmulator lode(1);
    form->LiveRun().LodeErgometer->PortName = lode.SlavePath();
    form->LiveRun().LodeErgometer->DeviceAddress = 1;
    TTestProtocol &protocol = Protocol(QStringLiteral("Lode Ergometer"), 60, 0, 0, 90, 0, 0);
    ASSERT_TRUE(Start(ttTreadmill, 0, -1));
    Screen(22, 1);
    ASSERT_TRUE(WaitUntil([&] { return protocol.Running; }, kWait));
    ASSERT_TRUE(WaitUntil([&] { return lode.PowerSetPoint() == 60; }, kWait));
    form->actnOverrideProtocolExecute();
    auto &manual = form->Dialog<TdlgDeviceManualControl>();
    EXPECT_TRUE(manual.isVisible());

    // Cancel leaves the run as it is.
    prompter.answers = {PromptCancel};
    form->CommandNewExecute();
    EXPECT_TRUE(form->LiveRun().Running());
    EXPECT_TRUE(protocol.Running);
    EXPECT_EQ(form->LiveRun().CurrentProtocol, &protocol);

    // OK ends it: step timer, callbacks, equipment and manual control all stop.
    prompter.answers = {PromptOk, PromptNo};
    form->CommandNewExecute();
    EXPECT_FALSE(form->LiveRun().Running());
    EXPECT_FALSE(protocol.Running);
    EXPECT_FALSE(protocol.StepTimerActive());
    EXPECT_FALSE(protocol.OnStepChange);
    EXPECT_FALSE(protocol.OnRunStop);
    EXPECT_EQ(form->LiveRun().CurrentProtocol, nullptr);
    EXPECT_EQ(form->LiveRun().RunningEquipment, nullptr);
    EXPECT_FALSE(manual.isVisible());
    EXPECT_EQ(manual.Device, nullptr);
    EXPECT_EQ(Labels(), QStringList({"", "", "", ""}));
    EXPECT_TRUE(WaitUntil([&] { return lode.CountCommand("MM") == 1; }, kWait));
    // The old protocol's step change, were it to come, reaches nothing of the window.
    protocol.StepTimerTick();
    protocol.ResetProtocolRun();
    EXPECT_EQ(Labels(), QStringList({"", "", "", ""}));
    EXPECT_EQ(lode.CountCommand("SP90"), 0);
}

TEST_F(LiveRunTest, EndCurrentModeByFirmwareScreenAndMode)
{
    struct Row {
        const char *version;
        uint8_t screen, mode;
        int testType;
        QList<int> answers;          // to the questions, in order
        int recoveryResult;          // the recovery dialog's button result, 0 when not expected
        QList<int> keys;
        QStringList asked;
        QStringList logged;
    };
    const Row rows[] = {
        {"2.00.02", 23, 2, ttTreadmill, {}, 0, {3}, {}, {}},
        {"", 23, 2, ttTreadmill, {}, 0, {3}, {}, {}},
        {"2.00.03", 23, 2, ttTreadmill, {}, 0, {}, {}, {}},
        {"3.02.05", 23, 2, ttTreadmill, {}, 0, {3}, {"Please press a key on the Pulsavo."}, {}},
        {"3.02.06", 23, 2, ttTreadmill, {}, TdlgRecoveryMode::mrCancel, {3, 8}, {}, {"Starting Recovery Command"}},
        {"3.02.06", 23, 2, ttTreadmill, {}, TdlgRecoveryMode::mrNo, {3, 9}, {}, {"Starting Recovery Command"}},
        {"3.02.06", 23, 3, ttTreadmill, {PromptNo}, 0, {3}, {"End the test now?"}, {}},
        {"3.03.99", 23, 2, ttRMR, {PromptYes}, 0, {3, 9}, {"End the test now?"}, {"Sending End Test Command"}},
        {"3.03.00", 22, 1, ttTreadmill, {}, 0, {3}, {}, {"Starting Test Command"}},
        {"3.03.00", 21, 1, ttRMR, {PromptCancel}, 0, {}, {"Abort Resting VO2 Reading?"}, {}},
        {"3.03.00", 21, 1, ttRMR, {PromptOk}, 0, {3}, {"Abort Resting VO2 Reading?"}, {"Abort Resting VO2"}},
        {"3.03.00", 20, 1, ttRMR, {PromptOk}, 0, {3}, {"Override stable VO2 and Heartrate mode?"},
         {"Overriding VO2 & HR"}},
        {"3.03.00", 30, 2, ttTreadmill, {}, 0, {}, {}, {}},
    };
    QList<int> allKeys;
    for (const Row &row : rows) {
        const QString trace = QStringLiteral("%1 screen %2 mode %3").arg(row.version).arg(row.screen).arg(row.mode);
        SCOPED_TRACE(trace.toStdString());
        ClearEventRows();
        form->OpenTest().Test().RZVer = QString::fromLatin1(row.version);
        form->OpenTest().Test().TestRecord.Test_Type = uint16_t(row.testType);
        form->LiveRun().DeviceScreen = row.screen;
        form->LiveRun().DeviceMode = row.mode;
        prompter.asked.clear();
        prompter.answers = row.answers;
        bool recoveryAsked = false;
        prompter.runDialog = [&](QDialog *d) {
            recoveryAsked = qobject_cast<TdlgRecoveryMode *>(d) != nullptr;
            return row.recoveryResult;
        };
        form->CommandEndCurrentModeExecute();
        prompter.runDialog = nullptr;
        QStringList asked;
        for (const auto &a : prompter.asked)
            asked << a.text;
        EXPECT_EQ(asked, row.asked);
        EXPECT_EQ(recoveryAsked, row.recoveryResult != 0);
        EXPECT_EQ(EventRows(), row.logged);
        allKeys << row.keys;
    }
    // Keys go out in order, so a row that sent a key it should not have shows up here.
    ASSERT_TRUE(emulator.WaitForReceived('d', int(allKeys.size()), kWait));
    QList<int> sent;
    for (const QByteArray &f : emulator.ReceivedFrames())
        if (f.size() > 5 && f[2] == 'd')
            sent << int(uint8_t(f[5]));
    EXPECT_EQ(sent, allKeys);
}

TEST_F(LiveRunTest, ProtocolEquipmentIsMatchedByItsNameUpperCasedAndUntrimmed)
{
    TLodeEmulator lode(1);
    form->LiveRun().LodeErgometer->PortName = lode.SlavePath();
    form->LiveRun().LodeErgometer->DeviceAddress = 1;
    const struct {
        const char *equipment;
        bool lode;
    } rows[] = {{"LODE ERGOMETER", true}, {" Lode Ergometer", false}, {"Lode Ergometer ", false}, {"Cycle", false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.equipment);
        Protocol(QString::fromLatin1(row.equipment), 60, 0, 0, 90, 0, 0);
        prompter.answers = {PromptOk, PromptNo};   // ends the previous test, not saving its samples
        ASSERT_TRUE(Start(ttTreadmill, 0, -1));
        EXPECT_EQ(form->LiveRun().RunningEquipment, row.lode ? static_cast<TExerciseDevice *>(form->LiveRun().LodeErgometer) : nullptr);
        EXPECT_EQ(form->LiveRun().pnlEquipmentReadings->isVisibleTo(form.get()), row.lode);
        if (row.lode) {   // a driver in watts and rpm: no grade unit
            EXPECT_EQ(form->OpenTest().Test().WATTS_UNIT, 0);
            EXPECT_EQ(form->OpenTest().Test().SPEED_UNIT, 2);
            EXPECT_EQ(form->OpenTest().Test().GRADE_UNIT, -1);
        }
    }
}

// Pictures of a live run for looking at by eye: run with PULSAVO_SCREENSHOT_DIR set.
TEST_F(LiveRunTest, SavesLiveRunPictures)
{
    const QString dir = qEnvironmentVariable("PULSAVO_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "PULSAVO_SCREENSHOT_DIR not set";
    TLodeEmulator lode(1);
    lode.SetCadence(72);
    form->LiveRun().LodeErgometer->PortName = lode.SlavePath();
    form->LiveRun().LodeErgometer->DeviceAddress = 1;
    Protocol(QStringLiteral("Lode Ergometer"), 100, 0, 0, 150, 0, 0);
    ASSERT_TRUE(Start(ttTreadmill, 0, -1));
    Screen(22, 1);
    ASSERT_TRUE(WaitUntil([&] { return lode.PowerSetPoint() == 100; }, kWait));
    Screen(23, 2, 135);
    for (int i = 0; i < 9; ++i)
        Sample(i, 1200 + 150 * i);
    WaitUntil([&] { return form->LiveRun().lblEquipemntSettingsL4P1->text().contains("72"); }, 5000);
    Screen(23, 2, 140);
    form->LiveRun().DlgPopupForm->ShowPopup(form->LiveRun().pnlProtocol, QStringLiteral("Please set your Lode Ergometer to: \nPower: 100 watts\n"),
                                  QStringLiteral("Adjust Equipment Settings"), 10000);
    form->grab().save(QDir(dir).filePath(QStringLiteral("live-run-popup.png")));
    form->LiveRun().DlgPopupForm->JvXPToolButton1Click();
    form->PageControl2->setCurrentWidget(form->tsLiveData);
    SavePicture(*form, dir, "live-run", 100);
    // The ergometer falls silent: the warning in the equipment's place of the status bar.
    lode.SetFault(TEquipmentEmulator::Silence);
    ASSERT_TRUE(WaitUntil([&] { return form->LiveRun().EquipmentWarning->ShowsSilence(); }, kWait));
    SavePicture(*form, dir, "live-run-silent-equipment", 100);
}

namespace {
// Saves the window with the next real message box over it, as the user sees them, and
// answers the box with the button given.
void AnswerNextBoxWithPicture(QWidget &window, const QString &dir, const char *name, QMessageBox::StandardButton button)
{
    auto *poll = new QTimer(&window);
    QObject::connect(poll, &QTimer::timeout, &window, [&window, poll, dir, name, button] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        QImage picture = window.grab().toImage();
        const QPixmap boxPicture = box->grab();
        QPainter painter(&picture);
        painter.drawPixmap((picture.width() - boxPicture.width()) / 2, (picture.height() - boxPicture.height()) / 2,
                           boxPicture);
        painter.end();
        picture.save(QDir(dir).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
        box->button(button)->click();
    });
    poll->start(20);
}
} // namespace

// Pictures of the read-outs at 11.2 and 36.8, the close question mid-run, the message when
// the device is pulled out and the window after it: run with PULSAVO_SCREENSHOT_DIR set.
TEST_F(LiveRunTest, SavesReadoutCloseAndUnplugPictures)
{
    const QString dir = qEnvironmentVariable("PULSAVO_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "PULSAVO_SCREENSHOT_DIR not set";
    ASSERT_TRUE(Start(ttTreadmill, -1, -1));
    form->OpenTest().Test().TestRecord.Weight_Kg = 800;
    Screen(23, 2, 15);
    Sample(0, 896);
    SavePicture(*form, dir, "live-vo2-11.2", 100);
    for (int i = 1; i <= 3; ++i)
        Sample(i, i < 3 ? 1408 + 896 * (i - 1) : 2944);
    Screen(23, 2, 60);
    SavePicture(*form, dir, "live-vo2-36.8", 100);

    // The real boxes: No to the close question leaves the run going.
    SetPrompter(nullptr);
    AnswerNextBoxWithPicture(*form, dir, "live-close-question", QMessageBox::No);
    form->actnCloseDataBase->trigger();
    EXPECT_TRUE(form->LiveRun().Running());
    AnswerNextBoxWithPicture(*form, dir, "live-unplug-message", QMessageBox::Ok);
    emulator.Unplug();
    ASSERT_TRUE(WaitUntil([&] { return !form->LiveRun().Running() && QApplication::activeModalWidget() == nullptr; }, kWait));
    SetPrompter(&prompter);
    EXPECT_TRUE(form->actnSaveDataBase->isEnabled());
    SavePicture(*form, dir, "live-after-unplug", 100);
}

TEST_F(LiveRunTest, DeviceEndOfTestStopsARunningProtocol)
{
    TLodeEmulator lode(1);
    form->LiveRun().LodeErgometer->PortName = lode.SlavePath();
    form->LiveRun().LodeErgometer->DeviceAddress = 1;
    emulator.StoreTests({StoredTestRecord(60, 2, true)}, 2500, 90000, 65, 0);
    TTestProtocol &protocol = Protocol(QStringLiteral("Lode Ergometer"), 60, 0, 0, 90, 0, 0);
    ASSERT_TRUE(Start(ttTreadmill, 0, -1));
    Screen(22, 1);
    ASSERT_TRUE(WaitUntil([&] { return lode.PowerSetPoint() == 60; }, kWait));
    Screen(23, 2, 20);
    Sample(0, 1500);
    EXPECT_GT(form->LiveRun().segVO2->value(), 0.0);
    form->LiveRun().DlgPopupForm->JvXPToolButton1Click();
    // The notice shrinks away first: an end of test quicker than that must not pass for one
    // that shows no notice.
    ASSERT_TRUE(WaitUntil([&] { return form->LiveRun().DlgPopupForm->Shown == 0; }, kWait));
    // The device ends the test in the middle of a step.
    EndOfTest();
    EXPECT_FALSE(protocol.Running);
    EXPECT_FALSE(protocol.StepTimerActive());
    EXPECT_FALSE(protocol.OnStepChange);
    EXPECT_FALSE(protocol.OnLevelStart);
    EXPECT_FALSE(protocol.OnRunStop);
    EXPECT_EQ(form->LiveRun().CurrentProtocol, nullptr);
    EXPECT_EQ(form->LiveRun().RunningEquipment, nullptr);
    EXPECT_EQ(lode.CountCommand("MM"), 1);
    EXPECT_EQ(form->LiveRun().DlgPopupForm->Shown, 0);
    EXPECT_EQ(Labels(), QStringList({"", "", "", ""}));
    EXPECT_EQ(StoredCopies(60), 1);
}

TEST_F(LiveRunTest, EquipmentWithoutAProtocolGetsTheManualControlAndFillsTheSamples)
{
    TTreadmillEmulator treadmill;
    TTrackmasterTreadmill &driver = *form->LiveRun().TrackmasterTreadmill;
    driver.PortName = treadmill.SlavePath();
    ASSERT_TRUE(Start(ttTreadmill, -1, 2));
    EXPECT_EQ(form->LiveRun().RunningEquipment, &driver);
    EXPECT_EQ(form->LiveRun().CurrentProtocol, nullptr);
    EXPECT_FALSE(form->LiveRun().pnlProtocol->isVisibleTo(form.get()));
    EXPECT_TRUE(form->LiveRun().pnlOverride->isVisibleTo(form.get()));
    auto &manual = form->Dialog<TdlgDeviceManualControl>();
    EXPECT_TRUE(manual.isVisible());
    EXPECT_EQ(manual.Device, &driver);
    // Always on top, it stays clear of the start question, which opens over the window's middle.
    QMessageBox start(QMessageBox::Question, QString(), QStringLiteral("Press OK to start the test."), QMessageBox::Ok,
                      form.get());
    start.show();
    ProcessPendingEvents();
    EXPECT_FALSE(manual.frameGeometry().intersects(start.frameGeometry()))
        << manual.frameGeometry().x() << "," << manual.frameGeometry().y() << " / " << start.frameGeometry().x() << ","
        << start.frameGeometry().y();
    EXPECT_TRUE(form->frameGeometry().contains(manual.frameGeometry()));
    start.hide();
    EXPECT_TRUE(form->LiveRun().tmrUpdateEquipementReadings->isActive());
    // Readings as the polls would have averaged them.
    driver.SetPollEnabled(false);
    driver.AverageSpeed = 3.5f;
    driver.AverageLoad = 2.0f;
    Sample(0, 1500);
    const T15SecDataSample &s = form->OpenTest().Test().TestRecord.Timed_15_Second_Data[0];
    EXPECT_EQ(s.WorkLoad.Speed, 3.5f);
    EXPECT_EQ(s.WorkLoad.Grade, 2.0f);
    EXPECT_EQ(s.VO2, 1500);
    EXPECT_EQ(s.VCO2, 1400);
    EXPECT_EQ(s.FeO2, 1650);
    EXPECT_EQ(s.FeCO2, 420);
    EXPECT_EQ(s.VeVCO2, 2800);
}

TEST_F(LiveRunTest, SilentEquipmentStoresNoReadingAndSaysSoUntilItAnswers)
{
    TLodeEmulator lode(1);
    lode.SetCadence(60);
    TTreadmillEmulator treadmill;
    form->LiveRun().LodeErgometer->PortName = lode.SlavePath();
    form->LiveRun().LodeErgometer->DeviceAddress = 1;
    form->LiveRun().TrackmasterTreadmill->PortName = treadmill.SlavePath();
    struct Row {
        QString name;
        TEquipmentEmulator *emulator;
        TExerciseDevice *driver;
        float step[3];
        float watts, speed, grade;   // what the equipment reads back
    };
    const Row rows[] = {
        {QStringLiteral("Lode Ergometer"), &lode, form->LiveRun().LodeErgometer, {75, 0, 0}, 75, 60, 0},
        {QStringLiteral("Trackmaster Treadmill"), &treadmill, form->LiveRun().TrackmasterTreadmill, {0, 3, 2}, 0, 3, 2},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        ClearEventRows();
        Protocol(row.name, row.step[0], row.step[1], row.step[2], row.step[0], row.step[1], row.step[2]);
        ASSERT_TRUE(Start(ttTreadmill, 0, -1));
        Screen(22, 1);
        auto reads = [&](float watts, float speed, float grade) {
            const TWorkLoad w = row.driver->GetWorkLoad();
            return std::abs(w.Watts - watts) < 1e-3f && std::abs(w.Speed - speed) < 1e-3f
                   && std::abs(w.Grade - grade) < 1e-3f;
        };
        ASSERT_TRUE(WaitUntil([&] { return reads(row.watts, row.speed, row.grade); }, kWait));
        form->LiveRun().DlgPopupForm->JvXPToolButton1Click();
        Screen(23, 2, 15);
        Sample(0, 1500);

        row.emulator->SetFault(TEquipmentEmulator::Silence);
        ASSERT_TRUE(WaitUntil([&] { return form->LiveRun().EquipmentWarning->ShowsSilence(); }, kWait));
        EXPECT_TRUE(form->LiveRun().EquipmentWarning->isVisible());
        EXPECT_EQ(form->LiveRun().EquipmentWarning->text(),
                  row.name + " is not answering: its readings are stored as 0 until it answers again.");
        // The device's text stays where it is; the read-out shows what the samples store.
        EXPECT_EQ(form->StatusText(0), "Testing...");
        form->tmrUpdateEquipementReadingsTimer();
        EXPECT_TRUE(form->LiveRun().lblEquipemntSettingsL3P1->text().endsWith(row.watts > 0 ? ": 0 watts" : ": 0.0 mph "))
            << form->LiveRun().lblEquipemntSettingsL3P1->text().toStdString();
        Sample(1, 1600);
        Sample(2, 1700);

        row.emulator->SetFault(TEquipmentEmulator::NoFault);
        ASSERT_TRUE(WaitUntil([&] { return !form->LiveRun().EquipmentWarning->ShowsSilence(); }, kWait));
        EXPECT_FALSE(form->LiveRun().EquipmentWarning->isVisible());
        EXPECT_TRUE(reads(row.watts, row.speed, row.grade));
        Sample(3, 1800);

        const T15SecDataSample *stored = form->OpenTest().Test().TestRecord.Timed_15_Second_Data;
        for (int i : {0, 3}) {
            EXPECT_FLOAT_EQ(stored[i].WorkLoad.Watts, row.watts) << i;
            EXPECT_NEAR(stored[i].WorkLoad.Speed, row.speed, 1e-3) << i;
            EXPECT_NEAR(stored[i].WorkLoad.Grade, row.grade, 1e-3) << i;
        }
        for (int i : {1, 2}) {
            EXPECT_EQ(stored[i].WorkLoad.Watts, 0.0f) << i;
            EXPECT_EQ(stored[i].WorkLoad.Speed, 0.0f) << i;
            EXPECT_EQ(stored[i].WorkLoad.Grade, 0.0f) << i;
        }
        QStringList equipmentEvents;
        for (const QString &event : EventRows())
            if (event.startsWith(QLatin1String("Equipment ")))
                equipmentEvents << event;
        EXPECT_EQ(equipmentEvents, QStringList({"Equipment Not Answering [" + row.name + "]",
                                                "Equipment Answering Again [" + row.name + "]"}));

        // Ending the test stops the equipment; its place empties.
        prompter.answers = {PromptOk, PromptNo};
        form->CommandNewExecute();
        EXPECT_FALSE(form->LiveRun().Running());
        EXPECT_FALSE(form->LiveRun().EquipmentWarning->isVisible());
    }
}

TEST_F(LiveRunTest, StartAnsweredAfterTheScreenChangedSendsNoKeyButStartsTheProtocol)
{
    TLatePrompter late;
    SetPrompter(&late);
    TTestProtocol &protocol = Protocol(QStringLiteral("Cycle"), 60, 0, 0, 90, 0, 0);
    // Start runs the dialog through the prompter in use.
    auto start = [&] {
        late.runDialog = [&](QDialog *d) {
            auto *dialog = qobject_cast<TNewTestDlg2 *>(d);
            if (!dialog)
                return int(QDialog::Rejected);
            dialog->eTestType->setCurrentIndex(dialog->FirstProtocolItem);
            return int(QDialog::Accepted);
        };
        form->CommandNewExecute();
        late.runDialog = nullptr;
        return form->LiveRun().Running() != 0;
    };
    ASSERT_TRUE(start());
    // No driver is named "Cycle": the protocol runs without equipment.
    EXPECT_EQ(form->LiveRun().RunningEquipment, nullptr);
    late.whileOpen = [&] {
        emulator.SendRaw(TDeviceEmulator::StateFrame(23, 2, 0, 1000));
        WaitUntil([&] { return form->LiveRun().DeviceScreen == 23; }, kWait);
    };
    emulator.SendRaw(TDeviceEmulator::StateFrame(22, 1, 0, 1000));
    ASSERT_TRUE(WaitUntil([&] { return protocol.Running; }, kWait));
    EXPECT_EQ(form->LiveRun().DeviceScreen, 23);
    EXPECT_EQ(emulator.CountReceived('d'), 0);
    EXPECT_EQ(Labels().mid(0, 3), QStringList({"", "Please set your Cycle to:", "Power: 60 watts"}));
    EXPECT_EQ(form->LiveRun().DlgPopupForm->lblMessage->text(), "Please set your Cycle to: \nPower: 60 watts\n");
    form->LiveRun().DlgPopupForm->JvXPToolButton1Click();
    SetPrompter(&prompter);
}

// The device ends the test while "End the test now?" is open: the question closes unanswered,
// no end key follows the stored test, and the status bar no longer says it is saving.
TEST_F(LiveRunTest, EndQuestionClosesWhenTheDeviceEndsTheTest)
{
    emulator.StoreTests({StoredTestRecord(61, 2, true)}, 2500, 90000, 65, 0);
    ASSERT_TRUE(Start(ttTreadmill, -1, -1));
    Screen(23, 3, 200);
    Sample(0, 1500, 3);
    TLatePrompter late;
    late.lateText = QStringLiteral("End the test now?");
    late.answers = {PromptYes};
    late.whileOpen = [&] {
        emulator.SendRaw(TDeviceEmulator::StatusFrame(6));
        WaitUntil([&] { return EventRows().contains("Saving Complete"); }, 60000);
    };
    SetPrompter(&late);
    form->CommandEndCurrentMode->trigger();
    SetPrompter(&prompter);
    ASSERT_EQ(late.asked.size(), 1);
    EXPECT_EQ(late.asked[0].text, "End the test now?");
    EXPECT_EQ(StoredCopies(61), 1);
    EXPECT_EQ(FramesFromStart(), QStringList({"Q", "key 3", "reads", "V", "reads"}));
    EXPECT_FALSE(EventRows().contains("Sending End Test Command"));
    EXPECT_EQ(form->StatusText(1), QString());
    EXPECT_TRUE(form->StatusText(0).startsWith("Recorded On: "));
}

namespace {
// Each exercise equipment with the command its poll starts with and its stop commands.
struct HeldPollRow {
    const char *name;
    int equipmentIndex;
    QByteArray poll;
    QList<QByteArray> stop;
};

const HeldPollRow kHeldPolls[] = {
    {"Lode", 0, "RM", {"MM"}},
    {"Treadmill", 2, QByteArray(1, char(0xC1)), {QByteArray(1, char(0xAA))}},
    {"ErgoSana", 3, "D", {"F", "W000"}},
};

// The equipment, and whether the window is closed (else the device is unplugged).
class HeldPollTest : public LiveRunTest, public ::testing::WithParamInterface<std::tuple<HeldPollRow, bool>>
{
};
}

// The run ends while a poll of the running equipment waits for its reply (held back): the
// stop commands go out at once, while the box about the lost device is still open, and the
// dropped poll sends nothing more. Closing the window there (Yes, Yes) stops the equipment
// before its port closes, keeps the samples and releases the driver.
TEST_P(HeldPollTest, RunEndingWhileAPollWaitsStopsTheEquipmentAtOnce)
{
    const auto &[row, closeWindow] = GetParam();
    TLodeEmulator lode(1);
    TTreadmillEmulator treadmill;
    TErgoSanaEmulator ergoSana;
    TEquipmentEmulator *emulators[] = {&lode, nullptr, &treadmill, &ergoSana};
    TEquipmentEmulator &line = *emulators[row.equipmentIndex];
    TLiveRun &run = form->LiveRun();
    run.LodeErgometer->PortName = lode.SlavePath();
    run.LodeErgometer->DeviceAddress = 1;
    run.TrackmasterTreadmill->PortName = treadmill.SlavePath();
    run.ErgoSanaErgometer->PortName = ergoSana.SlavePath();
    TInterveningClock clock;
    QPointer<TExerciseDevice> driver = run.EquipmentList[row.equipmentIndex];
    driver->ReplyClock = &clock;
    ASSERT_TRUE(Start(ttTreadmill, -1, row.equipmentIndex));
    Screen(23, 2, 15);
    Sample(0, 1500);

    // Between two polls: everything sent so far has been answered.
    ASSERT_TRUE(SettleDriver(*driver));
    line.ClearLog();
    line.SetFault(TEquipmentEmulator::Late, 1, row.poll);
    clock.when = [&] { return driver->LastCommand == row.poll && line.WaitForCommand(row.poll, 1, kWait); };
    TLatePrompter boxes;
    QList<QByteArray> sentWhileTheBoxWasOpen;
    boxes.lateText = QStringLiteral("The connection to the Pulsavo was lost");
    const QList<QByteArray> stopped = QList<QByteArray>{row.poll} + row.stop;
    // While the box is open the program runs on: the stop commands arrive meanwhile.
    boxes.whileOpen = [&] {
        WaitUntil([&] { return line.Commands().size() >= stopped.size(); }, kWait);
        sentWhileTheBoxWasOpen = line.Commands();
    };
    SetPrompter(&boxes);
    bool ended = false;
    clock.during = [&] {
        if (closeWindow) {
            boxes.answers = {PromptYes, PromptYes};
            form->close();
        } else {
            emulator.Unplug();
            WaitUntil([&] { return !sentWhileTheBoxWasOpen.isEmpty(); }, kWait);
        }
        ended = !form->LiveRun().Running();
    };
    const bool endedInAPoll = WaitUntil([&] { return ended; }, kWait);
    SetPrompter(&prompter);
    ASSERT_TRUE(endedInAPoll);
    line.ReleaseLate();
    if (!closeWindow) {
        EXPECT_EQ(sentWhileTheBoxWasOpen, stopped);
        EXPECT_TRUE(WaitUntil([&] { return !driver->IsPortOpen(); }, kWait));
        EXPECT_EQ(line.Commands(), stopped);
        EXPECT_EQ(form->OpenTest().Test().TestRecord.Samples, 1);
        return;
    }
    EXPECT_FALSE(form->isVisible());
    ASSERT_EQ(boxes.asked.size(), 2);
    EXPECT_EQ(boxes.asked[0].text, "A test is running. End it?");
    EXPECT_EQ(boxes.asked[1].text, "Do you want to save the changes to this file?");
    // The last stop command left before the port closed; the emulator takes it on its own time.
    EXPECT_TRUE(line.WaitForCommand(row.stop.last(), 1, kWait));
    EXPECT_EQ(line.Commands(), stopped);
    EXPECT_TRUE(WaitUntil([&] { return driver.isNull(); }, kWait));
    ASSERT_TRUE(DBase->OpenProgramDataBase());
    EXPECT_EQ(DBase->Exec(QStringLiteral("select COUNT(*) from TIMED_15_SEC_DATA_TABLE;"), true), 1);
    DBase->Close();
}

INSTANTIATE_TEST_SUITE_P(Equipment, HeldPollTest, ::testing::Combine(::testing::ValuesIn(kHeldPolls), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<HeldPollTest::ParamType> &info) {
                             return std::string(std::get<0>(info.param).name)
                                    + (std::get<1>(info.param) ? "WindowClosed" : "DeviceUnplugged");
                         });

// "Anaerobic Threshold Detected." belongs to the test it was detected in: closing that test
// clears it, and so does the start of the next one (an RMR test shows nothing there).
TEST_F(LiveRunTest, ThresholdTextGoesWithItsTest)
{
    const struct {
        const char *how;
        std::function<void()> after;
    } rows[] = {
        {"test closed", [&] { prompter.answers = {PromptYes, PromptNo}; form->FileClose->trigger(); }},
        {"next test", [&] {
             prompter.answers = {PromptOk, PromptNo};
             ASSERT_TRUE(Start(ttRMR, -1, -1));
         }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.how);
        ASSERT_TRUE(Start(ttTreadmill, -1, -1));
        Sample(0, 1500);
        emulator.SendRaw(TDeviceEmulator::StatusFrame(3));
        ASSERT_TRUE(WaitUntil([&] { return form->StatusText(2) == "Anaerobic Threshold Detected."; }, kWait));
        row.after();
        EXPECT_EQ(form->StatusText(2), QString());
        if (form->LiveRun().Running()) {
            prompter.answers = {PromptYes, PromptNo};
            form->FileClose->trigger();
        }
        ASSERT_FALSE(form->OpenTest().Loaded());
    }
}

// The device ends the test while "A test is running. End it?" is open: the question closes
// like the other questions about the run, and the close goes on without asking again.
TEST_F(LiveRunTest, CloseQuestionClosesWhenTheDeviceEndsTheTest)
{
    emulator.StoreTests({StoredTestRecord(62, 2, true)}, 2500, 90000, 65, 0);
    ASSERT_TRUE(Start(ttTreadmill, -1, -1));
    Screen(23, 2, 200);
    Sample(0, 1500);
    TLatePrompter late;
    late.lateText = QStringLiteral("A test is running. End it?");
    late.answers = {PromptNo};   // what the question would have been answered, had it stayed
    late.whileOpen = [&] {
        emulator.SendRaw(TDeviceEmulator::StatusFrame(6));
        WaitUntil([&] { return EventRows().contains("Saving Complete"); }, 60000);
    };
    SetPrompter(&late);
    form->close();
    SetPrompter(&prompter);
    ASSERT_EQ(late.asked.size(), 1);
    EXPECT_EQ(late.asked[0].text, "A test is running. End it?");
    EXPECT_FALSE(form->isVisible());
    ASSERT_TRUE(DBase->OpenProgramDataBase());
    EXPECT_EQ(StoredCopies(62), 1);
    DBase->Close();
}

namespace {
// A Lode protocol run at the testing screen: a short first step, then a long one.
class BoxDuringAPollTest : public LiveRunTest
{
protected:
    void StartLodeRun(int firstStepSeconds)
    {
        form->LiveRun().LodeErgometer->PortName = lode.SlavePath();
        form->LiveRun().LodeErgometer->DeviceAddress = 1;
        form->LiveRun().LodeErgometer->ReplyClock = &clock;
        TTestProtocol &p = Protocol(QStringLiteral("Lode Ergometer"), 80, 0, 0, 120, 0, 0);
        p.Levels[0].Steps[0].Time = firstStepSeconds;
        emulator.StoreTests({StoredTestRecord(70, 2, true)}, 2500, 90000, 65, 0);
        ASSERT_TRUE(Start(ttTreadmill, 0, -1));
        Screen(22, 1);
        ASSERT_TRUE(WaitUntil([&] { return lode.PowerSetPoint() == 80; }, kWait));
        Screen(23, 2, 15);
    }
    // When the emulator took the command, in its own milliseconds.
    QList<int64_t> Times(const QByteArray &command) const
    {
        QList<int64_t> out;
        for (const TEquipmentEmulator::Entry &e : lode.Log())
            if (e.Command == "1," + command + "\r")
                out.append(e.Ms);
        return out;
    }
    TLodeEmulator lode{1};
    TInterveningClock clock;
};
}

// A box opened while a poll waits for its reply holds nothing up: the polls go on while it is
// open, and a protocol step that falls due meanwhile reaches the ergometer on time.
TEST_F(BoxDuringAPollTest, AboutBoxOpenDuringAPollHoldsNoPollAndNoStep)
{
    StartLodeRun(3);
    TLodeErgometer *driver = form->LiveRun().LodeErgometer;
    int pollsWhileOpen = -1;
    prompter.runDialog = [&](QDialog *d) {
        if (!qobject_cast<TAboutDlg *>(d))
            return int(QDialog::Rejected);
        // Open for as long as a user reads it, across the step change.
        const int before = lode.CountCommand("RM");
        WaitUntil([&] { return lode.PowerSetPoint() == 120 && lode.CountCommand("RM") >= before + 5; }, kWait);
        WaitUntil([] { return false; }, 500);
        pollsWhileOpen = lode.CountCommand("RM") - before;
        return int(QDialog::Accepted);
    };
    clock.when = [&] { return driver->LastCommand == "RM"; };
    clock.during = [&] { form->actnAbout->trigger(); };
    ASSERT_TRUE(WaitUntil([&] { return pollsWhileOpen >= 0; }, kWait));
    EXPECT_GE(pollsWhileOpen, 5);
    EXPECT_EQ(lode.PowerSetPoint(), 120);
    const QList<int64_t> first = Times("SP80"), second = Times("SP120");
    ASSERT_EQ(first.size(), 1);
    ASSERT_EQ(second.size(), 1);
    // Three seconds after the first step's set-point, give or take a poll.
    EXPECT_NEAR(double(second[0] - first[0]), 3000.0, 400.0);
    prompter.runDialog = nullptr;
}

// The recovery choice opened while a poll waits: the device enters recovery meanwhile and the
// level's end position reaches the ergometer while the choice is still open.
TEST_F(BoxDuringAPollTest, RecoveryChoiceOpenDuringAPollLetsTheEndPositionOut)
{
    StartLodeRun(600);
    TLodeErgometer *driver = form->LiveRun().LodeErgometer;
    bool endPositionWhileOpen = false;
    bool asked = false;
    prompter.runDialog = [&](QDialog *d) {
        auto *recovery = qobject_cast<TdlgRecoveryMode *>(d);
        if (!recovery)
            return int(QDialog::Rejected);
        asked = true;
        Screen(23, 3, 200);
        endPositionWhileOpen = WaitUntil([&] { return lode.PowerSetPoint() == 0; }, kWait);
        recovery->PeakBtn->click();
        return int(TdlgRecoveryMode::mrYes);
    };
    clock.when = [&] { return driver->LastCommand == "RM"; };
    clock.during = [&] { form->CommandEndCurrentMode->trigger(); };
    ASSERT_TRUE(WaitUntil([&] { return asked; }, kWait));
    EXPECT_TRUE(endPositionWhileOpen);
    prompter.runDialog = nullptr;
}

// A run ended before its first sample (a close within a second of the start) leaves nothing to
// keep: no save question, nothing stored, and the program goes on or ends as asked.
TEST_F(LiveRunTest, RunEndedBeforeItsFirstSampleOffersNothingToStore)
{
    const struct {
        const char *command;
        std::function<void()> run;
        bool closesWindow;
    } rows[] = {
        {"File Close", [&] { form->FileClose->trigger(); }, false},
        {"window", [&] { form->close(); }, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.command);
        ASSERT_TRUE(Start(ttTreadmill, -1, -1));
        Screen(23, 2, 1);
        prompter.asked.clear();
        prompter.answers = {PromptYes};
        row.run();
        ASSERT_EQ(prompter.asked.size(), 1);
        EXPECT_EQ(prompter.asked[0].text, QStringLiteral("A test is running. End it?"));
        EXPECT_FALSE(form->LiveRun().Running());
        EXPECT_FALSE(form->OpenTest().Loaded());
        EXPECT_EQ(form->isVisible(), !row.closesWindow);
    }
    ASSERT_TRUE(DBase->OpenProgramDataBase());
    EXPECT_EQ(DBase->Exec(QStringLiteral("select COUNT(*) from TEST_RESULTS;"), true), 0);
    DBase->Close();
}

namespace {
// An ergometer a protocol drives: its place in the equipment list, how its load commands
// begin, the first step's load, the loads it gets without any step (its start's or its
// stop's) and its stop commands.
struct StartEquipmentRow {
    const char *name;
    int equipmentIndex;
    QByteArray load;
    QByteArray firstStep;
    QList<QByteArray> loadsWithoutAStep;
    QList<QByteArray> stop;
};

const StartEquipmentRow kStartEquipment[] = {
    {"Lode", 0, "SP", "SP80", {"SP0"}, {"MM"}},
    {"ErgoSana", 3, "W", "W080", {"W000"}, {"F", "W000"}},
};

// A question that would end the run: how it comes up, and the answers that end and keep the run.
struct EndQuestionRow {
    const char *name;
    const char *text;
    void (*ask)(TMainForm &);
    int end, keep;
    bool closesWindow;
};

const EndQuestionRow kEndQuestions[] = {
    {"WindowClose", "A test is running. End it?", [](TMainForm &f) { f.close(); }, PromptYes, PromptNo, true},
    {"Open", "This will terminate the current test.  Do you wish end this test, now?",
     [](TMainForm &f) { f.actnOpenDataBase->trigger(); }, PromptOk, PromptCancel, false},
};

void PrintTo(const StartEquipmentRow &row, std::ostream *os) { *os << row.name; }
void PrintTo(const EndQuestionRow &row, std::ostream *os) { *os << row.name; }

// The ergometer, the question, and whether the question is answered to end the run.
class StartDuringEndQuestionTest
    : public LiveRunTest,
      public ::testing::WithParamInterface<std::tuple<StartEquipmentRow, EndQuestionRow, bool>>
{
};
} // namespace

// The device shows its start screen while a question that would end the run is open: the
// start waits for the answer. Ended, the device gets no start key and the ergometer no load,
// only its stop; kept, the start question comes then and the test starts as usual.
TEST_P(StartDuringEndQuestionTest, StartScreenWaitsForTheAnswer)
{
    const auto &[equipment, question, endIt] = GetParam();
    TLodeEmulator lode(1);
    TErgoSanaEmulator ergoSana;
    TEquipmentEmulator &line = equipment.equipmentIndex == 0 ? static_cast<TEquipmentEmulator &>(lode) : ergoSana;
    TLiveRun &run = form->LiveRun();
    run.LodeErgometer->PortName = lode.SlavePath();
    run.LodeErgometer->DeviceAddress = 1;
    run.ErgoSanaErgometer->PortName = ergoSana.SlavePath();
    TExerciseDevice *driver = run.EquipmentList[equipment.equipmentIndex];
    TTestProtocol &protocol = Protocol(driver->DeviceName, 80, 0, 0, 120, 0, 0);
    ASSERT_TRUE(Start(ttTreadmill, 0, -1));
    ASSERT_EQ(run.RunningEquipment, driver);
    Screen(19, 1);
    ASSERT_TRUE(SettleDriver(*driver));

    TLatePrompter late;
    late.lateText = QString::fromLatin1(question.text);
    // A start question asked meanwhile takes its only answer, OK.
    late.defaultAnswer = endIt ? question.end : question.keep;
    bool askedWhileOpen = true;
    // The user takes a moment to answer: whatever the start sent the ergometer is out by then.
    late.whileOpen = [&] {
        Screen(22, 1);
        ProcessPendingEvents();
        askedWhileOpen = !late.asked.isEmpty();
        SettleDriver(*driver);
    };
    SetPrompter(&late);
    question.ask(*form);
    ProcessPendingEvents();
    SetPrompter(&prompter);
    EXPECT_FALSE(askedWhileOpen);

    QStringList asked;
    for (const auto &a : late.asked)
        asked << a.text;
    if (!endIt) {
        EXPECT_TRUE(run.Running());
        EXPECT_TRUE(form->isVisible());
        ASSERT_TRUE(WaitUntil([&] { return protocol.Running; }, kWait));
        EXPECT_EQ(asked, QStringList({question.text, "Press OK to start the test."}));
        EXPECT_TRUE(emulator.WaitForReceived('d', 1, kWait));
        EXPECT_EQ(FramesFromStart().filter("key"), QStringList({"key 3"}));
        EXPECT_TRUE(WaitUntil([&] { return line.CountCommand(equipment.firstStep) == 1; }, kWait));
        form->LiveRun().DlgPopupForm->JvXPToolButton1Click();
        return;
    }
    EXPECT_EQ(asked, QStringList({question.text}));
    EXPECT_FALSE(run.Running());
    // The window's close frees the protocols with the equipment.
    if (!question.closesWindow) {
        EXPECT_FALSE(protocol.Running);
    }
    EXPECT_EQ(form->isVisible(), !question.closesWindow);
    EXPECT_EQ(emulator.CountReceived('d'), 0);
    ASSERT_TRUE(WaitUntil([&] { return line.CountCommand(equipment.stop.last()) == 1; }, kWait));
    const QList<QByteArray> commands = line.Commands();
    EXPECT_EQ(commands.mid(commands.size() - equipment.stop.size()), equipment.stop);
    QList<QByteArray> loads;
    for (const QByteArray &c : commands)
        if (c.startsWith(equipment.load))
            loads << c;
    EXPECT_EQ(loads, equipment.loadsWithoutAStep);
}

INSTANTIATE_TEST_SUITE_P(
    Ergometers, StartDuringEndQuestionTest,
    ::testing::Combine(::testing::ValuesIn(kStartEquipment), ::testing::ValuesIn(kEndQuestions), ::testing::Bool()),
    [](const ::testing::TestParamInfo<StartDuringEndQuestionTest::ParamType> &info) {
        return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name
               + (std::get<2>(info.param) ? "Ended" : "Kept");
    });

namespace {
// Commands that end the run while the device is still on its way to its start screen.
const EndQuestionRow kEndedStarts[] = {
    kEndQuestions[1],
    {"Close", "A test is running. End it?", [](TMainForm &f) { f.FileClose->trigger(); }, PromptYes, PromptNo, false},
    {"NewTest", "This will terminate the current test.  Do you wish end this test, now?",
     [](TMainForm &f) { f.CommandNewExecute(); }, PromptOk, PromptCancel, false},
};

class EndedStartTest : public LiveRunTest, public ::testing::WithParamInterface<EndQuestionRow>
{
};
} // namespace

// The user ends the run before the device shows its start screen: when that screen comes, the
// device gets no key and the ergometer no load, and nothing is asked, not even over the dialog
// the command opened. A New Test afterwards starts, runs and is stored as usual.
TEST_P(EndedStartTest, StartScreenOfAnEndedRunAsksNothing)
{
    const EndQuestionRow &row = GetParam();
    TLodeEmulator lode(1);
    TLiveRun &run = form->LiveRun();
    run.LodeErgometer->PortName = lode.SlavePath();
    run.LodeErgometer->DeviceAddress = 1;
    TTestProtocol &protocol = Protocol(run.LodeErgometer->DeviceName, 80, 0, 0, 120, 0, 0);
    ASSERT_TRUE(Start(ttTreadmill, 0, -1));
    Screen(10, 1);
    ASSERT_TRUE(SettleDriver(*run.LodeErgometer));

    // The device goes on to its start screen while the command's dialog is open, or after it.
    bool played = false;
    QStringList askedAtStartScreen;
    auto startScreen = [&] {
        played = true;
        Screen(19, 1);
        Screen(22, 1);
        ProcessPendingEvents();
        WaitUntil([] { return false; }, 300);
        for (const auto &a : prompter.asked)
            askedAtStartScreen << a.text;
    };
    prompter.asked.clear();
    prompter.answers = {row.end};
    prompter.runDialog = [&](QDialog *) {
        startScreen();
        return int(QDialog::Rejected);
    };
    row.ask(*form);
    prompter.runDialog = nullptr;
    if (!played)
        startScreen();
    EXPECT_FALSE(run.Running());
    EXPECT_EQ(askedAtStartScreen, QStringList({row.text}));
    EXPECT_EQ(emulator.CountReceived('d'), 0);
    ASSERT_TRUE(WaitUntil([&] { return lode.CountCommand("MM") == 1; }, kWait));
    EXPECT_EQ(lode.CountCommand("SP80"), 0);
    EXPECT_EQ(lode.PowerSetPoint(), 0);

    // New Test again: the device is taken through its start anew.
    emulator.StoreTests({StoredTestRecord(80, 2, true)}, 2500, 90000, 65, 0);
    prompter.asked.clear();
    ASSERT_TRUE(Start(ttTreadmill, 0, -1));
    Screen(10, 1);
    Screen(22, 1);
    ASSERT_TRUE(WaitUntil([&] { return protocol.Running; }, kWait));
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].text, "Press OK to start the test.");
    EXPECT_TRUE(emulator.WaitForReceived('d', 1, kWait));
    EXPECT_TRUE(WaitUntil([&] { return lode.PowerSetPoint() == 80; }, kWait));
    form->LiveRun().DlgPopupForm->JvXPToolButton1Click();
    Screen(23, 2, 15);
    Sample(0, 1500);
    EndOfTest();
    EXPECT_EQ(FramesFromStart().filter("key"), QStringList({"key 3"}));
    EXPECT_EQ(StoredCopies(80), 1);
}

INSTANTIATE_TEST_SUITE_P(EndPaths, EndedStartTest, ::testing::ValuesIn(kEndedStarts),
                         [](const ::testing::TestParamInfo<EndQuestionRow> &info) { return std::string(info.param.name); });

// A start the device runs on its own after the ended one (it left the start screen first)
// asks as always; one shown before the device has shown the ended start is still the ended one.
TEST_F(LiveRunTest, DevicesOwnStartAfterAnEndedOneAsks)
{
    ASSERT_TRUE(Start(ttTreadmill, -1, -1));
    prompter.asked.clear();
    prompter.answers = {PromptYes};
    form->FileClose->trigger();
    ASSERT_FALSE(form->LiveRun().Running());
    // A frame of the screen before the start, sent before the device took the start.
    Screen(1, 0);
    Screen(22, 1);
    ProcessPendingEvents();
    EXPECT_EQ(prompter.asked.size(), 1);
    // The device leaves that start and later runs one of its own.
    Screen(1, 0);
    Screen(10, 1);
    Screen(22, 1);
    ASSERT_TRUE(WaitUntil([&] { return prompter.asked.size() == 2; }, kWait));
    EXPECT_EQ(prompter.asked[1].text, "Press OK to start the test.");
    EXPECT_TRUE(emulator.WaitForReceived('d', 1, kWait));
}
