#include "ConnectionCheck.h"

#include "DeviceLinkHost.h"
#include "SerComm.h"
#include "platform/core/NumberFormat.h"

TConnectionCheck::TConnectionCheck(TSerialCommunications &link, TDeviceLinkHost &host, bool *pingSent,
                                   bool *disconnectedShown)
    : PingSent(pingSent ? *pingSent : m_pingSent)
    , DisconnectedShown(disconnectedShown ? *disconnectedShown : m_disconnectedShown)
    , m_link(link)
    , m_host(host)
{
}

void TConnectionCheck::Tick(bool closing)
{
    // Writing the request runs the event loop; a second tick must not start meanwhile.
    if (m_inTick)
        return;
    TSerialCommunications::TWork work(m_link);
    m_inTick = true;
    // A download is talking to the device; its requests answer for the connection meanwhile.
    if (!closing && !m_host.TestRunning() && !m_link.DownloadBusy()) {
        // An unanswered ping or a closed port: the device is gone until it answers again.
        if (PingSent || !m_link.IsPortOpen()) {
            m_host.SetStatusText(1, QStringLiteral("Disconnected"));
            DisconnectedShown = true;
        }
        if (!m_link.IsPortOpen()) {
            const QString port = ChosenPort ? ChosenPort() : QString();
            if (!port.isEmpty())
                m_link.OpenPort(port, 19200);
        }
        if (m_link.IsPortOpen()) {
            m_link.SendConnectionCheck();
            PingSent = true;
        }
    }
    m_inTick = false;
}

void TConnectionCheck::OnDeviceConnected()
{
    if (DisconnectedShown)
        m_host.SetStatusText(1, QStringLiteral("Connected (") + FormatC("%d", m_link.GetDeviceSerialNumber())
                                    + QStringLiteral(")"));
    PingSent = false;
    DisconnectedShown = false;
}
