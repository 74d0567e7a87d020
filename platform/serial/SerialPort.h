#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

class QSerialPort;

// A serial link as the device code sees it: a real port, a pseudo-terminal, or an in-memory
// pair in unit tests. Ports are named by their system name or path ("/dev/ttyUSB0").
class TSerialTransport : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~TSerialTransport() override = default;

    // Open results the callers rely on.
    enum OpenResult { OpenOk = 1, OpenFailed = 0, OpenNoSuchPort = -1, OpenInUse = -2 };

    // Opens the named port, 8 data bits, no parity, 1 stop bit, no flow control.
    // Returns an OpenResult; after a failure the port is closed.
    virtual int Open(const QString &name, int baud) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    virtual QString PortName() const = 0;

    // Discards whatever waits in the input and output buffers.
    virtual void FlushBuffers() = 0;
    // Discards only what waits in the input buffer; what is on its way out still leaves.
    virtual void FlushInput() { FlushBuffers(); }
    virtual void Write(const QByteArray &bytes) = 0;
    // Bytes still waiting to leave the computer.
    virtual qint64 OutputBufferUsed() = 0;
    // Lets the port move pending output for up to ms; returns at once when nothing is pending.
    virtual void DrainOutput(int ms) = 0;
    virtual QByteArray ReadAll() = 0;
    // Sets the DTR and RTS lines of an open port; lines a port cannot set are left as they are.
    virtual void SetModemLines(bool dtr, bool rts) { Q_UNUSED(dtr) Q_UNUSED(rts) }

signals:
    // Received bytes are waiting; delivered on the thread that owns the transport.
    void DataAvailable();
    // The open port went away (unplugged, hung up, read failure); it has been closed.
    void PortLost();
};

// The transport over QSerialPort.
class TSerialPort : public TSerialTransport
{
    Q_OBJECT
public:
    explicit TSerialPort(QObject *parent = nullptr);
    ~TSerialPort() override;

    int Open(const QString &name, int baud) override;
    void Close() override;
    bool IsOpen() const override;
    QString PortName() const override;
    void FlushBuffers() override;
    void FlushInput() override;
    void Write(const QByteArray &bytes) override;
    qint64 OutputBufferUsed() override;
    void DrainOutput(int ms) override;
    QByteArray ReadAll() override;
    void SetModemLines(bool dtr, bool rts) override;

private:
    void OnError(int error);

    QSerialPort *m_port;
    bool m_lostQueued = false;
    int m_opened = 0;   // counts opens, so a loss of an earlier line never closes a later one
    QString m_name;   // as the caller named it (QSerialPort shortens paths under /dev)
};

// The computer's serial ports by system path, sorted by name.
QStringList AvailableSerialPorts();

// Whether the path names a terminal device (a serial port or a pseudo-terminal), which the
// port list may not show; a regular file, a folder or a device such as /dev/null is not.
bool IsSerialDevicePath(const QString &path);
