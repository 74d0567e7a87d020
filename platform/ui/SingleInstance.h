#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLockFile;

// Keeps one running copy per user. The first copy holds a lock file and listens on a
// local socket of the same name; a later start finds the lock held, asks the running copy
// over the socket to restore its window and ends. The lock file names the process that
// holds it, so a copy that crashed never blocks the next start.
class TSingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit TSingleInstance(const QString &key, QObject *parent = nullptr);
    ~TSingleInstance() override;

    // True when no other copy runs; this copy then holds the lock and listens.
    bool Acquire();
    // Asks the running copy to restore its main window; false when nobody took the request.
    bool SignalRunningInstance(int timeoutMs = 2000);
    void Release();

    QString Key() const { return m_key; }
    QString LockFilePath() const;

    // The key of a program's guard: the base name and the user, so two users never meet.
    static QString KeyFor(const QString &baseName, const QString &scope = QString());

signals:
    void RestoreRequested();

private:
    void OnNewConnection();

    QString m_key;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};
