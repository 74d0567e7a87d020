/*
 * Tests the program's serial link against a device emulator on a pseudo-terminal: version reads
 * with and without CO2, logging of silent or refusing devices, block reads through line faults,
 * pings, the connection check's status text, ports that cannot open, and a device that is
 * unplugged. The fixture opens the link at 19200 baud on the emulator's slave path, with a
 * quiet-line clock and a test host that records calls, log lines and status. Each test then sets
 * emulator faults and checks what the host recorded. The reconnect test builds its own link
 * without that clock, on a symbolic link it later points at a second emulator.
 */
#include "common/DeviceEmulator.h"
#include "common/PtyPair.h"
#include "common/QtPrinters.h"
#include "device/ConnectionCheck.h"
#include "device/SerComm.h"
#include "device/TestHost.h"
#include "platform/core/EventLoopWait.h"
#include "common/WaitUntil.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The program's real serial port on the slave side of the emulator's pseudo-terminal.
struct PtyFixture : public ::testing::Test {
    TDeviceEmulator emulator;
    TTestHost host;
    TSerialCommunications link;
    // Declared after link because it is built from it, and members are constructed in declaration
    // order.
    TQuietLineLinkClock clock{link};

    void SetUp() override
    {
        ASSERT_TRUE(emulator.IsValid());
        link.SetHost(&host);
        link.SetClock(&clock);
        // An opened port returns 1; the last fixture test expects -1, or at most 0, for ports that
        // do not open.
        ASSERT_EQ(link.OpenPort(emulator.SlavePath(), 19200), 1);
    }
};

} // namespace

TEST_F(PtyFixture, VersionWithAndWithoutCO2)
{
    // The emulator's starting version 3.03.00 turns CO2 on at the host, and 3.02.05 with "H" turns
    // it off; each change is recorded as a SetCO2Mode call.
    EXPECT_EQ(link.GetVersionText(true), "3.03.00");
    EXPECT_TRUE(host.co2);
    emulator.SetVersion(3, 2, 5, "H");
    EXPECT_EQ(link.GetVersionText(true), "3.02.05");
    EXPECT_FALSE(host.co2);
    EXPECT_EQ(host.calls, QStringList({"SetCO2Mode 1 1", "SetCO2Mode 0 1"}));
    EXPECT_TRUE(host.log.isEmpty());
}

TEST_F(PtyFixture, SilentAndNakingDevicesAreLogged)
{
    struct Row {
        TDeviceEmulator::Fault fault;
        QString logged;
    };
    for (const Row &row : QList<Row>{{TDeviceEmulator::Silence, "No Response Recieved [V]"},
                                     {TDeviceEmulator::Nak, "Nack_Recieved [V]"}}) {
        emulator.SetFault(row.fault);
        emulator.ClearReceived();
        host.log.clear();
        EXPECT_EQ(link.GetVersionText(true), QString());
        EXPECT_EQ(host.log, QStringList({row.logged}));
        // After ClearReceived, four V requests mean the link retried the version request before it
        // logged the failure once.
        EXPECT_EQ(emulator.CountReceived('V'), 4);
        EXPECT_TRUE(WaitUntil([&] { return emulator.BlankCount() == 20; }, 10000));
    }
    // NoFault with a count of 0 clears the fault, so the last read shows the link recovers.
    emulator.SetFault(TDeviceEmulator::NoFault, 0);
    EXPECT_EQ(link.GetVersionText(true), "3.03.00");
}

TEST_F(PtyFixture, BlockReadsSurviveLineFaults)
{
    QByteArray image(600, '\0');
    // A pattern of i*31+7 kept to one byte (byte 1 is 38), so a misplaced or repeated byte shows
    // in the comparison.
    for (int i = 0; i < image.size(); ++i)
        image[i] = char((i * 31 + 7) & 0xFF);
    emulator.WriteMemory(200000, image);
    struct Row {
        TDeviceEmulator::Fault fault;
        int count;
    };
    // The split and garbage rows use a count of -1, the others a small count; each read must still
    // succeed and return the whole image.
    for (const Row &row : QList<Row>{{TDeviceEmulator::SplitReplies, -1},
                                     {TDeviceEmulator::Garbage, -1},
                                     {TDeviceEmulator::CorruptChecksum, 2},
                                     {TDeviceEmulator::Nak, 3},
                                     {TDeviceEmulator::Silence, 1}}) {
        emulator.SetFault(row.fault, row.count);
        QByteArray dest(image.size(), '\0');
        EXPECT_TRUE(link.ReadDeviceBlock(200000, int(dest.size()), reinterpret_cast<uint8_t *>(dest.data())))
            << row.fault;
        EXPECT_EQ(dest, image) << row.fault;
    }
}

TEST_F(PtyFixture, PingIsAnsweredOnceTheBoxIsClosed)
{
    emulator.SendPing();
    ASSERT_TRUE(WaitUntil([&] { return emulator.CountReceived('P') == 1; }, 10000));
    EXPECT_EQ(host.information, QStringList({"Ping Recieved"}));
}

TEST_F(PtyFixture, ConnectionCheckShowsTheSerialNumber)
{
    emulator.SetSerialNumber("40123");
    TConnectionCheck check(link, host);
    host.onConnected = [&] { check.OnDeviceConnected(); };
    // The host's onConnected hook calls back into the check, which then writes the serial number
    // into status slot 1.
    check.Tick(false);
    EXPECT_TRUE(WaitUntil([&] { return host.status[1] == "Connected (40123)"; }, 10000)) << host.status[1].toStdString();

    // A device that stops answering shows "Disconnected" on the next tick.
    emulator.SetFault(TDeviceEmulator::Silence);
    check.Tick(false);
    WaitProcessingEvents(100);
    // The second tick, after 100 ms of events, is the one that must show Disconnected.
    check.Tick(false);
    EXPECT_EQ(host.status[1], "Disconnected");
}

TEST_F(PtyFixture, OpenResultsForPortsThatAreNot)
{
    TSerialCommunications other;
    EXPECT_EQ(other.OpenPort(MissingPortPath(), 19200), -1);
    EXPECT_FALSE(other.IsPortOpen());
    EXPECT_EQ(other.OpenPort("", 19200), -1);
    // A path that is a file, not a port.
    EXPECT_LE(other.OpenPort("/dev/null", 19200), 0);
    EXPECT_FALSE(other.IsPortOpen());
}

namespace {
// Counts the port notifications the event loop delivers; a hung-up port that stays watched
// delivers them without end.
struct WakeupCounter : public QObject {
    int count = 0;
    WakeupCounter() { QCoreApplication::instance()->installEventFilter(this); }
    ~WakeupCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::SockAct)
            ++count;
        // Returning false lets every event still reach its target.
        return false;
    }
};
} // namespace

TEST_F(PtyFixture, UnpluggedDeviceClosesThePortAndTheLoopGoesQuiet)
{
    int lost = 0;
    QObject::connect(&link, &TSerialCommunications::PortLost, [&] { ++lost; });
    EXPECT_EQ(link.GetVersionText(true), "3.03.00");
    emulator.Unplug();
    EXPECT_TRUE(WaitUntil([&] { return !link.IsPortOpen(); }, 10000));
    EXPECT_EQ(host.status[1], "Disconnected");
    // Counting starts only once the port is closed, so fewer than 5 notifications in 200 ms shows
    // the lost port is no longer watched.
    WakeupCounter wakeups;
    WaitProcessingEvents(200);
    EXPECT_LT(wakeups.count, 5);
    EXPECT_EQ(lost, 1);
    // Requests on the lost port give nothing.
    EXPECT_EQ(link.GetVersionText(true), QString());
}

// Pulled out during a live test, the device ends the run once; plugged in again on the port
// the user chose, the connection check takes it up on its own.
TEST(PtyReconnect, UnpluggedDeviceEndsTheRunAndIsTakenUpAgainOnTheChosenPort)
{
    QTemporaryDir dir;
    const QString chosen = dir.filePath(QStringLiteral("ttyPulsavo"));
    auto first = std::make_unique<TDeviceEmulator>();
    // The chosen path is a symbolic link, so a new device can later take the same name.
    ASSERT_TRUE(QFile::link(first->SlavePath(), chosen));
    TTestHost host;
    TSerialCommunications link;
    link.SetHost(&host);
    TConnectionCheck check(link, host);
    check.ChosenPort = [&] { return chosen; };
    host.onConnected = [&] { check.OnDeviceConnected(); };
    ASSERT_EQ(link.OpenPort(chosen, 19200), 1);

    // With running set, the unplug counts as a lost live run.
    host.running = true;
    first->Unplug();
    ASSERT_TRUE(WaitUntil([&] { return host.calls.contains("OnLiveRunLost"); }, 10000));
    EXPECT_EQ(host.calls, QStringList({"OnLiveRunLost"}));
    EXPECT_EQ(host.log, QStringList({"Connection Lost"}));
    EXPECT_EQ(host.status[1], "Disconnected");

    // The run has ended; the chosen port holds no device yet.
    host.running = false;
    check.Tick(false);
    EXPECT_FALSE(link.IsPortOpen());
    EXPECT_EQ(host.status[1], "Disconnected");

    TDeviceEmulator second;
    second.SetSerialNumber("40123");
    QFile::remove(chosen);
    // The link now points at the second emulator; the next tick must open it without being told.
    ASSERT_TRUE(QFile::link(second.SlavePath(), chosen));
    check.Tick(false);
    EXPECT_TRUE(link.IsPortOpen());
    EXPECT_TRUE(WaitUntil([&] { return host.status[1] == "Connected (40123)"; }, 10000)) << host.status[1].toStdString();
    // The second device's arrival does not report the run lost again.
    EXPECT_EQ(host.calls.count("OnLiveRunLost"), 1);
}
