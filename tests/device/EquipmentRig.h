#pragma once

#include "common/EquipmentEmulators.h"
#include "device/Lodeergometercomm.h"
#include "device/dmSerialConnection.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <initializer_list>
#include <type_traits>
#include <utility>

// The Lode emulators answer at address 1.
template <class Driver>
void Address(Driver &driver)
{
    if constexpr (std::is_same_v<Driver, TLodeErgometer>)
        driver.DeviceAddress = 1;
}

// A driver on the program's real serial port, the equipment emulator on the other end.
template <class Driver>
struct TRig {
    TdatSerialConnection port;
    Driver driver;
    QStringList status;
    QList<bool> silences;

    // On the transport given (it stays the caller's), else on a real serial port.
    explicit TRig(const QString &path, TSerialTransport *transport = nullptr)
        : port(transport)
    {
        driver.SetComPort(&port);
        driver.PortName = path;
        driver.ReplyClock = &QuietLineReplyClock();
        driver.OnStatus = [this](const QString &text, TStatusKind) { status.append(text); };
        driver.OnSilenceChanged = [this](bool silent) { silences.append(silent); };
    }
    // Started with the poll off, so every exchange in a test is one the test asked for; each
    // step below returns once its commands have been answered.
    bool Start()
    {
        const bool ok = driver.Start();
        driver.SetPollEnabled(false);
        SettleDriver(driver);
        return ok;
    }
    bool Load(TWorkLoad load, bool manual = false)
    {
        return AnsweredOk([&](TCommandDone done) { driver.SetWorkLoad(load, manual, std::move(done)); });
    }
    void Poll()
    {
        driver.PollTimerTick();
        SettleDriver(driver);
    }
    void Stop()
    {
        driver.Stop();
        SettleDriver(driver);
    }
};

template <class Driver>
bool Power(TRig<Driver> &rig, int watts)
{
    return AnsweredOk([&](TCommandDone done) { rig.driver.SetPower(watts, std::move(done)); });
}

inline QByteArray Bytes(std::initializer_list<int> codes, const char *tail = "")
{
    QByteArray b;
    for (int c : codes)
        b.append(char(c));
    return b + tail;
}

inline QList<QByteArray> RawLog(const TEquipmentEmulator &emulator)
{
    QList<QByteArray> out;
    for (const TEquipmentEmulator::Entry &e : emulator.Log())
        out.append(e.Command);
    return out;
}
