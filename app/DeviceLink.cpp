#include "DeviceLink.h"

#include "DialogSelectRecord.h"
#include "LiveRun.h"
#include "Main.h"
#include "device/ConnectionCheck.h"
#include "device/DeviceLinkHost.h"
#include "device/SerComm.h"
#include "device/StoredTestDownload.h"
#include "platform/ui/Prompts.h"
#include "records/Patientdetails.h"

#include <QAction>
#include <QTimer>

namespace {

// The main window as the device link sees it.
class TMainDeviceHost : public TDeviceLinkHost
{
public:
    TMainDeviceHost(TMainForm &form, TDeviceLink &link)
        : m_form(form)
        , m_link(link)
    {
    }

    // Commands run through their handlers: the window may have disabled an action that
    // the download still has to run (closing the open test, saving the downloaded one).
    void OnLiveSample(const T15SecDataSample &sample, int index) override { m_form.LiveRun().OnLiveSample(sample, index); }
    void OnDeviceScreenChanged(uint8_t screen, uint8_t mode) override { m_form.LiveRun().OnDeviceScreenChanged(screen, mode); }
    void OnElapsedTime(int seconds) override { m_form.LiveRun().OnElapsedTime(seconds); }
    void OnHeartRateReading(int tenths) override { m_form.LiveRun().OnHeartRateReading(tenths); }
    void OnExerciseModeEnded() override { m_form.LiveRun().OnDeviceTestEnded(); }
    void OnLiveRunLost() override { m_form.LiveRun().OnLiveRunLost(); }
    void OnDeviceConnected() override { m_link.ConnectionCheck().OnDeviceConnected(); }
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
    TPatientInformation &CurrentTest() override { return m_form.OpenTest().Test(); }
    bool TestRunning() const override { return m_form.LiveRun().Running(); }
    void SetTestRunning(bool on) override { m_form.LiveRun().SetRunning(on); }
    bool TestLoaded() const override { return m_form.OpenTest().Loaded(); }
    void SetTestLoaded(bool on) override { m_form.OpenTest().SetLoaded(on); }
    void SetModified(bool on) override { m_form.OpenTest().SetModified(on); }
    void SetOpenFileName(const QString &name) override { m_form.OpenTest().SetFileName(name); }
    void SetDisplayMode(int mode) override { m_form.SetDisplayMode(mode); }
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
        return m_form.Dialog<TdlgRecordNumber>().Execute(topId, count);
    }
    QString TestIdKey(const TPatientInformation &test) override { return test.TestIdKey(); }
    int FindInDataBase(const TPatientInformation &test, bool wantKey) override { return test.FindInDataBase(wantKey); }
    void TakeStoredTestKey(TPatientInformation &test) override { test.TakeStoredTestKey(); }
    bool SaveToDataBase(TPatientInformation &test) override { return test.SaveToDataBase(); }
    uint16_t CustomerActivityFactor(int32_t customerKey) override
    {
        TPatientData customer;
        customer.LoadFromDataBase(customerKey);
        return static_cast<uint16_t>(customer.P_ACTIVITY_FACTOR);
    }

private:
    TMainForm &m_form;
    TDeviceLink &m_link;
};

} // namespace

TDeviceLink::TDeviceLink(TMainForm &form)
    : m_form(form)
    , m_host(std::make_unique<TMainDeviceHost>(form, *this))
    , m_link(std::make_unique<TSerialCommunications>())
    , m_download(std::make_unique<TStoredTestDownload>(*m_link, *m_host))
    , m_connectionCheck(std::make_unique<TConnectionCheck>(*m_link, *m_host, &form.PingSent, &form.ShowSerialOnReply))
{
    m_link->SetHost(m_host.get());
    m_connectionCheck->ChosenPort = [form = &m_form] { return form->ChosenDevicePort(); };
    QObject::connect(m_link.get(), &TSerialCommunications::WorkEnded, m_link.get(), [this] {
        if (!m_closeWhenIdle)
            return;
        m_closeWhenIdle = false;
        // From the event loop, once the code that ended the work has returned.
        QTimer::singleShot(0, &m_form, [form = &m_form] { form->close(); });
    });
}

TDeviceLink::~TDeviceLink()
{
    // The link first: it closes the port, and no frame reaches the host after it.
    m_link->SetHost(nullptr);
    m_connectionCheck.reset();
    m_download.reset();
    m_link.reset();
}

bool TDeviceLink::PostponeClose()
{
    if (!m_link->Busy())
        return false;
    m_closeWhenIdle = true;
    return true;
}
