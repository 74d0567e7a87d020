/*
 * Passes the main window's device commands to the device link and answers what the link asks of
 * the window. Every command checks DeviceLink first, so it does nothing before CreateDataModules
 * has made the link or after CloseDataModules has freed it. A downloaded or opened test is shown
 * through ShowLoadedTest, which sets the display mode and then the loaded and modified flags
 * before the menus are refreshed.
 */
#include "DeviceLink.h"
#include "Main.h"
#include "SelectComm.h"
#include "device/ConnectionCheck.h"
#include "device/SerComm.h"
#include "device/StoredTestDownload.h"
#include "platform/core/DateTime.h"
#include "records/TarvexDataModule.h"

int TMainForm::LoadDownloadedTest(int recordsBack)
{
    // Without a link this answers 0, counted as failed.
    return DeviceLink ? DeviceLink->Download().LoadDownloadedTest(recordsBack) : 0;
}

void TMainForm::ShowLoadedTest(bool modified)
{
    // Display mode comes from the test type and CO2Mode: RMR gives 1, or 3 with CO2Mode set; any
    // other type gives 2, or 4 with CO2Mode set.
    const bool rmr = m_openTest.Test().TestRecord.Test_Type == ttRMR;
    SetDisplayMode(rmr ? (CO2Mode ? 3 : 1) : (CO2Mode ? 4 : 2));
    actnUpdateFiltersExecute();
    m_openTest.SetLoaded(true);
    m_openTest.SetModified(modified);
    // Menus come last, so they see the loaded and modified flags just set.
    RefreshMenusExecute();
}

void TMainForm::LogEvent(const QString &text)
{
    DBase->LogEvent(text, Now());
}

void TMainForm::CommSelectExecute()
{
    if (!DeviceLink)
        return;
    ::CommSelectExecute(Dialog<TSelectCommPortDlg>(), DeviceLink->Link(), [](const QString &port) {
        // Called with the port the dialog settled on, stored under Communications/Port.
        DBase->WriteSettingString(QStringLiteral("Communications"), QStringLiteral("Port"), port);
    });
}

void TMainForm::actnRetrieveTestExecute()
{
    if (DeviceLink)
        DeviceLink->Download().RetrieveTest();
}

void TMainForm::actnRetrieveAllTestsExecute()
{
    if (DeviceLink)
        DeviceLink->Download().RetrieveAllTests();
}

void TMainForm::tmrConnectionStatusTimer()
{
    // IsClosing goes to the check so it can act on a closing window.
    if (DeviceLink)
        DeviceLink->ConnectionCheck().Tick(IsClosing);
}

bool IsDevicePortOpen()
{
    // False when the window or its link does not exist yet.
    return MainForm && MainForm->DeviceLink && MainForm->DeviceLink->Link().IsPortOpen();
}
