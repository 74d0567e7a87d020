// The edges of a driver's queue: a restart or a stop while a command is out, a port taken over
// or let go with stop commands still to go, a line that takes no bytes, and the outcome every
// queued command learns.

#include "EquipmentRig.h"
#include "common/EquipmentEmulators.h"
#include "common/MemoryTransport.h"
#include "common/PtyPair.h"
#include "common/WaitUntil.h"
#include "device/Ergosanaergometercomm.h"
#include "device/Lodeergometercomm.h"
#include "device/Testprotocolunit.h"
#include "device/Trackmastertreadmillcomm.h"
#include "device/dmSerialConnection.h"
#include "platform/serial/SerialPort.h"

#include <QElapsedTimer>
#include <QPointer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The real serial port, each write timed as the program makes it.
class TTimedPort : public TSerialPort
{
public:
    struct TWrite {
        qint64 Ms;
        QByteArray Bytes;
    };
    void Write(const QByteArray &bytes) override
    {
        writes.append({clock.elapsed(), bytes});
        TSerialPort::Write(bytes);
    }
    qint64 At(const QByteArray &bytes) const
    {
        for (const auto &w : writes)
            if (w.Bytes == bytes)
                return w.Ms;
        return -1;
    }
    QList<TWrite> writes;
    QElapsedTimer clock;
    TTimedPort() { clock.start(); }
};

// A port whose output can stop leaving the computer, as behind a stuck adapter; commands that
// leave are answered by the responder.
class TStuckTransport : public TMemoryTransport
{
public:
    qint64 OutputBufferUsed() override { return stuck ? 1 : 0; }
    void Write(const QByteArray &bytes) override
    {
        if (stuck)
            written.append(bytes);
        else
            TMemoryTransport::Write(bytes);
    }
    bool stuck = false;
};

// A restart (the start prompt's OK starts the protocol's equipment again) while a poll waits
// for its reply: the poll's reply comes late, after the restart, and must not be taken for the
// first start command's.
template <class Driver, class Emulator>
void RestartDuringAHeldPoll(const QByteArray &poll, const QList<QByteArray> &startCommands,
                            const QStringList &startTexts)
{
    SCOPED_TRACE(poll.toHex().toStdString());
    Emulator emulator;
    TRig<Driver> rig(emulator.SlavePath());
    Address(rig.driver);
    ASSERT_TRUE(rig.Start());
    rig.Poll();
    rig.status.clear();
    emulator.ClearLog();
    emulator.SetFault(TEquipmentEmulator::Late, 1, poll);
    TInterveningClock clock;
    rig.driver.ReplyClock = &clock;
    clock.during = [&] {
        EXPECT_TRUE(rig.driver.Start());
        rig.driver.SetPollEnabled(false);
        emulator.ReleaseLate();
    };
    rig.driver.PollTimerTick();
    ASSERT_TRUE(WaitUntil([&] { return !clock.during && rig.driver.Idle(); }, 30000));
    EXPECT_EQ(emulator.Commands(), QList<QByteArray>{poll} + startCommands);
    EXPECT_EQ(rig.status, startTexts);
    rig.driver.ReplyClock = &QuietLineReplyClock();
    rig.Stop();
}

TEST(EquipmentQueue, RestartDuringAPollTakesNoLateReplyForTheStart)
{
    RestartDuringAHeldPoll<TLodeErgometer, TLodeEmulator>("RM", {"TR", "SP0"}, {});
    RestartDuringAHeldPoll<TErgoSanaErgometer, TErgoSanaEmulator>("D", {"s"}, {});
    RestartDuringAHeldPoll<TTrackmasterTreadmill, TTreadmillEmulator>(Bytes({0xC1}), {Bytes({0xAA}), Bytes({0xAA})},
                                                                     {"Trackmaster Comm Open"});
}

// The ErgoSana's stop is two commands, each with its reply window: on a plain stop, when the
// driver is let go at once (the window closes before the first sample), and when another driver
// takes the port, "W000" leaves a whole window after "F", and before the port closes.
TEST(EquipmentQueue, StopCommandsKeepTheirWindowsOnEveryPath)
{
    struct Row {
        const char *path;
        std::function<void(TErgoSanaErgometer *&, TLodeErgometer &)> after;
    };
    const Row rows[] = {
        {"plain stop", [](TErgoSanaErgometer *&ergo, TLodeErgometer &) { SettleDriver(*ergo); }},
        {"released",
         [](TErgoSanaErgometer *&ergo, TLodeErgometer &) {
             ergo->Release();
             ergo = nullptr;
         }},
        {"taken over", [](TErgoSanaErgometer *&, TLodeErgometer &lode) { EXPECT_TRUE(lode.Start()); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.path);
        TErgoSanaEmulator emulator;
        TLodeEmulator other(1);
        TTimedPort timed;
        TdatSerialConnection port(&timed);
        auto *ergo = new TErgoSanaErgometer;
        TLodeErgometer lode;
        for (TExerciseDevice *d : std::initializer_list<TExerciseDevice *>{ergo, &lode}) {
            d->SetComPort(&port);
            d->ReplyClock = &QuietLineReplyClock();
        }
        ergo->PortName = emulator.SlavePath();
        lode.PortName = other.SlavePath();
        lode.DeviceAddress = 1;
        ASSERT_TRUE(ergo->Start());
        ergo->SetPollEnabled(false);
        SettleDriver(*ergo);
        ergo->Stop();
        row.after(ergo, lode);
        ASSERT_TRUE(emulator.WaitForCommand("W000", 1, 10000));
        const qint64 f = timed.At("F\r\n"), w = timed.At("W000\r\n");
        ASSERT_GE(f, 0);
        EXPECT_GE(w - f, TExerciseDevice::kReplyWaitMs);
        EXPECT_EQ(emulator.Commands(), QList<QByteArray>({"s", "F", "W000"}));
        if (ergo) {
            EXPECT_FALSE(ergo->IsPortOpen());
            delete ergo;
        }
        SettleDriver(lode);
    }
}

// A stop's answers are not checked, and the run it ends is over: a treadmill that does not
// answer its stop, or refuses it, leaves no text behind. The next start speaks again.
TEST(EquipmentQueue, AStopSaysNothing)
{
    for (TEquipmentEmulator::Fault fault : {TEquipmentEmulator::Silence, TEquipmentEmulator::Refuse}) {
        SCOPED_TRACE(int(fault));
        TTreadmillEmulator emulator;
        TRig<TTrackmasterTreadmill> rig(emulator.SlavePath());
        ASSERT_TRUE(rig.Start());
        rig.status.clear();
        emulator.SetFault(fault, 1, Bytes({0xAA}));
        rig.Stop();
        EXPECT_TRUE(rig.status.isEmpty()) << rig.status.join('|').toStdString();
        emulator.SetFault(TEquipmentEmulator::Silence, 1, Bytes({0xAA}));
        ASSERT_TRUE(rig.Start());
        EXPECT_EQ(rig.status, QStringList({"Trackmaster Comm Open", "Command Delay NACK (AA)"}));
        rig.Stop();
    }
}

// An adapter that takes no more bytes: the command out fails after a bounded time, and the
// polls it holds up count as missed, so the equipment reads as silent (its samples store 0).
TEST(EquipmentQueue, StuckAdapterFailsItsCommandAndFallsSilent)
{
    TStuckTransport line;
    line.openResult.insert(QStringLiteral("lode"), TSerialTransport::OpenOk);
    line.responder = [&line](const QByteArray &bytes) {
        const QByteArray command = bytes.mid(2, bytes.size() - 3);
        line.Inject(command == "RM" || command == "PM" ? QByteArray("1,60\r") : QByteArray("1,\x06\r"));
    };
    TRig<TLodeErgometer> rig(QStringLiteral("lode"), &line);
    rig.driver.DeviceAddress = 1;
    rig.driver.ReplyClock = &RealReplyClock();
    ASSERT_TRUE(rig.Start());
    rig.Poll();
    EXPECT_FALSE(rig.driver.IsSilent());

    line.stuck = true;
    rig.driver.SetPollEnabled(true);
    bool done = false, ok = true;
    QElapsedTimer elapsed;
    elapsed.start();
    rig.driver.SetPower(150, [&](bool answered) {
        done = true;
        ok = answered;
    });
    EXPECT_TRUE(WaitUntil([&] { return rig.driver.IsSilent(); }, 10000));
    EXPECT_TRUE(WaitUntil([&] { return done; }, 10000));
    EXPECT_FALSE(ok);
    EXPECT_LT(elapsed.elapsed(), TExerciseDevice::kLongestUnsentMs + 1000);
    EXPECT_FLOAT_EQ(rig.driver.GetWorkLoad().Watts, 0.0f);
    EXPECT_EQ(rig.silences, QList<bool>{true});
    rig.driver.SetPollEnabled(false);
    line.stuck = false;
    rig.Stop();
}

// The manual-control window's stop (the zero load, then the stop) waiting behind a poll: a
// protocol step meanwhile takes no load and leaves the zero load queued, and the run's own stop
// goes out at once, ahead of what waits.
TEST(EquipmentQueue, ManualStopWaitingKeepsItsZeroLoadAndGivesWayToTheRunsStop)
{
    TTestProtocol step;
    step.UseSpeed = step.UseGrade = true;
    step.Levels[0].AddStep(0, 5, 4, 60, QString());
    struct Row {
        const char *then;
        std::function<void(TTrackmasterTreadmill &)> act;
        QList<QByteArray> wire;
    };
    const QByteArray c1 = Bytes({0xC1}), c2 = Bytes({0xC2}), stop = Bytes({0xAA});
    const Row rows[] = {
        {"protocol step", [&](TTrackmasterTreadmill &t) { t.ApplyProtocolStep(&step); },
         {c1, c2, Bytes({0xA3}, "0000"), Bytes({0xA1}), Bytes({0xA4}, "0000"), stop}},
        {"the run's stop", [](TTrackmasterTreadmill &t) { t.Stop(); }, {c1, stop}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.then);
        TTreadmillEmulator emulator;
        TRig<TTrackmasterTreadmill> rig(emulator.SlavePath());
        ASSERT_TRUE(rig.Start());
        emulator.ClearLog();
        TInterveningClock clock;
        rig.driver.ReplyClock = &clock;
        clock.during = [&] {
            rig.driver.SetWorkLoad(TWorkLoad(), false);
            rig.driver.StopAfterQueued();
            row.act(rig.driver);
        };
        rig.driver.PollTimerTick();
        ASSERT_TRUE(WaitUntil([&] { return !clock.during && rig.driver.Idle() && !rig.driver.IsPortOpen(); }, 30000));
        EXPECT_EQ(RawLog(emulator), row.wire);
    }
}

// Whatever becomes of a queued command, its caller hears once: a set-point replaced by a newer
// one, or dropped by a stop, by the driver's end or by another driver taking the port.
TEST(EquipmentQueue, EveryQueuedCommandLearnsItsOutcome)
{
    struct Row {
        const char *what;
        std::function<void(QPointer<TLodeErgometer> &, TErgoSanaErgometer &)> act;
    };
    const Row rows[] = {
        {"replaced", [](QPointer<TLodeErgometer> &d, TErgoSanaErgometer &) { d->SetWorkLoad(TWorkLoad{90, 0, 0, 0, {}}, false); }},
        {"stopped", [](QPointer<TLodeErgometer> &d, TErgoSanaErgometer &) { d->Stop(); }},
        {"released", [](QPointer<TLodeErgometer> &d, TErgoSanaErgometer &) { d->Release(); }},
        {"taken over", [](QPointer<TLodeErgometer> &, TErgoSanaErgometer &e) { e.Start(); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        TLodeEmulator emulator(1);
        TErgoSanaEmulator otherEmulator;
        TdatSerialConnection port;
        QPointer<TLodeErgometer> driver = new TLodeErgometer;
        TErgoSanaErgometer other;
        driver->SetComPort(&port);
        other.SetComPort(&port);
        driver->PortName = emulator.SlavePath();
        other.PortName = otherEmulator.SlavePath();
        driver->DeviceAddress = 1;
        driver->ReplyClock = other.ReplyClock = &QuietLineReplyClock();
        ASSERT_TRUE(driver->Start());
        driver->SetPollEnabled(false);
        SettleDriver(*driver);
        emulator.SetFault(TEquipmentEmulator::Late, 1, "RM");
        int heard = 0, answered = 0;
        TInterveningClock clock;
        driver->ReplyClock = &clock;
        clock.during = [&] {
            driver->SetWorkLoad(TWorkLoad{80, 0, 0, 0, {}}, false, [&](bool ok) {
                ++heard;
                answered += ok;
            });
            row.act(driver, other);
        };
        driver->PollTimerTick();
        ASSERT_TRUE(WaitUntil([&] { return !clock.during && heard > 0; }, 30000));
        if (driver)
            SettleDriver(*driver);
        SettleDriver(other);
        EXPECT_EQ(heard, 1);
        EXPECT_EQ(answered, 0);
        EXPECT_EQ(emulator.CountCommand("SP80"), 0);
        emulator.ReleaseLate();
        delete driver.data();
    }
}

// A line in memory with a treadmill and ergometers on it: each reply waits in the port
// unannounced, so the driver reads it at the end of the command's window, or, with
// answerWhileDraining, arrives while the command drains. Writes and the close are timed.
class TAnsweringLine : public TMemoryTransport
{
public:
    TAnsweringLine()
    {
        clock.start();
        for (const char *name : {"mem", "ergo"})
            openResult.insert(QString::fromLatin1(name), OpenOk);
        responder = [this](const QByteArray &bytes) {
            Hold(AnswerTo(bytes));
            draining = answerWhileDraining;
        };
    }
    void Write(const QByteArray &bytes) override
    {
        writes.append({clock.elapsed(), bytes});
        TMemoryTransport::Write(bytes);
    }
    void Close() override
    {
        if (IsOpen())
            closedAt = clock.elapsed();
        TMemoryTransport::Close();
    }
    qint64 OutputBufferUsed() override { return draining ? 1 : 0; }
    // A real port's wait for written bytes hands on what has come in meanwhile at once.
    void DrainOutput(int) override
    {
        if (std::exchange(draining, false))
            emit DataAvailable();
    }
    qint64 WrittenAt(const QByteArray &bytes) const
    {
        for (const auto &w : writes)
            if (w.second == bytes)
                return w.first;
        return -1;
    }
    bool Wrote(const QByteArray &bytes) const { return WrittenAt(bytes) >= 0; }

    QList<uint8_t> refused;   // treadmill commands answered with "illegal command"
    bool answerWhileDraining = false;
    qint64 closedAt = -1;
    QList<std::pair<qint64, QByteArray>> writes;

private:
    QByteArray AnswerTo(const QByteArray &bytes) const
    {
        if (bytes.startsWith("1,")) {
            const QByteArray command = bytes.mid(2, bytes.size() - 3);
            if (command == "RM" || command == "PM")
                return "1,60\r";
            if (command == "VR")
                return "1,V2.31\r";
            return "1,\x06\r";
        }
        if (bytes.endsWith("\r\n"))
            return bytes.startsWith('D') ? "B60\r" : "O\r";
        const uint8_t code = uint8_t(bytes[0]);
        if (refused.contains(code))
            return Bytes({0xBF});
        return code == 0xC1 || code == 0xC2 ? Bytes({code + 0x10}, "0035") : Bytes({code + 0x10});
    }
    bool draining = false;
    QElapsedTimer clock;
};

// Whoever hears a driver's refusal may stop it or let it go, whether the refusal is read at
// the end of the command's window or arrives while the command is still draining: nothing
// breaks, the command learns once that it was dropped, a stop keeps its own reply window
// before the port closes, and a driver let go is deleted.
TEST(EquipmentQueue, StopOrReleaseFromAStatusTextLeavesTheDriverSound)
{
    const QByteArray speed = Bytes({0xC1}), stop = Bytes({0xAA});
    for (bool whileDraining : {false, true}) {
        for (bool release : {false, true}) {
            SCOPED_TRACE(std::string(whileDraining ? "while draining, " : "at the window's end, ")
                         + (release ? "let go" : "stopped"));
            TAnsweringLine line;
            TdatSerialConnection port(&line);
            QPointer<TTrackmasterTreadmill> treadmill = new TTrackmasterTreadmill;
            treadmill->SetComPort(&port);
            treadmill->PortName = QStringLiteral("mem");
            ASSERT_TRUE(treadmill->Start());
            treadmill->SetPollEnabled(false);
            ASSERT_TRUE(SettleDriver(*treadmill));
            line.refused = {0xC1};
            line.answerWhileDraining = whileDraining;
            line.writes.clear();
            QStringList heard;
            treadmill->OnStatus = [&, t = treadmill.data()](const QString &text, TStatusKind) {
                heard << text;
                if (release)
                    t->Release();
                else
                    t->Stop();
            };
            int told = 0;
            float value = -1.0f;
            treadmill->ReadSpeed([&](float v) {
                ++told;
                value = v;
            });
            if (release) {
                EXPECT_TRUE(WaitUntil([&] { return treadmill.isNull(); }, 10000));
            } else {
                ASSERT_TRUE(WaitUntil([&] { return treadmill->Idle() && !treadmill->IsPortOpen(); }, 10000));
                ASSERT_TRUE(line.Wrote(stop));
                EXPECT_GE(line.closedAt - line.WrittenAt(stop), TExerciseDevice::kReplyWaitMs);
                delete treadmill.data();
            }
            EXPECT_EQ(heard, QStringList{"NACK: Illegal Command"});
            EXPECT_EQ(told, 1);
            EXPECT_EQ(value, 0.0f);
            EXPECT_EQ(line.writes.first().second, speed);
        }
    }
}

// Commands queued from the outcome of another (a version read after a set-point that was not
// answered) learn their own outcome too: when another driver takes the port, when the driver
// stops (the stop goes out first, at once) and when the driver is deleted.
TEST(EquipmentQueue, CommandsQueuedFromAnOutcomeLearnTheirsToo)
{
    struct Row {
        const char *what;
        bool requeue;   // a driver being deleted is not used by those it tells
        bool stops;
        std::function<void(TLodeErgometer *&, TErgoSanaErgometer &)> act;
    };
    const Row rows[] = {
        {"taken over", true, false, [](TLodeErgometer *&, TErgoSanaErgometer &other) { EXPECT_TRUE(other.Start()); }},
        {"stopped", true, true, [](TLodeErgometer *&lode, TErgoSanaErgometer &) { lode->Stop(); }},
        {"deleted", false, false,
         [](TLodeErgometer *&lode, TErgoSanaErgometer &) {
             delete lode;
             lode = nullptr;
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        TAnsweringLine line;
        TdatSerialConnection port(&line);
        auto *lode = new TLodeErgometer;
        TErgoSanaErgometer other;
        lode->SetComPort(&port);
        other.SetComPort(&port);
        lode->PortName = QStringLiteral("mem");
        lode->DeviceAddress = 1;
        other.PortName = QStringLiteral("ergo");
        ASSERT_TRUE(lode->Start());
        lode->SetPollEnabled(false);
        ASSERT_TRUE(SettleDriver(*lode));
        line.writes.clear();

        int cadenceTold = 0, setPointTold = 0, versionTold = 0;
        lode->ReadCadence([&](float) { ++cadenceTold; });
        lode->SetWorkLoad(TWorkLoad{80, 0, 0, 0, {}}, false, [&, l = lode](bool ok) {
            ++setPointTold;
            if (!ok && row.requeue)
                l->ReadVersion([&](const QString &) { ++versionTold; });
        });
        row.act(lode, other);
        EXPECT_TRUE(WaitUntil([&] { return (!lode || lode->Idle()) && other.Idle(); }, 10000));
        EXPECT_EQ(cadenceTold, 1);
        EXPECT_EQ(setPointTold, 1);
        EXPECT_EQ(versionTold, row.requeue ? 1 : 0);
        EXPECT_FALSE(line.Wrote("1,SP80\r"));
        EXPECT_FALSE(line.Wrote("1,VR\r"));
        if (row.stops) {
            // The stop went out right after the reading whose window it cut short.
            ASSERT_GE(line.writes.size(), 2);
            EXPECT_EQ(line.writes[1].second, QByteArray("1,MM\r"));
        }
        SettleDriver(other);
        delete lode;
    }
}

// A set-point that cannot go out because the ergometer's port is not open says so; it is not
// taken for one the ergometer left unanswered.
TEST(EquipmentQueue, SetPointWithThePortClosedSaysItWasNotSent)
{
    TAnsweringLine line;
    {
        TRig<TLodeErgometer> rig(QStringLiteral("mem"), &line);
        EXPECT_FALSE(rig.Load(TWorkLoad{100, 0, 0, 0, {}}));
        EXPECT_EQ(rig.status, QStringList{"Lode Ergometer: its port is not open, so the set-point of 100 watts was not sent."});
    }
    {
        TRig<TErgoSanaErgometer> rig(QStringLiteral("ergo"), &line);
        EXPECT_FALSE(rig.Load(TWorkLoad{120, 0, 0, 0, {}}));
        EXPECT_EQ(rig.status,
                  QStringList{"ErgoSana Ergometer: its port is not open, so the set-point of 120 watts was not sent."});
    }
    EXPECT_TRUE(line.writes.isEmpty());
}

} // namespace
