#pragma once

#include <QString>
#include <functional>

class TSerialCommunications;
class TDeviceLinkHost;

// The main window's connection check: every tick (5000 ms) asks the device for its version
// without waiting; the reply reports it connected, a tick that finds the last request
// unanswered shows "Disconnected".
class TConnectionCheck
{
public:
    // The two flags may live with the window (ping sent, disconnected shown); by default
    // the check keeps its own.
    TConnectionCheck(TSerialCommunications &link, TDeviceLinkHost &host, bool *pingSent = nullptr,
                     bool *disconnectedShown = nullptr);

    // The timer's tick; does nothing while the window closes or a test runs.
    void Tick(bool closing);
    // The host's OnDeviceConnected.
    void OnDeviceConnected();

    bool &PingSent;
    bool &DisconnectedShown;
    // The port the user chose for the device; a tick that finds the link's port closed opens
    // it again, so a device plugged back in is taken up on its own. Empty: none.
    std::function<QString()> ChosenPort;

private:
    bool m_pingSent = true;
    bool m_disconnectedShown = true;
    TSerialCommunications &m_link;
    TDeviceLinkHost &m_host;
    bool m_inTick = false;
};
