#pragma once

#include "platform/ui/Prompts.h"
#include "records/PatientInformation.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

class QAction;
class QGroupBox;
class QLabel;
class QTimer;
class QWidget;
class TCaptionLabel;
class TDlgPopupForm;
class TEquipmentWarning;
class TErgoSanaErgometer;
class TExerciseDevice;
class TLedReadout;
class TLodeErgometer;
class TMainForm;
class TOpenTest;
class TTestProtocol;
class TTrackmasterTreadmill;
class TdatSerialConnection;

constexpr int kMaxProtocols = 100;

// The live test run: New Test with its dialog, what the device reports while the test runs and
// the end of the run, the test protocols with their step timer and notices, and the exercise
// equipment (the shared equipment port, the four drivers, their read-out, set-up and manual
// control). The window owns it, lays out the Live Data sheet it makes and delegates its New
// Test, End Current Mode, protocol and equipment commands to it; the device link's live events
// come to it through the window.
class TLiveRun
{
public:
    TLiveRun(TMainForm &form, TOpenTest &openTest);
    ~TLiveRun();
    TLiveRun(const TLiveRun &) = delete;
    TLiveRun &operator=(const TLiveRun &) = delete;

    // ---- Building, in the window's order ----
    // The Live Data sheet; its Manual Control button runs overrideAction.
    QWidget *CreateLiveDataSheet(QAction *overrideAction);
    void CreateTimers();
    // The equipment port, the four drivers in the order Lode, Velotron, Trackmaster, ErgoSana,
    // the equipment's status-bar place and the protocol table.
    void CreateEquipment();
    // The pop-up notice and the ECG program link's setup dialog.
    void CreateParts();
    // The protocol files of the Protocols folder into the protocol table.
    void LoadProtocolFiles();
    void ReadEquipmentSettings();
    // Stops the running equipment and any other driver holding the port: the stop commands go
    // out now, even from inside a driver's wait.
    void StopAllEquipment();
    // Stops the equipment, then frees the drivers, their port and the protocols (the window's
    // close). A driver whose operation is still on the stack goes once it has unwound.
    void CloseEquipment();

    // ---- The run ----
    bool Running() const { return m_running; }
    void SetRunning(bool running) { m_running = running; }
    // New Test: ends what runs (after asking), closes the open test, and starts the test the
    // new-test dialog chooses.
    void NewTest();
    // End Current Mode: the key the device's screen takes.
    void EndCurrentMode();
    // Ends a running live test after the user confirmed it; false when they did not. Closing
    // the open test asks "A test is running. End it?", the other commands their own question.
    bool ConfirmEndRunningTest(bool closing);
    // Stops the equipment readings, the protocol run (its callbacks unbound), the running
    // equipment and the manual-control window, and clears the protocol labels.
    void StopLiveTest();
    // The read-outs of a run that starts.
    void ClearReadouts();

    // ---- Device events during a live test ----
    void OnDeviceScreenChanged(uint8_t screen, uint8_t mode);
    void OnElapsedTime(int seconds);
    void OnHeartRateReading(int tenths);
    void OnLiveSample(T15SecDataSample sample, int index);
    // The device's end of the test: the protocol run stops for good, then the exercise mode ends.
    void OnDeviceTestEnded();
    // The device was lost during the run or before its stored test was read: the run ends,
    // the samples received stay as the open test and the user is told what to do.
    void OnLiveRunLost();

    // ---- Equipment and protocol commands ----
    void SetupLode();
    void SetupVelotron();
    void SetupErgoSana();
    void SetupTrackmaster();
    void ShowManualControl();
    // The 250 ms read-out of the running equipment.
    void ShowEquipmentReadings();
    void NewProtocol();
    void EditProtocol();
    // What the running equipment reports, for the charts a running test shows.
    bool RunningEquipmentReportsWatts() const;
    bool RunningEquipmentReportsSpeed() const;
    bool RunningEquipmentReportsGrade() const;

    // ---- The run's parts: the dialogs list the protocols and the equipment, tests look at them ----
    // The device's screen and mode as last reported.
    uint8_t DeviceScreen = 0;
    uint8_t DeviceMode = 0;
    bool InCommandNew = false;
    QString ProtocolsFolder;
    // The protocol table (made with the equipment, living for the whole run) and how many of
    // its entries hold a loaded protocol.
    TTestProtocol *ProtocolTable[kMaxProtocols] = {};
    int ProtocolCount = 0;
    TTestProtocol *CurrentProtocol = nullptr;
    // The equipment port the four drivers share, and the drivers.
    TdatSerialConnection *datSerialConnection = nullptr;
    TLodeErgometer *LodeErgometer = nullptr;
    TLodeErgometer *VelotronErgometer = nullptr;
    TErgoSanaErgometer *ErgoSanaErgometer = nullptr;
    TTrackmasterTreadmill *TrackmasterTreadmill = nullptr;
    TExerciseDevice *EquipmentList[4] = {};
    TExerciseDevice *RunningEquipment = nullptr;
    // The equipment's place in the status bar: a silence, or what its driver last reported.
    TEquipmentWarning *EquipmentWarning = nullptr;
    // The timed notice laid over a panel of the window during a protocol run.
    TDlgPopupForm *DlgPopupForm = nullptr;
    QTimer *tmrUpdateEquipementReadings = nullptr;
    QTimer *tmrProtocolUpdate = nullptr;
    // The Live Data sheet.
    TLedReadout *segHeartRate = nullptr;
    TLedReadout *segVO2 = nullptr;
    QLabel *lblTime = nullptr;
    QGroupBox *pnlProtocol = nullptr;
    QGroupBox *pnlEquipmentReadings = nullptr;
    QLabel *lblProtocolSettingsL1P1 = nullptr;
    QLabel *lblProtocolSettingsL2P1 = nullptr;
    QLabel *lblProtocolSettingsL3P1 = nullptr;
    QLabel *lblProtocolSettingsL4P1 = nullptr;
    TCaptionLabel *lblEquipemntSettingsL1P1 = nullptr;
    TCaptionLabel *lblEquipemntSettingsL2P1 = nullptr;
    TCaptionLabel *lblEquipemntSettingsL3P1 = nullptr;
    TCaptionLabel *lblEquipemntSettingsL4P1 = nullptr;
    QGroupBox *pnlOverride = nullptr;

private:
    // What the new-test dialog chose for a live test.
    struct TNewTestChoice {
        QByteArray StartTestBlock;
        int ProtocolIndex = -1;
        int LevelIndex = 0;
        int EquipmentIndex = -1;
        bool Metric = false;
    };
    // Starts the chosen live test on the device (New Test after its dialog); false when the
    // device refused or did not answer, and then no test is open or running.
    bool StartNewTest(const TNewTestChoice &choice);
    // The key End Current Mode sends on the device's screen, after asking where it must.
    void SendEndModeKey(int screen, const QString &version);
    // The running protocol's callbacks.
    void OnProtocolLevelChanged();
    void OnExerciseModeEnded();
    void PromptEquipmentSettings();
    // The new-test dialog on the cleared test; false when cancelled.
    bool RunNewTestDialog(TNewTestChoice &choice);
    // The start question of the device's start screen, and whether it waits to be asked.
    void QueueStartQuestion();
    void AskToStartTest();
    // A start question held back by a question about ending the run is asked once no such
    // question is open; dropped when the run ends.
    void AskHeldStartQuestion();
    void DropStartQuestion();
    // A question about the running test, closed when the run ends while it is open.
    int AskAboutRun(PromptKind kind, const char *text, int buttons);
    // Ends the live run without the device's stored test: questions about the run close, the
    // protocol and the equipment stop, and the samples received become the open test,
    // modified. False when no test is open to keep.
    bool EndRunKeepingSamples(const QString &logText);
    void ClearProtocolLabels();
    // Unbinds the running protocol's callbacks and stops its run; no protocol runs after.
    void EndProtocolRun();
    // Starts the equipment with its read-out and the manual-control window's rows.
    void StartRunningEquipment(TExerciseDevice *equipment);
    // Stops the running equipment (none runs after) and clears its warning.
    void StopRunningEquipment();
    // The manual-control window lets go of the equipment and closes.
    void ReleaseManualControl();
    // Equipment setup takes the port from running equipment: refused (with a message) then.
    bool EquipmentSetupAllowed();
    // The ergometer setup dialog for one driver; writes the key on OK.
    void SetupErgometer(TExerciseDevice *driver, const QString &caption, int mode, const QString &key);
    // Protocol editing reloads the protocol table a test may be running from: refused
    // (with a message) while a test starts or runs.
    bool ProtocolEditingAllowed();

    TMainForm &m_form;
    TOpenTest &m_open;
    bool m_running = false;
    // Whether the device is in its resting metabolic rate mode, as New Test found it.
    bool m_deviceRMRMode = false;
    bool m_startQuestionQueued = false;
    // The device's start sequence (screens 10, 11 and 19 to 22) that this program's last start-test frame
    // began: sent, until the device shows a screen of it; showing, until it shows another.
    // A start screen of that sequence belongs to the run New Test opened: once the run has
    // ended it asks nothing and the device gets no key.
    enum class TOwnStart { None, Sent, Showing };
    TOwnStart m_ownStart = TOwnStart::None;
    // Questions open that would end the run, and a start question that fell due meanwhile.
    int m_endQuestionsOpen = 0;
    bool m_startQuestionHeld = false;
    TPromptCloser m_runQuestions;
};
