// The live run's exercise equipment: the equipment port and the four drivers, the test
// protocols with their editor, the equipment set-up, manual control and the 250 ms read-out.

#include "LiveRun.h"

#include "Main.h"
#include "TestProtocolDialog.h"

#include "DialogDeviceManualControl.h"
#include "EquipmentControls.h"
#include "LodeErgometerDialog.h"
#include "SelectComm.h"

#include "device/Ergosanaergometercomm.h"
#include "device/Lodeergometercomm.h"
#include "device/Testprotocolunit.h"
#include "device/Trackmastertreadmillcomm.h"
#include "device/dmSerialConnection.h"
#include "platform/core/TextCodec.h"
#include "platform/ui/Prompts.h"
#include "records/TarvexDataModule.h"

#include <QPointer>
#include <QStatusBar>

namespace {
const QString sEquipment = QStringLiteral("Equipment");

QString ReadPortSetting(const QString &key)
{
    return DBase->ReadPortSetting(sEquipment, key);
}
}

void TLiveRun::CreateEquipment()
{
    // The drivers belong to the window: one released while its operation still unwinds goes
    // with the window at the latest.
    datSerialConnection = new TdatSerialConnection;
    // The equipment's texts have a place of their own, so they never cover the device's.
    EquipmentWarning = new TEquipmentWarning([this](const QString &text) { m_form.LogEvent(text); }, &m_form);
    m_form.statusBar()->addPermanentWidget(EquipmentWarning);
    // A driver's faults (refused or unanswered commands, a port that will not open) go to that
    // place; its routine steps are no warning.
    auto status = [this](const QString &text, TStatusKind kind) {
        if (kind == TStatusKind::Fault)
            EquipmentWarning->Report(text);
    };
    LodeErgometer = new TLodeErgometer(&m_form);
    LodeErgometer->SetComPort(datSerialConnection);
    ErgoSanaErgometer = new TErgoSanaErgometer(&m_form);
    ErgoSanaErgometer->SetComPort(datSerialConnection);
    VelotronErgometer = new TLodeErgometer(&m_form);
    VelotronErgometer->DeviceType = QStringLiteral("Cycle");
    VelotronErgometer->DeviceName = QStringLiteral("Velotron");
    VelotronErgometer->SetComPort(datSerialConnection);
    TrackmasterTreadmill = new TTrackmasterTreadmill(&m_form);
    TrackmasterTreadmill->SetComPort(datSerialConnection);
    EquipmentList[0] = LodeErgometer;
    EquipmentList[1] = VelotronErgometer;
    EquipmentList[2] = TrackmasterTreadmill;
    EquipmentList[3] = ErgoSanaErgometer;
    for (TExerciseDevice *d : EquipmentList) {
        d->OnStatus = status;
        // A driver that stopped meanwhile (its stop waited for a poll) speaks for no run.
        d->OnSilenceChanged = [this, d](bool silent) {
            if (d == RunningEquipment)
                EquipmentWarning->SilenceChanged(d->DeviceName, silent);
        };
    }
    RunningEquipment = nullptr;
    CurrentProtocol = nullptr;
    for (TTestProtocol *&p : ProtocolTable)
        p = new TTestProtocol;
}

void TLiveRun::StopAllEquipment()
{
    // Nothing may reach a driver by hand once it is stopped for good.
    ReleaseManualControl();
    StopRunningEquipment();
    // The Lode check of the setup dialog runs equipment of no test.
    for (TExerciseDevice *d : EquipmentList)
        if (d && d->IsPortOpen())
            d->Stop();
}

void TLiveRun::CloseEquipment()
{
    // The load comes off before the port closes; a close from inside a driver's wait
    // abandons that wait, and the driver goes once it has unwound.
    StopAllEquipment();
    RunningEquipment = nullptr;
    CurrentProtocol = nullptr;
    TExerciseDevice *const drivers[] = {LodeErgometer, VelotronErgometer, TrackmasterTreadmill, ErgoSanaErgometer};
    for (TExerciseDevice *d : drivers)
        if (d)
            d->Release();
    LodeErgometer = VelotronErgometer = nullptr;
    TrackmasterTreadmill = nullptr;
    ErgoSanaErgometer = nullptr;
    for (TExerciseDevice *&d : EquipmentList)
        d = nullptr;
    delete datSerialConnection;
    datSerialConnection = nullptr;
    for (TTestProtocol *&p : ProtocolTable) {
        delete p;
        p = nullptr;
    }
    ProtocolCount = 0;
}

bool TLiveRun::RunningEquipmentReportsWatts() const
{
    return RunningEquipment && RunningEquipment->ReportsWatts();
}

bool TLiveRun::RunningEquipmentReportsSpeed() const
{
    return RunningEquipment && RunningEquipment->ReportsSpeed();
}

bool TLiveRun::RunningEquipmentReportsGrade() const
{
    return RunningEquipment && RunningEquipment->ReportsGrade();
}

void TLiveRun::StopRunningEquipment()
{
    TExerciseDevice *equipment = RunningEquipment;
    if (!equipment)
        return;
    RunningEquipment = nullptr;
    equipment->Stop();
    EquipmentWarning->Clear();
}

void TLiveRun::ReadEquipmentSettings()
{
    LodeErgometer->PortName = ReadPortSetting(QStringLiteral("Lode Ergometer Comm"));
    LodeErgometer->DeviceAddress = DBase->ReadSettingInteger(sEquipment, QStringLiteral("Lode Ergometer ID"), 0);
    VelotronErgometer->PortName = ReadPortSetting(QStringLiteral("Velotron Comm"));
    VelotronErgometer->DeviceAddress = DBase->ReadSettingInteger(sEquipment, QStringLiteral("Velotron ID"), 0);
    ErgoSanaErgometer->PortName = ReadPortSetting(QStringLiteral("ErgoSana Ergometer Comm"));
    TrackmasterTreadmill->PortName = ReadPortSetting(QStringLiteral("Trackmaster Comm"));
}

void TLiveRun::LoadProtocolFiles()
{
    QStringList tooLarge;
    ProtocolCount = LoadProtocolFolder(ProtocolsFolder, ProtocolTable, kMaxProtocols, &tooLarge);
    QStringList messages;
    for (const QString &path : std::as_const(tooLarge))
        messages << FileTooLargeMessage(path);
    if (!messages.isEmpty())
        ShowError(&m_form, messages.join(QLatin1Char('\n')));
}

bool TLiveRun::EquipmentSetupAllowed()
{
    // After the window's close the drivers are gone; nothing is left to set up.
    if (!LodeErgometer)
        return false;
    if (!m_running && !RunningEquipment)
        return true;
    ShowError(&m_form, QStringLiteral("The equipment cannot be set up while a test is running."));
    return false;
}

void TLiveRun::SetupErgometer(TExerciseDevice *driver, const QString &caption, int mode, const QString &key)
{
    if (!EquipmentSetupAllowed())
        return;
    const QString kept = driver->PortName;
    const QPointer<TExerciseDevice> chosen(driver);
    TdlgLodeErgometer &dlg = m_form.Dialog<TdlgLodeErgometer>();
    dlg.LodeErgometer = LodeErgometer;
    dlg.PortNumber = kept;
    dlg.setWindowTitle(caption);
    const bool ok = dlg.Execute(mode);
    // The window closed while the dialog was open: the drivers and the settings are gone.
    if (!chosen || chosen->Released())
        return;
    if (ok) {
        driver->PortName = dlg.PortNumber;
        DBase->WriteSettingString(sEquipment, key, dlg.PortNumber);
    } else {
        // The Lode check may have changed the Lode driver's port.
        driver->PortName = kept;
    }
}

void TLiveRun::SetupLode()
{
    SetupErgometer(LodeErgometer, QStringLiteral("Lode Ergomter Setup"), 0, QStringLiteral("Lode Ergometer Comm"));
}

void TLiveRun::SetupErgoSana()
{
    SetupErgometer(ErgoSanaErgometer, QStringLiteral("ErgoSana Ergomter Setup"), 1,
                   QStringLiteral("ErgoSana Ergometer Comm"));
}

void TLiveRun::SetupVelotron()
{
    SetupErgometer(VelotronErgometer, QStringLiteral("Velotron Setup"), 1, QStringLiteral("Velotron Comm"));
}

void TLiveRun::SetupTrackmaster()
{
    if (!EquipmentSetupAllowed())
        return;
    const QString kept = TrackmasterTreadmill->PortName;
    const QString port = m_form.Dialog<TSelectCommPortDlg>().Execute(kept, true);
    if (!port.isEmpty()) {
        TrackmasterTreadmill->PortName = port;
        DBase->WriteSettingString(sEquipment, QStringLiteral("Trackmaster Comm"), port);
    } else {
        TrackmasterTreadmill->PortName = kept;
    }
}

void TLiveRun::ShowManualControl()
{
    if (RunningEquipment)
        m_form.Dialog<TdlgDeviceManualControl>().ShowFor(RunningEquipment, CurrentProtocol);
}

void TLiveRun::ShowEquipmentReadings()
{
    if (RunningEquipment)
        RunningEquipment->ShowReadings(lblEquipemntSettingsL1P1, lblEquipemntSettingsL2P1, lblEquipemntSettingsL3P1,
                                       lblEquipemntSettingsL4P1, CurrentProtocol);
}

// ---- Test protocols ----

bool TLiveRun::ProtocolEditingAllowed()
{
    if (!m_running && !InCommandNew)
        return true;
    ShowError(&m_form, QStringLiteral("Test protocols cannot be edited while a test is running."));
    return false;
}

void TLiveRun::NewProtocol()
{
    if (!ProtocolEditingAllowed())
        return;
    TdlgTestProtocol &editor = m_form.Dialog<TdlgTestProtocol>();
    editor.ProtocolsFolder = ProtocolsFolder;
    editor.LoadProtocolForEdit(QString());
    LoadProtocolFiles();
}

void TLiveRun::EditProtocol()
{
    if (!ProtocolEditingAllowed())
        return;
    TdlgTestProtocol &editor = m_form.Dialog<TdlgTestProtocol>();
    editor.ProtocolsFolder = ProtocolsFolder;
    const QStringList files
        = AskOpenFileNames(&m_form, QStringLiteral("Open"), QString::fromLatin1(kProtocolFilter), ProtocolsFolder, false);
    if (files.isEmpty())
        return;
    editor.LoadProtocolForEdit(files.first());
    LoadProtocolFiles();
}
