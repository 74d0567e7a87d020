#pragma once

class TSerialCommunications;
class TDeviceLinkHost;

// The main window's connection check: every tick (5000 ms) asks the device for its version
// without waiting; the reply reports it connected, a tick that finds the last request
// unanswered shows "Disconnected".
class TConnectionCheck
{
public:
    TConnectionCheck(TSerialCommunications &link, TDeviceLinkHost &host);

    // The timer's tick; does nothing while the window closes or a test runs.
    void Tick(bool closing);
    // The host's OnDeviceConnected.
    void OnDeviceConnected();

    bool PingSent = true;
    bool DisconnectedShown = true;

private:
    TSerialCommunications &m_link;
    TDeviceLinkHost &m_host;
    bool m_inTick = false;
};
