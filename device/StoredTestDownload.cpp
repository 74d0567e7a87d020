#include "StoredTestDownload.h"

#include "DeviceLinkHost.h"
#include "Extractdata30200.h"
#include "Extractdata30300.h"
#include "SerComm.h"
#include "StoredRecord.h"
#include "platform/core/EventLoopWait.h"
#include "platform/core/NumberFormat.h"
#include "records/GeneralFunctions.h"

const QString TStoredTestDownload::FirmwareText =
    QStringLiteral("This software is designed to work with Pulsavo Firmware 3.02-3.03 ");
const QString TStoredTestDownload::NoTestsText = QStringLiteral("The Pulsavo does not contain any tests.");

namespace {
const QString NotRespondingText = QString::fromLatin1(DeviceTexts::NotResponding);

// Keeps a second download or end of test out while this one talks to the device, and the
// link (with the window) in place until it ends.
class TBusyGuard
{
public:
    explicit TBusyGuard(TSerialCommunications &link)
        : m_link(link)
        , m_work(link)
    {
        m_link.SetDownloadBusy(true);
    }
    ~TBusyGuard() { m_link.SetDownloadBusy(false); }

private:
    TSerialCommunications &m_link;
    TSerialCommunications::TWork m_work;
};
}

TStoredTestDownload::TStoredTestDownload(TSerialCommunications &link, TDeviceLinkHost &host)
    : m_link(link)
    , m_host(host)
{
}

int TStoredTestDownload::LoadDownloadedTest(int recordsBack)
{
    TPatientInformation &test = m_host.CurrentTest();
    const int v = VersionToNumber(test.RZVer);
    bool ok = true;
    if (v < 20000)
        m_link.ExtractLegacyTest(test);
    else if (v >= 30201 && v <= 30299)
        ok = ExtractTest30200(m_link, test, recordsBack);
    else
        ok = ExtractTest30300(m_link, test, recordsBack);
    // The device has ended its test either way.
    m_host.SetTestRunning(false);
    if (!ok)
        return 0;
    m_host.SetCO2Mode(test.HasCO2Data(), false);
    test.TestRecord.Activity_Fact = m_host.CustomerActivityFactor(test.P_KEY);
    m_host.SetTestLoaded(true);
    return 1;
}

bool TStoredTestDownload::CheckDevice()
{
    TPatientInformation &test = m_host.CurrentTest();
    test.Clear();
    test.RZVer = m_link.GetVersionText(true);
    if (test.RZVer.isEmpty()) {
        m_host.ShowError(NotRespondingText);
        return false;
    }
    const int v = VersionToNumber(test.RZVer);
    if (v < 30200 || v >= 30400) {
        m_host.ShowError(FirmwareText);
        return false;
    }
    return true;
}

bool TStoredTestDownload::ReadStoredCount(int &count)
{
    uint16_t value = 0;
    if (!m_link.TryReadDeviceWord(StoredRecord::StoredCountAddress, value) || value > StoredRecord::MaxStoredCount) {
        m_host.ShowError(NotRespondingText);
        return false;
    }
    count = value;
    if (count == 0) {
        m_host.ShowError(NoTestsText);
        return false;
    }
    return true;
}

void TStoredTestDownload::RetrieveTest()
{
    if (m_link.DownloadBusy())
        return;
    TBusyGuard busy(m_link);
    if (m_host.TestLoaded())
        m_host.ExecuteCloseDataBase();
    // The user kept the open test (Cancel to its save question): it must not be overwritten.
    if (m_host.TestLoaded())
        return;
    if (!CheckDevice())
        return;
    int count = 0;
    if (!ReadStoredCount(count))
        return;
    uint16_t topId = 0;
    if (!m_link.TryReadDeviceWord(StoredRecord::TopTestIdAddress, topId)) {
        m_host.ShowError(NotRespondingText);
        return;
    }
    const int recordsBack = m_host.SelectRecordNumber(topId, count);
    if (recordsBack < 0)
        return;
    m_host.SetOpenFileName(QString());
    if (LoadDownloadedTest(recordsBack) != 1) {
        m_host.ShowError(NotRespondingText);
        return;
    }
    m_host.ShowLoadedTest(true);
    m_host.SetDisplayMode(11);
}

void TStoredTestDownload::RetrieveAllTests()
{
    if (m_link.DownloadBusy())
        return;
    TBusyGuard busy(m_link);
    if (m_host.TestLoaded()) {
        m_host.ExecuteFileClose();
        m_host.ExecuteCloseDataBase();
    }
    if (m_host.TestLoaded())
        return;
    if (!CheckDevice())
        return;
    uint16_t announced = 0;
    if (!m_link.TryReadDeviceWord(StoredRecord::StoredCountAddress, announced)) {
        m_host.ShowError(NotRespondingText);
        return;
    }
    if (!m_host.ConfirmOkCancel(QStringLiteral("Download and add ") + FormatC("%d", int(announced))
                                + QStringLiteral(" tests to database?")))
        return;
    int count = 0;
    if (!ReadStoredCount(count))
        return;
    TPatientInformation &test = m_host.CurrentTest();
    TDeviceLinkHost::OverwriteAnswer answer = TDeviceLinkHost::AnswerNone;
    for (int i = 0; i < count; ++i) {
        const QString ofCount = FormatC("%d", i + 1) + QStringLiteral(" of ") + FormatC("%d", count);
        test.Clear();
        test.RZVer = m_link.GetVersionText(true);
        m_host.SetStatusText(0, QStringLiteral("Downloading Rec ") + ofCount);
        // A record that did not come whole is not stored, and the run does not claim success.
        if (test.RZVer.isEmpty() || LoadDownloadedTest(i) != 1) {
            EndRetrieveAll();
            m_host.SetStatusText(0, QString());
            m_host.ShowError(NotRespondingText + QStringLiteral("\nRec ") + ofCount
                             + QStringLiteral(" was not downloaded; the records before it are stored."));
            return;
        }
        m_host.SetTestLoaded(true);
        m_host.SetModified(true);
        m_host.SetStatusText(0, QStringLiteral("Saving Rec ") + ofCount);
        ProcessPendingEvents(false);
        if (m_host.FindInDataBase(test, false) > 0 && answer != TDeviceLinkHost::AnswerYesToAll
            && answer != TDeviceLinkHost::AnswerNoToAll)
            answer = m_host.AskOverwrite(QStringLiteral("Record ") + m_host.TestIdKey(test)
                                             + QStringLiteral(" alread exists. Overwrite?"),
                                         count > 1);
        if (answer == TDeviceLinkHost::AnswerCancel) {
            EndRetrieveAll();
            return;
        }
        if (answer == TDeviceLinkHost::AnswerYes || answer == TDeviceLinkHost::AnswerYesToAll)
            m_host.TakeStoredTestKey(test);
        else
            test.TESTKEY = -1;
        if (!m_host.SaveToDataBase(test)) {
            const QString key = m_host.TestIdKey(test);
            EndRetrieveAll();
            m_host.SetStatusText(0, QString());
            m_host.ShowError(QStringLiteral("Record ") + key + QStringLiteral(" (Rec ") + ofCount
                             + QStringLiteral(") could not be stored in the database; the records before it are stored."));
            return;
        }
    }
    EndRetrieveAll();
    m_host.SetStatusText(0, QStringLiteral("Done"));
    m_host.ShowInformation(QStringLiteral("Success:  All tests downloaded."));
}

void TStoredTestDownload::EndRetrieveAll()
{
    // The records went to the database one by one through the current test; whatever ended
    // the run, that emptied test is not left open as if it held unsaved work.
    m_host.CurrentTest().Clear();
    m_host.SetTestLoaded(false);
    m_host.SetModified(false);
    m_host.ExecuteRefreshMenus();
}
