#pragma once

#include <QString>

class TSerialCommunications;
class TDeviceLinkHost;

// Brings stored tests out of the device: the newest one at the end of a live test, one
// chosen by test ID, or all of them into the database. The main window's LoadDownloadedTest,
// Retrieve Test and Retrieve All Tests forward here; showing a loaded test is the window's.
class TStoredTestDownload
{
public:
    TStoredTestDownload(TSerialCommunications &link, TDeviceLinkHost &host);

    // Reads the record that many back from the newest into the current test, by the layout
    // of the device version text the test holds. 1 loaded; 0 a read failed and the test
    // keeps what it held.
    int LoadDownloadedTest(int recordsBack);

    void RetrieveTest();
    void RetrieveAllTests();

    static const QString FirmwareText;
    static const QString NoTestsText;

private:
    bool CheckDevice();
    bool ReadStoredCount(int &count);
    void EndRetrieveAll();

    TSerialCommunications &m_link;
    TDeviceLinkHost &m_host;
};
