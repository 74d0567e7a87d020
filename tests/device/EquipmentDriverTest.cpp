/*
 * Exercises the Lode, ErgoSana and Trackmaster drivers in two layers: table tests of their pure
 * parsing and formatting (trimmed mean, reply parsing, set-point bytes, label and edit setup),
 * then wire tests that run a driver through TRig against an emulator on a pseudo-terminal. The
 * wire tests check the exact command log each emulator kept, the status texts the driver reported
 * and the readings it took. Faults are injected on the emulator side for a given number of
 * replies, sometimes for one command only. A TInterveningClock's during action lets a test act
 * while a command waits in its reply window. The later tests cover port handover, stops during
 * held polls, silence and recovery after the port is lost.
 */
#include "EquipmentRig.h"
#include "common/EquipmentEmulators.h"
#include "common/PtyPair.h"
#include "common/QtPrinters.h"
#include "common/WaitUntil.h"
#include "device/Ergosanaergometercomm.h"
#include "device/Lodeergometercomm.h"
#include "device/Testprotocolunit.h"
#include "device/Trackmastertreadmillcomm.h"
#include "device/dmSerialConnection.h"
#include "platform/serial/SerialPort.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <utility>

namespace {

struct TCaption : TEquipmentLabel {
    QString text = QStringLiteral("untouched");
    void SetCaption(const QString &t) override { text = t; }
};

struct TEdit : TEquipmentEdit {
    QList<int> tags;
    double min = 0, max = 0, step = 0, value = -1;
    int decimals = -1;
    void SetTag(int tag) override { tags.append(tag); }
    void SetLimits(double a, double b) override { min = a, max = b; }
    void SetIncrement(double s) override { step = s; }
    void SetDecimals(int d) override { decimals = d; }
    void SetValue(double v) override { value = v; }
    double Value() const override { return value; }
};

// Builds a protocol whose first level holds a single step of the given watts, speed and grade,
// with the unit fields taken as given; the tests use speed unit 1 for kph and 2 for rpm, as their
// own comments say.
TTestProtocol OneStepProtocol(bool watts, int wattsUnit, bool speed, int speedUnit, bool grade, float w, float s,
                              float g)
{
    TTestProtocol p;
    p.UseWatts = watts;
    p.WattsUnits = wattsUnit;
    p.UseSpeed = speed;
    p.SpeedUnits = speedUnit;
    p.UseGrade = grade;
    p.Levels[0].AddStep(w, s, g, 60, QString());
    return p;
}

} // namespace

// The expected means show the rule: of the five values the smallest and largest are dropped and
// the middle three averaged. For example {150, 100, 100, 100, 150} sorts to 100, 100, 100, 150,
// 150, and (100 + 100 + 150) / 3 = 116.67; {0, 0, 61, 63, 62} gives (0 + 61 + 62) / 3 = 41.
TEST(EquipmentReadings, TrimmedMeanTable)
{
    struct Row {
        float ring[5];
        float mean;
    };
    const Row rows[] = {
        {{100, 100, 100, 100, 100}, 100},
        {{10, 20, 30, 40, 50}, 30},
        {{100, 100, 100, 100, 150}, 100},
        {{150, 100, 100, 100, 150}, 116.666667f},
        {{150, 150, 100, 100, 150}, 133.333333f},
        {{150, 150, 150, 100, 150}, 150},
        {{0, 62, 61, 63, 62}, 61.666667f},       // one missed reply is dropped
        {{0, 0, 61, 63, 62}, 41.0f},             // two leave one 0 in the mean
        {{-1, -1, -1, -1, -1}, -1},
    };
    // The message prints only the first and last ring entries, enough to tell the rows apart.
    for (const Row &r : rows)
        EXPECT_NEAR(TrimmedMean(r.ring), r.mean, 1e-4) << r.ring[0] << " " << r.ring[4];
}

// Each row sets the command the reply answers, since the Lode parser picks its rule from it. A
// number follows the first comma, with surrounding spaces allowed, and a lower-case command still
// parses it; text after the first comma is the answer for VR and SN, and SN without a comma keeps
// the whole line. A set-point is acknowledged by 0x06 and refused by 0x15, and an empty value or
// line is an error.
TEST(EquipmentReplies, LodeRepliesByLastCommand)
{
    struct Row {
        const char *command;
        QByteArray line;
        bool ok, error;
        float value;
        QString answer;
    };
    const Row rows[] = {
        {"PM", "1,150", true, false, 150, {}},
        {"rm", "1,62", true, false, 62, {}},
        {"PM", "1,", false, true, -5, {}},
        {"RM", "1,6x", false, true, -5, {}},
        {"RM", "1, 60 ", true, false, 60, {}},
        {"RM", "x1,60", false, true, -5, {}},
        {"VR", "1,V2.31", true, false, -5, QStringLiteral("V2.31")},
        {"SN", "LE-1", true, false, -5, QStringLiteral("LE-1")},
        {"SN", "1,a,b", true, false, -5, QStringLiteral("a,b")},
        {"SP150", QByteArray("1,\x06"), true, false, -5, {}},
        {"SP150", QByteArray("1,\x15"), false, true, -5, {}},
        {"TR", "1,", false, true, -5, {}},
        {"MM", "", false, true, -5, {}},
    };
    for (const Row &r : rows) {
        // A fresh driver per row so no state from an earlier reply leaks into the next.
        TLodeErgometer lode;
        lode.LastCommand = r.command;
        // -5 is a sentinel: rows that expect -5 prove the parser left the value alone.
        lode.ReplyValue = -5;
        lode.ParseReply(r.line);
        EXPECT_EQ(lode.ReplyOk, r.ok) << r.command << " " << r.line.toHex().constData();
        EXPECT_EQ(lode.ReplyError, r.error) << r.command << " " << r.line.toHex().constData();
        EXPECT_FLOAT_EQ(lode.ReplyValue, r.value) << r.command << " " << r.line.toHex().constData();
        EXPECT_EQ(lode.AnswerText, r.answer) << r.command;
    }
}

// ErgoSana replies are a letter and an optional number, spaces allowed ("H 70"). For D any of the
// listed letters carries the reading, while an unknown letter or a non-number is an error. For a
// set-point or start command the bare letter alone is the accepted reply, and "b150" after W150 is
// an error.
TEST(EquipmentReplies, ErgoSanaRepliesByFirstLetter)
{
    struct Row {
        const char *command;
        QByteArray line;
        bool ok, error;
        float value;
    };
    const Row rows[] = {
        {"D", "B062", true, false, 62}, {"D", "H 70", true, false, 70}, {"D", "O5", true, false, 5},
        {"D", "n12", true, false, 12},  {"D", "Bx7", false, true, -5},  {"D", "X062", false, true, -5},
        {"W150", "B", true, false, -5}, {"s", "n", true, false, -5},    {"W150", "b150", false, true, -5},
    };
    for (const Row &r : rows) {
        TErgoSanaErgometer ergo;
        ergo.LastCommand = r.command;
        ergo.ReplyValue = -5;
        ergo.ParseReply(r.line);
        EXPECT_EQ(ergo.ReplyOk, r.ok) << r.line.toHex().constData();
        EXPECT_EQ(ergo.ReplyError, r.error) << r.line.toHex().constData();
        EXPECT_FLOAT_EQ(ergo.ReplyValue, r.value) << r.line.toHex().constData();
    }
}

// Acknowledgements in these rows are the command code plus 0x10 (C1 to D1, AA to BA); any other
// ACK code is reported as "Unmatched Commands" with both codes. Bytes before the expected code
// (0x11 0x22, 0x00) are skipped, and the digits give the value in tenths, so "0125" reads 12.5 and
// D0 FF reads -1. BE and BF have their own NACK texts. A reply that is incomplete, or carries
// another code before the awaited one, gets no verdict and stays in ReplyText.
TEST(EquipmentReplies, TreadmillRepliesAndTheirTexts)
{
    struct Row {
        QByteArray command;
        QByteArray reply;
        bool ok, error;
        float value;
        QString status;
        QByteArray left;
    };
    const Row rows[] = {
        {Bytes({0xC1}), Bytes({0xD1}, "0125"), true, false, 12.5f, {}, {}},
        {Bytes({0xC1}), Bytes({0xD1}, "0x25"), true, false, 2.5f, {}, {}},
        {Bytes({0xC2}), Bytes({0x11, 0x22, 0xD2}, "0030"), true, false, 3.0f, {}, {}},
        {Bytes({0xC0}), Bytes({0xD0, 0xFF}), true, false, -1.0f, {}, {}},
        {Bytes({0xA3}, "0035"), Bytes({0xB4}), false, true, -5, QStringLiteral("NACK: Unmatched Commands B4  A3"), {}},
        {Bytes({0xC1}), Bytes({0xD2}, "0030"), false, true, -5, QStringLiteral("NACK: Unmatched Commands D2  C1"), {}},
        {Bytes({0xA3}, "0035"), Bytes({0xBE}), false, true, -5, QStringLiteral("NACK: Input Out Of Range"), {}},
        {Bytes({0xA4}, "0025"), Bytes({0xBF}), false, true, -5, QStringLiteral("NACK: Illegal Command"), {}},
        {Bytes({0xAA}), Bytes({0x00, 0xBA}), true, false, -5, {}, {}},
        {Bytes({0xAA}), Bytes({0xD3}, "1234") + Bytes({0xBA}), false, false, -5, {}, Bytes({0xD3}, "1234") + Bytes({0xBA})},
        {QByteArray(), Bytes({0xB0}), false, true, -5, QStringLiteral("NACK: Unmatched Commands B0  00"), {}},
        {Bytes({0xC1}), Bytes({0xD1}, "01"), false, false, -5, {}, Bytes({0xD1}, "01")},
    };
    for (const Row &r : rows) {
        TTrackmasterTreadmill t;
        QStringList status;
        // Collects every status text so each row can demand exactly one message or none.
        t.OnStatus = [&](const QString &s, TStatusKind) { status.append(s); };
        t.LastCommand = r.command;
        t.ReplyValue = -5;
        // Byte by byte, as the port may deliver them.
        for (char c : r.reply)
            t.ReceiveBytes(QByteArray(1, c));
        EXPECT_EQ(t.ReplyOk, r.ok) << r.reply.toHex().constData();
        EXPECT_EQ(t.ReplyError, r.error) << r.reply.toHex().constData();
        EXPECT_NEAR(t.ReplyValue, r.value, 1e-5) << r.reply.toHex().constData();
        EXPECT_EQ(status, r.status.isEmpty() ? QStringList() : QStringList{r.status});
        EXPECT_EQ(t.ReplyText, r.left) << r.reply.toHex().constData();
    }
}

TEST(EquipmentWire, TreadmillSetPointBytes)
{
    struct Row {
        float value;
        QByteArray speed, grade;
    };
    const Row rows[] = {
        {3.5f, Bytes({0xA3}, "0035"), Bytes({0xA4}, "0035")},
        {12.5f, Bytes({0xA3}, "0120"), Bytes({0xA4}, "0125")},
        {0.0f, Bytes({0xA3}, "0000"), Bytes({0xA4}, "0000")},
        {2.5f, Bytes({0xA3}, "0025"), Bytes({0xA4}, "0025")},
        {2.75f, Bytes({0xA3}, "0028"), Bytes({0xA4}, "0030")},
        {2.25f, Bytes({0xA3}, "0023"), Bytes({0xA4}, "0020")},
        {30.0f, Bytes({0xA3}, "0120"), Bytes({0xA4}, "0250")},
        {-0.9f, Bytes({0xA3}, "0000"), Bytes({0xA4}, "0000")},
        {-1.0f, Bytes({0xA3}, "0000"), Bytes({0xA4}, "0000")},
        {float(10 * 0.6215040397762585512), Bytes({0xA3}, "0062"), Bytes({0xA4}, "0060")},
    };
    for (const Row &r : rows) {
        EXPECT_EQ(TTrackmasterTreadmill::SpeedCommand(r.value, 12.0f), r.speed) << r.value;
        EXPECT_EQ(TTrackmasterTreadmill::GradeCommand(r.value, 25.0f), r.grade) << r.value;
    }
}

// Checks the captions and edit setup each driver writes. Lode rounds 62.4 rpm to "62 rpm "
// (trailing space kept) and clears the first label, and with a protocol it prefixes "Resistance:"
// and "Speed:"; the treadmill shows one decimal, so 3.45 gives "3.5 mph ".
TEST(EquipmentWire, ErgometerReadoutsAndEdits)
{
    TLodeErgometer lode;
    lode.AverageLoad = 150;
    lode.AverageSpeed = 62.4f;
    TCaption l1, l2, l3, l4;
    lode.ShowReadings(&l1, &l2, &l3, &l4, nullptr);
    EXPECT_EQ(QStringList({l1.text, l2.text, l3.text, l4.text}),
              QStringList({QString(), "Lode Ergometer", "150 watts", "62 rpm "}));
    TTestProtocol p;
    lode.ShowReadings(nullptr, &l2, &l3, &l4, &p);
    EXPECT_EQ(QStringList({l3.text, l4.text}), QStringList({"Resistance: 150 watts", "Speed: 62 rpm "}));

    TTrackmasterTreadmill t;
    t.AverageSpeed = 3.45f;
    t.AverageLoad = 2;
    t.ShowReadings(&l1, &l2, &l3, &l4, &p);
    EXPECT_EQ(QStringList({l2.text, l3.text, l4.text}),
              QStringList({"Trackmaster Treadmill", "Speed: 3.5 mph ", "Incline: 2.0 %"}));

    TCaption sl, su, wl, wu, gl, gu;
    // Lode sets no grade labels, so the grade label keeps its initial text.
    lode.SetupLabels(&sl, &su, &wl, &wu, &gl, &gu, nullptr);
    EXPECT_EQ(QStringList({sl.text, su.text, wl.text, wu.text, gl.text}),
              QStringList({"Speed:", "rpm", "Resistance:", "watts", "untouched"}));
    t.SetupLabels(&sl, &su, &wl, &wu, &gl, &gu, &p);
    EXPECT_EQ(QStringList({sl.text, su.text, gl.text, gu.text}), QStringList({"Speed:", "mph", "Incline:", "%"}));

    TEdit watts, speed, grade;
    lode.ProtocolLoad.Watts = 100;
    lode.ManualOffset.Watts = 15;
    // The watts edit shows protocol load plus manual offset, 100 + 15 = 115, with tags set 1 then
    // 0, limits 7..1000 and no decimals; the Lode leaves the speed edit alone.
    lode.SetupLoadEdit(&speed, &watts, &grade);
    EXPECT_EQ(watts.tags, QList<int>({1, 0}));
    EXPECT_EQ(watts.min, 7);
    EXPECT_EQ(watts.max, 1000);
    EXPECT_EQ(watts.value, 115);
    EXPECT_EQ(watts.decimals, 0);
    EXPECT_TRUE(speed.tags.isEmpty());
    t.ProtocolLoad.Speed = 3;
    t.ManualOffset.Grade = 1.5f;
    // The same edits are reused; the treadmill sets speed to 3 + 0 with a 0.1 step and a maximum
    // of 12, and grade to 0 + 1.5 with a 0.5 step and a maximum of 25.
    t.SetupLoadEdit(&speed, &watts, &grade);
    EXPECT_EQ(speed.max, 12);
    EXPECT_DOUBLE_EQ(speed.step, 0.1);
    EXPECT_EQ(speed.value, 3);
    EXPECT_EQ(grade.max, 25);
    EXPECT_EQ(grade.step, 0.5);
    EXPECT_EQ(grade.value, 1.5);
}

TEST(EquipmentWire, LodeCommandsOnTheWire)
{
    // Emulator at address 0, so every logged command carries the "0," prefix.
    TLodeEmulator emulator(0);
    ASSERT_TRUE(emulator.IsValid());
    TRig<TLodeErgometer> rig(emulator.SlavePath());
    ASSERT_TRUE(rig.Start());
    // 150.9 watts goes out as SP150 and -20 as SP0 (see the log below); speed and grade in the
    // workload are not sent to the ergometer.
    EXPECT_TRUE(rig.Load(TWorkLoad{150.9f, 20, 3, 0, {}}));
    EXPECT_TRUE(rig.Load(TWorkLoad{-20, 0, 0, 0, {}}));
    emulator.SetCadence(62);
    rig.Poll();
    rig.Stop();
    EXPECT_FALSE(rig.driver.IsPortOpen());
    // Start sends TR then SP0, each poll sends RM then PM, and Stop sends MM before closing the
    // port.
    EXPECT_EQ(RawLog(emulator), QList<QByteArray>({"0,TR\r", "0,SP0\r", "0,SP150\r", "0,SP0\r", "0,RM\r", "0,PM\r",
                                                    "0,MM\r"}));
    EXPECT_FLOAT_EQ(rig.driver.SpeedReadings[1], 62);
    EXPECT_TRUE(rig.status.isEmpty()) << rig.status.join('|').toStdString();
}

TEST(EquipmentWire, LodeFaultsAreReportedNeverTakenAsDone)
{
    // Emulator and driver both use address 1.
    TLodeEmulator emulator(1);
    TRig<TLodeErgometer> rig(emulator.SlavePath());
    rig.driver.DeviceAddress = 1;
    ASSERT_TRUE(rig.Start());
    struct Row {
        TEquipmentEmulator::Fault fault;
        QString status;
    };
    const Row rows[] = {
        {TEquipmentEmulator::Refuse, "Lode Ergometer refused the set-point of 120 watts."},
        // A NAK in the window is a refusal, whatever comes after it.
        {TEquipmentEmulator::RefuseThenReply, "Lode Ergometer refused the set-point of 120 watts."},
        {TEquipmentEmulator::Silence, "Lode Ergometer did not acknowledge the set-point of 120 watts."},
        {TEquipmentEmulator::Late, "Lode Ergometer did not acknowledge the set-point of 120 watts."},
        {TEquipmentEmulator::NoTerminator, "Lode Ergometer did not acknowledge the set-point of 120 watts."},
        {TEquipmentEmulator::StrayBytes, "Lode Ergometer refused the set-point of 120 watts."},
    };
    // Each fault is armed for one reply only. A NAK or stray bytes read as a refusal, while
    // silence, a late reply or a missing line terminator read as no acknowledgement.
    for (const Row &r : rows) {
        rig.status.clear();
        emulator.SetFault(r.fault, 1);
        EXPECT_FALSE(Power(rig, 120)) << r.fault;
        EXPECT_EQ(rig.status, QStringList{r.status}) << r.fault;
        // The late reply has reached the program, answering nothing, before the next row.
        emulator.ReleaseLate();
        EXPECT_TRUE(WaitUntil([&] { return emulator.IsLineQuiet(); }, 20000)) << r.fault;
    }
    // A reading that is not a number, or no reading, gives 0.
    emulator.SetCadence(70);
    emulator.SetFault(TEquipmentEmulator::NotANumber, 1);
    auto power = [&](TReadingDone done) { rig.driver.ReadPower(std::move(done)); };
    auto cadence = [&](TReadingDone done) { rig.driver.ReadCadence(std::move(done)); };
    // The first reading hits NotANumber and yields 0; the next cadence read is refused and yields
    // 0, and the one after it, with the fault spent, reads the emulator's 70.
    EXPECT_FLOAT_EQ(ReadingOf(power), 0.0f);
    emulator.SetFault(TEquipmentEmulator::Refuse, 1);
    EXPECT_FLOAT_EQ(ReadingOf(cadence), 0.0f);
    EXPECT_FLOAT_EQ(ReadingOf(cadence), 70.0f);
    QString version;
    rig.driver.ReadVersion([&](const QString &text) { version = text; });
    // ReadVersion reports through its callback, so the driver is settled before the text is
    // checked.
    SettleDriver(rig.driver);
    EXPECT_EQ(version, QStringLiteral("V2.31"));
    rig.Stop();
}

TEST(EquipmentWire, ErgoSanaShowsOnlyAcknowledgedPower)
{
    TErgoSanaEmulator emulator;
    TRig<TErgoSanaErgometer> rig(emulator.SlavePath());
    ASSERT_TRUE(rig.Start());
    // 7 and 1000 watts are both accepted; in the log 7 is zero-padded to W007 while 1000 goes out
    // as W1000.
    EXPECT_TRUE(Power(rig, 7));
    EXPECT_TRUE(Power(rig, 1000));
    EXPECT_TRUE(rig.Load(TWorkLoad{150.9f, 0, 0, 0, {}}));
    EXPECT_EQ(rig.driver.PowerSetPoint, 150);
    emulator.SetFault(TEquipmentEmulator::Silence, 1);
    // With its second argument true, a failed set-point still leaves 200 in ManualOffset.Watts
    // while PowerSetPoint keeps the last acknowledged 150.
    EXPECT_FALSE(rig.Load(TWorkLoad{200, 0, 0, 0, {}}, true));
    EXPECT_EQ(rig.driver.PowerSetPoint, 150);
    EXPECT_EQ(rig.status, QStringList{"ErgoSana Ergometer did not acknowledge the set-point of 200 watts."});
    EXPECT_FLOAT_EQ(rig.driver.ManualOffset.Watts, 200);
    emulator.SetFault(TEquipmentEmulator::Refuse, 1);
    EXPECT_FALSE(Power(rig, 180));
    EXPECT_EQ(rig.driver.PowerSetPoint, 150);
    // A negative load goes out as W000.
    EXPECT_TRUE(rig.Load(TWorkLoad{-3, 0, 0, 0, {}}));
    emulator.SetCadence(55);
    emulator.SetFault(TEquipmentEmulator::NotANumber, 1);
    // A poll sends only D; the first reply is not a number, so reading index 1 holds 0 and index 2
    // holds the cadence 55.
    rig.Poll();
    rig.Poll();
    EXPECT_FLOAT_EQ(rig.driver.SpeedReadings[1], 0.0f);
    EXPECT_FLOAT_EQ(rig.driver.SpeedReadings[2], 55.0f);
    EXPECT_FLOAT_EQ(rig.driver.LoadReadings[2], 0.0f);
    rig.Stop();
    // "s" is the start command; "F" then "W000" are what Stop sends.
    EXPECT_EQ(RawLog(emulator), QList<QByteArray>({"s\r\n", "W007\r\n", "W1000\r\n", "W150\r\n", "W200\r\n",
                                                    "W180\r\n", "W000\r\n", "D\r\n", "D\r\n", "F\r\n", "W000\r\n"}));
}

TEST(EquipmentWire, SilentErgometerStartIsReported)
{
    TErgoSanaEmulator emulator;
    emulator.SetFault(TEquipmentEmulator::Silence);
    TRig<TErgoSanaErgometer> rig(emulator.SlavePath());
    // A silent start still returns true; only the status tells the user the equipment never
    // answered.
    EXPECT_TRUE(rig.Start());
    EXPECT_EQ(rig.status, QStringList{"ErgoSana Ergometer did not answer the start commands."});
    rig.Stop();

    // A port that does not open leaves the driver idle and says why.
    const QString missing = MissingPortPath();
    TRig<TLodeErgometer> none(missing);
    EXPECT_FALSE(none.Start());
    EXPECT_FALSE(none.driver.PollTimer->isActive());
    // The status text carries the port path as given.
    EXPECT_EQ(none.status, QStringList{"The selected Serial Port (" + missing + ") does not exist."});
}

TEST(EquipmentWire, TreadmillStartStepsAndStop)
{
    TTreadmillEmulator emulator;
    TRig<TTrackmasterTreadmill> rig(emulator.SlavePath());
    emulator.SetFault(TEquipmentEmulator::Silence, 1);
    // One silent reply during start yields the "Command Delay NACK (AA)" status; the first three
    // logged commands (AA, AC, AA) come from the start.
    ASSERT_TRUE(rig.Start());
    EXPECT_EQ(rig.status, QStringList({"Trackmaster Comm Open", "Command Delay NACK (AA)"}));
    rig.status.clear();

    // 10 kph, 2.75 %: speed in tenths of mph, grade to the half percent.
    TTestProtocol kph = OneStepProtocol(false, 0, true, 1, true, 0, 10, 2.75f);
    // 10 kph goes out as A3 0062, the belt is started with A1, and 2.75 % becomes A4 0030.
    EXPECT_TRUE(rig.driver.ApplyProtocolStep(&kph));
    SettleDriver(rig.driver);
    EXPECT_EQ(emulator.SpeedTenths(), 62);
    EXPECT_EQ(emulator.GradeTenths(), 30);
    EXPECT_TRUE(emulator.BeltRunning());

    // rpm is refused: no speed set-point, and the user learns why; the grade still goes out.
    TTestProtocol rpm = OneStepProtocol(false, 0, true, 2, true, 0, 60, 1);
    // The rpm step still returns true; only the grade command A4 0010 is sent.
    EXPECT_TRUE(rig.driver.ApplyProtocolStep(&rpm));
    SettleDriver(rig.driver);
    EXPECT_EQ(emulator.SpeedTenths(), 62);
    EXPECT_EQ(emulator.GradeTenths(), 10);
    EXPECT_EQ(rig.status,
              QStringList{"Trackmaster Treadmill: the protocol's speed is not in mph or kph; no speed set-point sent."});

    // By hand, then a refusal and a silence.
    EXPECT_TRUE(rig.Load(TWorkLoad{0, 4.0f, 2.0f, 0, {}}, true));
    // A manual speed of 4 mph is stored as an offset from the protocol's 6.215 mph, about -2.215.
    EXPECT_NEAR(rig.driver.ManualOffset.Speed, 4.0f - 6.215f, 1e-3);
    rig.status.clear();
    // Refuses only the next A4 command, so SetGrade(5) fails with a NACK text plus the delay NACK,
    // while the earlier commands were answered.
    emulator.SetFault(TEquipmentEmulator::Refuse, 1, Bytes({0xA4}));
    EXPECT_FALSE(AnsweredOk([&](TCommandDone done) { rig.driver.SetGrade(5, std::move(done)); }));
    EXPECT_EQ(rig.status, QStringList({"NACK: Illegal Command", "Command Delay NACK (A4)"}));
    // A poll sends C1 then C2 and reads back the 4 mph and 2 % set by hand.
    rig.Poll();
    EXPECT_FLOAT_EQ(rig.driver.SpeedReadings[1], 4.0f);
    EXPECT_FLOAT_EQ(rig.driver.LoadReadings[1], 2.0f);
    rig.Stop();
    EXPECT_EQ(RawLog(emulator),
              QList<QByteArray>({Bytes({0xAA}), Bytes({0xAC}), Bytes({0xAA}), Bytes({0xA3}, "0062"), Bytes({0xA1}),
                                 Bytes({0xA4}, "0030"), Bytes({0xA4}, "0010"), Bytes({0xA3}, "0040"), Bytes({0xA1}),
                                 Bytes({0xA4}, "0020"), Bytes({0xA4}, "0050"), Bytes({0xC1}), Bytes({0xC2}),
                                 Bytes({0xAA})}));
    // Closed: every command says so.
    rig.status.clear();
    // After Stop the port is closed, so a command fails at once with "Comm Not Open".
    EXPECT_FALSE(AnsweredOk([&](TCommandDone done) { rig.driver.SetSpeed(1, std::move(done)); }));
    EXPECT_EQ(rig.status.first(), QStringLiteral("Comm Not Open"));
}

TEST(EquipmentWire, ErgometerProtocolStepsClampAndSkip)
{
    TLodeEmulator emulator(0);
    TRig<TLodeErgometer> rig(emulator.SlavePath());
    ASSERT_TRUE(rig.Start());
    TTestProtocol watts = OneStepProtocol(true, 0, false, 0, false, 125, 0, 0);
    // The offset drives 125 watts below zero, so the step goes out as SP0 rather than a negative
    // set-point.
    rig.driver.ManualOffset.Watts = -200;
    EXPECT_TRUE(rig.driver.ApplyProtocolStep(&watts));
    SettleDriver(rig.driver);
    TTestProtocol percent = OneStepProtocol(true, 1, false, 0, false, 50, 0, 0);
    // Percent-of-watts steps send nothing to the Lode, and a null protocol returns false; the log
    // shows only start, this one SP0 and Stop.
    EXPECT_TRUE(rig.driver.ApplyProtocolStep(&percent));   // nothing to set in watts
    EXPECT_FALSE(rig.driver.ApplyProtocolStep(nullptr));
    rig.Stop();
    EXPECT_EQ(emulator.Commands(), QList<QByteArray>({"TR", "SP0", "SP0", "MM"}));
}

// Two drivers share one serial connection; whichever starts last becomes its receiver and reopens
// it on its own port name.
TEST(EquipmentPort, StartingDriverTakesThePortOver)
{
    TLodeEmulator lodeEmulator(1);
    TErgoSanaEmulator ergoEmulator;
    TdatSerialConnection port;
    TLodeErgometer lode;
    TErgoSanaErgometer ergo;
    lode.SetComPort(&port);
    ergo.SetComPort(&port);
    lode.DeviceAddress = 1;
    lode.PortName = lodeEmulator.SlavePath();
    ergo.PortName = ergoEmulator.SlavePath();

    // One chained assignment gives both drivers the same quiet-line clock.
    lode.ReplyClock = ergo.ReplyClock = &QuietLineReplyClock();
    ASSERT_TRUE(lode.Start());
    lode.SetPollEnabled(false);
    SettleDriver(lode);
    EXPECT_EQ(port.Receiver(), &lode);
    // The ErgoSana starts on its own port although the Lode's is open, and gets its replies.
    ASSERT_TRUE(ergo.Start());
    ergo.SetPollEnabled(false);
    EXPECT_EQ(port.Receiver(), &ergo);
    EXPECT_EQ(port.Comm().PortName(), ergoEmulator.SlavePath());
    EXPECT_TRUE(AnsweredOk([&](TCommandDone done) { ergo.SetPower(90, std::move(done)); }));
    // The Lode no longer owns the port: its stop sends nothing to the ErgoSana.
    EXPECT_FALSE(lode.IsPortOpen());
    lode.Stop();
    SettleDriver(lode);
    EXPECT_TRUE(ergo.IsPortOpen());
    ergo.Stop();
    SettleDriver(ergo);
    // The Lode log holds only its start; the ErgoSana log holds its start, the 90 watts set-point
    // and its stop.
    EXPECT_EQ(lodeEmulator.Commands(), QList<QByteArray>({"TR", "SP0"}));
    EXPECT_EQ(ergoEmulator.Commands(), QList<QByteArray>({"s", "W090", "F", "W000"}));
}

TEST(EquipmentPort, EndlessReplyLineStaysBounded)
{
    TErgoSanaEmulator emulator;
    TRig<TErgoSanaErgometer> rig(emulator.SlavePath());
    ASSERT_TRUE(rig.Start());
    // A line that never ends, in a command's window, where replies are taken.
    TInterveningClock clock;
    // 5000 bytes with no terminator arrive unasked while Power waits for its reply, then a Z.
    clock.during = [&] { emulator.SendUnasked(QByteArray(5000, 'B') + 'Z'); };
    rig.driver.ReplyClock = &clock;
    Power(rig, 90);
    // The test expects the during hook to be empty once Power returns, showing the hook was
    // reached inside the reply window.
    ASSERT_FALSE(clock.during);
    EXPECT_TRUE(rig.driver.ReplyText.contains('Z'));
    // ReplyText keeps the latest bytes, the Z among them, and stays within kMaxReplyBytes.
    EXPECT_LE(rig.driver.ReplyText.size(), TExerciseDevice::kMaxReplyBytes);
    rig.driver.ReplyClock = &QuietLineReplyClock();
    // The line that never ended is no reply; the next command is answered as usual.
    EXPECT_TRUE(Power(rig, 100));
    rig.Stop();
}

TEST(EquipmentPort, SetPointDuringAPollGoesOutAfterIt)
{
    TLodeEmulator emulator(1);
    TRig<TLodeErgometer> rig(emulator.SlavePath());
    rig.driver.DeviceAddress = 1;
    ASSERT_TRUE(rig.Start());
    TInterveningClock clock;
    rig.driver.ReplyClock = &clock;
    bool acknowledged = false, acknowledgedWhenAsked = true;
    // Runs while the poll's RM waits for its reply; the set-point is queued, and its callback has
    // not fired when SetWorkLoad returns.
    clock.during = [&] {
        rig.driver.SetWorkLoad(TWorkLoad{120, 0, 0, 0, {}}, true, [&](bool ok) { acknowledged = ok; });
        acknowledgedWhenAsked = acknowledged;
    };
    rig.Poll();
    EXPECT_FALSE(acknowledgedWhenAsked);
    EXPECT_TRUE(acknowledged);
    rig.Stop();
    // SP120 goes out only after the whole poll (RM and PM) and before Stop's MM.
    EXPECT_EQ(emulator.Commands(), QList<QByteArray>({"TR", "SP0", "RM", "PM", "SP120", "MM"}));
    EXPECT_EQ(emulator.PowerSetPoint(), 120);
    EXPECT_FALSE(rig.driver.IsPortOpen());
}

// A stop while a poll waits for its held-back reply goes out at once: the poll is dropped,
// sends nothing more, changes no reading and reports nothing; a set-point asked for meanwhile
// is dropped with it. Released there, the driver goes at once and sends nothing more.
template <class Driver, class Emulator>
void StopDuringAHeldPoll(const QByteArray &poll, const QList<QByteArray> &stop, bool release)
{
    // The trace names the poll command and the release case so a failure shows which of the six
    // runs broke.
    SCOPED_TRACE(poll.toHex().toStdString() + (release ? " released" : ""));
    Emulator emulator;
    TdatSerialConnection port;
    // QPointer turns null when Release deletes the driver, which the wait below and the release
    // check depend on.
    QPointer<Driver> driver = new Driver;
    TInterveningClock clock;
    QStringList status;
    driver->SetComPort(&port);
    driver->PortName = emulator.SlavePath();
    driver->ReplyClock = &clock;
    Address(*driver);
    ASSERT_TRUE(driver->Start());
    driver->SetPollEnabled(false);
    SettleDriver(*driver);
    // A poll with no fault armed gives the index and averages the held poll must leave unchanged.
    driver->PollTimerTick();   // one answered poll: the readings to keep
    SettleDriver(*driver);
    const int index = driver->ReadingIndex;
    const float load = driver->AverageLoad, speed = driver->AverageSpeed;
    // Hooked only now, so start and the first poll add no texts and any status seen comes from the
    // stop.
    driver->OnStatus = [&](const QString &text, TStatusKind) { status.append(text); };
    emulator.ClearLog();
    // Holds back the reply to the next poll command only.
    emulator.SetFault(TEquipmentEmulator::Late, 1, poll);
    QList<QByteArray> sentByTheStop;
    // Runs while the poll waits: a set-point is asked for, then Stop, and the first stop command
    // must already be on the line before this returns.
    clock.during = [&] {
        driver->SetWorkLoad(TWorkLoad{150, 4, 2, 0, {}}, true);
        driver->Stop();
        // Out before the stop returns to the event loop: no wait of any kind stands before it.
        emulator.WaitForCommand(stop.first(), 1, 10000);
        sentByTheStop = emulator.Commands();
        if (release)
            driver->Release();
    };
    driver->PollTimerTick();
    // Done once the driver is gone (released) or idle with its port closed; 30 s is the upper
    // bound.
    ASSERT_TRUE(WaitUntil([&] { return driver.isNull() || (driver->Idle() && !driver->IsPortOpen()); }, 30000));
    EXPECT_EQ(sentByTheStop, QList<QByteArray>({poll, stop.first()}));
    EXPECT_EQ(driver.isNull(), release);
    // The held reply is sent only after the stop, so it can answer nothing.
    emulator.ReleaseLate();
    // The stop commands are all there is, the late reply changes nothing.
    EXPECT_TRUE(emulator.WaitForCommand(stop.last(), 1, 10000));
    // A fixed 100 ms pause, the condition never true, so any command sent late would still reach
    // the log.
    WaitUntil([] { return false; }, 100);
    // Only the held poll and the stop commands: the queued set-point was never sent.
    EXPECT_EQ(emulator.Commands(), QList<QByteArray>{poll} + stop);
    EXPECT_TRUE(status.isEmpty()) << status.join('|').toStdString();
    if (release)
        return;
    EXPECT_FALSE(driver->PollTimer->isActive());
    EXPECT_EQ(driver->ReadingIndex, index);
    EXPECT_EQ(driver->AverageLoad, load);
    EXPECT_EQ(driver->AverageSpeed, speed);
    // Not released, so the test deletes the driver itself.
    delete driver.data();
}

TEST(EquipmentPort, StopDuringAPollGoesOutAtOnce)
{
    // Each driver runs once kept and once released inside the window; the stop sequences are MM, F
    // then W000, and AA.
    for (bool release : {false, true}) {
        StopDuringAHeldPoll<TLodeErgometer, TLodeEmulator>("RM", {"MM"}, release);
        StopDuringAHeldPoll<TErgoSanaErgometer, TErgoSanaEmulator>("D", {"F", "W000"}, release);
        StopDuringAHeldPoll<TTrackmasterTreadmill, TTreadmillEmulator>(Bytes({0xC1}), {Bytes({0xAA})}, release);
    }
}

// A released driver goes at once; its port stays.
TEST(EquipmentPort, IdleDriverIsReleasedAtOnce)
{
    TdatSerialConnection port;
    QPointer<TLodeErgometer> driver = new TLodeErgometer;
    driver->SetComPort(&port);
    // An idle driver is deleted at once by Release and leaves the connection with no receiver.
    driver->Release();
    EXPECT_TRUE(driver.isNull());
    EXPECT_EQ(port.Receiver(), nullptr);
}

// The product's own window, on real time: a command that gets no answer in it waits the whole
// window and fails, and a reply that comes after it is not taken for the command. A loaded
// machine can only make the wait longer.
TEST(EquipmentPort, RealReplyWindowTakesNoReplyAfterIt)
{
    TLodeEmulator emulator(1);
    TRig<TLodeErgometer> rig(emulator.SlavePath());
    rig.driver.DeviceAddress = 1;
    ASSERT_TRUE(rig.Start());
    // Uses the real reply window instead of a test clock, so elapsed time is measured for real.
    rig.driver.ReplyClock = &RealReplyClock();
    for (TEquipmentEmulator::Fault fault : {TEquipmentEmulator::Silence, TEquipmentEmulator::Late}) {
        emulator.SetFault(fault, 1);
        QElapsedTimer elapsed;
        elapsed.start();
        EXPECT_FALSE(Power(rig, 90)) << fault;
        // The wait lasts at least kReplyWaitMs for both a silent and a late reply.
        EXPECT_GE(elapsed.elapsed(), TExerciseDevice::kReplyWaitMs) << fault;
    }
    // The late reply does arrive; its command had failed already, and it answers no other.
    emulator.ReleaseLate();
    EXPECT_TRUE(WaitUntil([&] { return emulator.IsLineQuiet(); }, 20000));
    rig.driver.ReplyClock = &QuietLineReplyClock();
    rig.status.clear();
    // The late reply is gone from the line, so the next set-point succeeds with no status.
    EXPECT_TRUE(Power(rig, 95));
    EXPECT_TRUE(rig.status.isEmpty()) << rig.status.join('|').toStdString();
    rig.Stop();
}

// Two polls in a row without a reading make the equipment silent: its workload reads as zero
// (the ErgoSana's set-point too). A poll that brings only some of its readings ends no silence.
// A poll that brings them all first takes the equipment under control again, with the load the
// run is at (it may have been switched off and on); the silence ends with the next whole poll,
// whose readings are then the workload at once. A running driver whose port went away is
// silent as well.
template <class Emulator, class Driver>
void SilenceAndReturn(Emulator &emulator, TRig<Driver> &rig, float watts, float rpm,
                      const QList<QByteArray> &heardAgain, const QByteArray &halfAnswered)
{
    // Five polls with no fault, so the workload read back is the emulator's steady values.
    for (int i = 0; i < 5; ++i)
        rig.Poll();
    auto load = [&] { return rig.driver.GetWorkLoad(); };
    EXPECT_FLOAT_EQ(load().Watts, watts);
    EXPECT_FLOAT_EQ(load().Speed, rpm);

    // Silence is armed without a count; it is expected to hold until NoFault is set below.
    emulator.SetFault(TEquipmentEmulator::Silence);
    rig.Poll();
    EXPECT_FALSE(rig.driver.IsSilent());   // one missed poll is no silence
    EXPECT_FLOAT_EQ(load().Watts, watts);
    rig.Poll();
    EXPECT_TRUE(rig.driver.IsSilent());
    EXPECT_FLOAT_EQ(load().Watts, 0.0f);
    EXPECT_FLOAT_EQ(load().Speed, 0.0f);
    rig.Poll();
    // rig.silences records each change of silence; the third silent poll adds no second entry.
    EXPECT_EQ(rig.silences, QList<bool>{true});

    if (!halfAnswered.isEmpty()) {
        // Count -1 with a command: only that command stays unanswered, so each poll is answered in
        // part.
        emulator.SetFault(TEquipmentEmulator::Silence, -1, halfAnswered);
        rig.Poll();
        rig.Poll();
        EXPECT_TRUE(rig.driver.IsSilent());
        EXPECT_FLOAT_EQ(load().Watts, 0.0f);
    }

    emulator.SetFault(TEquipmentEmulator::NoFault);
    emulator.ClearLog();
    // The first fully answered poll retakes control (for the Lode TR and SP75 after RM and PM),
    // yet the driver is still silent; the second poll ends the silence.
    rig.Poll();
    EXPECT_TRUE(rig.driver.IsSilent());
    rig.Poll();
    EXPECT_FALSE(rig.driver.IsSilent());
    EXPECT_EQ(rig.silences, QList<bool>({true, false}));
    EXPECT_FLOAT_EQ(load().Watts, watts);
    EXPECT_FLOAT_EQ(load().Speed, rpm);
    EXPECT_EQ(emulator.Commands(), heardAgain);

    // The port goes away under the running driver, and does not come back.
    rig.driver.PollTimer->start(3600000);
    // The port name points nowhere and the open connection is closed, so every reopen attempt
    // fails.
    rig.driver.PortName = MissingPortPath();
    rig.port.Comm().Close();
    rig.Poll();
    rig.Poll();
    EXPECT_TRUE(rig.driver.IsSilent());
    EXPECT_FLOAT_EQ(load().Watts, 0.0f);
    rig.Stop();
    // After Stop the driver no longer reports silence.
    EXPECT_FALSE(rig.driver.IsSilent());
}

TEST(EquipmentSilence, SilentEquipmentReadsAsZeroUntilItAnswers)
{
    {
        SCOPED_TRACE("Lode");
        TLodeEmulator emulator(1);
        emulator.SetCadence(60);
        TRig<TLodeErgometer> rig(emulator.SlavePath());
        rig.driver.DeviceAddress = 1;
        ASSERT_TRUE(rig.Start());
        ASSERT_TRUE(rig.Load(TWorkLoad{75, 0, 0, 0, {}}, true));
        // The Lode log after the return: a poll, the retake (TR, SP75), then the next poll.
        SilenceAndReturn(emulator, rig, 75, 60, {"RM", "PM", "TR", "SP75", "RM", "PM"}, "RM");
    }
    {
        SCOPED_TRACE("ErgoSana");
        TErgoSanaEmulator emulator;
        emulator.SetCadence(62);
        TRig<TErgoSanaErgometer> rig(emulator.SlavePath());
        ASSERT_TRUE(rig.Start());
        ASSERT_TRUE(rig.Load(TWorkLoad{75, 0, 0, 0, {}}, true));
        // The ErgoSana retakes with s and W075 between two D polls; no half-answered case is run
        // for it.
        SilenceAndReturn(emulator, rig, 75, 62, {"D", "s", "W075", "D"}, QByteArray());
    }
    {
        // Heard again, the treadmill is only read: no speed and no belt start by itself.
        SCOPED_TRACE("Treadmill");
        TTreadmillEmulator emulator;
        TRig<TTrackmasterTreadmill> rig(emulator.SlavePath());
        ASSERT_TRUE(rig.Start());
        ASSERT_TRUE(rig.Load(TWorkLoad{0, 3.5f, 0, 0, {}}, true));
        const QByteArray speed = Bytes({0xC1}), grade = Bytes({0xC2});
        // The treadmill log after the return holds only two rounds of C1 and C2, with no speed or
        // belt command.
        SilenceAndReturn(emulator, rig, 0, 3.5f, {speed, grade, speed, grade}, grade);
    }
}

// The equipment's adapter is pulled and plugged in again on the same port name, with equipment
// just switched on behind it (out of remote control): the running driver falls silent, opens
// the port again once it is back, sends what it sends a returning equipment (an ergometer is
// taken under control and gets the load the run is at; a treadmill's belt is not started),
// polls, and reads the equipment's workload.
template <class Emulator, class Driver>
void DropoutAndReturn(const TWorkLoad &load, const QList<QByteArray> &retake, const QByteArray &poll,
                      const std::function<bool(Emulator &)> &took, const TWorkLoad &readAfter)
{
    QTemporaryDir dir;
    // A symlink with a fixed name stands in for the port name, so it can be pointed at another
    // emulator, as an adapter plugged in again would be.
    const QString port = dir.filePath(QStringLiteral("equipment"));
    auto first = std::make_unique<Emulator>();
    ASSERT_TRUE(QFile::link(first->SlavePath(), port));
    TRig<Driver> rig(port);
    Address(rig.driver);
    ASSERT_TRUE(rig.driver.Start());
    rig.driver.SetWorkLoad(load, true);
    // Two polls seen before the unplug show the driver runs normally.
    ASSERT_TRUE(WaitUntil([&] { return first->CountCommand(poll) >= 2; }, 20000));

    first->Unplug();
    ASSERT_TRUE(WaitUntil([&] { return rig.driver.IsSilent(); }, 20000));
    // Gone for a while: it stays silent and asks nobody.
    WaitUntil([] { return false; }, 1500);
    EXPECT_TRUE(rig.driver.IsSilent());

    Emulator second;
    // The link is replaced to point at a fresh emulator, which has none of the first one's state.
    QFile::remove(port);
    ASSERT_TRUE(QFile::link(second.SlavePath(), port));
    QElapsedTimer back;
    back.start();
    EXPECT_TRUE(WaitUntil([&] { return !rig.driver.IsSilent(); }, 20000));
    // The driver must be heard again within 5 s of the port's return.
    EXPECT_LT(back.elapsed(), 5000);
    // The retake commands must be the first ones the new emulator sees.
    EXPECT_EQ(second.Commands().mid(0, retake.size()), retake);
    EXPECT_TRUE(second.Commands().contains(poll));
    EXPECT_TRUE(took(second));
    const TWorkLoad now = rig.driver.GetWorkLoad();
    EXPECT_FLOAT_EQ(now.Watts, readAfter.Watts);
    EXPECT_NEAR(now.Grade, readAfter.Grade, 1e-3);
    // Speed is compared only for a driver without HasWatts.
    if (!rig.driver.HasWatts) {
        EXPECT_NEAR(now.Speed, readAfter.Speed, 1e-3);
    }
    EXPECT_EQ(rig.silences, QList<bool>({true, false}));
    rig.Stop();
}

TEST(EquipmentPort, DriverComesBackAfterADropout)
{
    {
        SCOPED_TRACE("Lode");
        // The Lode returns with TR and SP120, and its set-point is 120 again.
        DropoutAndReturn<TLodeEmulator, TLodeErgometer>(TWorkLoad{120, 0, 0, 0, {}}, {"TR", "SP120"}, "RM",
                                                        [](TLodeEmulator &e) { return e.PowerSetPoint() == 120; },
                                                        TWorkLoad{120, 0, 0, 0, {}});
    }
    {
        SCOPED_TRACE("ErgoSana");
        DropoutAndReturn<TErgoSanaEmulator, TErgoSanaErgometer>(
            TWorkLoad{120, 0, 0, 0, {}}, {"s", "W120"}, "D",
            [](TErgoSanaEmulator &e) { return e.PowerSetPoint() == 120; }, TWorkLoad{120, 0, 0, 0, {}});
    }
    {
        // Back with its belt stopped, it is only read: the next step or the trainer sets it.
        SCOPED_TRACE("Treadmill");
        // The treadmill is polled with C1 and C2 only, and its belt stays stopped at speed 0; a
        // default workload is expected back.
        DropoutAndReturn<TTreadmillEmulator, TTrackmasterTreadmill>(
            TWorkLoad{0, 3.5f, 2, 0, {}}, {Bytes({0xC1}), Bytes({0xC2})}, Bytes({0xC1}),
            [](TTreadmillEmulator &e) { return e.SpeedTenths() == 0 && !e.BeltRunning(); }, TWorkLoad());
    }
}
