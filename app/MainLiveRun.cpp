// The main window's live-run commands: New Test, End Current Mode, the test protocols and the
// exercise equipment; the live run does them.

#include "DeviceLink.h"
#include "LiveRun.h"
#include "Main.h"

// ---- New Test and End Current Mode ----

void TMainForm::CommandNewExecute()
{
    m_liveRun->NewTest();
}

void TMainForm::CommandEndCurrentModeExecute()
{
    m_liveRun->EndCurrentMode();
}

// The ECG link is built but not offered: the command stays hidden and disabled.
void TMainForm::actnPC_ECGExecute() {}

// ---- Test protocols ----

void TMainForm::actnNewProtocolExecute()
{
    m_liveRun->NewProtocol();
}

void TMainForm::actnEditProtocolExecute()
{
    m_liveRun->EditProtocol();
}

// ---- Equipment ----

void TMainForm::actnSetupLodeExecute()
{
    m_liveRun->SetupLode();
}

void TMainForm::actnSetupErgoSanaExecute()
{
    m_liveRun->SetupErgoSana();
}

void TMainForm::actnSetupVelotronExecute()
{
    m_liveRun->SetupVelotron();
}

void TMainForm::actnSetupTrackmasterExecute()
{
    m_liveRun->SetupTrackmaster();
}

// Hidden at start-up; no such equipment is driven.
void TMainForm::actnSetupHPCosmosExecute() {}
void TMainForm::actnSetupMonarkMEC3V11Execute() {}

void TMainForm::actnOverrideProtocolExecute()
{
    m_liveRun->ShowManualControl();
}

void TMainForm::tmrUpdateEquipementReadingsTimer()
{
    m_liveRun->ShowEquipmentReadings();
}

// ---- The device link and the equipment, made and freed with the window ----

void TMainForm::CreateDataModules()
{
    DeviceLink = std::make_unique<TDeviceLink>(*this);
    m_liveRun->CreateEquipment();
}

void TMainForm::CloseDataModules()
{
    DeviceLink.reset();
    m_liveRun->CloseEquipment();
}
