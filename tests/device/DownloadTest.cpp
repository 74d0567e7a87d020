#include "common/DeviceEmulator.h"
#include "common/MemoryTransport.h"
#include "common/QtPrinters.h"
#include "device/SerComm.h"
#include "device/StoredTestDownload.h"
#include "device/TestHost.h"
#include "common/WaitUntil.h"
#include "common/TempProgramFolder.h"
#include "platform/core/DateTime.h"
#include "records/TarvexDataModule.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

const QString NotResponding = QString::fromLatin1(DeviceTexts::NotResponding);

// The link on the emulator's line, with the real download behind the host's LoadDownloadedTest.
template <class Host>
struct TDownloadRig : public ::testing::Test {
    TDeviceEmulator emulator;
    Host host;
    TSerialCommunications link;
    TQuietLineLinkClock clock{link};
    TStoredTestDownload download{link, host};

    void SetUp() override
    {
        ASSERT_TRUE(emulator.IsValid());
        link.SetHost(&host);
        link.SetClock(&clock);
        host.loadDownloadedTest = [this](int n) { return download.LoadDownloadedTest(n); };
        emulator.SetSerialNumber("4711");
        ASSERT_EQ(link.OpenPort(emulator.SlavePath(), 19200), 1);
    }
};

struct DownloadFixture : public TDownloadRig<TTestHost> {
    // Three stored tests, newest (id 12) last; the ring wraps between them.
    void StoreThree(int recordSize)
    {
        emulator.StoreTests({StoredTestRecord(10, 3, true), StoredTestRecord(11, 4, false), StoredTestRecord(12, 2, true)}, recordSize, 100000, 40, 1);
    }
};

// The test host keeping its tests in the program's database, as the window does.
struct TDataBaseHost : public TTestHost {
    int FindInDataBase(const TPatientInformation &t, bool wantKey) override { return t.FindInDataBase(wantKey); }
    void TakeStoredTestKey(TPatientInformation &t) override { t.TakeStoredTestKey(); }
    bool SaveToDataBase(TPatientInformation &t) override { return t.SaveToDataBase(); }
};

struct DataBaseDownloadFixture : public TDownloadRig<TDataBaseHost> {
    TempProgramFolder folder;

    void SetUp() override
    {
        ASSERT_TRUE(DBase->OpenProgramDataBase());
        TDownloadRig::SetUp();
    }
    void TearDown() override { DBase->Close(); }
    static int Copies(const char *testIdKey)
    {
        return DBase->Exec(QStringLiteral("select count(*) from TEST_RESULTS where TESTIDKEY = ?;"), true,
                           {QString::fromLatin1(testIdKey)});
    }
};

} // namespace

TEST_F(DownloadFixture, LayoutFollowsTheFirmwareVersion)
{
    struct Row {
        int major, minor, patch;
        int recordSize;
    };
    for (const Row &row : QList<Row>{{3, 2, 0, 2500}, {3, 2, 1, 1500}, {3, 2, 99, 1500}, {3, 3, 0, 2500}, {2, 0, 0, 2500}}) {
        emulator.SetVersion(uint8_t(row.major), uint8_t(row.minor), uint8_t(row.patch), "HC");
        StoreThree(row.recordSize);
        host.test.Clear();
        host.test.RZVer = link.GetVersionText(true);
        ASSERT_EQ(download.LoadDownloadedTest(1), 1) << row.recordSize;
        const TPulsavoTestRecord &t = host.test.TestRecord;
        EXPECT_EQ(t.Test_ID, 11);
        EXPECT_EQ(t.Test_Type, 4);
        EXPECT_EQ(t.Serial_Num, 4711);
        EXPECT_EQ(t.Timed_15_Second_Data[11].VO2, 1110);
        EXPECT_EQ(t.Timed_15_Second_Data[11].HR, 101);
        EXPECT_FALSE(host.co2);   // record 11 has no CO2 samples
        EXPECT_EQ(t.Activity_Fact, 1);
        EXPECT_TRUE(host.loaded);
        EXPECT_NE(host.test.DateTime, 0.0);
    }
    // Below 2.00 nothing is read and the test keeps its values.
    emulator.ClearReceived();
    host.test.RZVer = "1.09.00";
    host.test.TestRecord.Test_ID = 99;
    EXPECT_EQ(download.LoadDownloadedTest(0), 1);
    EXPECT_EQ(host.test.TestRecord.Test_ID, 99);
    EXPECT_EQ(emulator.CountReceived('r'), 0);
}

TEST_F(DownloadFixture, TheRingHeaderIsTakenAsTheDeviceGivesIt)
{
    // Only a failed read stops the reader; an odd header still addresses the newest record.
    struct Row {
        uint16_t ringSize, newest;
    };
    for (const Row &row : QList<Row>{{5, 7}, {0, 0}}) {
        emulator.StoreTests({StoredTestRecord(uint16_t(30 + row.newest), 2, false)}, 2500, 100000, row.ringSize,
                            row.newest);
        host.test.Clear();
        host.test.RZVer = link.GetVersionText(true);
        ASSERT_EQ(download.LoadDownloadedTest(0), 1) << row.ringSize;
        EXPECT_EQ(host.test.TestRecord.Test_ID, 30 + row.newest) << row.ringSize;
    }
}

TEST_F(DownloadFixture, RetrieveTestLoadsTheChosenRecord)
{
    StoreThree(2500);
    host.loaded = true;
    host.selectedRecord = 2;   // two back from the newest: test 10
    download.RetrieveTest();
    EXPECT_TRUE(host.errors.isEmpty()) << host.errors.join("|").toStdString();
    EXPECT_EQ(host.calls.first(), "CloseDataBase");
    EXPECT_TRUE(host.calls.contains("SelectRecordNumber 12 3"));
    EXPECT_EQ(host.test.TestRecord.Test_ID, 10);
    EXPECT_EQ(host.test.TestRecord.Test_Type, 3);
    EXPECT_TRUE(host.co2);
    EXPECT_TRUE(host.modified);
    EXPECT_EQ(host.test.RZVer, "3.03.00");
    EXPECT_EQ(host.calls.mid(host.calls.indexOf("ShowLoadedTest 1") + 1), QStringList({"SetDisplayMode 11"}));
    EXPECT_TRUE(host.stored.isEmpty());

    // Cancel in the dialog loads nothing.
    host.calls.clear();
    host.selectedRecord = -1;
    download.RetrieveTest();
    EXPECT_FALSE(host.calls.contains("ShowLoadedTest 1"));
}

TEST_F(DownloadFixture, RetrieveAllTestsStoresEachOnceAndAsksAboutDuplicates)
{
    emulator.SetVersion(3, 2, 5, "H");
    StoreThree(1500);
    download.RetrieveAllTests();
    EXPECT_EQ(host.questions, QStringList({"Download and add 3 tests to database?"}));
    ASSERT_EQ(host.stored.size(), 3);
    EXPECT_EQ(host.stored[0].TestRecord.Test_ID, 12);   // newest first
    EXPECT_EQ(host.stored[2].TestRecord.Test_ID, 10);
    EXPECT_EQ(host.stored[1].TestRecord.Test_Type, 4);
    EXPECT_EQ(host.information, QStringList({"Success:  All tests downloaded."}));
    EXPECT_EQ(host.status[0], "Done");
    EXPECT_FALSE(host.loaded);   // the emptied test is not left open and modified
    EXPECT_FALSE(host.modified);

    // Again: the first duplicate is answered No (a second row), then Yes to All overwrites the rest.
    host.questions.clear();
    host.information.clear();
    host.overwriteAnswers = {TDeviceLinkHost::AnswerNo, TDeviceLinkHost::AnswerYesToAll};
    download.RetrieveAllTests();
    EXPECT_EQ(host.questions, QStringList({"Download and add 3 tests to database?", "Record 4711-000012 alread exists. Overwrite?",
                                           "Record 4711-000011 alread exists. Overwrite?"}));
    EXPECT_EQ(host.overwriteSeveral, QList<bool>({true, true}));
    EXPECT_EQ(host.stored.size(), 4);
    EXPECT_EQ(host.overwrites, 2);

    // Cancel stops; what was stored stays, and no success is claimed.
    host.information.clear();
    host.overwriteAnswers = {TDeviceLinkHost::AnswerCancel};
    download.RetrieveAllTests();
    EXPECT_EQ(host.stored.size(), 4);
    EXPECT_TRUE(host.information.isEmpty());

    // OK/Cancel question answered Cancel: nothing read.
    host.confirmAnswer = false;
    emulator.ClearReceived();
    download.RetrieveAllTests();
    EXPECT_EQ(emulator.CountReceived('r'), 1);
}

TEST_F(DownloadFixture, AnOpenTestTheUserKeepsIsNotOverwritten)
{
    StoreThree(2500);
    host.loaded = true;
    host.keepOpenTest = true;
    host.test.TestRecord.Test_ID = 555;
    download.RetrieveTest();
    download.RetrieveAllTests();
    EXPECT_EQ(host.test.TestRecord.Test_ID, 555);
    EXPECT_EQ(emulator.CountReceived('V'), 0);
    EXPECT_TRUE(host.stored.isEmpty());
}

TEST_F(DownloadFixture, SingleStoredDuplicateOffersYesNoCancel)
{
    emulator.StoreTests({StoredTestRecord(5, 2, false)}, 2500, 70000, 65, 0);
    download.RetrieveAllTests();
    host.overwriteAnswers = {TDeviceLinkHost::AnswerYes};
    download.RetrieveAllTests();
    EXPECT_EQ(host.overwriteSeveral, QList<bool>({false}));
    EXPECT_EQ(host.stored.size(), 1);
    EXPECT_EQ(host.overwrites, 1);
}

TEST_F(DownloadFixture, DevicesThatCannotBeReadGiveTheirMessages)
{
    struct Row {
        const char *name;
        std::function<void()> setUp;
        QString error;
    };
    const QList<Row> rows = {
        {"silent", [&] { emulator.SetFault(TDeviceEmulator::Silence); }, NotResponding},
        {"naks", [&] { emulator.SetFault(TDeviceEmulator::Nak); }, NotResponding},
        {"3.01.99", [&] { emulator.SetVersion(3, 1, 99, "HC"); }, TStoredTestDownload::FirmwareText},
        {"3.04.00", [&] { emulator.SetVersion(3, 4, 0, "HC"); }, TStoredTestDownload::FirmwareText},
        {"no tests", [&] { emulator.StoreTests({}, 2500, 70000, 65, 0); }, TStoredTestDownload::NoTestsText},
        {"66 tests", [&] { emulator.WriteWord(65014, 66); }, NotResponding},
    };
    for (const Row &row : rows) {
        StoreThree(2500);
        emulator.SetVersion(3, 3, 0, "HC");
        emulator.SetFault(TDeviceEmulator::NoFault, 0);
        row.setUp();
        for (int command = 0; command < 2; ++command) {
            host.errors.clear();
            host.information.clear();
            if (command == 0)
                download.RetrieveTest();
            else
                download.RetrieveAllTests();
            EXPECT_EQ(host.errors, QStringList({row.error})) << row.name << " " << command;
            EXPECT_TRUE(host.information.isEmpty()) << row.name;
        }
        EXPECT_TRUE(host.stored.isEmpty()) << row.name;
    }
}

TEST(DownloadFailures, ARecordThatStopsHalfWayIsNeitherStoredNorASuccess)
{
    // The device answers the header and the first records, then falls silent mid-record.
    TMemoryTransport transport;
    TFakeLinkClock clock;
    TTestHost host;
    TSerialCommunications link(&transport);
    TStoredTestDownload download(link, host);
    link.SetHost(&host);
    link.SetClock(&clock);
    host.loadDownloadedTest = [&](int n) { return download.LoadDownloadedTest(n); };
    transport.OpenMem();
    QByteArray memory(300000, '\0');
    auto put = [&](int address, const QByteArray &bytes) { memory.replace(address, bytes.size(), bytes); };
    put(70, "31        ");
    put(65000, QByteArray("\x00\x01\x86\xA0", 4));   // ring base 100000
    put(65004, QByteArray("\x00\x0A", 2));           // 10 records
    put(65012, QByteArray("\x00\x01", 2));           // newest index 1
    put(65014, QByteArray("\x00\x02", 2));           // 2 stored
    put(100000, EncodeEmuRecord(StoredTestRecord(1, 2, true), 2500));
    put(102500, EncodeEmuRecord(StoredTestRecord(2, 2, true), 2500));
    int reads = 0;
    int silentAfter = 1000;
    transport.responder = [&](const QByteArray &w) {
        if (w.size() < 6 || w[0] != ':')
            return;
        QByteArray reply;
        if (w[2] == 'V')
            reply = TDeviceEmulator::DeviceFrame('V', QByteArray("\x03\x03\x00HC", 5));
        if (w[2] == 'r') {
            if (++reads > silentAfter)
                return;
            const int address = (uint8_t(w[4]) << 16) | (uint8_t(w[5]) << 8) | uint8_t(w[6]);
            reply = TDeviceEmulator::DeviceFrame('r', w.mid(4, 4) + memory.mid(address, uint8_t(w[7])));
        }
        transport.Inject(QByteArray(1, char(0x06)) + reply);
    };
    // Retrieve All Tests: the first record comes whole, the second stops half-way.
    silentAfter = 3 + 4 + 1 + 100 + 4 + 1 + 50;
    download.RetrieveAllTests();
    EXPECT_EQ(host.stored.size(), 1);
    EXPECT_EQ(host.errors, QStringList({NotResponding + "\nRec 2 of 2 was not downloaded; the records before it are stored."}));
    EXPECT_TRUE(host.information.isEmpty());
    EXPECT_FALSE(host.loaded);
    EXPECT_FALSE(host.modified);
    EXPECT_EQ(host.calls.last(), "RefreshMenus");
    // The read stopped at the first piece that failed its four requests.
    EXPECT_EQ(reads, silentAfter + 16);

    // The end of a live test with a failed read: nothing read is shown or saved; the window
    // keeps the live samples.
    reads = 0;
    silentAfter = 20;
    host.errors.clear();
    host.test.Clear();
    host.test.RZVer = "3.03.00";
    host.test.TestRecord.Timed_15_Second_Data[0].VO2 = 1234;
    host.running = true;
    transport.Inject(TDeviceEmulator::StatusFrame(6));
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_FALSE(host.running);
    EXPECT_EQ(host.test.TestRecord.Timed_15_Second_Data[0].VO2, 1234);
    EXPECT_EQ(host.stored.size(), 1);
    EXPECT_FALSE(host.log.contains("Saving Complete"));
    EXPECT_EQ(host.calls.last(), "OnLiveRunLost");
}

TEST_F(DownloadFixture, ScriptedLiveTestEndsWithTheDownloadAndOneStoredTest)
{
    StoreThree(2500);
    QList<TDeviceEmulator::ScriptStep> script = {
        {20, TDeviceEmulator::StatusFrame(1)},
        {20, TDeviceEmulator::StateFrame(10, 1, 0, 0)},
        {20, TDeviceEmulator::StateFrame(22, 1, 0, 700)},
        {20, TDeviceEmulator::StateFrame(23, 2, 15, 1200)},
    };
    for (int i = 0; i < 3; ++i)
        script.append({20, TDeviceEmulator::SampleFrame(uint16_t(i), int16_t(1000 + i), 120, 2500, 2, 1, true, 900, 1650, 420, 2800)});
    script.append({20, TDeviceEmulator::StatusFrame(6)});
    emulator.SetLiveScript(script);
    host.test.RZVer = link.GetVersionText(true);
    ASSERT_EQ(link.SendStartTest(QByteArray(14, '\0')), 1);
    host.running = true;
    ASSERT_TRUE(WaitUntil([&] { return host.log.contains("Saving Complete"); }, 20000));
    EXPECT_EQ(host.sampleIndexes, QList<int>({0, 1, 2}));
    EXPECT_TRUE(host.calls.contains("OnDeviceScreenChanged 22 1"));
    EXPECT_EQ(host.status[0], "Calibrating:  Please Wait.");
    EXPECT_EQ(host.log, QStringList({"Status Update: 1", "Status Update: 6", "Downloading File Now", "Saving File Now",
                                     "Saving Complete"}));
    ASSERT_EQ(host.stored.size(), 1);
    EXPECT_EQ(host.stored.first().TestRecord.Test_ID, 12);
    EXPECT_FALSE(host.running);
    EXPECT_TRUE(host.loaded);
}

TEST_F(DownloadFixture, RetrieveAllTestsThatStopsLeavesNoOpenTest)
{
    struct Row {
        const char *name;
        std::function<void()> setUp;
        QStringList errors;
        int stored;
    };
    const QList<Row> rows = {
        // The first record is stored already: Cancel at the question about it.
        {"cancel", [&] {
             host.stored.append(host.test);
             host.stored.last().TestRecord.Serial_Num = 4711;
             host.stored.last().TestRecord.Test_ID = 12;
             host.overwriteAnswers = {TDeviceLinkHost::AnswerCancel};
         }, {}, 1},
        {"failed save", [&] { host.savesBeforeFailure = 1; },
         {"Record 4711-000011 (Rec 2 of 3) could not be stored in the database; the records before it are stored."}, 1},
    };
    for (const Row &row : rows) {
        StoreThree(2500);
        host = TTestHost();
        host.loadDownloadedTest = [this](int n) { return download.LoadDownloadedTest(n); };
        link.SetHost(&host);
        row.setUp();
        download.RetrieveAllTests();
        EXPECT_EQ(host.errors, row.errors) << row.name;
        EXPECT_EQ(host.stored.size(), row.stored) << row.name;
        EXPECT_TRUE(host.information.isEmpty()) << row.name;
        EXPECT_FALSE(host.loaded) << row.name;
        EXPECT_FALSE(host.modified) << row.name;
        EXPECT_EQ(host.calls.last(), "RefreshMenus") << row.name;
        EXPECT_EQ(host.test.TestRecord.Test_ID, 0) << row.name;
    }
}

// After a memory reset the device numbers its tests from 1 again: a stored test of the same
// serial number and test id but another date is another test, and the download stores the
// device's test beside it without a question. The same test downloaded again is asked about.
TEST_F(DataBaseDownloadFixture, AReusedTestNumberIsStoredBesideTheEarlierTest)
{
    TPatientInformation earlier;
    earlier.TestRecord.Serial_Num = 4711;
    earlier.TestRecord.Test_ID = 12;
    earlier.DateTime = EncodeDateTime(2001, 2, 3, 4, 5, 6);
    earlier.TestRecord.Samples = 5;
    ASSERT_TRUE(earlier.SaveToDataBase());

    emulator.StoreTests({StoredTestRecord(10, 3, true), StoredTestRecord(11, 4, false), StoredTestRecord(12, 2, true)}, 2500,
                        100000, 40, 1);
    download.RetrieveAllTests();
    EXPECT_EQ(host.questions, QStringList({"Download and add 3 tests to database?"}));
    EXPECT_EQ(host.information, QStringList({"Success:  All tests downloaded."}));
    EXPECT_EQ(Copies("4711-000012"), 2);
    EXPECT_EQ(Copies("4711-000010"), 1);
    EXPECT_EQ(DBase->Exec(QStringLiteral("select count(*) from TIMED_15_SEC_DATA_TABLE where TESTKEY = ?;"), true,
                          {earlier.TESTKEY}),
              5);
    EXPECT_EQ(DBase->Exec(QStringLiteral("select count(*) from TIMED_15_SEC_DATA_TABLE where TESTKEY = (select max(TESTKEY) "
                                         "from TEST_RESULTS where TESTIDKEY = '4711-000012');"),
                          true),
              12);

    host.questions.clear();
    host.overwriteAnswers = {TDeviceLinkHost::AnswerCancel};
    download.RetrieveAllTests();
    EXPECT_EQ(host.questions,
              QStringList({"Download and add 3 tests to database?", "Record 4711-000012 alread exists. Overwrite?"}));
    EXPECT_EQ(Copies("4711-000012"), 2);
}
