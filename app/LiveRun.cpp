// The live run: New Test, what the device reports while the test runs, End Current Mode,
// the protocol's callbacks with their labels and pop-up notice, and the end of a run.

#include "LiveRun.h"

#include "DeviceLink.h"
#include "Main.h"
#include "ProgramVersion.h"
#include "OpenTest.h"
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
#include <QToolButton>
#include <QVBoxLayout>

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

TLiveRun::TLiveRun(TMainForm &form, TOpenTest &openTest)
    : m_form(form)
    , m_open(openTest)
{
}

TLiveRun::~TLiveRun() = default;

QWidget *TLiveRun::CreateLiveDataSheet(QAction *overrideAction)
{
    auto *sheet = new QWidget;
    auto *box = new QVBoxLayout(sheet);
    box->setContentsMargins(8, 8, 8, 8);
    auto readout = [sheet](const char *name) {
        auto *lcd = new TLedReadout(3, sheet);
        lcd->setObjectName(QString::fromLatin1(name));
        lcd->setSegmentStyle(QLCDNumber::Flat);
        lcd->setMinimumHeight(48);
        return lcd;
    };
    segHeartRate = readout("segHeartRate");
    segVO2 = readout("segVO2");
    lblTime = new QLabel(QStringLiteral(" 0:00"), sheet);
    lblTime->setObjectName(QStringLiteral("lblTime"));
    box->addWidget(new QLabel(QStringLiteral("Heart Rate")));
    box->addWidget(segHeartRate);
    box->addWidget(new QLabel(QStringLiteral("VO2")));
    box->addWidget(segVO2);
    box->addWidget(lblTime);
    pnlProtocol = new QGroupBox(sheet);
    pnlProtocol->setObjectName(QStringLiteral("pnlProtocol"));
    auto *protocolLines = new QVBoxLayout(pnlProtocol);
    QLabel **protocolLabels[4] = {&lblProtocolSettingsL1P1, &lblProtocolSettingsL2P1, &lblProtocolSettingsL3P1,
                                  &lblProtocolSettingsL4P1};
    for (int i = 0; i < 4; ++i) {
        auto *label = new QLabel(pnlProtocol);
        label->setObjectName(QStringLiteral("lblProtocolSettingsL%1P1").arg(i + 1));
        // "Please set your ... to:" with a long equipment name fits only on two lines.
        label->setWordWrap(true);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        protocolLines->addWidget(label);
        *protocolLabels[i] = label;
    }
    pnlEquipmentReadings = new QGroupBox(QStringLiteral("Equipment "), sheet);
    pnlEquipmentReadings->setObjectName(QStringLiteral("pnlEquipmentReadings"));
    auto *readings = new QVBoxLayout(pnlEquipmentReadings);
    TCaptionLabel **lines[4] = {&lblEquipemntSettingsL1P1, &lblEquipemntSettingsL2P1, &lblEquipemntSettingsL3P1,
                                &lblEquipemntSettingsL4P1};
    for (int i = 0; i < 4; ++i) {
        auto *label = new TCaptionLabel(QString(), pnlEquipmentReadings);
        label->setObjectName(QStringLiteral("lblEquipemntSettingsL%1P1").arg(i + 1));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        readings->addWidget(label);
        *lines[i] = label;
    }
    pnlOverride = new QGroupBox(QStringLiteral("Equipment Control"), sheet);
    pnlOverride->setObjectName(QStringLiteral("pnlOverride"));
    auto *overrideBox = new QVBoxLayout(pnlOverride);
    auto *overrideButton = new QToolButton;
    overrideButton->setDefaultAction(overrideAction);
    overrideBox->addWidget(overrideButton);
    box->addWidget(pnlProtocol);
    box->addWidget(pnlEquipmentReadings);
    box->addWidget(pnlOverride);
    box->addStretch();
    return sheet;
}

void TLiveRun::CreateTimers()
{
    tmrUpdateEquipementReadings = new QTimer(&m_form);
    tmrUpdateEquipementReadings->setInterval(250);
    QObject::connect(tmrUpdateEquipementReadings, &QTimer::timeout, &m_form, &TMainForm::tmrUpdateEquipementReadingsTimer);
    tmrProtocolUpdate = new QTimer(&m_form);
}

void TLiveRun::ClearReadouts()
{
    segHeartRate->SetText(QStringLiteral("   "));
    segVO2->SetText(QStringLiteral("   "));
    lblTime->setText(QStringLiteral(" 0:00"));
}

void TLiveRun::CreateParts()
{
    DlgPopupForm = new TDlgPopupForm(&m_form);
    m_form.Dialog<TdlgPCECGSetup>();
}

// ---- New Test ----

void TLiveRun::NewTest()
{
    if (InCommandNew)
        return;
    InCommandNew = true;
    TFlagScope guard{InCommandNew};
    if (!ConfirmEndRunningTest(false))
        return;
    if (m_open.Loaded()) {
        m_form.FileCloseExecute();
        // The user kept the open test (a save that was cancelled or failed): it is not lost.
        if (m_open.Loaded())
            return;
    }
    // Whatever of an earlier run is left stops before anything of the new one starts.
    StopLiveTest();
    m_running = false;
    // The threshold the last test's device reported is none of the new test's.
    m_form.SetStatusText(2, QString());
    m_deviceRMRMode = m_form.DeviceLink && m_form.DeviceLink->Link().IsDeviceRMRMode();
    m_open.Test().Clear();
    TNewTestChoice choice;
    if (RunNewTestDialog(choice))
        StartNewTest(choice);
    m_form.RefreshMenusExecute();
    if (!CurrentProtocol && RunningEquipment)
        m_form.Dialog<TdlgDeviceManualControl>().ShowFor(RunningEquipment, nullptr);
}

bool TLiveRun::RunNewTestDialog(TNewTestChoice &choice)
{
    TNewTestDlg2 &dialog = m_form.Dialog<TNewTestDlg2>();
    if (!dialog.Execute(m_open.Test(), true, m_form.UseMetricUnits, m_deviceRMRMode))
        return false;
    choice.StartTestBlock = dialog.StartTestBlock;
    choice.ProtocolIndex = dialog.ProtocolIndex;
    choice.LevelIndex = dialog.LevelIndex;
    choice.EquipmentIndex = dialog.EquipmentIndex;
    choice.Metric = dialog.cbMetric->isChecked();
    return true;
}

bool TLiveRun::StartNewTest(const TNewTestChoice &choice)
{
    m_form.UseMetricUnits = choice.Metric;
    m_open.Test().WinVer = QString::fromLatin1(kProgramVersion);
    m_open.Test().RZVer = m_form.DeviceLink ? m_form.DeviceLink->Link().GetVersionText(true) : QString();
    if (m_open.Test().RZVer.isEmpty()) {
        ShowError(&m_form, QString::fromLatin1(DeviceTexts::NotResponding));
        return false;
    }
    const int version = VersionToNumber(m_open.Test().RZVer);
    if (version < kFirstFirmware || version >= kPastLastFirmware) {
        ShowError(&m_form, QStringLiteral("This software is designed to work with Pulsavo Firmware 3.02-3.03 "));
        return false;
    }
    const bool rmr = m_open.Test().TestRecord.Test_Type == ttRMR;
    const int mode = rmr ? (m_form.CO2Mode ? 3 : 1) : (m_form.CO2Mode ? 4 : 2);
    m_form.LogEvent(QStringLiteral("Starting Test"));
    if (m_form.DeviceLink->Link().SendStartTest(choice.StartTestBlock) != 1) {
        // The display mode waits for the acknowledgement: an unstarted test shows nothing.
        ShowError(&m_form, QString::fromLatin1(DeviceTexts::NotResponding));
        return false;
    }
    m_open.SetLoaded(true);
    m_running = true;
    m_ownStart = TOwnStart::Sent;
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
        m_open.Test().WATTS_UNIT = watts;
        m_open.Test().SPEED_UNIT = speed;
        m_open.Test().GRADE_UNIT = grade;
    }
    m_form.SetDisplayMode(mode);
    m_form.SetDisplayMode(10);
    m_form.actnUpdateFiltersExecute();
    return true;
}

void TLiveRun::StartRunningEquipment(TExerciseDevice *equipment)
{
    TdlgDeviceManualControl &manual = m_form.Dialog<TdlgDeviceManualControl>();
    EquipmentWarning->Restarted();
    equipment->Start();
    tmrUpdateEquipementReadings->start();
    equipment->SetupLabels(manual.lblSpeedLabel, manual.lblSpeedUnit, manual.lblWattsLabel, manual.lblWattsUnit,
                           manual.lblGradeLabel, manual.lblGradeUnit, CurrentProtocol);
    equipment->SetupLoadEdit(manual.eSpeed, manual.eWatts, manual.eGrade);
}

// ---- What the device reports ----

void TLiveRun::OnDeviceScreenChanged(uint8_t screen, uint8_t mode)
{
    const uint8_t previousScreen = DeviceScreen;
    const uint8_t previousMode = DeviceMode;
    DeviceScreen = screen;
    DeviceMode = mode;
    // Until the device shows the start it was sent, a frame of another screen was sent before it.
    const bool startSequence = screen == 10 || screen == 11 || (screen >= 19 && screen <= 22);
    if (startSequence && m_ownStart == TOwnStart::Sent)
        m_ownStart = TOwnStart::Showing;
    else if (!startSequence && m_ownStart == TOwnStart::Showing)
        m_ownStart = TOwnStart::None;
    // Entering recovery ends the protocol's level.
    if (m_open.Test().TestRecord.Test_Type != ttRMR && previousMode != 3 && mode == 3 && CurrentProtocol)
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
        m_form.SetStatusText(0, FormatC("Screen %d", int(screen)));
        return;
    }
    // The texts are set once per change of screen.
    if (screen == previousScreen)
        return;
    m_form.SetStatusText(0, QString::fromLatin1(listed->Panel0));
    m_form.SetStatusText(1, QString::fromLatin1(listed->Panel1));
    if (screen == 22) {
        // The start of a run the user ended is not the device's own: nothing is asked or sent.
        if (!m_startQuestionQueued && (m_running || m_ownStart == TOwnStart::None))
            QueueStartQuestion();
    } else if (screen == 33) {
        if (CurrentProtocol)
            CurrentProtocol->StopProtocolRun();
    }
}

void TLiveRun::QueueStartQuestion()
{
    // Asked from the event loop rather than inside the frame handler: the port delivers no
    // further frame until the handler returns, and the device's moves while the box is open
    // must be seen before its key is sent.
    m_startQuestionQueued = true;
    QTimer::singleShot(0, &m_form, [this] { AskToStartTest(); });
}

void TLiveRun::AskToStartTest()
{
    // The run it fell due in has ended.
    if (!m_startQuestionQueued)
        return;
    // The user is being asked whether to end the run: its start waits for the answer, so no
    // box covers that question and the device and equipment start only if the run goes on.
    if (m_endQuestionsOpen > 0) {
        m_startQuestionHeld = true;
        return;
    }
    const bool ok = AskAboutRun(PromptKind::Confirmation, "Press OK to start the test.", PromptOk) == PromptOk;
    m_startQuestionQueued = false;
    // The box runs the event loop: the device may have moved on, or the test ended.
    if (ok && DeviceScreen == 22 && m_form.DeviceLink)
        m_form.DeviceLink->Link().SendDeviceKey(3);
    if (CurrentProtocol && m_running)
        CurrentProtocol->StartProtocolRun();
}

void TLiveRun::AskHeldStartQuestion()
{
    if (!m_startQuestionHeld || m_endQuestionsOpen > 0)
        return;
    m_startQuestionHeld = false;
    QueueStartQuestion();
}

void TLiveRun::DropStartQuestion()
{
    m_startQuestionQueued = false;
    m_startQuestionHeld = false;
}

void TLiveRun::OnElapsedTime(int seconds)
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

void TLiveRun::OnHeartRateReading(int tenths)
{
    segHeartRate->SetText(FormatFloatPadded(float(tenths) * 0.1f, 0, 3));
}

void TLiveRun::OnLiveSample(T15SecDataSample sample, int index)
{
    // Samples belong to the test running on the device, never to a test opened meanwhile.
    if (!m_running)
        return;
    if (index < 0 || index >= kMaxSamples) {
        m_form.LogEvent(FormatC("Sample Ignored [%d]", index));
        return;
    }
    T15SecDataSample &stored = m_open.Test().TestRecord.Timed_15_Second_Data[index];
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
    m_form.Results().AddLiveSample(index);
    segVO2->SetText(FormatFloatPadded(m_open.Test().GetSampleValue(index, 10, false), 1, 3));
}

void TLiveRun::OnDeviceTestEnded()
{
    // Whatever was asked about the run has lost its point.
    m_runQuestions.CloseOpen();
    DropStartQuestion();
    EndProtocolRun();
    OnExerciseModeEnded();
}

// ---- End Current Mode ----

void TLiveRun::EndCurrentMode()
{
    if (VersionToNumber(m_open.Test().RZVer) >= 20003)
        SendEndModeKey(DeviceScreen, m_open.Test().RZVer);
    else if (m_form.DeviceLink)
        m_form.DeviceLink->Link().SendDeviceKey(3);
}

void TLiveRun::SendEndModeKey(int screen, const QString &version)
{
    const int v = VersionToNumber(version);
    if (v < kFirstFirmware || !m_form.DeviceLink)
        return;
    TSerialCommunications &link = m_form.DeviceLink->Link();
    switch (screen) {
    case 20:
        if (AskAboutRun(PromptKind::Confirmation, "Override stable VO2 and Heartrate mode?", PromptOk | PromptCancel)
            == PromptOk) {
            m_form.LogEvent(QStringLiteral("Overriding VO2 & HR"));
            link.SendDeviceKey(3);
        }
        break;
    case 21:
        if (AskAboutRun(PromptKind::Confirmation, "Abort Resting VO2 Reading?", PromptOk | PromptCancel) == PromptOk) {
            m_form.LogEvent(QStringLiteral("Abort Resting VO2"));
            link.SendDeviceKey(3);
        }
        break;
    case 22:
        m_form.LogEvent(QStringLiteral("Starting Test Command"));
        link.SendDeviceKey(3);
        break;
    case 23:
        link.SendDeviceKey(3);
        if (v < 30206) {
            AskAboutRun(PromptKind::Information, "Please press a key on the Pulsavo.", PromptOk);
        } else if (DeviceMode != 3 && m_open.Test().TestRecord.Test_Type != ttRMR) {
            m_form.LogEvent(QStringLiteral("Starting Recovery Command"));
            TdlgRecoveryMode &recovery = m_form.Dialog<TdlgRecoveryMode>();
            TPromptCloser::TOpen open(m_runQuestions, [&recovery] { recovery.done(TdlgRecoveryMode::mrCancel); });
            const int key = recovery.Execute();
            // A run that ended while the choice was open takes no further key.
            if (open.Closed())
                break;
            link.SendDeviceKey(uint8_t(key));
            if (CurrentProtocol)
                CurrentProtocol->SkipToLevelEnd();
        } else if (AskAboutRun(PromptKind::Confirmation, "End the test now?", PromptYes | PromptNo) == PromptYes) {
            m_form.LogEvent(QStringLiteral("Sending End Test Command"));
            link.SendDeviceKey(9);
        }
        break;
    default:
        break;
    }
}

// ---- The protocol's callbacks ----

void TLiveRun::OnProtocolLevelChanged()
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

void TLiveRun::OnExerciseModeEnded()
{
    tmrUpdateEquipementReadings->stop();
    ReleaseManualControl();
    StopRunningEquipment();
    // The run has stopped (its flag falls only after this callback): no step to set any more.
    ClearProtocolLabels();
}

void TLiveRun::PromptEquipmentSettings()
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
        TdlgDeviceManualControl &manual = m_form.Dialog<TdlgDeviceManualControl>();
        equipment->SetupLoadEdit(manual.eSpeed, manual.eWatts, manual.eGrade);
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

void TLiveRun::StopLiveTest()
{
    tmrUpdateEquipementReadings->stop();
    tmrProtocolUpdate->stop();
    DropStartQuestion();
    // An old run's step timer must never act on a later test.
    EndProtocolRun();
    ReleaseManualControl();
    // The stop commands go out now; the port closes by itself once they are answered.
    StopRunningEquipment();
    ClearProtocolLabels();
}

bool TLiveRun::ConfirmEndRunningTest(bool closing)
{
    if (!m_running)
        return true;
    ++m_endQuestionsOpen;
    const int answer = closing ? AskAboutRun(PromptKind::Confirmation, kEndTestToClose, PromptYes | PromptNo)
                               : AskAboutRun(PromptKind::Confirmation, kEndRunningTest, PromptOk | PromptCancel);
    --m_endQuestionsOpen;
    // The device may have ended the test while the question was open (which closed it):
    // nothing runs to be ended, and the command goes on.
    if (!m_running)
        return true;
    if (answer != (closing ? PromptYes : PromptOk)) {
        // The run goes on, and with it the start that waited for the answer.
        AskHeldStartQuestion();
        return false;
    }
    // A run that has not brought a sample yet leaves nothing to keep or store.
    if (m_open.Test().TestRecord.Samples == 0) {
        m_running = false;
        m_runQuestions.CloseOpen();
        StopLiveTest();
        m_form.CloseCurrentTest(false);
        m_form.SetStatusText(1, QString());
        return true;
    }
    // The samples received stay as the open test, for the save question that follows.
    if (!EndRunKeepingSamples(QStringLiteral("Test Ended By User, Samples Kept"))) {
        StopLiveTest();
        m_running = false;
    }
    return true;
}


int TLiveRun::AskAboutRun(PromptKind kind, const char *text, int buttons)
{
    return Prompter().AskClosable(m_runQuestions, &m_form, kind, QString(), QString::fromLatin1(text), buttons);
}

bool TLiveRun::EndRunKeepingSamples(const QString &logText)
{
    if (!m_open.Loaded())
        return false;
    // Marked at once: a command that closes the test while the equipment stops asks first.
    m_running = false;
    m_open.SetModified(true);
    m_runQuestions.CloseOpen();
    // The belt and the load go to rest first.
    StopLiveTest();
    m_form.LogEvent(logText);
    // Closed meanwhile: nothing is left to keep.
    if (!m_open.Loaded())
        return false;
    m_open.SetFileName(QString());
    // The device's screen and mode texts are over with the run.
    m_form.SetStatusText(0, QString());
    m_form.SetStatusText(1, QString());
    m_form.ShowLoadedTest(true);
    m_form.SetDisplayMode(11);
    return true;
}

void TLiveRun::OnLiveRunLost()
{
    if (!EndRunKeepingSamples(QStringLiteral("Test Ended, Samples Kept")))
        return;
    if (!IsDevicePortOpen())
        m_form.SetStatusText(1, QStringLiteral("Disconnected"));
    Prompter().Ask(&m_form, PromptKind::Warning, QString(),
                   QStringLiteral("The connection to the Pulsavo was lost during the test, so the test has ended.\n\n"
                                  "The samples received so far are kept as the open test: use Save to store them. "
                                  "Once the Pulsavo is connected again, the whole test can be read from it with "
                                  "Commands > Retrieve Test."),
                   PromptOk);
}

void TLiveRun::ClearProtocolLabels()
{
    for (QLabel *l : {lblProtocolSettingsL1P1, lblProtocolSettingsL2P1, lblProtocolSettingsL3P1,
                      lblProtocolSettingsL4P1})
        if (l)
            l->clear();
}

void TLiveRun::EndProtocolRun()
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

void TLiveRun::ReleaseManualControl()
{
    auto *manual = m_form.findChild<TdlgDeviceManualControl *>(QString(), Qt::FindDirectChildrenOnly);
    if (!manual)
        return;
    manual->Device = nullptr;
    manual->Protocol = nullptr;
    manual->ChangeCountdown = 0;
    manual->hide();
}
