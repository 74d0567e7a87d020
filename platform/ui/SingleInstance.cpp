#include "SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

namespace {
const QByteArray kRestoreRequest = "restore\n";
}

TSingleInstance::TSingleInstance(const QString &key, QObject *parent)
    : QObject(parent), m_key(key)
{
}

TSingleInstance::~TSingleInstance()
{
    Release();
}

QString TSingleInstance::KeyFor(const QString &baseName, const QString &scope)
{
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("USERNAME");
    QString key = baseName;
    if (!user.isEmpty())
        key += QLatin1Char('-') + user;
    if (!scope.isEmpty())
        key += QLatin1Char('-')
            + QString::fromLatin1(QCryptographicHash::hash(scope.toUtf8(), QCryptographicHash::Sha1).toHex().left(12));
    // Socket names become file names: keep them plain.
    for (QChar &c : key)
        if (!c.isLetterOrNumber() && c != QLatin1Char('.') && c != QLatin1Char('-') && c != QLatin1Char('_'))
            c = QLatin1Char('_');
    return key;
}

QString TSingleInstance::LockFilePath() const
{
    return QDir(QDir::tempPath()).filePath(m_key + QStringLiteral(".lock"));
}

bool TSingleInstance::Acquire()
{
    if (m_server)
        return true;
    auto lock = std::make_unique<QLockFile>(LockFilePath());
    // Only a lock whose process is gone counts as stale, however old it is.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return false;
    m_lock = std::move(lock);
    // We hold the lock, so a socket left by a crashed copy is ours to remove.
    QLocalServer::removeServer(m_key);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &TSingleInstance::OnNewConnection);
    m_server->listen(m_key);
    return true;
}

void TSingleInstance::Release()
{
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
    if (m_lock) {
        m_lock->unlock();
        m_lock.reset();
    }
}

bool TSingleInstance::SignalRunningInstance(int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(m_key);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(kRestoreRequest);
    const bool sent = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return sent;
}

void TSingleInstance::OnNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        auto take = [this, socket]() {
            while (socket->canReadLine())
                if (socket->readLine() == kRestoreRequest)
                    emit RestoreRequested();
        };
        connect(socket, &QLocalSocket::readyRead, this, take);
        connect(socket, &QLocalSocket::disconnected, this, [socket, take]() {
            take();
            socket->deleteLater();
        });
        take();
    }
}
