/*
 * Checks the exercise-equipment drivers of the live-run part against emulators on
 * pseudo-terminals: the drivers made and the menu listed, the setup dialogs and the ports they
 * store, protocol runs, and the manual-control window. The fixture extends MainFormFixture, gives
 * the equipment list the quiet-line reply clock, and scripts the ergometer setup dialog through
 * AnswerSetup, which records what the dialog showed. BindRun, Poll and Advance drive a protocol on
 * a manual clock, and each of them lets the driver finish its exchange through SettleDriver before
 * the test looks. Tests that hand the live run a local protocol or driver clear those pointers
 * again before the locals go away.
 */
#include "MainFormFixture.h"
#include "app/LiveRun.h"
#include "app/ResultsView.h"
#include "ResultsFixture.h"
#include "app/DialogDeviceManualControl.h"
#include "app/EquipmentControls.h"
#include "app/LodeErgometerDialog.h"
#include "app/SelectComm.h"
#include "common/EquipmentEmulators.h"
#include "common/ManualProtocolClock.h"
#include "common/WaitUntil.h"
#include "device/Ergosanaergometercomm.h"
#include "device/Lodeergometercomm.h"
#include "device/Testprotocolunit.h"
#include "device/Trackmastertreadmillcomm.h"
#include "platform/core/EventLoopWait.h"
#include "platform/ui/ChartSeries.h"
#include "records/TarvexDataModule.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Fixture for the equipment tests; the captured fields hold what the most recent scripted setup
// dialog showed.
class EquipmentTest : public MainFormFixture
{
protected:
    void SetUp() override
    {
        MainFormFixture::SetUp();
        // Applied after the base SetUp, since the equipment list exists only once the form has
        // been made.
        UseQuietLineReplyClock(form->LiveRun().EquipmentList);
    }
    // Reads from the Equipment section; a key that was never stored reads "?", so a missing
    // setting cannot pass for an empty one.
    static QString Setting(const char *key)
    {
        return DBase->ReadSettingString(QStringLiteral("Equipment"), QString::fromLatin1(key), QStringLiteral("?"));
    }

    // Answers the ergometer setup dialog: types the port, optionally presses Check Device,
    // and records what the dialog showed.
    void AnswerSetup(const QString &port, bool check, int result)
    {
        // Replaces any earlier answer; a dialog other than the ergometer setup is rejected.
        prompter.runDialog = [this, port, check, result](QDialog *d) {
            auto *dlg = qobject_cast<TdlgLodeErgometer *>(d);
            if (!dlg)
                return int(QDialog::Rejected);
            // The answers of a check come while the dialog is open; what went wrong is said
            // once it is over.
            auto settle = [dlg] {
                // Waits up to 20000 ms for the check to end; a timeout is recorded as a failure
                // and the answer goes on.
                EXPECT_TRUE(WaitUntil([dlg] { return !dlg->Checking(); }, 20000));
                ProcessPendingEvents();
            };
            // The first wait covers the check the dialog runs on the stored port when it opens, so
            // openingVersion shows that port's result.
            settle();
            shownCaption = dlg->windowTitle();
            shownInfo = dlg->grpInfo->isVisibleTo(dlg);
            openingVersion = dlg->lblVersion->text();
            dlg->PortList->setEditText(port);
            // Check Device runs against the port just typed, not the one already open.
            if (check)
                dlg->btnInitDevice->click();
            settle();
            shownVersion = dlg->lblVersion->text();
            shownSerial = dlg->lblSerialNumber->text();
            // The scripted result becomes the dialog's result, so Rejected acts as Cancel.
            return result;
        };
    }

    QString shownCaption, openingVersion, shownVersion, shownSerial;
    bool shownInfo = false;
};

// Drives a protocol run the way the test run does: each step goes to the equipment.
void BindRun(TTestProtocol &protocol, TExerciseDevice &driver)
{
    // Both the start of a level and each step change send the current step to the equipment.
    protocol.OnLevelStart = [&] { driver.ApplyProtocolStep(&protocol); };
    protocol.OnStepChange = [&] { driver.ApplyProtocolStep(&protocol); };
}

// One poll, answered.
void Poll(TExerciseDevice &driver)
{
    // One hand-driven poll, then the wait until its reply is handled.
    driver.PollTimerTick();
    SettleDriver(driver);
}

// The protocol's clock moves on and what it asks of the equipment has been answered.
void Advance(TManualProtocolClock &clock, int ms, TExerciseDevice &driver)
{
    clock.Advance(ms);
    SettleDriver(driver);
}

// The texts of all prompts so far, in order.
QStringList Errors(const TScriptedPrompter &prompter)
{
    QStringList out;
    for (const auto &a : prompter.asked)
        out.append(a.text);
    return out;
}

} // namespace

TEST_F(EquipmentTest, DriversAreMadeInOrderAndListed)
{
    ASSERT_NE(form->LiveRun().datSerialConnection, nullptr);
    QStringList names;
    for (TExerciseDevice *d : form->LiveRun().EquipmentList)
        names.append(d->DeviceName);
    // The drivers are expected in this order in the list.
    EXPECT_EQ(names, QStringList({"Lode Ergometer", "Velotron", "Trackmaster Treadmill", "ErgoSana Ergometer"}));
    EXPECT_EQ(form->LiveRun().VelotronErgometer->DeviceType, QStringLiteral("Cycle"));
    for (TExerciseDevice *d : form->LiveRun().EquipmentList)
        EXPECT_EQ(d->Port, form->LiveRun().datSerialConnection);
    QStringList menu;
    for (QMenu *m : form->menuBar()->findChildren<QMenu *>())
        if (m->title() == QStringLiteral("E&quipment"))
            for (QAction *a : m->actions())
                menu.append(a->text());
    // The first four menu entries, in an order that differs from the driver list: ErgoSana comes
    // before Trackmaster.
    EXPECT_EQ(menu.mid(0, 4), QStringList({"Lode Ergometer Setup", "Velotron Setup", "ErgoSana Ergometer Setup",
                                           "Trackmaster Treadmill Setup"}));
    EXPECT_FALSE(form->actnSetupHPCosmos->isVisible());
    EXPECT_FALSE(form->actnSetupMonarkMEC3V11->isVisible());
    EXPECT_TRUE(form->actnSetupTrackmaster->isVisible());
    // No protocol file is loaded in a fresh program folder.
    EXPECT_EQ(form->LiveRun().ProtocolCount, 0);
}

TEST_F(EquipmentTest, LodeSetupChecksTheChosenPortAndStoresIt)
{
    // The constructor argument matches the driver's DeviceAddress; the Lode run below pairs 2 with
    // 2.
    TLodeEmulator lode(0);
    lode.SetVersion("V3.07");
    lode.SetSerialNumber("LE-123456");
    AnswerSetup(lode.SlavePath(), true, QDialog::Accepted);
    form->actnSetupLode->trigger();
    SettleDriver(*form->LiveRun().LodeErgometer);
    EXPECT_EQ(shownCaption, QStringLiteral("Lode Ergomter Setup"));
    EXPECT_TRUE(shownInfo);
    EXPECT_EQ(shownVersion, QStringLiteral("V3.07"));
    EXPECT_EQ(shownSerial, QStringLiteral("LE-123456"));
    EXPECT_EQ(form->LiveRun().LodeErgometer->PortName, lode.SlavePath());
    EXPECT_EQ(Setting("Lode Ergometer Comm"), lode.SlavePath());
    // The full command sequence of a check; the port must be closed afterwards and no error shown.
    EXPECT_EQ(lode.Commands(), QList<QByteArray>({"TR", "SP0", "VR", "SN", "MM"}));
    EXPECT_FALSE(form->LiveRun().LodeErgometer->IsPortOpen());
    EXPECT_TRUE(Errors(prompter).isEmpty()) << Errors(prompter).join('|').toStdString();

    // Opened again, the stored port is checked at once; a check on another port and Cancel
    // leave the driver on the stored port. The check opens the port chosen, not the open one.
    TLodeEmulator other(0);
    other.SetVersion("V9");
    lode.ClearLog();
    // The second opening checks the stored port, then the other port, and ends with Cancel.
    AnswerSetup(other.SlavePath(), true, QDialog::Rejected);
    form->actnSetupLode->trigger();
    SettleDriver(*form->LiveRun().LodeErgometer);
    EXPECT_EQ(openingVersion, QStringLiteral("V3.07"));
    EXPECT_EQ(shownVersion, QStringLiteral("V9"));
    EXPECT_EQ(other.Commands(), QList<QByteArray>({"TR", "SP0", "VR", "SN", "MM"}));
    // The opening check on the stored port shows only the first four commands, while the completed
    // check on the other port ends with "MM".
    EXPECT_EQ(lode.Commands(), QList<QByteArray>({"TR", "SP0", "VR", "SN"}));
    EXPECT_EQ(form->LiveRun().LodeErgometer->PortName, lode.SlavePath());
    EXPECT_EQ(Setting("Lode Ergometer Comm"), lode.SlavePath());
}

TEST_F(EquipmentTest, SilentErgometerGivesAClearMessage)
{
    TLodeEmulator lode(0);
    // The emulator answers nothing, so the check fails and the message names the port.
    lode.SetFault(TEquipmentEmulator::Silence);
    AnswerSetup(lode.SlavePath(), true, QDialog::Accepted);
    form->actnSetupLode->trigger();
    EXPECT_EQ(shownVersion, QString());
    const QString silent = QStringLiteral("Lode Ergometer did not answer the start commands.\nThe ergometer on ")
                           + lode.SlavePath() + QStringLiteral(" does not answer.");
    EXPECT_EQ(Errors(prompter), QStringList{silent});
    // Opened again, the stored port's check says the same; a port that is no port is refused,
    // and nothing is stored.
    prompter.asked.clear();
    // No check is run; accepting with a path that is not a serial port must be refused.
    AnswerSetup(QStringLiteral("/dev/nothing-here"), false, QDialog::Accepted);
    form->actnSetupLode->trigger();
    EXPECT_EQ(Errors(prompter), QStringList({silent, "\"/dev/nothing-here\" is not a serial port."}));
    // The refused path is not taken; the driver keeps the stored port.
    EXPECT_EQ(form->LiveRun().LodeErgometer->PortName, lode.SlavePath());
}

// The window closes while the setup's Lode check waits for a reply (held back): the ergometer
// gets its stop command before the port closes, the dialog says nothing more, and the driver
// goes once the check has unwound.
TEST_F(EquipmentTest, WindowClosedDuringTheLodeCheckStopsAndReleasesTheErgometer)
{
    TLodeEmulator lode(0);
    TInterveningClock clock;
    QPointer<TLodeErgometer> driver = form->LiveRun().LodeErgometer;
    driver->ReplyClock = &clock;
    // Holds back the reply to one "VR" command.
    lode.SetFault(TEquipmentEmulator::Late, 1, "VR");
    // The close happens only once the driver's last command is "VR" and the emulator has received
    // it, waiting up to 20000 ms.
    clock.when = [&] { return driver->LastCommand == "VR" && lode.WaitForCommand("VR", 1, 20000); };
    bool closedInTheCheck = false;
    clock.during = [&] {
        form->close();
        // IsClosing is read inside the close, which shows that the close ran while the check
        // waited.
        closedInTheCheck = form->IsClosing;
    };
    AnswerSetup(lode.SlavePath(), true, QDialog::Accepted);
    form->actnSetupLode->trigger();
    EXPECT_TRUE(closedInTheCheck);
    // No "SN" follows the held "VR"; "MM" is sent before the port closes.
    EXPECT_EQ(lode.Commands(), QList<QByteArray>({"TR", "SP0", "VR", "MM"}));
    EXPECT_TRUE(Errors(prompter).isEmpty()) << Errors(prompter).join('|').toStdString();
    // The QPointer turns null once the driver object is deleted.
    EXPECT_TRUE(WaitUntil([&] { return driver.isNull(); }, 20000));
}

TEST_F(EquipmentTest, PortChoicesOfTheOtherEquipment)
{
    TErgoSanaEmulator ergo;
    AnswerSetup(ergo.SlavePath(), false, QDialog::Accepted);
    form->actnSetupErgoSana->trigger();
    EXPECT_EQ(shownCaption, QStringLiteral("ErgoSana Ergomter Setup"));
    // The ErgoSana dialog hides the info group, and without a check nothing is sent.
    EXPECT_FALSE(shownInfo);
    EXPECT_EQ(Setting("ErgoSana Ergometer Comm"), ergo.SlavePath());
    EXPECT_TRUE(ergo.Commands().isEmpty());

    AnswerSetup(ergo.SlavePath(), false, QDialog::Accepted);
    form->actnSetupVelotron->trigger();
    EXPECT_EQ(Setting("Velotron Comm"), ergo.SlavePath());
    // Choosing NoneText leaves the Velotron with an empty port name.
    AnswerSetup(TdlgLodeErgometer::NoneText, false, QDialog::Accepted);
    form->actnSetupVelotron->trigger();
    EXPECT_EQ(shownCaption, QStringLiteral("Velotron Setup"));
    EXPECT_EQ(form->LiveRun().VelotronErgometer->PortName, QString());

    TTreadmillEmulator treadmill;
    prompter.runDialog = [&](QDialog *d) {
        auto *dlg = qobject_cast<TSelectCommPortDlg *>(d);
        if (!dlg)
            return int(QDialog::Rejected);
        // The treadmill's port dialog must not show the search button.
        EXPECT_FALSE(dlg->btnSearch->isVisibleTo(dlg));
        dlg->PortList->setEditText(treadmill.SlavePath());
        return int(QDialog::Accepted);
    };
    form->actnSetupTrackmaster->trigger();
    EXPECT_EQ(form->LiveRun().TrackmasterTreadmill->PortName, treadmill.SlavePath());
    EXPECT_EQ(Setting("Trackmaster Comm"), treadmill.SlavePath());

    // Settings come back at the next start.
    form.reset();
    form = std::make_unique<TMainForm>();
    EXPECT_EQ(form->LiveRun().ErgoSanaErgometer->PortName, ergo.SlavePath());
    EXPECT_EQ(form->LiveRun().TrackmasterTreadmill->PortName, treadmill.SlavePath());
    EXPECT_EQ(form->LiveRun().VelotronErgometer->PortName, QString());
}

TEST_F(EquipmentTest, SetupIsRefusedWhileATestRuns)
{
    TLodeEmulator lode(0);
    form->LiveRun().SetRunning(true);
    // Any dialog would be accepted, yet none may be shown.
    prompter.runDialog = [](QDialog *) { return int(QDialog::Accepted); };
    for (QAction *a : {form->actnSetupLode, form->actnSetupErgoSana, form->actnSetupVelotron, form->actnSetupTrackmaster})
        a->trigger();
    // One refusal for each of the four setup actions.
    EXPECT_EQ(prompter.asked.size(), 4);
    EXPECT_EQ(prompter.asked[0].text, QStringLiteral("The equipment cannot be set up while a test is running."));
    EXPECT_TRUE(prompter.dialogs.isEmpty());
    EXPECT_TRUE(lode.Commands().isEmpty());
}

TEST_F(EquipmentTest, LodeProtocolRunWithReadout)
{
    // Emulator at address 2 to match DeviceAddress 2; the raw log shows the address in front of
    // each command.
    TLodeEmulator lode(2);
    lode.SetCadence(64);
    TManualProtocolClock clock;
    TTestProtocol protocol(&clock);
    // Three 60 s steps of 50, 100 and 150 watts.
    protocol.UseWatts = true;
    protocol.Equipment = QStringLiteral("Lode Ergometer");
    protocol.Levels[0].AddStep(50, 0, 0, 60, QString());
    protocol.Levels[0].AddStep(100, 0, 0, 60, QString());
    protocol.Levels[0].AddStep(150, 0, 0, 60, QString());
    TLodeErgometer &driver = *form->LiveRun().LodeErgometer;
    driver.PortName = lode.SlavePath();
    driver.DeviceAddress = 2;
    form->LiveRun().RunningEquipment = &driver;
    form->LiveRun().CurrentProtocol = &protocol;
    BindRun(protocol, driver);

    ASSERT_TRUE(driver.Start());
    // Polling off, so every poll below is done by hand through Poll.
    driver.SetPollEnabled(false);
    protocol.StartProtocolRun();
    SettleDriver(driver);
    Poll(driver);
    // Each 60 s advance moves to the next step: to 100 watts, then to 150.
    Advance(clock, 60000, driver);
    Advance(clock, 60000, driver);
    for (int i = 0; i < 4; ++i)   // the ring of five fills
        Poll(driver);
    // The readings timer's handler is called directly instead of waiting for the timer.
    form->tmrUpdateEquipementReadingsTimer();
    EXPECT_EQ(form->LiveRun().lblEquipemntSettingsL2P1->text(), QStringLiteral("Lode Ergometer"));
    EXPECT_EQ(form->LiveRun().lblEquipemntSettingsL3P1->text(), QStringLiteral("Resistance: 150 watts"));
    EXPECT_EQ(form->LiveRun().lblEquipemntSettingsL4P1->text(), QStringLiteral("Speed: 64 rpm "));
    Advance(clock, 60000, driver);   // the end position sets 0
    protocol.StopProtocolRun();
    form->LiveRun().RunningEquipment->Stop();
    SettleDriver(driver);
    // Start commands, the first step and its poll, the next two steps, four more polls, then the
    // end position's zero load and the "MM" sent by Stop.
    QList<QByteArray> expected = {"TR", "SP0", "SP50", "RM", "PM", "SP100", "SP150"};
    for (int i = 0; i < 4; ++i)
        expected << "RM" << "PM";
    expected << "SP0" << "MM";
    EXPECT_EQ(lode.Commands(), expected);
    QList<QByteArray> raw;
    for (const auto &e : lode.Log())
        raw.append(e.Command);
    // The first raw command carries the address prefix and ends with a carriage return.
    EXPECT_EQ(raw.first(), QByteArray("2,TR\r"));
    // Cleared because the protocol is a local of this test while the form lives on until TearDown.
    form->LiveRun().RunningEquipment = nullptr;
    form->LiveRun().CurrentProtocol = nullptr;
}

TEST_F(EquipmentTest, TreadmillProtocolRunInKph)
{
    TTreadmillEmulator treadmill;
    TManualProtocolClock clock;
    TTestProtocol protocol(&clock);
    protocol.UseSpeed = protocol.UseGrade = true;
    // Speed given in kph: 5 kph for 30 s, then 8 kph at grade 2.5.
    protocol.SpeedUnits = 1;
    protocol.Levels[0].AddStep(0, 5, 0, 30, QString());
    protocol.Levels[0].AddStep(0, 8, 2.5f, 30, QString());
    TTrackmasterTreadmill &driver = *form->LiveRun().TrackmasterTreadmill;
    driver.PortName = treadmill.SlavePath();
    form->LiveRun().RunningEquipment = &driver;
    BindRun(protocol, driver);
    ASSERT_TRUE(driver.Start());
    driver.SetPollEnabled(false);
    protocol.StartProtocolRun();
    SettleDriver(driver);
    Advance(clock, 30000, driver);
    EXPECT_EQ(treadmill.SpeedTenths(), 50);   // 8 kph = 4.97 mph
    EXPECT_EQ(treadmill.GradeTenths(), 25);
    for (int i = 0; i < 5; ++i)
        Poll(driver);
    // The protocol is handed to the live run only for the readout.
    form->LiveRun().CurrentProtocol = &protocol;
    form->tmrUpdateEquipementReadingsTimer();
    // The readout shows mph even though the protocol runs in kph.
    EXPECT_EQ(form->LiveRun().lblEquipemntSettingsL3P1->text(), QStringLiteral("Speed: 5.0 mph "));
    Advance(clock, 30000, driver);
    protocol.StopProtocolRun();
    form->LiveRun().RunningEquipment->Stop();
    SettleDriver(driver);
    // Builds one raw command: a command byte followed by its digits.
    auto b = [](int code, const char *digits = "") { return QByteArray(1, char(code)) + digits; };
    QList<QByteArray> raw;
    for (const auto &e : treadmill.Log())
        raw.append(e.Command);
    EXPECT_EQ(raw, QList<QByteArray>({b(0xAA), b(0xAA), b(0xA3, "0031"), b(0xA1), b(0xA4, "0000"), b(0xA3, "0050"),
                                      b(0xA1), b(0xA4, "0025"), b(0xC1), b(0xC2), b(0xC1), b(0xC2), b(0xC1),
                                      b(0xC2), b(0xC1), b(0xC2), b(0xC1), b(0xC2), b(0xA3, "0000"), b(0xA1),
                                      b(0xA4, "0000"), b(0xAA)}));
    form->LiveRun().RunningEquipment = nullptr;
    form->LiveRun().CurrentProtocol = nullptr;
}

TEST_F(EquipmentTest, ErgoSanaManualRun)
{
    TErgoSanaEmulator ergo;
    TErgoSanaErgometer &driver = *form->LiveRun().ErgoSanaErgometer;
    driver.PortName = ergo.SlavePath();
    form->LiveRun().RunningEquipment = &driver;
    ASSERT_TRUE(driver.Start());
    driver.SetPollEnabled(false);
    SettleDriver(driver);
    form->actnOverrideProtocol->trigger();
    // The form's own manual-control dialog, shown by the override action.
    auto &dlg = form->Dialog<TdlgDeviceManualControl>();
    dlg.Timer1->stop();   // ticked by hand below
    ASSERT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.lblDevName->text(), QStringLiteral("ErgoSana Ergometer"));
    EXPECT_TRUE(dlg.pnlWatts->isVisibleTo(&dlg));
    EXPECT_FALSE(dlg.pnlSpeed->isVisibleTo(&dlg));
    EXPECT_FALSE(dlg.pnlPause->isVisibleTo(&dlg));
    EXPECT_FALSE(dlg.pnlStop->isVisibleTo(&dlg));
    driver.SetupLoadEdit(dlg.eSpeed, dlg.eWatts, dlg.eGrade);
    EXPECT_EQ(dlg.ChangeCountdown, 0);   // the driver's own change is not the user's
    // The minimum that SetupLoadEdit sets on the watts editor.
    EXPECT_EQ(dlg.eWatts->minimum(), 7);

    // Two changes in quick succession send one set-point, five ticks after the last.
    dlg.eWatts->setValue(100);
    dlg.Timer1Timer();
    dlg.Timer1Timer();
    dlg.eWatts->setValue(120);
    for (int i = 0; i < 4; ++i)
        dlg.Timer1Timer();
    EXPECT_EQ(ergo.CountCommand("W120"), 0);
    dlg.Timer1Timer();
    SettleDriver(driver);
    EXPECT_EQ(ergo.PowerSetPoint(), 120);
    EXPECT_EQ(driver.PowerSetPoint, 120);
    EXPECT_FLOAT_EQ(driver.ManualOffset.Watts, 120);
    // One more tick, after which no further set-point is sent.
    dlg.Timer1Timer();
    // An unanswered set-point is shown in the equipment's place, not over the device's text,
    // and the power read-out stays what was acknowledged.
    form->SetStatusText(0, QStringLiteral("Testing..."));
    // Only the next command, the W130, goes unanswered.
    ergo.SetFault(TEquipmentEmulator::Silence, 1);
    dlg.eWatts->setValue(130);
    for (int i = 0; i < 5; ++i)
        dlg.Timer1Timer();
    SettleDriver(driver);
    EXPECT_EQ(form->LiveRun().EquipmentWarning->text(),
              QStringLiteral("ErgoSana Ergometer did not acknowledge the set-point of 130 watts."));
    EXPECT_EQ(form->StatusText(0), QStringLiteral("Testing..."));
    // The unanswered 130 is not taken; the driver keeps the acknowledged 120.
    EXPECT_EQ(driver.PowerSetPoint, 120);
    for (int i = 0; i < 5; ++i)
        Poll(driver);
    form->tmrUpdateEquipementReadingsTimer();
    EXPECT_EQ(form->LiveRun().lblEquipemntSettingsL3P1->text(), QStringLiteral("120 watts"));
    EXPECT_EQ(form->LiveRun().lblEquipemntSettingsL4P1->text(), QStringLiteral("70 rpm "));
    // The ErgoSana has no stop button; the test run stops it.
    form->LiveRun().RunningEquipment->Stop();
    SettleDriver(driver);
    // The five "D" entries come from the five polls; "F" and "W000" are sent by Stop.
    EXPECT_EQ(ergo.Commands(), QList<QByteArray>({"s", "W120", "W130", "D", "D", "D", "D", "D", "F", "W000"}));
    form->LiveRun().RunningEquipment = nullptr;
    dlg.hide();
}

TEST_F(EquipmentTest, ManualControlRowsPauseAndStop)
{
    TTreadmillEmulator treadmill;
    TTrackmasterTreadmill &driver = *form->LiveRun().TrackmasterTreadmill;
    driver.PortName = treadmill.SlavePath();
    ASSERT_TRUE(driver.Start());
    driver.SetPollEnabled(false);
    SettleDriver(driver);
    TManualProtocolClock clock;
    TTestProtocol protocol(&clock);
    auto &dlg = form->Dialog<TdlgDeviceManualControl>();
    dlg.Timer1->stop();
    dlg.ShowFor(&driver, &protocol);
    // With watts hidden, speed, grade, pause and stop sit 29 px apart below the title, and the
    // dialog is exactly four rows tall.
    const int title = dlg.pnlTitle->height();
    EXPECT_FALSE(dlg.pnlWatts->isVisibleTo(&dlg));
    EXPECT_EQ(dlg.pnlSpeed->y(), title);
    EXPECT_EQ(dlg.pnlGrade->y(), title + 29);
    EXPECT_EQ(dlg.pnlPause->y(), title + 58);
    EXPECT_EQ(dlg.pnlStop->y(), title + 87);
    EXPECT_EQ(dlg.height(), title + 4 * 29);
    // The treadmill's grade row is labelled Incline.
    EXPECT_EQ(dlg.lblGradeLabel->text(), QStringLiteral("Incline:"));

    dlg.btnPause->click();
    EXPECT_TRUE(protocol.Paused);
    EXPECT_EQ(dlg.btnPause->text(), QStringLiteral("Resume Protocol"));
    dlg.btnPause->click();
    EXPECT_FALSE(protocol.Paused);
    EXPECT_EQ(dlg.btnPause->text(), QStringLiteral("Pause Protocol"));

    // Stop Device sends the zero load and then the stop, closes the port and leaves the dialog
    // open.
    dlg.btnStop->click();
    SettleDriver(driver);
    auto b = [](int code, const char *digits = "") { return QByteArray(1, char(code)) + digits; };
    QList<QByteArray> raw;
    for (const auto &e : treadmill.Log())
        raw.append(e.Command);
    EXPECT_EQ(raw, QList<QByteArray>({b(0xAA), b(0xAA), b(0xA3, "0000"), b(0xA1), b(0xA4, "0000"), b(0xAA)}));
    EXPECT_FALSE(driver.IsPortOpen());
    EXPECT_TRUE(dlg.isVisible());

    // Without a driver the window is not shown.
    dlg.hide();
    // ShowFor with no driver leaves the dialog hidden.
    dlg.ShowFor(nullptr, nullptr);
    EXPECT_FALSE(dlg.isVisible());
}

TEST_F(EquipmentTest, ProtocolFolderLoadsAtStart)
{
    TTestProtocol p;
    p.Title = QStringLiteral("Bruce");
    ASSERT_TRUE(p.SaveProtocolFile(form->LiveRun().ProtocolsFolder + QStringLiteral("bruce.ptcl")));
    // Loading is run by hand after the file is saved, so the count goes from 0 to 1.
    form->LiveRun().LoadProtocolFiles();
    ASSERT_EQ(form->LiveRun().ProtocolCount, 1);
    EXPECT_EQ(form->LiveRun().ProtocolTable[0]->Title, QStringLiteral("Bruce"));
}

TEST_F(EquipmentTest, WorkloadSeriesFollowTheRunningEquipment)
{
    TPatientInformation test = ResultsFixture::Exercise(true);
    // Workloads are cleared, so which series are active depends only on the running equipment.
    for (auto &s : test.TestRecord.Timed_15_Second_Data)
        s.WorkLoad = TWorkLoad();
    struct Row {
        TExerciseDevice *equipment;
        bool watts, speed, grade;
    };
    // No equipment leaves all three series inactive; the treadmill uses speed and grade; the Lode
    // uses watts and speed.
    const Row rows[] = {
        {nullptr, false, false, false},
        {form->LiveRun().TrackmasterTreadmill, false, true, true},
        {form->LiveRun().LodeErgometer, true, true, false},
    };
    for (const Row &r : rows) {
        form->LiveRun().RunningEquipment = r.equipment;
        ResultsFixture::Show(*form, test, true);
        const QString name = r.equipment ? r.equipment->DeviceName : QStringLiteral("none");
        EXPECT_EQ(form->Results().seriesWatts->Active(), r.watts) << name.toStdString();
        EXPECT_EQ(form->Results().seriesSpeed->Active(), r.speed) << name.toStdString();
        EXPECT_EQ(form->Results().seriesGrade->Active(), r.grade) << name.toStdString();
    }
    form->LiveRun().RunningEquipment = nullptr;
}

// Pictures for looking at by eye: run with PULSAVO_SCREENSHOT_DIR set.
TEST_F(EquipmentTest, SavesEquipmentPictures)
{
    const QString dir = qEnvironmentVariable("PULSAVO_SCREENSHOT_DIR");
    // Skipped unless the variable names a folder for the pictures.
    if (dir.isEmpty())
        GTEST_SKIP() << "PULSAVO_SCREENSHOT_DIR not set";
    TLodeEmulator lode(0);
    prompter.runDialog = [&](QDialog *d) {
        auto *dlg = qobject_cast<TdlgLodeErgometer *>(d);
        if (!dlg)
            return int(QDialog::Rejected);
        dlg->PortList->setEditText(lode.SlavePath());
        dlg->btnInitDevice->click();
        // The wait's result is not checked; the picture is taken in any case.
        WaitUntil([dlg] { return !dlg->Checking(); }, 20000);
        dlg->show();
        WaitProcessingEvents(100);
        dlg->grab().save(QDir(dir).filePath(QStringLiteral("lode-setup.png")));
        dlg->hide();
        return int(QDialog::Rejected);
    };
    form->actnSetupLode->trigger();

    TTreadmillEmulator treadmill;
    TTrackmasterTreadmill &driver = *form->LiveRun().TrackmasterTreadmill;
    driver.PortName = treadmill.SlavePath();
    TManualProtocolClock clock;
    TTestProtocol protocol(&clock);
    protocol.UseSpeed = protocol.UseGrade = true;
    protocol.Levels[0].AddStep(0, 3.4f, 4, 60, QString());
    BindRun(protocol, driver);
    form->LiveRun().RunningEquipment = &driver;
    form->LiveRun().CurrentProtocol = &protocol;
    ASSERT_TRUE(driver.Start());
    protocol.StartProtocolRun();
    form->actnOverrideProtocol->trigger();
    auto &dlg = form->Dialog<TdlgDeviceManualControl>();
    driver.SetupLoadEdit(dlg.eSpeed, dlg.eWatts, dlg.eGrade);
    dlg.btnPause->click();
    WaitProcessingEvents(1200);
    dlg.grab().save(QDir(dir).filePath(QStringLiteral("manual-control.png")));
    form->show();
    form->PageControl2->setCurrentWidget(form->tsLiveData);
    form->tmrUpdateEquipementReadingsTimer();
    WaitProcessingEvents(200);
    form->PageControl2->grab().save(QDir(dir).filePath(QStringLiteral("live-equipment.png")));
    // The driver is stopped and the pointers cleared before the local protocol goes away.
    driver.Stop();
    form->LiveRun().RunningEquipment = nullptr;
    form->LiveRun().CurrentProtocol = nullptr;
}

// Stop Device sends the zero load and then the stop; the window closing while the zero load
// waits for its answer (the drivers released) leaves the manual-control window nothing to reach.
TEST_F(EquipmentTest, ManualStopWhileTheWindowClosesReachesNoGoneDriver)
{
    TTreadmillEmulator treadmill;
    // The QPointer tells when the close has deleted the driver.
    QPointer<TTrackmasterTreadmill> driver = form->LiveRun().TrackmasterTreadmill;
    driver->PortName = treadmill.SlavePath();
    TInterveningClock clock;
    driver->ReplyClock = &clock;
    ASSERT_TRUE(driver->Start());
    driver->SetPollEnabled(false);
    SettleDriver(*driver);
    treadmill.ClearLog();
    auto &dlg = form->Dialog<TdlgDeviceManualControl>();
    dlg.Timer1->stop();
    dlg.ShowFor(driver, nullptr);
    // The zero-load command Stop Device sends first.
    const QByteArray zero = QByteArray(1, char(0xA3)) + "0000";
    // The close is made to happen as soon as the zero load is the driver's last command.
    clock.when = [&] { return driver->LastCommand == zero; };
    clock.during = [&] { form->close(); };
    dlg.btnStop->click();
    ASSERT_TRUE(WaitUntil([&] { return driver.isNull(); }, 20000));
    EXPECT_FALSE(form->isVisible());
    // The dialog drops its driver once the driver is gone.
    EXPECT_EQ(dlg.Device, nullptr);
    // This second click may send nothing: the emulator must get exactly one stop.
    dlg.btnStop->click();   // nothing to reach any more
    const QByteArray stop(1, char(0xAA));
    EXPECT_TRUE(treadmill.WaitForCommand(stop, 1, 20000));
    // The zero load came first in the cleared log, so the stop followed it.
    EXPECT_EQ(treadmill.Log().first().Command, zero);
    EXPECT_EQ(treadmill.CountCommand(stop), 1);
}
