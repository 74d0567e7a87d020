#include "SerialPort.h"

#include <QSerialPort>
#include <QSerialPortInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

TSerialPort::TSerialPort(QObject *parent)
    : TSerialTransport(parent)
    , m_port(new QSerialPort(this))
{
    connect(m_port, &QSerialPort::readyRead, this, &TSerialTransport::DataAvailable);
    connect(m_port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) { OnError(int(e)); });
}

void TSerialPort::OnError(int error)
{
    // A vanished line keeps reporting itself readable; left open, it would wake the event
    // loop without pause. It is closed once, after the port's own handler has returned.
    if (error != QSerialPort::ResourceError && error != QSerialPort::ReadError)
        return;
    if (!m_port->isOpen() || m_lostQueued)
        return;
    // A failed read is a lost line only when the line says it hung up; a spurious wake-up is not.
    if (error == QSerialPort::ReadError) {
        pollfd line{int(m_port->handle()), POLLIN, 0};
        if (::poll(&line, 1, 0) <= 0 || !(line.revents & (POLLHUP | POLLERR | POLLNVAL)))
            return;
    }
    m_lostQueued = true;
    const int opened = m_opened;
    QMetaObject::invokeMethod(
        this,
        [this, opened] {
            m_lostQueued = false;
            if (!m_port->isOpen() || opened != m_opened)
                return;
            m_port->close();
            m_port->clearError();
            emit PortLost();
        },
        Qt::QueuedConnection);
}

TSerialPort::~TSerialPort()
{
    Close();
}

int TSerialPort::Open(const QString &name, int baud)
{
    if (m_port->isOpen()) {
        m_port->clear();
        m_port->close();
    }
    if (name.trimmed().isEmpty())
        return OpenNoSuchPort;
    m_port->setPortName(name);
    m_port->setBaudRate(baud);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    if (m_port->open(QIODevice::ReadWrite)) {
        // Modem lines cannot be set on a pseudo-terminal; the link works without them.
        m_port->clearError();
        m_name = name;
        ++m_opened;
        return OpenOk;
    }
    const QSerialPort::SerialPortError error = m_port->error();
    m_port->close();
    m_port->clearError();
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return OpenNoSuchPort;
    case QSerialPort::PermissionError:
    case QSerialPort::OpenError:
    case QSerialPort::ResourceError:
        return OpenInUse;
    default:
        return OpenFailed;
    }
}

void TSerialPort::Close()
{
    if (m_port->isOpen())
        m_port->close();
}

bool TSerialPort::IsOpen() const
{
    return m_port->isOpen();
}

QString TSerialPort::PortName() const
{
    return m_port->isOpen() ? m_name : QString();
}

void TSerialPort::FlushBuffers()
{
    if (m_port->isOpen())
        m_port->clear();
}

void TSerialPort::Write(const QByteArray &bytes)
{
    if (m_port->isOpen())
        m_port->write(bytes);
}

void TSerialPort::FlushInput()
{
    if (m_port->isOpen())
        m_port->clear(QSerialPort::Input);
}

qint64 TSerialPort::OutputBufferUsed()
{
    return m_port->isOpen() ? m_port->bytesToWrite() : 0;
}

void TSerialPort::DrainOutput(int ms)
{
    if (m_port->isOpen() && m_port->bytesToWrite() > 0)
        m_port->waitForBytesWritten(ms);
}

QByteArray TSerialPort::ReadAll()
{
    return m_port->isOpen() ? m_port->readAll() : QByteArray();
}

void TSerialPort::SetModemLines(bool dtr, bool rts)
{
    if (!m_port->isOpen())
        return;
    // A pseudo-terminal has no modem lines; that is no fault of the link.
    m_port->setDataTerminalReady(dtr);
    m_port->setRequestToSend(rts);
    m_port->clearError();
}

QStringList AvailableSerialPorts()
{
    QStringList names;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        names.append(info.systemLocation());
    std::sort(names.begin(), names.end());
    return names;
}

bool IsSerialDevicePath(const QString &path)
{
    const QByteArray name = path.toLocal8Bit();
    struct stat st {};
    if (name.isEmpty() || ::stat(name.constData(), &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    // Only a terminal answers isatty; opened without waiting and without becoming ours.
    const int fd = ::open(name.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == EBUSY || errno == EACCES || errno == EPERM;   // held or guarded: opening tells
    const bool tty = ::isatty(fd) == 1;
    ::close(fd);
    return tty;
}
