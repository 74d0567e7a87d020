// The main window's side of a live test: New Test, what the device reports while the test
// runs, End Current Mode, the protocol's callbacks with their labels and pop-up notice, and
// the ECG program link, kept switched off.

#include "Main.h"
#include "DeviceLink.h"
#include "ResultsView.h"

#include "app/DialogDeviceManualControl.h"
#include "app/EquipmentControls.h"
#include "app/NewTestDialog2.h"
#include "app/PCECGSetupDialog.h"
#include "app/PopupForm.h"
#include "app/RecoveryDialog.h"
#include "device/Exercizedeviceunit.h"
#include "device/SerComm.h"
#include "device/Testprotocolunit.h"
#include "platform/core/NumberFormat.h"
#include "platform/ui/LedReadout.h"
#include "platform/ui/Prompts.h"
#include "records/GeneralFunctions.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QTimer>

namespace {

const char *const kEndRunningTest = "This will terminate the current test.  Do you wish end this test, now?";
const char *const kEndTestToClose = "A test is running. End it?";

// The lowest and highest firmware a live test runs on.
constexpr int kFirstFirmware = 30200;
constexpr int kPastLastFirmware = 30400;

// Clears the flag on every way out of a scope.
struct TFlagScope {
    bool &Flag;
    ~TFlagScope() { Flag = false; }
};

} // namespace

// The ECG link is built but not offered: the command stays hidden and disabled.
void TMainForm::actnPC_ECGExecute() {}

void TMainForm::CreateLiveRunParts()
{
    DlgPopupForm = new TDlgPopupForm(this);
    Dialog<TdlgPCECGSetup>();
}

// ---- New Test ----

void TMainForm::CommandNewExecute()
{
    if (InCommandNew)
        return;
    InCommandNew = true;
    TFlagScope guard{InCommandNew};
    if (!ConfirmEndRunningTest(false))
        return;
    if (m_openTest.Loaded()) {
        FileCloseExecute();
        // The user kept the open test (a save that was cancelled or failed): it is not lost.
        if (m_openTest.Loaded())
            return;
    }
    // Whatever of an earlier run is left stops before anything of the new one starts.
    StopLiveTest();
    TestRunning = 0;
    DeviceRMRMode = DeviceLink && DeviceLink->Link().IsDeviceRMRMode();
    m_openTest.Test().Clear();
    TNewTestChoice choice;
    if (RunNewTestDialog(choice))
        StartNewTest(choice);
    RefreshMenusExecute();
    if (!CurrentProtocol && RunningEquipment)
        Dialog<TdlgDeviceManualControl>().ShowFor(RunningEquipment, nullptr);
}

bool TMainForm::RunNewTestDialog(TNewTestChoice &choice)
{
    TNewTestDlg2 &dialog = Dialog<TNewTestDlg2>();
    if (!dialog.Execute(m_openTest.Test(), true, UseMetricUnits, DeviceRMRMode))
        return false;
    choice.StartTestBlock = dialog.StartTestBlock;
    choice.ProtocolIndex = dialog.ProtocolIndex;
    choice.LevelIndex = dialog.LevelIndex;
    choice.EquipmentIndex = dialog.EquipmentIndex;
    choice.Metric = dialog.cbMetric->isChecked();
    return true;
}

bool TMainForm::StartNewTest(const TNewTestChoice &choice)
{
    UseMetricUnits = choice.Metric;
    m_openTest.Test().WinVer = QString::fromLatin1(kProgramVersion);
    m_openTest.Test().RZVer = DeviceLink ? DeviceLink->Link().GetVersionText(true) : QString();
    if (m_openTest.Test().RZVer.isEmpty()) {
        ShowError(this, QString::fromLatin1(DeviceTexts::NotResponding));
        return false;
    }
    const int version = VersionToNumber(m_openTest.Test().RZVer);
    if (version < kFirstFirmware || version >= kPastLastFirmware) {
        ShowError(this, QStringLiteral("This software is designed to work with Pulsavo Firmware 3.02-3.03 "));
        return false;
    }
    const bool rmr = m_openTest.Test().TestRecord.Test_Type == ttRMR;
    const int mode = rmr ? (CO2Mode ? 3 : 1) : (CO2Mode ? 4 : 2);
    LogEvent(QStringLiteral("Starting Test"));
    if (DeviceLink->Link().SendStartTest(choice.StartTestBlock) != 1) {
        // The display mode waits for the acknowledgement: an unstarted test shows nothing.
        ShowError(this, QString::fromLatin1(DeviceTexts::NotResponding));
        return false;
    }
    m_openTest.SetLoaded(true);
    TestRunning = 1;
    pnlProtocol->hide();
    pnlEquipmentReadings->hide();
    pnlOverride->hide();

    if (choice.ProtocolIndex < 0) {
        if (choice.EquipmentIndex >= 0 && choice.EquipmentIndex < 4)
            RunningEquipment = EquipmentList[choice.EquipmentIndex];
    } else if (choice.ProtocolIndex < ProtocolCount) {
        TTestProtocol *protocol = ProtocolTable[choice.ProtocolIndex];
        CurrentProtocol = protocol;
        protocol->ResetProtocolRun();
        protocol->OnStepChange = [this] { PromptEquipmentSettings(); };
        protocol->OnLevelStart = [this] { OnProtocolLevelChanged(); };
        protocol->OnRunStop = [this] { OnExerciseModeEnded(); };
        protocol->CurrentLevelIndex = choice.LevelIndex;
        pnlProtocol->show();
        PromptEquipmentSettings();
        // Names compare upper-cased and untrimmed.
        for (TExerciseDevice *driver : EquipmentList)
            if (driver && driver->DeviceName.toUpper() == protocol->Equipment.toUpper()) {
                RunningEquipment = driver;
                break;
            }
    }
    if (TExerciseDevice *equipment = RunningEquipment) {
        StartRunningEquipment(equipment);
        pnlEquipmentReadings->show();
        pnlOverride->show();
        int watts = -1, speed = -1, grade = -1;
        if (equipment->WattsInWatts)
            watts = WorkloadUnitCode::WattsWatts;
        if (equipment->WattsInPercent)
            watts = WorkloadUnitCode::WattsPercent;
        if (equipment->WattsInLevels)
            watts = WorkloadUnitCode::WattsLevel;
        if (equipment->SpeedInRpm)
            speed = WorkloadUnitCode::SpeedRpm;
        if (equipment->SpeedInMph)
            speed = WorkloadUnitCode::SpeedMph;
        if (equipment->SpeedInKph)
            speed = WorkloadUnitCode::SpeedKph;
        if (equipment->GradeInPercent)
            grade = WorkloadUnitCode::GradePercent;
        if (equipment->GradeInLevels)
            grade = WorkloadUnitCode::GradeLevel;
        m_openTest.Test().WATTS_UNIT = watts;
        m_openTest.Test().SPEED_UNIT = speed;
        m_openTest.Test().GRADE_UNIT = grade;
    }
    SetDisplayMode(mode);
    SetDisplayMode(10);
    actnUpdateFiltersExecute();
    return true;
}

void TMainForm::StartRunningEquipment(TExerciseDevice *equipment)
{
    TdlgDeviceManualControl &manual = Dialog<TdlgDeviceManualControl>();
    EquipmentWarning->Restarted();
    equipment->Start();
    tmrUpdateEquipementReadings->start();
    equipment->SetupLabels(manual.lblSpeedLabel, manual.lblSpeedUnit, manual.lblWattsLabel, manual.lblWattsUnit,
                           manual.lblGradeLabel, manual.lblGradeUnit, CurrentProtocol);
    equipment->SetupLoadEdit(manual.eSpeed, manual.eWatts, manual.eGrade);
}

// ---- What the device reports ----

void TMainForm::OnDeviceScreenChanged(uint8_t screen, uint8_t mode)
{
    const uint8_t previousScreen = DeviceScreen;
    const uint8_t previousMode = DeviceMode;
    DeviceScreen = screen;
    DeviceMode = mode;
    // Entering recovery ends the protocol's level.
    if (m_openTest.Test().TestRecord.Test_Type != ttRMR && previousMode != 3 && mode == 3 && CurrentProtocol)
        CurrentProtocol->SkipToLevelEnd();

    struct TScreenText {
        int Screen;
        const char *Panel0;
        const char *Panel1;   // nullptr leaves panel 1 as it is
    };
    static const TScreenText kScreens[] = {
        {10, "Calibrating:  Please Wait.", ""},
        {11, "Calibrating:  Please Wait.", ""},
        {19, "Waiting for First Breath", ""},
        {20, "Waiting for VO2 Reading", ""},
        {21, "Continue breathing normally through the Hose and Mask", ""},
        {22, "Start Testing.", ""},
        {23, "Testing...", "Test Mode"},
        {33, "Test Complete", ""},
        {34, "Start Recovery Mode?", ""},
        {35, "Stop Testing?", ""},
    };
    const TScreenText *listed = nullptr;
    for (const TScreenText &s : kScreens)
        if (s.Screen == screen)
            listed = &s;
    if (!listed) {
        SetStatusText(0, FormatC("Screen %d", int(screen)));
        return;
    }
    // The texts are set once per change of screen.
    if (screen == previousScreen)
        return;
    SetStatusText(0, QString::fromLatin1(listed->Panel0));
    SetStatusText(1, QString::fromLatin1(listed->Panel1));
    if (screen == 22) {
        // Asked from the event loop rather than inside the frame handler: the port delivers
        // no further frame until the handler returns, and the device's moves while the box
        // is open must be seen before its key is sent.
        if (!m_startQuestionQueued) {
            m_startQuestionQueued = true;
            QTimer::singleShot(0, this, [this] { AskToStartTest(); });
        }
    } else if (screen == 33) {
        if (CurrentProtocol)
            CurrentProtocol->StopProtocolRun();
    }
}

void TMainForm::AskToStartTest()
{
    const bool ok = AskAboutRun(PromptKind::Confirmation, "Press OK to start the test.", PromptOk) == PromptOk;
    m_startQuestionQueued = false;
    // The box runs the event loop: the device may have moved on, or the test ended.
    if (ok && DeviceScreen == 22 && DeviceLink)
        DeviceLink->Link().SendDeviceKey(3);
    if (CurrentProtocol && TestRunning)
        CurrentProtocol->StartProtocolRun();
}

void TMainForm::OnElapsedTime(int seconds)
{
    switch (DeviceScreen) {
    case 23: case 30: case 33: case 34: case 35:
        lblTime->setText(FormatC("% 2d:%02d", seconds / 60, seconds % 60));
        break;
    default:
        lblTime->setText(QStringLiteral(" 0:00"));
        break;
    }
    if (CurrentProtocol && CurrentProtocol->Running)
        lblProtocolSettingsL4P1->setText(
            CurrentProtocol->ProtocolStepText(CurrentProtocol->CurrentStep, pvkSecondsLeft, false));
}

void TMainForm::OnHeartRateReading(int tenths)
{
    segHeartRate->SetText(FormatFloatPadded(float(tenths) * 0.1f, 0, 3));
}

void TMainForm::OnLiveSample(T15SecDataSample sample, int index)
{
    // Samples belong to the test running on the device, never to a test opened meanwhile.
    if (!TestRunning)
        return;
    if (index < 0 || index >= kMaxSamples) {
        LogEvent(FormatC("Sample Ignored [%d]", index));
        return;
    }
    T15SecDataSample &stored = m_openTest.Test().TestRecord.Timed_15_Second_Data[index];
    stored.VO2 = sample.VO2;
    stored.VCO2 = sample.VCO2;
    stored.VeVO2 = sample.VeVO2;
    stored.VeVCO2 = sample.VeVCO2;
    stored.FeO2 = sample.FeO2;
    stored.FeCO2 = sample.FeCO2;
    stored.VE = sample.VE;
    stored.HR = sample.HR;
    stored.Mode = sample.Mode;
    stored.State = sample.State;
    if (RunningEquipment)
        stored.WorkLoad = RunningEquipment->GetWorkLoad();
    m_results->AddLiveSample(index);
    segVO2->SetText(FormatFloatPadded(m_openTest.Test().GetSampleValue(index, 10, false), 1, 3));
}

void TMainForm::OnDeviceTestEnded()
{
    // Whatever was asked about the run has lost its point.
    m_runQuestions.CloseOpen();
    EndProtocolRun();
    OnExerciseModeEnded();
}

// ---- End Current Mode ----

void TMainForm::CommandEndCurrentModeExecute()
{
    if (VersionToNumber(m_openTest.Test().RZVer) >= 20003)
        SendEndModeKey(DeviceScreen, m_openTest.Test().RZVer);
    else if (DeviceLink)
        DeviceLink->Link().SendDeviceKey(3);
}

void TMainForm::SendEndModeKey(int screen, const QString &version)
{
    const int v = VersionToNumber(version);
    if (v < kFirstFirmware || !DeviceLink)
        return;
    TSerialCommunications &link = DeviceLink->Link();
    switch (screen) {
    case 20:
        if (AskAboutRun(PromptKind::Confirmation, "Override stable VO2 and Heartrate mode?", PromptOk | PromptCancel)
            == PromptOk) {
            LogEvent(QStringLiteral("Overriding VO2 & HR"));
            link.SendDeviceKey(3);
        }
        break;
    case 21:
        if (AskAboutRun(PromptKind::Confirmation, "Abort Resting VO2 Reading?", PromptOk | PromptCancel) == PromptOk) {
            LogEvent(QStringLiteral("Abort Resting VO2"));
            link.SendDeviceKey(3);
        }
        break;
    case 22:
        LogEvent(QStringLiteral("Starting Test Command"));
        link.SendDeviceKey(3);
        break;
    case 23:
        link.SendDeviceKey(3);
        if (v < 30206) {
            AskAboutRun(PromptKind::Information, "Please press a key on the Pulsavo.", PromptOk);
        } else if (DeviceMode != 3 && m_openTest.Test().TestRecord.Test_Type != ttRMR) {
            LogEvent(QStringLiteral("Starting Recovery Command"));
            TdlgRecoveryMode &recovery = Dialog<TdlgRecoveryMode>();
            TPromptCloser::TOpen open(m_runQuestions, [&recovery] { recovery.done(TdlgRecoveryMode::mrCancel); });
            const int key = recovery.Execute();
            // A run that ended while the choice was open takes no further key.
            if (open.Closed())
                break;
            link.SendDeviceKey(uint8_t(key));
            if (CurrentProtocol)
                CurrentProtocol->SkipToLevelEnd();
        } else if (AskAboutRun(PromptKind::Confirmation, "End the test now?", PromptYes | PromptNo) == PromptYes) {
            LogEvent(QStringLiteral("Sending End Test Command"));
            link.SendDeviceKey(9);
        }
        break;
    default:
        break;
    }
}

// ---- The protocol's callbacks ----

void TMainForm::OnProtocolLevelChanged()
{
    if (TExerciseDevice *equipment = RunningEquipment) {
        StartRunningEquipment(equipment);
        pnlEquipmentReadings->show();
        pnlOverride->setVisible(equipment->CanOverride);
    } else {
        pnlOverride->hide();
        pnlEquipmentReadings->hide();
    }
    ClearProtocolLabels();
    PromptEquipmentSettings();
}

void TMainForm::OnExerciseModeEnded()
{
    tmrUpdateEquipementReadings->stop();
    ReleaseManualControl();
    StopRunningEquipment();
    // The run has stopped (its flag falls only after this callback): no step to set any more.
    ClearProtocolLabels();
}

void TMainForm::PromptEquipmentSettings()
{
    TTestProtocol *protocol = CurrentProtocol;
    if (!protocol || !protocol->Running) {
        ClearProtocolLabels();
        return;
    }
    const QString message = QStringLiteral("Please set your ") + protocol->Equipment + QStringLiteral(" to: \n")
                            + protocol->StepSettingsText(protocol->CurrentStep, false, true);
    if (TExerciseDevice *equipment = RunningEquipment) {
        equipment->ApplyProtocolStep(protocol);
        if (RunningEquipment == equipment) {
            TdlgDeviceManualControl &manual = Dialog<TdlgDeviceManualControl>();
            equipment->SetupLoadEdit(manual.eSpeed, manual.eWatts, manual.eGrade);
        }
        // The equipment's waits run the event loop: the run may have stopped meanwhile.
        if (CurrentProtocol != protocol || !protocol->Running) {
            ClearProtocolLabels();
            return;
        }
    }
    const QString set = QStringLiteral("Please set your ") + protocol->Equipment + QStringLiteral(" to:");
    auto q = [protocol](int k) { return protocol->UsedQuantityText(k, true, true); };
    const QString remaining = protocol->ProtocolStepText(protocol->CurrentStep, pvkSecondsLeft, false);
    QString lines[4];
    switch (protocol->UsedQuantityCount()) {
    case 1: lines[1] = set; lines[2] = q(1); lines[3] = remaining; break;
    case 2: lines[0] = set; lines[1] = q(1); lines[2] = q(2); lines[3] = remaining; break;
    case 3: lines[0] = q(1); lines[1] = q(2); lines[2] = q(3); lines[3] = remaining; break;
    default: break;
    }
    QLabel *labels[4] = {lblProtocolSettingsL1P1, lblProtocolSettingsL2P1, lblProtocolSettingsL3P1,
                         lblProtocolSettingsL4P1};
    for (int i = 0; i < 4; ++i)
        labels[i]->setText(lines[i]);
    DlgPopupForm->ShowPopup(pnlProtocol, message, QStringLiteral("Adjust Equipment Settings"), 10000);
}

// ---- Ending a run ----

bool TMainForm::ConfirmEndRunningTest(bool closing)
{
    if (!TestRunning)
        return true;
    const bool end = closing ? AskYesNo(this, QString::fromLatin1(kEndTestToClose))
                             : Prompter().Ask(this, PromptKind::Confirmation, QString(),
                                              QString::fromLatin1(kEndRunningTest), PromptOk | PromptCancel)
                                   == PromptOk;
    if (!end)
        return false;
    // The device may have ended the test while the question was open.
    if (!TestRunning)
        return true;
    // The samples received stay as the open test, for the save question that follows.
    if (!EndRunKeepingSamples(QStringLiteral("Test Ended By User, Samples Kept"))) {
        StopLiveTest();
        TestRunning = 0;
    }
    return true;
}


int TMainForm::AskAboutRun(PromptKind kind, const char *text, int buttons)
{
    return Prompter().AskClosable(m_runQuestions, this, kind, QString(), QString::fromLatin1(text), buttons);
}

bool TMainForm::EndRunKeepingSamples(const QString &logText)
{
    if (!m_openTest.Loaded())
        return false;
    // Marked at once: a command that closes the test while the equipment stops asks first.
    TestRunning = 0;
    m_openTest.SetModified(true);
    m_runQuestions.CloseOpen();
    // The belt and the load go to rest first; stopping them waits with the events running.
    StopLiveTest();
    LogEvent(logText);
    // Closed meanwhile: nothing is left to keep.
    if (!m_openTest.Loaded())
        return false;
    m_openTest.SetFileName(QString());
    // The device's screen and mode texts are over with the run.
    SetStatusText(0, QString());
    SetStatusText(1, QString());
    ShowLoadedTest(true);
    SetDisplayMode(11);
    return true;
}

void TMainForm::OnLiveRunLost()
{
    if (!EndRunKeepingSamples(QStringLiteral("Test Ended, Samples Kept")))
        return;
    if (!IsDevicePortOpen())
        SetStatusText(1, QStringLiteral("Disconnected"));
    Prompter().Ask(this, PromptKind::Warning, QString(),
                   QStringLiteral("The connection to the Pulsavo was lost during the test, so the test has ended.\n\n"
                                  "The samples received so far are kept as the open test: use Save to store them. "
                                  "Once the Pulsavo is connected again, the whole test can be read from it with "
                                  "Commands > Retrieve Test."),
                   PromptOk);
}

void TMainForm::ClearProtocolLabels()
{
    for (QLabel *l : {lblProtocolSettingsL1P1, lblProtocolSettingsL2P1, lblProtocolSettingsL3P1,
                      lblProtocolSettingsL4P1})
        if (l)
            l->clear();
}

void TMainForm::EndProtocolRun()
{
    TTestProtocol *protocol = CurrentProtocol;
    if (!protocol)
        return;
    CurrentProtocol = nullptr;
    protocol->OnStepChange = nullptr;
    protocol->OnLevelStart = nullptr;
    protocol->OnRunStop = nullptr;
    protocol->StopProtocolRun();
}

void TMainForm::ReleaseManualControl()
{
    auto *manual = findChild<TdlgDeviceManualControl *>(QString(), Qt::FindDirectChildrenOnly);
    if (!manual)
        return;
    manual->Device = nullptr;
    manual->Protocol = nullptr;
    manual->ChangeCountdown = 0;
    manual->hide();
}
