/*
 * Holds the one serial transport, creating and owning a port only when none is passed in. It
 * forwards each data-available signal to whatever receive handler is bound at that moment.
 */
#include "dmSerialConnection.h"

#include "platform/serial/SerialPort.h"

TdatSerialConnection::TdatSerialConnection(TSerialTransport *transport, QObject *parent)
    : QObject(parent)
    , m_comm(transport ? transport : new TSerialPort)
    , m_ownsComm(transport == nullptr)
{
    connect(m_comm, &TSerialTransport::DataAvailable, this, [this] {
        if (m_handler)
            m_handler();
    });
}

TdatSerialConnection::~TdatSerialConnection()
{
    disconnect(m_comm, nullptr, this, nullptr);
    if (m_ownsComm)
        delete m_comm;
}

void TdatSerialConnection::BindReceiver(TExerciseDevice *owner, std::function<void()> handler)
{
    // An empty handler also clears the owner, so Receiver() names no driver whenever nothing would
    // hear the data.
    m_owner = handler ? owner : nullptr;
    m_handler = std::move(handler);
}
