#include "common/Bytes.h"
#include "common/MemoryTransport.h"
#include "common/QtPrinters.h"
#include "device/TestHost.h"
#include "device/ConnectionCheck.h"
#include "device/SerComm.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

// A device frame as the device would send it (address 'D').
QByteArray DevFrame(char letter, const QByteArray &payload, int length = -1)
{
    QByteArray f;
    f.append(':');
    f.append('D');
    f.append(letter);
    f.append(char(length < 0 ? payload.size() + 6 : length));
    f.append(payload);
    unsigned sum = 0;
    for (char c : f)
        sum += uint8_t(c);
    f.append(char(sum & 0xFF));
    f.append('\r');
    return f;
}

struct LinkFixture : public ::testing::Test {
    TMemoryTransport transport;
    TFakeLinkClock clock;
    TTestHost host;
    TSerialCommunications link{&transport};

    void SetUp() override
    {
        link.SetHost(&host);
        link.SetClock(&clock);
        transport.OpenMem();
    }
    void Feed(const QByteArray &bytes)
    {
        transport.Inject(bytes);
        Settle();
    }
    // Lets queued work (data arrival, work queued by the frame handler) run.
    static void Settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    // Answers each host frame with ACK and, for version and memory requests, a reply.
    void AnswerLikeDevice(QByteArray memory)
    {
        transport.responder = [this, memory](const QByteArray &w) {
            if (w.size() < 6 || w[0] != ':')
                return;
            QByteArray out(1, char(0x06));
            if (w[2] == 'V')
                out += DevFrame('V', Bytes({3, 3, 0, 'H', 'C'}));
            if (w[2] == 'r') {
                const int address = (uint8_t(w[4]) << 16) | (uint8_t(w[5]) << 8) | uint8_t(w[6]);
                const int count = uint8_t(w[7]);
                out += DevFrame('r', w.mid(4, 4) + memory.mid(address, count));
            }
            transport.Inject(out);
        };
    }
};

} // namespace

TEST(DeviceFrames, HostFramesByteForByte)
{
    TPatientInformation test;
    test.TestRecord.Weight_Kg = 700;
    test.TestRecord.Goal_Weight_Kg = 650;
    test.TestRecord.Height_Cm = 178;
    test.TestRecord.Age = 40;
    test.TestRecord.Gender = 1;
    test.TestRecord.Test_Type = 3;
    const QByteArray block = BuildStartTestBlock(test);
    EXPECT_EQ(block, Bytes({0x00, 0x9A, 0x46, 0x28, 0x01, 0x03, 0x00, 0x00, 0x8F, 0x00, 0x8C, 0x00, 0x82, 0xB2}));

    struct Row {
        const char *name;
        std::function<void(TSerialCommunications &)> send;
        QByteArray expected;
    };
    const QList<Row> rows = {
        {"ping reply", [](TSerialCommunications &l) { l.SendPingReply(); },
         Bytes({0x3A, 0x41, 0x50, 0x07, 0x43, 0x15, 0x0D})},
        {"connection check", [](TSerialCommunications &l) { l.SendConnectionCheck(); },
         Bytes({0x3A, 0x41, 0x56, 0x07, 0x2A, 0x02, 0x0D})},
        {"key 3", [](TSerialCommunications &l) { l.SendDeviceKey(3); },
         Bytes({0x3A, 0x41, 0x64, 0x08, 0x03, 0x03, 0xED, 0x0D})},
        {"key 9", [](TSerialCommunications &l) { l.SendDeviceKey(9); },
         Bytes({0x3A, 0x41, 0x64, 0x08, 0x03, 0x09, 0xF3, 0x0D})},
        {"start test", [&](TSerialCommunications &l) { l.SendStartTest(block); },
         Bytes({0x3A, 0x41, 0x51, 0x14}) + block + Bytes({0x3B, 0x0D})},
        {"memory read", [](TSerialCommunications &l) { uint8_t d[4]; l.ReadDeviceMemory(65000, 4, d); },
         Bytes({0x3A, 0x41, 0x72, 0x0B, 0x00, 0xFD, 0xE8, 0x04, 0x43, 0x24, 0x0D})},
    };
    for (const Row &row : rows) {
        TMemoryTransport transport;
        TFakeLinkClock clock;
        TSerialCommunications link(&transport);
        link.SetClock(&clock);
        transport.OpenMem();
        transport.responder = [&](const QByteArray &w) {
            if (w.startsWith(':'))
                transport.Inject(QByteArray(1, char(0x06)));
        };
        row.send(link);
        ASSERT_FALSE(transport.written.isEmpty()) << row.name;
        EXPECT_EQ(transport.written.first(), row.expected) << row.name;
    }
}

TEST_F(LinkFixture, ParserHandlesSplitCorruptAndHostileInput)
{
    const QByteArray sample = DevFrame('J', Bytes({0, 5, 0x03, 0xE8, 0, 120, 0x09, 0xC4, 2, 1}));
    QByteArray bad = sample;
    bad[6] = char(bad[6] ^ 0x01);   // payload changed, checksum no longer fits
    struct Row {
        const char *name;
        QList<QByteArray> chunks;
        int samples;
    };
    const QList<Row> rows = {
        {"split in three after noise", {QByteArray("\x01\x02zz"), sample.left(3), sample.mid(3, 5), sample.mid(8)}, 1},
        {"bad checksum then good", {bad + sample}, 1},
        {"zero length header", {QByteArray(":DJ\x00", 4) + sample}, 1},
        {"length below a frame", {QByteArray(":DJ\x03", 4) + sample}, 1},
        {"impossible length", {QByteArray(":DJ\xC8", 4) + QByteArray(10, 'x') + sample}, 1},
        {"address zero dropped", {QByteArray(sample).replace(1, 1, QByteArray(1, '\0'))}, 0},
        {"many frames at once", {sample.repeated(30)}, 30},
    };
    for (const Row &row : rows) {
        host.samples.clear();
        for (const QByteArray &c : row.chunks)
            Feed(c);
        EXPECT_EQ(host.samples.size(), row.samples) << row.name;
        EXPECT_LT(link.BufferedCount(), 6) << row.name;
    }
    // The address-zero row needs its own checksum to be right to prove the drop.
    QByteArray zeroAddress = sample;
    zeroAddress[1] = 0;
    unsigned sum = 0;
    for (int i = 0; i < zeroAddress.size() - 2; ++i)
        sum += uint8_t(zeroAddress[i]);
    zeroAddress[zeroAddress.size() - 2] = char(sum);
    host.samples.clear();
    Feed(zeroAddress + sample);
    EXPECT_EQ(host.samples.size(), 1);
}

TEST_F(LinkFixture, AckAndNakBytesSetTheFlags)
{
    Feed(QByteArray(1, char(0x15)));
    EXPECT_TRUE(link.NakFlag());
    EXPECT_FALSE(link.AckFlag());
    Feed(QByteArray("xx\x06", 3));
    EXPECT_TRUE(link.AckFlag());
    EXPECT_FALSE(link.NakFlag());
}

TEST_F(LinkFixture, SampleFramesFillTheSample)
{
    struct Row {
        QByteArray payload;
        int index, vo2, hr, veVo2, vco2, feo2, feco2, veVco2, ve;
    };
    const QList<Row> rows = {
        {Bytes({0, 5, 0x03, 0xE8, 0, 120, 0x09, 0xC4, 2, 1}), 5, 1000, 120, 2500, 0, 0, 0, 0, 250},
        {Bytes({0, 7, 0, 100, 0, 90, 0, 149, 2, 1}), 7, 100, 90, 149, 0, 0, 0, 0, 1},
        {Bytes({0, 1, 0x03, 0xE8, 0, 130, 0x09, 0xC4, 3, 2, 0x03, 0x84, 0x07, 0xD0, 0x01, 0x90, 0x0B, 0xB8}),
         1, 1000, 130, 2500, 900, 2000, 400, 3000, 250},
    };
    for (const Row &row : rows) {
        host.samples.clear();
        Feed(DevFrame('J', row.payload));
        ASSERT_EQ(host.samples.size(), 1);
        const T15SecDataSample &s = host.samples.first();
        EXPECT_EQ(host.sampleIndexes.last(), row.index);
        EXPECT_EQ(s.VO2, row.vo2);
        EXPECT_EQ(s.HR, row.hr);
        EXPECT_EQ(s.VeVO2, row.veVo2);
        EXPECT_EQ(s.VCO2, row.vco2);
        EXPECT_EQ(s.FeO2, row.feo2);
        EXPECT_EQ(s.FeCO2, row.feco2);
        EXPECT_EQ(s.VeVCO2, row.veVco2);
        EXPECT_EQ(s.VE, row.ve);
    }
    // A frame too short for the six values is not read past its end.
    host.samples.clear();
    Feed(DevFrame('J', Bytes({0, 1, 0, 2})));
    EXPECT_TRUE(host.samples.isEmpty());
}

TEST_F(LinkFixture, StateFrameCallsScreenTimeAndHeartRateInOrder)
{
    Feed(DevFrame('g', Bytes({0, 0, 0x05, 0xDC, 0, 75, 2, 23})));
    EXPECT_EQ(host.calls, QStringList({"OnDeviceScreenChanged 23 2", "OnElapsedTime 75", "OnHeartRateReading 1500"}));
}

TEST_F(LinkFixture, StatusFramesLogAndSetTheStatusBar)
{
    struct Row {
        int code;
        int panel;
        QString text;
    };
    const QList<Row> rows = {
        {1, 0, "Calibrating:  Please Wait."},
        {2, 0, "Test Started:  Waiting for First Breath."},
        {3, 2, "Anaerobic Threshold Detected."},
        {4, 0, "The Pulsavo is trying to print, please wait."},
        {5, 1, "Recovery Mode"},
    };
    for (const Row &row : rows) {
        host.log.clear();
        Feed(DevFrame('S', Bytes({row.code})));
        EXPECT_EQ(host.log, QStringList({QStringLiteral("Status Update: %1").arg(row.code)}));
        EXPECT_EQ(host.status[row.panel], row.text) << row.code;
    }
    host.test.TestRecord.Test_Type = ttRMR;
    Feed(DevFrame('S', Bytes({3})));
    EXPECT_EQ(host.status[2], QString());

    // Code 6 without a running test, and codes 0 and 7 and above, only log.
    host.calls.clear();
    host.log.clear();
    for (int code : {6, 0, 7, 255})
        Feed(DevFrame('S', Bytes({code})));
    Settle();
    EXPECT_EQ(host.log, QStringList({"Status Update: 6", "Status Update: 0", "Status Update: 7", "Status Update: 255"}));
    EXPECT_TRUE(host.calls.isEmpty());
}

TEST_F(LinkFixture, EndOfTestRunsAfterTheFrameAndOnlyOnce)
{
    host.running = true;
    host.loadDownloadedTest = [&](int) {
        host.running = false;
        return 1;
    };
    // Two status frames in one arrival: one download.
    Feed(DevFrame('S', Bytes({6})) + DevFrame('S', Bytes({6})));
    Settle();
    EXPECT_EQ(host.calls, QStringList({"OnExerciseModeEnded", "EndCurrentMode 0 End the current exercise mode.",
                                       "LoadDownloadedTest 0", "ShowLoadedTest 1", "SaveDataBase"}));
    EXPECT_EQ(host.log, QStringList({"Status Update: 6", "Status Update: 6", "Downloading File Now", "Saving File Now",
                                     "Saving Complete"}));
    EXPECT_EQ(host.stored.size(), 1);
}

TEST_F(LinkFixture, EndOfTestWithAFailedReadStoresNothing)
{
    host.running = true;
    host.loadDownloadedTest = [&](int) {
        host.running = false;
        return 0;
    };
    Feed(DevFrame('S', Bytes({6})));
    Settle();
    EXPECT_TRUE(host.stored.isEmpty());
    EXPECT_FALSE(host.log.contains("Saving Complete"));
    EXPECT_FALSE(host.calls.contains("ShowLoadedTest 1"));
    // The window keeps the live samples and says so.
    EXPECT_EQ(host.calls.last(), "OnLiveRunLost");
    EXPECT_EQ(host.log.last(), "Download Failed");
}

TEST_F(LinkFixture, VersionRepliesSetCO2ModeOnlyWhenComplete)
{
    struct Row {
        QByteArray payload;
        bool co2Before;
        bool co2After;
        bool changed;
        bool reply;
        QString text;
    };
    const QList<Row> rows = {
        {Bytes({3, 3, 0, 'H', 'C'}), false, true, true, true, "3.03.00"},
        {Bytes({3, 2, 0, 'H', 'C'}), true, true, false, true, "3.02.00"},
        {Bytes({3, 2, 0, 'H'}), true, false, true, true, "3.02.00"},
        {Bytes({10, 3, 5, 'X', 'Y'}), true, false, true, true, "10.03.05"},
        {Bytes({3}), true, true, false, false, ""},
        {Bytes({3, 2}), true, true, false, true, "3.02.00"},
        {Bytes({3, 2, 1}), true, true, false, true, "3.02.01"},
    };
    for (const Row &row : rows) {
        host.co2 = row.co2Before;
        host.calls.clear();
        transport.responder = [&](const QByteArray &w) {
            if (w.startsWith(':'))
                transport.Inject(QByteArray(1, char(0x06)) + DevFrame('V', row.payload));
        };
        EXPECT_EQ(link.GetVersionText(true), row.text) << row.text.toStdString();
        EXPECT_EQ(host.co2, row.co2After);
        EXPECT_EQ(!host.calls.isEmpty(), row.changed);
        if (row.changed) {
            EXPECT_EQ(host.calls.first(), QStringLiteral("SetCO2Mode %1 1").arg(row.co2After));
        }
        if (!row.reply) {
            EXPECT_EQ(link.VersionMajor(), 0);
        }
    }
}

TEST_F(LinkFixture, UnansweredFramesAreSentFourTimesAndLogged)
{
    struct Row {
        QByteArray answer;
        QString logged;
    };
    const QList<Row> rows = {{QByteArray(1, char(0x15)), "Nack_Recieved [Q]"}, {QByteArray(), "No Response Recieved [Q]"}};
    for (const Row &row : rows) {
        transport.written.clear();
        host.log.clear();
        clock.elapsedMs = 0;
        transport.responder = [&](const QByteArray &w) {
            if (w.startsWith(':') && !row.answer.isEmpty())
                transport.Inject(row.answer);
        };
        EXPECT_EQ(link.SendStartTest(QByteArray(14, '\0')), 0);
        int frames = 0, blanks = 0;
        for (const QByteArray &w : transport.written) {
            if (w.startsWith(':'))
                ++frames;
            if (w == "     ")
                ++blanks;
        }
        EXPECT_EQ(frames, 4);
        EXPECT_EQ(blanks, 4);
        EXPECT_EQ(host.log, QStringList({row.logged}));
        EXPECT_EQ(clock.elapsedMs, row.answer.isEmpty() ? 4 * (500 + 250) : 4 * 250);
    }
    // Without the ACK wait a frame counts as sent even when nothing answers.
    transport.responder = nullptr;
    EXPECT_EQ(link.SendFrame('d', 8, Bytes({3, 3}), false), 1);
}

TEST_F(LinkFixture, NakThenAckIsAcknowledged)
{
    int sent = 0;
    transport.responder = [&](const QByteArray &w) {
        if (w.startsWith(':'))
            transport.Inject(QByteArray(1, char(++sent < 3 ? 0x15 : 0x06)));
    };
    EXPECT_EQ(link.SendStartTest(QByteArray(14, '\0')), 1);
    EXPECT_EQ(sent, 3);
    EXPECT_TRUE(host.log.isEmpty());
}

TEST_F(LinkFixture, MemoryReadsInPiecesOfTwentyFive)
{
    QByteArray memory(4000, '\0');
    for (int i = 0; i < memory.size(); ++i)
        memory[i] = char(i * 7 + 3);
    AnswerLikeDevice(memory);
    struct Row {
        int length;
        int requests;
    };
    for (const Row &row : QList<Row>{{0, 0}, {1, 1}, {25, 1}, {50, 2}, {51, 3}, {1500, 60}, {2500, 100}}) {
        transport.written.clear();
        QByteArray dest(row.length, '\0');
        EXPECT_TRUE(link.ReadDeviceBlock(1000, row.length, reinterpret_cast<uint8_t *>(dest.data())));
        EXPECT_EQ(transport.written.size(), row.requests) << row.length;
        EXPECT_EQ(dest, memory.mid(1000, row.length));
    }
    EXPECT_EQ(link.ReadDeviceWord(1000), uint16_t((uint8_t(memory[1000]) << 8) | uint8_t(memory[1001])));
    uint8_t none = 9;
    EXPECT_TRUE(link.ReadDeviceMemory(5, 0, &none));
}

TEST_F(LinkFixture, FailedReadsReportFailureAndStopTheBlock)
{
    // The device answers the first two pieces, then falls silent.
    int reads = 0;
    transport.responder = [&](const QByteArray &w) {
        if (!w.startsWith(':') || w[2] != 'r' || ++reads > 2)
            return;
        transport.Inject(QByteArray(1, char(0x06)) + DevFrame('r', w.mid(4, 4) + QByteArray(uint8_t(w[7]), 'x')));
    };
    QByteArray dest(100, '?');
    EXPECT_FALSE(link.ReadDeviceBlock(0, 100, reinterpret_cast<uint8_t *>(dest.data())));
    EXPECT_EQ(dest, QByteArray(50, 'x') + QByteArray(50, '\0'));
    EXPECT_EQ(reads, 3 + 15);   // the third piece had four requests of four sendings each
    EXPECT_EQ(link.ReadDeviceByte(3), 255);
    EXPECT_EQ(link.ReadDeviceWord(3), 0xFFFF);
    EXPECT_EQ(link.ReadDeviceLong(3), -1);
    uint16_t w = 0;
    EXPECT_FALSE(link.TryReadDeviceWord(3, w));
}

TEST_F(LinkFixture, MemoryRepliesMustMatchTheRequest)
{
    struct Row {
        const char *name;
        std::function<QByteArray(const QByteArray &)> reply;
    };
    const QList<Row> rows = {
        {"wrong address", [](const QByteArray &w) { return DevFrame('r', Bytes({0, 0, 9, 2, 1, 2})); }},
        {"fewer bytes", [](const QByteArray &w) { return DevFrame('r', w.mid(4, 3) + Bytes({2, 1})); }},
        {"count beyond length", [](const QByteArray &w) { return DevFrame('r', w.mid(4, 3) + Bytes({30, 1, 2})); }},
        {"count above 25", [](const QByteArray &w) { return DevFrame('r', w.mid(4, 3) + Bytes({26}) + QByteArray(26, 'z')); }},
    };
    for (const Row &row : rows) {
        transport.responder = [&](const QByteArray &w) {
            if (w.startsWith(':'))
                transport.Inject(QByteArray(1, char(0x06)) + row.reply(w));
        };
        uint8_t dest[2] = {7, 7};
        EXPECT_FALSE(link.ReadDeviceMemory(4, 2, dest)) << row.name;
        EXPECT_EQ(dest[0], 0) << row.name;
    }
}

TEST_F(LinkFixture, ClosedPortFailsAtOnce)
{
    transport.Close();
    EXPECT_EQ(link.GetVersionText(true), QString());
    uint8_t d[2];
    EXPECT_FALSE(link.ReadDeviceMemory(70, 2, d));
    EXPECT_EQ(link.GetDeviceSerialNumber(), 0);
    EXPECT_TRUE(transport.written.isEmpty());
    EXPECT_EQ(clock.elapsedMs, 2 * 4 * 250);   // only the pauses between the sendings
}

TEST_F(LinkFixture, SerialNumberIsTheLeadingNumberOfTheTenBytes)
{
    struct Row {
        QByteArray text;
        int number;
    };
    for (const Row &row : QList<Row>{{"12345     ", 12345}, {"00042ABCDE", 42}, {"SN12345   ", 0}, {"9999999999", 0},
                                     {"1234567890", 1234567890}}) {
        QByteArray memory(100, '\0');
        memory.replace(70, 10, row.text);
        AnswerLikeDevice(memory);
        EXPECT_EQ(link.GetDeviceSerialNumber(), row.number) << row.text.constData();
    }
    QByteArray memory(100, '\0');
    memory[2] = 'R';
    AnswerLikeDevice(memory);
    EXPECT_TRUE(link.IsDeviceRMRMode());
}

TEST_F(LinkFixture, RingHoldsTwoHundredFortyNineBytes)
{
    for (int i = 0; i < 249; ++i)
        EXPECT_TRUE(link.PushByte(uint8_t(i)));
    EXPECT_FALSE(link.PushByte(0xEE));
    EXPECT_EQ(link.BufferedCount(), 249);
    EXPECT_EQ(link.PeekByte(248), 248);
    EXPECT_EQ(link.PeekByte(249), 0);
    EXPECT_EQ(link.PopByte(), 0);
    EXPECT_TRUE(link.PushByte(0xEE));
    EXPECT_EQ(link.PeekByte(248), 0xEE);   // wrapped into slot 0
}

TEST_F(LinkFixture, ConnectionCheckShowsTheSerialNumberAfterADisconnection)
{
    QByteArray memory(100, '\0');
    memory.replace(70, 10, "777       ");
    AnswerLikeDevice(memory);
    TConnectionCheck check(link, host);
    host.onConnected = [&] { check.OnDeviceConnected(); };

    check.Tick(false);
    Settle();
    EXPECT_EQ(host.status[1], "Connected (777)");

    host.status[1] = "unchanged";
    check.Tick(false);
    Settle();
    EXPECT_EQ(host.status[1], "unchanged");

    // Unanswered: "Disconnected" on the next tick, the serial number again on the next answer.
    auto answer = transport.responder;
    transport.responder = nullptr;
    check.Tick(false);
    check.Tick(false);
    EXPECT_EQ(host.status[1], "Disconnected");
    transport.responder = answer;
    check.Tick(false);
    Settle();
    EXPECT_EQ(host.status[1], "Connected (777)");

    // Nothing while a test runs or the window closes.
    host.status[1].clear();
    transport.responder = nullptr;
    host.running = true;
    check.Tick(false);
    check.Tick(false);
    host.running = false;
    check.Tick(true);
    EXPECT_EQ(host.status[1], QString());
}

TEST_F(LinkFixture, PingIsAnsweredAfterTheBoxCloses)
{
    bool replyBeforeBox = false;
    host.onInformation = [&](const QString &) {
        for (const QByteArray &w : transport.written)
            replyBeforeBox |= w.size() > 2 && w[2] == 'P';
    };
    Feed(DevFrame('P', QByteArray()));
    Settle();
    EXPECT_EQ(host.information, QStringList({"Ping Recieved"}));
    EXPECT_FALSE(replyBeforeBox);
    ASSERT_EQ(transport.written.size(), 1);
    EXPECT_EQ(transport.written.first(), Bytes({0x3A, 0x41, 0x50, 0x07, 0x43, 0x15, 0x0D}));
}
