#pragma once

#include <QObject>
#include <QString>
#include <functional>

class TExerciseDevice;
class TSerialTransport;

// The one equipment port that every exercise-equipment driver shares. A driver that starts
// takes it over: it binds its own receive handler and opens the port with its own line
// settings, so a driver that ran before never sees the replies meant for another.
class TdatSerialConnection : public QObject
{
    Q_OBJECT
public:
    // Uses the transport given (it stays the caller's); without one it makes a real port.
    explicit TdatSerialConnection(TSerialTransport *transport = nullptr, QObject *parent = nullptr);
    ~TdatSerialConnection() override;

    TSerialTransport &Comm() { return *m_comm; }

    // The receive handler of the driver that owns the port now; empty unbinds.
    void BindReceiver(TExerciseDevice *owner, std::function<void()> handler);
    TExerciseDevice *Receiver() const { return m_owner; }

private:
    TSerialTransport *m_comm;
    bool m_ownsComm;
    TExerciseDevice *m_owner = nullptr;
    std::function<void()> m_handler;
};
