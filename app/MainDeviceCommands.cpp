#include "MainDeviceCommands.h"

#include "DialogSelectRecord.h"
#include "Main.h"
#include "SelectComm.h"
#include "device/ConnectionCheck.h"
#include "device/DeviceLinkHost.h"
#include "device/SerComm.h"
#include "device/StoredTestDownload.h"
#include "platform/core/DateTime.h"
#include "platform/ui/Prompts.h"
#include "records/Patientdetails.h"
#include "records/TarvexDataModule.h"

#include <QAction>

TSelectCommPortDlg *SelectCommPortDlg = nullptr;
TdlgRecordNumber *dlgRecordNumber = nullptr;

namespace {

// The main window as the device link sees it.
class TMainDeviceHost : public TDeviceLinkHost
{
public:
    explicit TMainDeviceHost(TMainForm &form)
        : m_form(form)
    {
    }

    // Commands run through their handlers: the window may have disabled an action that
    // the download still has to run (closing the open test, saving the downloaded one).
    // The live test run joins these with the New Test command.
    void OnLiveSample(const T15SecDataSample &, int) override {}
    void OnDeviceScreenChanged(uint8_t screen, uint8_t mode) override
    {
        m_form.DeviceScreen = screen;
        m_form.DeviceMode = mode;
    }
    void OnElapsedTime(int) override {}
    void OnHeartRateReading(int) override {}
    void OnExerciseModeEnded() override {}
    void OnDeviceConnected() override;
    void SetCO2Mode(bool on, bool store) override { m_form.SetCO2Mode(on, store); }
    bool CO2Mode() const override { return m_form.CO2Mode; }
    void LogEvent(const QString &text) override { m_form.LogEvent(text); }
    void SetStatusText(int panel, const QString &text) override { m_form.SetStatusText(panel, text); }
    void SetEndCurrentModeEnabled(bool enabled, const QString &hint) override
    {
        m_form.CommandEndCurrentMode->setEnabled(enabled);
        if (!hint.isEmpty())
            m_form.CommandEndCurrentMode->setToolTip(hint);
    }
    int LoadDownloadedTest(int recordsBack) override { return m_form.LoadDownloadedTest(recordsBack); }
    void ShowLoadedTest(bool modified) override { m_form.ShowLoadedTest(modified); }
    void ExecuteSaveDataBase() override { m_form.actnSaveDataBaseExecute(); }
    TPatientInformation &CurrentTest() override { return m_form.CurrentTest; }
    bool TestRunning() const override { return m_form.TestRunning != 0; }
    void SetTestRunning(bool on) override { m_form.TestRunning = on ? 1 : 0; }
    bool TestLoaded() const override { return m_form.TestLoaded != 0; }
    void SetTestLoaded(bool on) override { m_form.TestLoaded = on ? 1 : 0; }
    void SetModified(bool on) override { m_form.TestModified = on ? 1 : 0; }
    void SetOpenFileName(const QString &name) override { m_form.TestFileName = name; }
    void SetDisplayMode(int mode) override { m_form.SetDisplayMode(mode); }
    void ExecuteUpdateFilters() override { m_form.actnUpdateFiltersExecute(); }
    void ExecuteRefreshMenus() override { m_form.RefreshMenusExecute(); }
    void ExecuteFileClose() override { m_form.FileCloseExecute(); }
    void ExecuteCloseDataBase() override { m_form.actnCloseDataBaseExecute(); }
    void ShowError(const QString &text) override { ::ShowError(&m_form, text); }
    void ShowInformation(const QString &text) override { ::ShowInformation(&m_form, text); }
    bool ConfirmOkCancel(const QString &text) override
    {
        return Prompter().Ask(&m_form, PromptKind::Confirmation, QString(), text, PromptOk | PromptCancel) == PromptOk;
    }
    OverwriteAnswer AskOverwrite(const QString &text, bool severalRecords) override
    {
        int buttons = PromptYes | PromptNo | PromptCancel;
        if (severalRecords)
            buttons |= PromptNoToAll | PromptYesToAll;
        switch (Prompter().Ask(&m_form, PromptKind::Confirmation, QString(), text, buttons)) {
        case PromptYes: return AnswerYes;
        case PromptNo: return AnswerNo;
        case PromptYesToAll: return AnswerYesToAll;
        case PromptNoToAll: return AnswerNoToAll;
        default: return AnswerCancel;
        }
    }
    int SelectRecordNumber(int topId, int count) override
    {
        return dlgRecordNumber ? dlgRecordNumber->Execute(topId, count) : -1;
    }
    QString TestIdKey(const TPatientInformation &test) override { return test.TestIdKey(); }
    int FindInDataBase(const TPatientInformation &test, bool wantKey) override { return test.FindInDataBase(wantKey); }
    bool SaveToDataBase(TPatientInformation &test) override { return test.SaveToDataBase(); }
    uint16_t CustomerActivityFactor(int32_t customerKey) override
    {
        TPatientData customer;
        customer.LoadFromDataBase(customerKey);
        return static_cast<uint16_t>(customer.P_ACTIVITY_FACTOR);
    }

private:
    TMainForm &m_form;
};

TMainDeviceHost *g_host = nullptr;
TStoredTestDownload *g_download = nullptr;
TConnectionCheck *g_connectionCheck = nullptr;

void TMainDeviceHost::OnDeviceConnected()
{
    if (g_connectionCheck)
        g_connectionCheck->OnDeviceConnected();
}

} // namespace

void CreateDeviceLink(TMainForm &form)
{
    if (SerialCommunications)
        return;
    SerialCommunications = new TSerialCommunications(nullptr, &form);
    g_host = new TMainDeviceHost(form);
    SerialCommunications->SetHost(g_host);
    g_download = new TStoredTestDownload(*SerialCommunications, *g_host);
    g_connectionCheck = new TConnectionCheck(*SerialCommunications, *g_host, &form.PingSent, &form.ShowSerialOnReply);
    SelectCommPortDlg = new TSelectCommPortDlg(SerialCommunications, &form);
    dlgRecordNumber = new TdlgRecordNumber(&form);
}

void CloseDeviceLink()
{
    delete g_connectionCheck;
    g_connectionCheck = nullptr;
    delete g_download;
    g_download = nullptr;
    delete SerialCommunications;   // closes the port
    SerialCommunications = nullptr;
    delete g_host;
    g_host = nullptr;
    SelectCommPortDlg = nullptr;   // owned by the window
    dlgRecordNumber = nullptr;
}

int TMainForm::LoadDownloadedTest(int recordsBack)
{
    return g_download ? g_download->LoadDownloadedTest(recordsBack) : 0;
}

void TMainForm::ShowLoadedTest(bool modified)
{
    const bool rmr = CurrentTest.TestRecord.Test_Type == ttRMR;
    SetDisplayMode(rmr ? (CO2Mode ? 3 : 1) : (CO2Mode ? 4 : 2));
    actnUpdateFiltersExecute();
    TestLoaded = 1;
    TestModified = modified ? 1 : 0;
    RefreshMenusExecute();
}

void TMainForm::LogEvent(const QString &text)
{
    if (DBase->IsOpen())
        DBase->Exec(QStringLiteral("insert into EVENT_LOG values(NULL, ?, ?);"), false,
                    {text, FormatDateTimeISO(Now())});
}

void CommSelectForDevicePort(TMainForm &)
{
    if (!SelectCommPortDlg || !SerialCommunications)
        return;
    CommSelectExecute(*SelectCommPortDlg, *SerialCommunications, [](const QString &port) {
        DBase->WriteSettingString(QStringLiteral("Communications"), QStringLiteral("Port"), port);
    });
}

void TMainForm::CommSelectExecute()
{
    CommSelectForDevicePort(*this);
}

void TMainForm::actnRetrieveTestExecute()
{
    if (g_download)
        g_download->RetrieveTest();
}

void TMainForm::actnRetrieveAllTestsExecute()
{
    if (g_download)
        g_download->RetrieveAllTests();
}

void TMainForm::tmrConnectionStatusTimer()
{
    if (g_connectionCheck)
        g_connectionCheck->Tick(IsClosing);
}
