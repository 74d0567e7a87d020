#pragma once

#include <memory>

class TMainForm;
class TSerialCommunications;
class TStoredTestDownload;
class TConnectionCheck;
class TDeviceLinkHost;

// The device link as the main window owns it: the port with its frames, the stored-test
// download and the connection check. It is made with the window's data modules and goes
// only when the window closes, which waits while device work is in progress.
class TDeviceLink
{
public:
    explicit TDeviceLink(TMainForm &form);
    ~TDeviceLink();
    TDeviceLink(const TDeviceLink &) = delete;
    TDeviceLink &operator=(const TDeviceLink &) = delete;

    TSerialCommunications &Link() { return *m_link; }
    TStoredTestDownload &Download() { return *m_download; }
    TConnectionCheck &ConnectionCheck() { return *m_connectionCheck; }

    // True while device work is in progress; the window's close then comes once it has ended.
    bool PostponeClose();

private:
    TMainForm &m_form;
    std::unique_ptr<TDeviceLinkHost> m_host;
    std::unique_ptr<TSerialCommunications> m_link;
    std::unique_ptr<TStoredTestDownload> m_download;
    std::unique_ptr<TConnectionCheck> m_connectionCheck;
    bool m_closeWhenIdle = false;
};
