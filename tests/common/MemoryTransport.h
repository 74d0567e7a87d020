#pragma once

#include "device/SerComm.h"
#include "platform/serial/SerialPort.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <functional>

// A serial transport in memory: what the link writes is kept, and a responder may answer
// it; answers arrive as a later data-available event, as from a real port.
class TMemoryTransport : public TSerialTransport
{
    Q_OBJECT
public:
    using TSerialTransport::TSerialTransport;

    int Open(const QString &name, int) override
    {
        if (!openResult.contains(name))
            return OpenNoSuchPort;
        m_open = openResult.value(name) == OpenOk;
        m_name = m_open ? name : QString();
        return openResult.value(name);
    }
    void Close() override { m_open = false; }
    bool IsOpen() const override { return m_open; }
    QString PortName() const override { return m_name; }
    void FlushBuffers() override { m_rx.clear(); }
    void Write(const QByteArray &bytes) override
    {
        written.append(bytes);
        if (responder)
            responder(bytes);
    }
    qint64 OutputBufferUsed() override { return 0; }
    void DrainOutput(int) override {}
    QByteArray ReadAll() override
    {
        const QByteArray b = m_rx;
        m_rx.clear();
        return b;
    }

    // Bytes from the "device", delivered through the event loop.
    void Inject(const QByteArray &bytes)
    {
        m_rx.append(bytes);
        QMetaObject::invokeMethod(this, &TSerialTransport::DataAvailable, Qt::QueuedConnection);
    }
    // Bytes from the "device" that wait in the port unannounced, read when the link next
    // reads the port.
    void Hold(const QByteArray &bytes) { m_rx.append(bytes); }
    // Opens a port named "mem" at once (for tests that need an open port).
    void OpenMem()
    {
        openResult.insert(QStringLiteral("mem"), OpenOk);
        Open(QStringLiteral("mem"), 19200);
    }

    QMap<QString, int> openResult;   // port name -> open result
    QList<QByteArray> written;
    std::function<void(const QByteArray &)> responder;

private:
    bool m_open = false;
    QString m_name;
    QByteArray m_rx;
};

// A clock for the link's waits that never sleeps: it handles pending events once and,
// when that did not end the wait, moves its own time on by the whole wait.
class TFakeLinkClock : public TLinkClock
{
public:
    bool WaitFor(int ms, const std::function<bool()> &done) override
    {
        ProcessPending();
        if (done())
            return true;
        elapsedMs += ms;
        return done();
    }
    static void ProcessPending();
    qint64 elapsedMs = 0;
};
