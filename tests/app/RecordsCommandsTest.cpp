#include "MainFormFixture.h"
#include "app/LiveRun.h"
#include "app/Main.h"
#include "app/RecordsCommands.h"
#include "app/TestImport.h"
#include "common/FileBytes.h"
#include "common/QtPrinters.h"
#include "common/SlowDiskVfs.h"
#include "common/TestRecords.h"
#include "ResultsFixture.h"
#include "dialogs/DialogTimeDate.h"
#include "dialogs/ImportFileWaitDialog.h"
#include "platform/core/DateTime.h"
#include "platform/core/NumberFormat.h"
#include "records/Patientdetails.h"
#include "records/TarvexDataModule.h"

#include <QAction>
#include <QDate>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimeEdit>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <optional>

namespace {

// A treadmill test of customer Ann Lee with trainer Tom Fox, id 12, from 4 March 2015 09:05.
std::unique_ptr<TPatientInformation> MakeTest(uint16_t id, const QString &last = QStringLiteral("Lee"))
{
    auto t = std::make_unique<TPatientInformation>();
    t->Clear();
    FillRampTest(*t, 40, true);
    t->TestRecord.Serial_Num = 321;
    t->TestRecord.Test_ID = id;
    t->TestRecord.Height_Cm = 170;
    t->TestRecord.Activity_Fact = 2;
    t->Patient = {QStringLiteral("Ann"), last, 'Q'};
    t->Trainer = {QStringLiteral("Tom"), QStringLiteral("Fox"), 'J'};
    t->DateTime = EncodeDateTime(2015, 3, 4, 9, 5, 0);
    return t;
}

int Count(const char *sql)
{
    return DBase->Exec(QString::fromLatin1(sql), true);
}

class RecordsCommandsTest : public MainFormFixture
{
protected:
    // The test as if it had just come from the device.
    void Retrieved(uint16_t id)
    {
        form->OpenTest().Test() = *MakeTest(id);
        form->OpenTest().SetLoaded(true);
        form->OpenTest().SetModified(true);
        form->RefreshMenusExecute();
    }

    QString WriteTestFile(const QString &name, uint16_t id, const QString &last = QStringLiteral("Lee"))
    {
        const QString path = folder.filePath(name);
        EXPECT_TRUE(MakeTest(id, last)->SaveToFile(path));
        return path;
    }

    // A test file that names no customer and a trainer nobody is.
    bool WriteNamelessTestFile(const QString &path, uint16_t id)
    {
        auto nameless = MakeTest(id);
        nameless->Patient = {};
        nameless->Trainer = {QStringLiteral("Nobody"), QString(), 0};
        return nameless->SaveToFile(path);
    }

    // "cut.rz3": the start of a whole test file, its samples cut short.
    QString WriteCutFile(const QString &whole)
    {
        const QString cut = folder.filePath(QStringLiteral("cut.rz3"));
        WriteFileBytes(cut, ReadFileBytes(whole).left(1000));
        return cut;
    }

    // A whole test file cut short after its samples, just before the given text.
    QString WriteFileCutBefore(const QString &whole, const char *name, const char *before)
    {
        const QString cut = folder.filePath(QString::fromLatin1(name));
        const QByteArray bytes = ReadFileBytes(whole);
        EXPECT_GT(bytes.indexOf(before), bytes.indexOf("[Heart_Rate_Zones_Table]"));
        WriteFileBytes(cut, bytes.left(bytes.indexOf(before)));
        return cut;
    }

    // A whole test file of the given form, made from the program's own file of test id.
    QString WriteForm(const char *name, uint16_t id, const std::function<QByteArray(const QByteArray &)> &form,
                      const QString &last = QStringLiteral("Lee"), bool rmr = false)
    {
        auto test = MakeTest(id, last);
        if (rmr) {
            test->TestRecord.Test_Type = ttRMR;
            test->TestRecord.RMR = 1650;
            test->TestRecord.Body_Fat = 21;
            test->TestRecord.VO2 = 240;
        }
        const QString path = folder.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(test->SaveToFile(path));
        WriteFileBytes(path, form(ReadFileBytes(path)));
        return path;
    }

    // [VERSION], [NAMES], [PATIENT_INFO] and the samples only, the last line without its end.
    static QByteArray FourSections(const QByteArray &whole)
    {
        const qsizetype samples = whole.indexOf("[Timed_15_Second_Data]");
        const QByteArray four = whole.left(whole.indexOf("[TEST_RESULTS]"))
                                + whole.mid(samples, whole.indexOf("[Heart_Rate_Zones_Table]") - samples);
        return four.left(four.size() - 4);
    }

    // "huge.rz3": a whole test file made larger than any file the program reads.
    QString WriteHugeFile(const QString &whole)
    {
        const QString huge = folder.filePath(QStringLiteral("huge.rz3"));
        WriteTooLargeFile(huge, ReadFileBytes(whole));
        return huge;
    }

    // Trainer Tom J Fox, whom the test files name; a test keeps its trainer only by key.
    int StoreTrainer(int activity = 1, bool trashed = false)
    {
        TPatientData trainer;
        trainer.USERKEY = -2;
        trainer.FNAME = QStringLiteral("Tom");
        trainer.LNAME = QStringLiteral("Fox");
        trainer.MINITIAL = 'J';
        trainer.ISTRAINER = true;
        trainer.P_ACTIVITY_FACTOR = activity;
        trainer.TRASHED = trashed;
        EXPECT_TRUE(trainer.SaveToDataBase(true));
        return trainer.USERKEY;
    }

    // The date dialog, when it comes, takes 6 May 2016 17:45 and OK.
    void AnswerDateDialogWith6May2016At1745()
    {
        prompter.runDialog = [](QDialog *d) {
            auto *t = qobject_cast<TdlgTimeDate *>(d);
            if (!t)
                return int(QDialog::Rejected);
            t->eDate->setDate(QDate(2016, 5, 6));
            t->eTime->setTime(QTime(17, 45));
            return int(QDialog::Accepted);
        };
    }

    QString Overwrite(int id) { return QStringLiteral("Record 321-%1 alread exists. Overwrite?").arg(id, 6, 10, QLatin1Char('0')); }
};

TEST_F(RecordsCommandsTest, SaveStoresTheOpenTestAndAsksAboutDuplicates)
{
    Retrieved(12);
    form->actnSaveDataBase->trigger();
    EXPECT_TRUE(prompter.asked.isEmpty());
    EXPECT_EQ(Count("select count(*) from TEST_RESULTS;"), 1);
    EXPECT_GT(form->OpenTest().Test().TESTKEY, 0);
    EXPECT_EQ(form->OpenTest().Modified(), 0);
    EXPECT_FALSE(form->actnSaveDataBase->isEnabled());
    EXPECT_EQ(form->StatusText(0), QStringLiteral("Recorded On: March 4, 2015  9:05 am"));
    const int firstKey = form->OpenTest().Test().TESTKEY;

    // A stored test is saved in place without a question.
    form->OpenTest().SetModified(true);
    form->actnSaveDataBaseExecute();
    EXPECT_TRUE(prompter.asked.isEmpty());
    EXPECT_EQ(form->OpenTest().Test().TESTKEY, firstKey);

    struct Case {
        int answer;
        int storedAfter;
        bool modifiedAfter;
    };
    const Case cases[] = {
        {PromptYes, 1, false},    // overwrites the stored test
        {PromptNo, 2, false},     // a second copy beside it
        {PromptCancel, 2, true},  // nothing, and the status text comes back
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        Retrieved(12);
        form->SetStatusText(0, QStringLiteral("before"));
        prompter.asked.clear();
        prompter.answers = {c.answer};
        form->actnSaveDataBase->trigger();
        ASSERT_EQ(prompter.asked.size(), 1);
        EXPECT_EQ(prompter.asked[0].text, Overwrite(12));
        EXPECT_EQ(prompter.asked[0].buttons, PromptYes | PromptNo | PromptCancel);
        EXPECT_EQ(Count("select count(*) from TEST_RESULTS;"), c.storedAfter);
        EXPECT_EQ(form->OpenTest().Modified() != 0, c.modifiedAfter);
        if (c.answer == PromptYes) {
            EXPECT_EQ(form->OpenTest().Test().TESTKEY, firstKey);
        }
        if (c.answer == PromptCancel) {
            EXPECT_EQ(form->StatusText(0), QStringLiteral("before"));
            EXPECT_EQ(form->OpenTest().Test().TESTKEY, -1);
        }
    }
}

// After a memory reset the device numbers its tests from 1 again: a stored test of the same
// serial number and test id but another date and time is another test, stored beside it
// with its own samples and without a question, by Save as by Import. The same test stored
// again, at its own date and time, is still asked about.
TEST_F(RecordsCommandsTest, AReusedTestNumberIsAnotherTest)
{
    auto earlier = MakeTest(43, QStringLiteral("Kim"));
    earlier->DateTime = EncodeDateTime(2014, 6, 1, 16, 30, 15);
    earlier->TestRecord.Samples = 12;
    ASSERT_TRUE(earlier->SaveToDataBase());

    Retrieved(43);   // 4 March 2015 09:05, 40 samples
    form->actnSaveDataBase->trigger();
    EXPECT_TRUE(prompter.asked.isEmpty());
    const int reused = form->OpenTest().Test().TESTKEY;
    EXPECT_NE(reused, earlier->TESTKEY);
    EXPECT_EQ(Count("select count(*) from TEST_RESULTS where TESTIDKEY = '321-000043';"), 2);
    EXPECT_EQ(DBase->Exec(QStringLiteral("select count(*) from TIMED_15_SEC_DATA_TABLE where TESTKEY = ?;"), true, {earlier->TESTKEY}), 12);
    EXPECT_EQ(DBase->Exec(QStringLiteral("select count(*) from TIMED_15_SEC_DATA_TABLE where TESTKEY = ?;"), true, {reused}), 40);

    // The same test again asks, and Yes overwrites it, not the earlier one.
    Retrieved(43);
    prompter.answers = {PromptYes};
    form->actnSaveDataBase->trigger();
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].text, Overwrite(43));
    EXPECT_EQ(form->OpenTest().Test().TESTKEY, reused);
    EXPECT_EQ(Count("select count(*) from TEST_RESULTS where TESTIDKEY = '321-000043';"), 2);

    // A file of a third test with that number comes in beside them; the same file again asks.
    auto later = MakeTest(43, QStringLiteral("Ray"));
    later->DateTime = EncodeDateTime(2015, 3, 4, 9, 5, 1);
    later->TestRecord.Timed_15_Second_Data[5].HR += 7;
    const QString file = folder.filePath(QStringLiteral("later.rz3"));
    ASSERT_TRUE(later->SaveToFile(file));
    prompter.asked.clear();
    EXPECT_EQ(form->Records().ImportTestFile(file, mrOk), mrOk);
    EXPECT_TRUE(prompter.asked.isEmpty());
    EXPECT_EQ(Count("select count(*) from TEST_RESULTS where TESTIDKEY = '321-000043';"), 3);
    prompter.answers = {PromptNo};
    EXPECT_EQ(form->Records().ImportTestFile(file, mrOk), mrNo);
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].text, Overwrite(43));
    EXPECT_EQ(Count("select count(*) from TEST_RESULTS where TESTIDKEY = '321-000043';"), 4);
}

// Samples kept after a lost device carry no device identity ("0-000000"). Each kept test
// saved, or imported from a file, is a test of its own with its own samples, without a
// question; the device's whole test, retrieved later, is stored beside them.
TEST_F(RecordsCommandsTest, KeptTestsAreNeverTakenForDuplicates)
{
    auto keep = [&](int samples) {
        Retrieved(0);
        TPatientInformation &t = form->OpenTest().Test();
        t.TestRecord.Serial_Num = 0;
        t.TestRecord.Samples = uint16_t(samples);
        form->actnSaveDataBase->trigger();
        return form->OpenTest().Test().TESTKEY;
    };
    const int first = keep(3);
    const int second = keep(7);
    EXPECT_TRUE(prompter.asked.isEmpty());
    EXPECT_NE(first, second);
    EXPECT_EQ(Count("select count(*) from TEST_RESULTS where TESTIDKEY = '0-000000';"), 2);
    EXPECT_EQ(DBase->Exec(QStringLiteral("select count(*) from TIMED_15_SEC_DATA_TABLE where TESTKEY = ?;"), true, {first}), 3);
    EXPECT_EQ(DBase->Exec(QStringLiteral("select count(*) from TIMED_15_SEC_DATA_TABLE where TESTKEY = ?;"), true, {second}), 7);

    const QString file = folder.filePath(QStringLiteral("kept.rz3"));
    ASSERT_TRUE(form->OpenTest().Test().SaveToFile(file));
    EXPECT_EQ(form->Records().ImportTestFile(file, mrOk), mrOk);
    EXPECT_EQ(Count("select count(*) from TEST_RESULTS where TESTIDKEY = '0-000000';"), 3);

    Retrieved(5);
    form->actnSaveDataBase->trigger();
    EXPECT_TRUE(prompter.asked.isEmpty());
    EXPECT_EQ(Count("select count(*) from TEST_RESULTS where TESTIDKEY = '321-000005';"), 1);
    EXPECT_EQ(Count("select count(*) from TEST_RESULTS;"), 4);
}

// Yes to the close question stores through the save action; Cancel keeps everything.
TEST_F(RecordsCommandsTest, CloseQuestionStoresForReal)
{
    Retrieved(7);
    prompter.answers = {PromptCancel};
    form->actnCloseDataBase->trigger();
    EXPECT_EQ(form->OpenTest().Loaded(), 1);
    EXPECT_EQ(Count("select count(*) from TEST_RESULTS;"), 0);

    prompter.answers = {PromptYes};
    form->FileClose->trigger();
    EXPECT_EQ(prompter.asked.last().text, QStringLiteral("Do you want to save the changes to this file?"));
    EXPECT_EQ(Count("select count(*) from TEST_RESULTS where TEST_ID = 7;"), 1);
    EXPECT_EQ(form->OpenTest().Loaded(), 0);
    EXPECT_EQ(form->StatusText(0), QString());

    // A running test is stopped by Close as by closing the window.
    Retrieved(8);
    form->OpenTest().SetModified(false);
    form->LiveRun().SetRunning(true);
    form->LiveRun().tmrUpdateEquipementReadings->start();
    form->LiveRun().tmrProtocolUpdate->start(1000);
    form->actnCloseDataBase->trigger();
    EXPECT_EQ(form->LiveRun().Running(), 0);
    EXPECT_FALSE(form->LiveRun().tmrUpdateEquipementReadings->isActive());
    EXPECT_FALSE(form->LiveRun().tmrProtocolUpdate->isActive());
}

// A folder of test files with a duplicate and a broken file, each answer to the question.
TEST_F(RecordsCommandsTest, ImportsAFolderAnsweringTheDuplicateQuestion)
{
    struct Case {
        int answer;
        int copiesOf2;      // stored tests of id 2 afterwards
        int imported;       // the summary's count
        bool thirdStored;
    };
    const Case cases[] = {
        {PromptYes, 1, 3, true},
        {PromptNo, 2, 3, true},
        {PromptYesToAll, 1, 3, true},
        {PromptNoToAll, 2, 3, true},
        {PromptCancel, 1, 1, false},   // Cancel ends the import; the files after it stay out
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        DBase->Exec(QStringLiteral("delete from TEST_RESULTS;"));
        ASSERT_TRUE(MakeTest(2)->SaveToDataBase());   // already stored
        const QStringList files{WriteTestFile(QStringLiteral("a.rz3"), 1), WriteTestFile(QStringLiteral("b.rz3"), 2),
                                WriteTestFile(QStringLiteral("broken.rz3"), 0), folder.filePath(QStringLiteral("c.RZ3"))};
        QFile::remove(files[3]);
        ASSERT_TRUE(QFile::rename(WriteTestFile(QStringLiteral("c.rz3"), 3), files[3]));
        QFile broken(files[2]);
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
        broken.write("not a test\r\n");
        broken.close();
        prompter.asked.clear();
        prompter.answers = {c.answer};
        prompter.openFileNames = {files};
        form->actnImportToDataBase->trigger();

        ASSERT_GE(prompter.asked.size(), 1);
        EXPECT_EQ(prompter.asked[0].text, Overwrite(2));
        EXPECT_EQ(prompter.asked[0].buttons, PromptYes | PromptNo | PromptCancel | PromptYesToAll | PromptNoToAll);
        EXPECT_EQ(Count("select count(*) from TEST_RESULTS where TEST_ID = 1;"), 1);
        EXPECT_EQ(Count("select count(*) from TEST_RESULTS where TEST_ID = 2;"), c.copiesOf2);
        EXPECT_EQ(Count("select count(*) from TEST_RESULTS where TEST_ID = 3;"), c.thirdStored ? 1 : 0);
        if (c.answer != PromptCancel) {
            ASSERT_EQ(prompter.asked.size(), 2);
            EXPECT_EQ(prompter.asked[1].kind, PromptKind::Error);
            EXPECT_EQ(prompter.asked[1].text, files[2] + QStringLiteral(" cannot be opened.  It holds no test."));
        }
        const QString summary = form->Dialog<TdlgImportWait>().lblText->text();
        EXPECT_TRUE(summary.startsWith(QStringLiteral("%1 Files Imported\nTime: 00:00:0").arg(c.imported))) << summary.toStdString();
        EXPECT_EQ(form->OpenTest().Loaded(), 0);
        form->Dialog<TdlgImportWait>().tmrEndDlgTimer();
    }
}

// An import finds the same files already stored, and each answer does the same with them,
// among 50,000 stored tests as among 10: copies stored under another date are the same tests
// by their measurement, a test in the trash counts, a test of the same device and number under another identity text does not,
// and Yes overwrites the newest of several copies. The Save command finds them alike.
TEST_F(RecordsCommandsTest, DuplicatesAreFoundAlikeAmongManyStoredTests)
{
    struct Case {
        int answer;
        QList<int> askedAbout;
        int copies[5];           // stored tests of ids 1 to 5 afterwards
        bool newestOf5Overwritten;
    };
    const Case cases[] = {
        {PromptYes, {2, 3, 5}, {1, 1, 1, 1, 2}, true},
        {PromptNo, {2, 3, 5}, {1, 2, 2, 1, 3}, false},
        {PromptCancel, {2}, {1, 1, 1, 0, 2}, false},
        {PromptYesToAll, {2}, {1, 1, 1, 1, 2}, true},
        {PromptNoToAll, {2}, {1, 2, 2, 1, 3}, false},
    };
    QStringList files;
    for (int id = 1; id <= 5; ++id)
        files << WriteTestFile(QStringLiteral("%1.rz3").arg(id), uint16_t(id));
    auto copies = [](int id) {
        return DBase->Exec(QStringLiteral("select count(*) from TEST_RESULTS where TESTIDKEY = ?;"), true,
                           {FormatC("321-%06d", id)});
    };
    auto storeOld = [](int id) {
        auto t = MakeTest(uint16_t(id));
        t->DateTime = EncodeDateTime(2010, 1, 1, 8, 0, 0);
        EXPECT_TRUE(t->SaveToDataBase());
        return t;
    };

    for (const int others : {10, 50000}) {
        SCOPED_TRACE(others);
        DBase->Exec(QStringLiteral("delete from TEST_RESULTS;"));
        ASSERT_TRUE(DBase->BeginTransaction());
        for (int i = 0; i < others; ++i)
            DBase->Exec(QStringLiteral("insert into TEST_RESULTS (TESTIDKEY, UNIT_SN, TEST_ID, TRASHED) values (?, '900', ?, 0);"),
                        false, {FormatC("900-%06d", i), i});
        ASSERT_TRUE(DBase->Commit());

        for (const Case &c : cases) {
            SCOPED_TRACE(c.answer);
            for (const char *table : {"TIMED_15_SEC_DATA_TABLE", "METABOLIC_LEVEL_TABLE", "TEST_RESULTS"})
                DBase->Exec(QStringLiteral("delete from %1 where TESTKEY in (select TESTKEY from TEST_RESULTS where UNIT_SN = '321');")
                                .arg(QLatin1String(table)));
            storeOld(2);
            ASSERT_TRUE(storeOld(3)->SetTrashed(true));
            storeOld(5);
            storeOld(5);
            DBase->Exec(QStringLiteral("insert into TEST_RESULTS (TESTIDKEY, UNIT_SN, TEST_ID) values ('321-4', '321', 4);"));

            prompter.asked.clear();
            prompter.answers = {c.answer, c.answer, c.answer};
            prompter.openFileNames = {files};
            form->actnImportToDataBase->trigger();
            QStringList asked, expected;
            for (const auto &a : std::as_const(prompter.asked))
                asked << a.text;
            for (int id : c.askedAbout)
                expected << Overwrite(id);
            EXPECT_EQ(asked, expected);
            for (int id = 1; id <= 5; ++id)
                EXPECT_EQ(copies(id), c.copies[id - 1]) << "id " << id;
            DBase->Query(QStringLiteral("select TESTTIME from TEST_RESULTS where TESTIDKEY = '321-000005' order by TESTKEY;"));
            QStringList times;
            for (; !DBase->Eof(); DBase->Next())
                times << DBase->FieldAsString(QStringLiteral("TESTTIME"));
            EXPECT_EQ(times.value(1), c.newestOf5Overwritten ? QStringLiteral("2015-03-04 09:05:00")
                                                             : QStringLiteral("2010-01-01 08:00:00"));
            EXPECT_EQ(times.value(0), QStringLiteral("2010-01-01 08:00:00"));
            form->Dialog<TdlgImportWait>().tmrEndDlgTimer();
        }

        Retrieved(2);
        prompter.asked.clear();
        prompter.answers = {PromptCancel};
        form->actnSaveDataBase->trigger();
        ASSERT_EQ(prompter.asked.size(), 1);
        EXPECT_EQ(prompter.asked[0].text, Overwrite(2));
        EXPECT_EQ(DBase->Exec(QStringLiteral("select count(*) from TEST_RESULTS where UNIT_SN = '900';"), true), others);
        // The unsaved test goes, so the next import asks nothing else.
        form->CloseCurrentTest(false);
    }
}

TEST_F(RecordsCommandsTest, ImportRefusesOtherFilesAndGoesOn)
{
    const QString text = folder.filePath(QStringLiteral("notes.txt"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    prompter.openFileNames = {{text, folder.filePath(QStringLiteral("gone.rz3")), WriteTestFile(QStringLiteral("a.rz3"), 1)}};
    form->actnImportToDataBaseExecute();
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].text, text + QStringLiteral(" cannot be opened.  Unknown file type."));
    EXPECT_EQ(prompter.asked[0].buttons, PromptCancel);
    EXPECT_EQ(Count("select count(*) from TEST_RESULTS;"), 1);   // the file after it still came in
    EXPECT_TRUE(form->Dialog<TdlgImportWait>().lblText->text().startsWith(QStringLiteral("1 Files Imported")));
    form->Dialog<TdlgImportWait>().tmrEndDlgTimer();
    EXPECT_EQ(form->Records().ImportTestFile(text, mrOk), mrCancel);

    // One chosen file that is already stored: no to-all answers; No adds a copy.
    prompter.asked.clear();
    prompter.answers = {PromptNo};
    prompter.openFileNames = {{folder.filePath(QStringLiteral("a.rz3"))}};
    form->actnImportToDataBaseExecute();
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].buttons, PromptYes | PromptNo | PromptCancel);
    EXPECT_EQ(Count("select count(*) from TEST_RESULTS;"), 2);
    form->Dialog<TdlgImportWait>().tmrEndDlgTimer();
    EXPECT_EQ(form->Records().ImportTestFile(folder.filePath(QStringLiteral("gone.rz3")), mrYesToAll), mrYesToAll);
}

// Notes, in one log, each box asked and each time the window shows or hides.
class TBoxAndWindowLog : public QObject, public TScriptedPrompter
{
public:
    explicit TBoxAndWindowLog(QWidget *window)
        : m_window(window)
    {
        window->installEventFilter(this);
    }
    QStringList log;
    int Ask(QWidget *parent, PromptKind kind, const QString &caption, const QString &text, int buttons) override
    {
        log << (m_window->isVisible() ? QStringLiteral("asked under the window") : QStringLiteral("asked"));
        return TScriptedPrompter::Ask(parent, kind, caption, text, buttons);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && !event->spontaneous()) {
            if (event->type() == QEvent::Show)
                log << QStringLiteral("shown");
            else if (event->type() == QEvent::Hide)
                log << QStringLiteral("hidden");
        }
        return false;
    }

private:
    QWidget *m_window;
};

// The progress window stays on top of every window: while the import asks or tells anything
// it is off the screen, so the whole box and each of its buttons can be seen, and it comes
// back after the answer, where it was.
TEST_F(RecordsCommandsTest, ImportProgressStandsAsideForEveryBox)
{
    ASSERT_TRUE(MakeTest(2)->SaveToDataBase());
    const QString text = folder.filePath(QStringLiteral("notes.txt"));
    WriteFileBytes(text, "x");
    const QString stored = WriteTestFile(QStringLiteral("b.rz3"), 2);
    const QString cut = WriteCutFile(WriteTestFile(QStringLiteral("full3.rz3"), 3));
    TdlgImportWait &progress = form->Dialog<TdlgImportWait>();
    TBoxAndWindowLog watching(&progress);
    watching.answers = {PromptNo};
    watching.openFileNames = {{stored, cut, text, WriteTestFile(QStringLiteral("d.rz3"), 4)}};
    SetPrompter(&watching);
    form->actnImportToDataBaseExecute();
    SetPrompter(&prompter);

    ASSERT_EQ(watching.asked.size(), 3);
    EXPECT_EQ(watching.asked[0].text, Overwrite(2));
    EXPECT_EQ(watching.asked[1].text, cut + QStringLiteral(" cannot be opened.  Its samples are missing or cut short."));
    EXPECT_EQ(watching.asked[2].text, text + QStringLiteral(" cannot be opened.  Unknown file type."));
    EXPECT_EQ(watching.log.join(QStringLiteral(", ")),
              QStringLiteral("shown, hidden, asked, shown, hidden, asked, shown, hidden, asked, shown"));
    EXPECT_TRUE(progress.isVisible());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(progress.geometry().center(), screen.center());
    EXPECT_TRUE(progress.lblText->text().startsWith(QStringLiteral("2 Files Imported")));
    EXPECT_EQ(Count("select count(*) from TEST_RESULTS;"), 3);
    progress.tmrEndDlgTimer();
}

// Customers are found by name or made; trainers are only ever found, never written.
TEST_F(RecordsCommandsTest, ImportMatchesCustomersAndTrainersByName)
{
    const int trainer = StoreTrainer(4, true);
    TPatientData twin;
    for (int i = 0; i < 2; ++i) {
        twin.USERKEY = -2;
        twin.FNAME = QStringLiteral("Ann");
        twin.LNAME = QStringLiteral("Twin");
        twin.MINITIAL = 'Q';
        ASSERT_TRUE(twin.SaveToDataBase(false));
    }

    EXPECT_EQ(form->Records().ImportTestFile(WriteTestFile(QStringLiteral("1.rz3"), 1), mrOk), mrOk);
    EXPECT_EQ(form->Records().ImportTestFile(WriteTestFile(QStringLiteral("2.rz3"), 2), mrOk), mrOk);   // same customer
    EXPECT_EQ(form->Records().ImportTestFile(WriteTestFile(QStringLiteral("3.rz3"), 3, QStringLiteral("Twin")), mrOk), mrOk);
    ASSERT_TRUE(WriteNamelessTestFile(folder.filePath(QStringLiteral("4.rz3")), 4));
    EXPECT_EQ(form->Records().ImportTestFile(folder.filePath(QStringLiteral("4.rz3")), mrOk), mrOk);

    EXPECT_EQ(Count("select count(*) from USER_INFO where LNAME = 'Lee';"), 1);
    EXPECT_EQ(Count("select count(*) from USER_INFO where LNAME = 'Twin';"), 3);
    const int lee = Count("select USERKEY from USER_INFO where LNAME = 'Lee';");
    EXPECT_EQ(Count("select count(*) from TEST_RESULTS where P_KEY = (select USERKEY from USER_INFO where LNAME = 'Lee');"), 2);
    TPatientData stored;
    stored.LoadFromDataBase(lee);
    EXPECT_EQ(stored.HEIGHT_CM, 170);
    EXPECT_EQ(stored.P_ACTIVITY_FACTOR, 2);
    EXPECT_EQ(Count("select P_KEY from TEST_RESULTS where TEST_ID = 4;"), -1);
    EXPECT_EQ(Count("select T_KEY from TEST_RESULTS where TEST_ID = 4;"), -1);

    // Tests 1 to 3 carry the trainer's key, and the trainer's row is as it was.
    EXPECT_EQ(Count("select count(*) from TEST_RESULTS where T_KEY = 1;"), 3);
    TPatientData t;
    t.LoadFromDataBase(trainer);
    EXPECT_EQ(t.P_ACTIVITY_FACTOR, 4);
    EXPECT_TRUE(t.TRASHED);
    EXPECT_EQ(Count("select count(*) from USER_INFO where FNAME = 'Nobody';"), 0);
}

// A file that the database refuses leaves nothing behind, its customer included, and
// the files around it are stored.
TEST_F(RecordsCommandsTest, RefusedImportLeavesNothingHalfStored)
{
    DBase->Exec(QStringLiteral("CREATE TRIGGER NO_TEST_2 AFTER INSERT ON TEST_RESULTS "
                               "WHEN NEW.TEST_ID = 2 BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    const QStringList files{WriteTestFile(QStringLiteral("a.rz3"), 1), WriteTestFile(QStringLiteral("b.rz3"), 2, QStringLiteral("Bad")),
                            WriteTestFile(QStringLiteral("c.rz3"), 3)};
    prompter.openFileNames = {files};
    form->actnImportToDataBaseExecute();
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].text, files[1] + QStringLiteral(" could not be stored in the database."));
    EXPECT_EQ(Count("select count(*) from TEST_RESULTS where TEST_ID = 2;"), 0);
    EXPECT_EQ(Count("select count(*) from USER_INFO where LNAME = 'Bad';"), 0);
    EXPECT_EQ(Count("select count(*) from TEST_RESULTS;"), 2);
    EXPECT_EQ(Count("select count(*) from METABOLIC_LEVEL_TABLE;"), 2 * kMetabolicLevels);
    EXPECT_TRUE(form->Dialog<TdlgImportWait>().lblText->text().startsWith(QStringLiteral("2 Files Imported")));
    EXPECT_FALSE(DBase->InTransaction());
    form->Dialog<TdlgImportWait>().tmrEndDlgTimer();
}

// On a full disk the import stops at the first file that does not fit, with one message
// that says so: nothing of that file is stored and the files after it are not tried. Either
// the disk refuses every write, or the database file may not grow (SQLite reports a full disk
// both ways); then a small file before it still fits. That one is stored if its batch was
// committed before the next file came (the window's message loop runs a few times a second);
// otherwise the library drops it with the failing file, and the message counts it.
TEST_F(RecordsCommandsTest, FullDiskStopsTheImportWithOneMessage)
{
    ASSERT_EQ(form->Records().ImportTestFile(WriteTestFile(QStringLiteral("a.rz3"), 1), mrOk), mrOk);
    const QString small = WriteTestFile(QStringLiteral("small.rz3"), 7, QStringLiteral("Full7"));
    // Tests of 100 samples each: none fits into the room left in the pages the file has.
    QStringList big;
    for (int id = 2; id <= 5; ++id) {
        auto test = MakeTest(uint16_t(id), QStringLiteral("Full%1").arg(id));
        FillRampTest(*test, kMaxSamples, true);
        big << folder.filePath(QStringLiteral("%1.rz3").arg(id));
        ASSERT_TRUE(test->SaveToFile(big.last()));
    }
    const QString full = QStringLiteral(" could not be stored in the database: the disk is full.\n\n"
                                        "The import stops here: make room on the disk, then import ");
    const struct {
        const char *name;
        bool growthOnly;
        QStringList chosen;
        QString failing;
        bool smallFits;
    } cases[] = {
        {"the file may not grow", true, big, big[0], false},
        {"the file may not grow, after a file that fit", true, QStringList{small} + big, big[0], true},
        {"the disk refuses every write", false, QStringList{small} + big, small, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<TSlowDiskVfs> disk;
        if (c.growthOnly) {
            const int pages = Count("PRAGMA page_count;");
            ASSERT_GE(DBase->Exec(QStringLiteral("PRAGMA max_page_count = %1;").arg(pages)), 0);
        } else {
            // The window's connection goes through the full disk from here on.
            disk.emplace();
            DBase->Close();
            ASSERT_TRUE(DBase->OpenProgramDataBase());
            disk->SetFull(true);
        }
        prompter.asked.clear();
        prompter.openFileNames = {c.chosen};
        form->actnImportToDataBaseExecute();
        EXPECT_FALSE(DBase->InTransaction());
        const QString summary = form->Dialog<TdlgImportWait>().lblText->text();
        form->Dialog<TdlgImportWait>().tmrEndDlgTimer();
        // A fresh connection: no limit, no full disk.
        DBase->Close();
        disk.reset();
        ASSERT_TRUE(DBase->OpenProgramDataBase());

        const int smallStored = Count("select count(*) from TEST_RESULTS where TEST_ID = 7;");
        if (!c.smallFits) {
            EXPECT_EQ(smallStored, 0);
        }
        const bool smallLost = c.smallFits && smallStored == 0;
        const QString lost = smallLost ? QStringLiteral(" and the one file imported before it, ") + small + QLatin1Char(',')
                                       : QString();
        const QString again = smallLost ? QStringLiteral("these files and the ones after them again.")
                                        : QStringLiteral("this file and the ones after it again.");
        ASSERT_EQ(prompter.asked.size(), 1);
        EXPECT_EQ(prompter.asked[0].kind, PromptKind::Error);
        EXPECT_EQ(prompter.asked[0].text.toStdString(), (c.failing + lost + full + again).toStdString());
        EXPECT_TRUE(summary.startsWith(FormatC("%d Files Imported", smallStored)));
        EXPECT_EQ(Count("select count(*) from TEST_RESULTS;"), 1 + smallStored);
        EXPECT_EQ(Count("select count(*) from TIMED_15_SEC_DATA_TABLE;"), 40 * (1 + smallStored));
        EXPECT_EQ(Count("select count(*) from USER_INFO where LNAME like 'Full%';"), smallStored);
        // The next case starts from the one stored test again.
        if (smallStored) {
            ASSERT_TRUE(TPatientInformation().DeleteFromDataBase(Count("select TESTKEY from TEST_RESULTS where TEST_ID = 7;")));
            ASSERT_EQ(DBase->Exec(QStringLiteral("delete from USER_INFO where LNAME = 'Full7';")), 1);
        }
    }
}

// Files stored in one batch are lost together when the disk refuses the batch's commit (the
// journal is kept in memory here, so only the commit meets the full disk): the message names
// the first file not stored, where the import has to start again, and counts in words that fit.
TEST_F(RecordsCommandsTest, FullDiskNamesTheFirstFileNotStored)
{
    QStringList small;
    for (int id = 1; id <= 3; ++id)
        small << WriteTestFile(QStringLiteral("s%1.rz3").arg(id), uint16_t(id), QStringLiteral("Lost%1").arg(id));
    auto bigTest = MakeTest(9, QStringLiteral("Lost9"));
    FillRampTest(*bigTest, kMaxSamples, true);
    const QString big = folder.filePath(QStringLiteral("big.rz3"));
    ASSERT_TRUE(bigTest->SaveToFile(big));
    // Room in the file for the small tests, gone again once they are deleted.
    for (int id = 101; id <= 102; ++id)
        ASSERT_TRUE(MakeTest(uint16_t(id), QStringLiteral("Room"))->SaveToDataBase());
    for (int id = 101; id <= 102; ++id) {
        ASSERT_TRUE(TPatientInformation().DeleteFromDataBase(
            Count(qPrintable(QStringLiteral("select TESTKEY from TEST_RESULTS where TEST_ID = %1;").arg(id)))));
    }

    const QString full = QStringLiteral(" could not be stored in the database: the disk is full.\n\n"
                                        "The import stops here: make room on the disk, then import ");
    const QString one = QStringLiteral("this file and the ones after it again.");
    const QString several = QStringLiteral("these files and the ones after them again.");
    const struct {
        const char *name;
        QStringList chosen;
        bool growthLimited;   // the big test does not fit into the file's pages
        QString said;
    } cases[] = {
        {"three files lost at their commit", small, false,
         QStringLiteral("3 imported files, the first of them ") + small[0] + QLatin1Char(',') + full + several},
        {"one file lost at its commit", {small[1]}, false, small[1] + full + one},
        {"a file that did not fit, after one", {small[0], big}, true,
         big + QStringLiteral(" and the one file imported before it, ") + small[0] + QLatin1Char(',') + full + several},
        {"a file that did not fit, after two", {small[0], small[1], big}, true,
         big + QStringLiteral(" and the 2 files imported before it, the first of them ") + small[0] + QLatin1Char(',')
             + full + several},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        {
            TSlowDiskVfs disk;
            DBase->Close();
            ASSERT_TRUE(DBase->OpenProgramDataBase());
            ASSERT_GE(DBase->Exec(QStringLiteral("PRAGMA journal_mode = MEMORY;")), 0);
            if (c.growthLimited) {
                ASSERT_GE(DBase->Exec(QStringLiteral("PRAGMA max_page_count = %1;").arg(Count("PRAGMA page_count;"))), 0);
            }
            disk.SetFull(true);
            prompter.asked.clear();
            prompter.openFileNames = {c.chosen};
            form->actnImportToDataBaseExecute();
            form->Dialog<TdlgImportWait>().tmrEndDlgTimer();
            EXPECT_FALSE(DBase->InTransaction());
            DBase->Close();
        }
        ASSERT_TRUE(DBase->OpenProgramDataBase());
        ASSERT_EQ(prompter.asked.size(), 1);
        EXPECT_EQ(prompter.asked[0].kind, PromptKind::Error);
        EXPECT_EQ(prompter.asked[0].text.toStdString(), c.said.toStdString());
        EXPECT_EQ(Count("select count(*) from USER_INFO where LNAME like 'Lost%';"), 0);
    }
}

// Export, import and export again give the same file, byte for byte.
TEST_F(RecordsCommandsTest, ExportImportRoundTripIsByteForByte)
{
    StoreTrainer();
    form->OpenTest().Test() = *MakeTest(12);
    form->OpenTest().SetLoaded(true);
    form->RefreshMenusExecute();
    const QString first = folder.filePath(QStringLiteral("first.txt"));
    prompter.saveFileNames = {first};
    form->actnExportFromDataBase->trigger();
    ASSERT_EQ(prompter.proposedSaveFileNames.size(), 1);
    EXPECT_EQ(QFileInfo(prompter.proposedSaveFileNames[0]).fileName(),
              QStringLiteral("Ann Q Lee Treadmill 12 2015 03 04 09 05.rz3"));
    const QString written = folder.filePath(QStringLiteral("first.rz3"));   // always a test file
    ASSERT_TRUE(QFileInfo::exists(written));
    EXPECT_EQ(form->OpenTest().Loaded(), 1);

    ASSERT_EQ(form->Records().ImportTestFile(written, mrOk), mrOk);
    const int key = Count("select TESTKEY from TEST_RESULTS;");
    auto stored = std::make_unique<TPatientInformation>();
    stored->LoadFromDataBase(key);
    const QString second = folder.filePath(QStringLiteral("second.rz3"));
    prompter.saveFileNames = {second};
    form->Records().ExportTestFile(*stored);
    EXPECT_EQ(ReadFileBytes(second), ReadFileBytes(written));
    EXPECT_FALSE(ReadFileBytes(second).isEmpty());
}

TEST_F(RecordsCommandsTest, SaveAsNamesAndStatus)
{
    struct Case {
        const char *chosen;
        const char *written;
    };
    const Case cases[] = {
        {"plain", "plain.rz3"},
        {"old.DB", "old.DB.rz3"},
        {"kept.rz3", "kept.rz3"},
        {"notes.txt", "notes.rz3"},   // a test file is always written as one
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.chosen);
        form->OpenTest().Test() = *MakeTest(12, QStringLiteral("A/B"));
        form->OpenTest().SetLoaded(true);
        form->OpenTest().SetModified(true);
        form->OpenTest().SetFileName(QString());
        form->RefreshMenusExecute();
        prompter.proposedSaveFileNames.clear();
        prompter.saveFileNames = {folder.filePath(QString::fromLatin1(c.chosen))};
        const QDate today = QDate::currentDate();
        form->FileSave->trigger();   // no file name yet: Save goes to Save As
        ASSERT_EQ(prompter.proposedSaveFileNames.size(), 1);
        const QString proposal = QFileInfo(prompter.proposedSaveFileNames[0]).fileName();
        EXPECT_TRUE(proposal.startsWith(QStringLiteral("Ann Q AB Treadmill 12 ") + today.toString(QStringLiteral("yyyy MM dd"))))
            << proposal.toStdString();
        EXPECT_TRUE(proposal.endsWith(QStringLiteral(".rz3")));
        const QString written = folder.filePath(QString::fromLatin1(c.written));
        EXPECT_TRUE(QFileInfo::exists(written));
        EXPECT_EQ(form->OpenTest().FileName(), written);
        EXPECT_EQ(form->OpenTest().Modified(), 0);
        EXPECT_EQ(form->StatusText(0),
                  QString::fromLatin1(c.written) + QStringLiteral("    - Recorded On: March 4, 2015  9:05 am"));
        QFile::remove(written);
    }

    // A plain Save writes to the file name and leaves the status text alone.
    form->OpenTest().SetModified(true);
    form->SetStatusText(0, QStringLiteral("kept"));
    form->FileSaveExecute();
    EXPECT_TRUE(QFileInfo::exists(form->OpenTest().FileName()));
    EXPECT_EQ(form->StatusText(0), QStringLiteral("kept"));
    EXPECT_EQ(form->OpenTest().Modified(), 0);

    // Save As of a test with a file name proposes that name.
    prompter.saveFileNames.clear();
    prompter.proposedSaveFileNames.clear();
    form->FileSaveAsExecute();
    EXPECT_EQ(QFileInfo(prompter.proposedSaveFileNames.value(0)).fileName(), QFileInfo(form->OpenTest().FileName()).fileName());
}

TEST_F(RecordsCommandsTest, OpenReadsATestFileAndAsksFirstWhileATestRuns)
{
    const QString path = WriteTestFile(QStringLiteral("t.rz3"), 5);
    prompter.openFileNames = {{path}};
    form->FileOpen->trigger();
    EXPECT_EQ(form->OpenTest().Loaded(), 1);
    EXPECT_EQ(form->OpenTest().Modified(), 0);
    EXPECT_EQ(form->OpenTest().FileName(), path);
    EXPECT_EQ(form->OpenTest().Test().TestRecord.Test_ID, 5);
    EXPECT_TRUE(form->CO2Mode);
    EXPECT_EQ(form->StatusText(0), QStringLiteral("t.rz3"));
    EXPECT_TRUE(prompter.asked.isEmpty());

    // While a test runs, once a file is chosen: Cancel ends Open; OK ends the test, Cancel in
    // the save question keeps the open test.
    form->LiveRun().SetRunning(true);
    form->OpenTest().SetModified(true);
    prompter.answers = {PromptCancel};
    prompter.openFileNames = {{path}};
    form->FileOpenExecute();
    EXPECT_EQ(prompter.asked.last().text, QStringLiteral("This will terminate the current test.  Do you wish end this test, now?"));
    EXPECT_EQ(form->LiveRun().Running(), 1);
    prompter.answers = {PromptOk, PromptCancel};
    prompter.openFileNames = {{path}};
    form->FileOpenExecute();
    EXPECT_EQ(prompter.asked.last().text, QStringLiteral("Do you want to save the changes to this file?"));
    EXPECT_EQ(form->OpenTest().Modified(), 1);
    prompter.answers = {PromptOk, PromptNo};
    prompter.openFileNames = {{path}};
    form->FileOpenExecute();
    EXPECT_EQ(form->LiveRun().Running(), 0);
    EXPECT_EQ(form->OpenTest().Modified(), 0);
    EXPECT_EQ(form->OpenTest().Loaded(), 1);
    EXPECT_TRUE(prompter.openFileNames.isEmpty());
}

// The test on screen stays until a whole test file is chosen: Cancel in the file question,
// a file cut short and one far too large leave it, unsaved changes and all, without a question.
TEST_F(RecordsCommandsTest, OpenKeepsTheTestOnScreenUntilAWholeFileIsChosen)
{
    const QString whole = WriteTestFile(QStringLiteral("whole.rz3"), 5);
    const QString cut = WriteCutFile(whole);
    const QString levels = WriteFileCutBefore(whole, "levels.rz3", "Calories_3=");
    const QString huge = WriteHugeFile(whole);
    Retrieved(12);
    const struct {
        QStringList chosen;
        QString said;
    } cases[] = {
        {{}, QString()},
        {{cut}, cut + QStringLiteral(" cannot be opened.  Its samples are missing or cut short.")},
        {{levels}, levels + QStringLiteral(" cannot be opened.  The file is cut short.")},
        {{huge}, huge + QStringLiteral(" cannot be opened.  The file is too large.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.said.toStdString());
        prompter.asked.clear();
        prompter.openFileNames = {c.chosen};
        form->FileOpen->trigger();
        if (c.said.isEmpty()) {
            EXPECT_TRUE(prompter.asked.isEmpty());
        } else {
            ASSERT_EQ(prompter.asked.size(), 1);
            EXPECT_EQ(prompter.asked[0].kind, PromptKind::Error);
            EXPECT_EQ(prompter.asked[0].text.toStdString(), c.said.toStdString());
        }
        EXPECT_EQ(form->OpenTest().Loaded(), 1);
        EXPECT_EQ(form->OpenTest().Modified(), 1);
        EXPECT_EQ(form->OpenTest().Test().TestRecord.Test_ID, 12);
        EXPECT_EQ(form->OpenTest().Test().TestRecord.Samples, 40);
    }
}

// A test file cut short anywhere (in its samples, in its level table, an RMR test right after
// its RMR line) or far too large is refused, naming it, and never stored; the files around it
// are.
TEST_F(RecordsCommandsTest, ImportRefusesFilesCutShortOrFarTooLarge)
{
    const QString whole = WriteTestFile(QStringLiteral("whole.rz3"), 1);
    // Of other identities than the whole file's, so that storing either would show.
    const QString cut = WriteCutFile(WriteTestFile(QStringLiteral("full2.rz3"), 2));
    const QString huge = WriteHugeFile(WriteTestFile(QStringLiteral("full3.rz3"), 3));
    const QString levels = WriteFileCutBefore(WriteTestFile(QStringLiteral("full4.rz3"), 4), "levels.rz3", "pCarbs_20=");
    auto rmrTest = MakeTest(5);
    rmrTest->TestRecord.Test_Type = ttRMR;
    rmrTest->TestRecord.RMR = 1650;
    rmrTest->TestRecord.Pred_RMR = 1600;
    ASSERT_TRUE(rmrTest->SaveToFile(folder.filePath(QStringLiteral("rmr.rz3"))));
    const QString rmr = WriteFileCutBefore(folder.filePath(QStringLiteral("rmr.rz3")), "rmrcut.rz3", "Pred_RMR=");
    prompter.openFileNames = {{cut, levels, whole, rmr, huge}};
    form->actnImportToDataBaseExecute();
    ASSERT_EQ(prompter.asked.size(), 4);
    EXPECT_EQ(prompter.asked[0].text, cut + QStringLiteral(" cannot be opened.  Its samples are missing or cut short."));
    EXPECT_EQ(prompter.asked[1].text, levels + QStringLiteral(" cannot be opened.  The file is cut short."));
    EXPECT_EQ(prompter.asked[2].text, rmr + QStringLiteral(" cannot be opened.  The file is cut short."));
    EXPECT_EQ(prompter.asked[3].text, huge + QStringLiteral(" cannot be opened.  The file is too large."));
    EXPECT_EQ(Count("select count(*) from TEST_RESULTS;"), 1);
    EXPECT_EQ(Count("select TEST_ID from TEST_RESULTS;"), 1);
    EXPECT_EQ(Count("select count(*) from METABOLIC_LEVEL_TABLE;"), kMetabolicLevels);
    EXPECT_TRUE(form->Dialog<TdlgImportWait>().lblText->text().startsWith(QStringLiteral("1 Files Imported")));
    form->Dialog<TdlgImportWait>().tmrEndDlgTimer();

    // The whole RMR file comes in.
    prompter.asked.clear();
    prompter.openFileNames = {{folder.filePath(QStringLiteral("rmr.rz3"))}};
    form->actnImportToDataBaseExecute();
    EXPECT_TRUE(prompter.asked.isEmpty());
    EXPECT_EQ(Count("select RMR from TEST_RESULTS where TEST_ID = 5;"), 1650);
    form->Dialog<TdlgImportWait>().tmrEndDlgTimer();
}

// A file of [VERSION], [NAMES], [PATIENT_INFO] and the samples alone, its last line without
// a line end, is a whole test: it opens, saves, exports, is asked about when closed, is
// stored, and imported again is asked about as already stored.
TEST_F(RecordsCommandsTest, TheFourSectionFileOpensSavesExportsAndIsStored)
{
    const QString four = WriteForm("four.rz3", 9, FourSections);
    const QByteArray fourBytes = ReadFileBytes(four);
    prompter.openFileNames = {{four}};
    form->FileOpen->trigger();
    EXPECT_TRUE(prompter.asked.isEmpty());
    EXPECT_EQ(form->OpenTest().Loaded(), 1);
    EXPECT_EQ(form->OpenTest().FileName(), four);
    EXPECT_EQ(form->OpenTest().Test().TestRecord.Test_ID, 9);
    EXPECT_EQ(form->OpenTest().Test().TestRecord.Samples, 40);

    form->OpenTest().SetModified(true);
    form->FileSaveExecute();
    EXPECT_EQ(form->OpenTest().Modified(), 0);
    EXPECT_TRUE(ReadFileBytes(four).endsWith("FeCO2=0\r\n\r\n"));   // written whole

    const QString exported = folder.filePath(QStringLiteral("exported.rz3"));
    prompter.saveFileNames = {exported};
    form->actnExportFromDataBase->trigger();
    EXPECT_TRUE(QFileInfo::exists(exported));

    form->OpenTest().SetModified(true);
    form->RefreshMenusExecute();
    prompter.answers = {PromptYes};
    form->FileClose->trigger();
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].text, QStringLiteral("Do you want to save the changes to this file?"));
    EXPECT_EQ(Count("select count(*) from TEST_RESULTS where TEST_ID = 9;"), 1);
    EXPECT_EQ(Count("select count(*) from TIMED_15_SEC_DATA_TABLE;"), 40);
    EXPECT_EQ(form->OpenTest().Loaded(), 0);

    WriteFileBytes(four, fourBytes);
    prompter.asked.clear();
    prompter.answers = {PromptNo};
    prompter.openFileNames = {{four}};
    form->actnImportToDataBase->trigger();
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].text, Overwrite(9));
    EXPECT_EQ(Count("select count(*) from TEST_RESULTS where TEST_ID = 9;"), 2);
    form->Dialog<TdlgImportWait>().tmrEndDlgTimer();
}

// An import of whole files of the forms the reader has always taken, among files cut short:
// the whole ones are stored, each cut one is refused naming it and leaves nothing behind. A
// file cut right after its sample count is refused before it is asked about as the stored
// test it came from, which keeps its samples.
TEST_F(RecordsCommandsTest, ImportOfMixedFilesStoresTheWholeOnes)
{
    const auto upTo = [](const char *text, int extra = 0) {
        return [text, extra](const QByteArray &whole) { return whole.left(whole.indexOf(text) + extra); };
    };
    const auto withoutWorkload = [](const QByteArray &whole) {
        QList<QByteArray> kept;
        for (const QByteArray &line : whole.split('\n'))
            if (!line.startsWith("Watts_") && !line.startsWith("Speed_") && !line.startsWith("Grade_"))
                kept << line;
        return kept.join('\n');
    };
    const auto noLastLineEnd = [](const QByteArray &whole) { return whole.left(whole.size() - 4); };
    const QString four = WriteForm("1.rz3", 1, FourSections);
    const QString levels = WriteForm("5.rz3", 5, upTo("Calories_12="), QStringLiteral("Cut5"));
    const QString noGas = WriteForm("2.rz3", 2, upTo("\r\nVO2=", 2), QStringLiteral("Lee"), true);
    const QString samples = WriteForm("6.rz3", 6, upTo("VO2_20="), QStringLiteral("Cut6"));
    const QString noWorkload = WriteForm("3.rz3", 3, withoutWorkload);
    const QString rmrCut = WriteForm("7.rz3", 7, upTo("RMR=", 4), QStringLiteral("Cut7"), true);
    const QString noEnd = WriteForm("4.rz3", 4, noLastLineEnd);
    const QString noCount = WriteForm("8.rz3", 1, upTo("Samples=", 8));
    prompter.openFileNames = {{four, levels, noGas, samples, noWorkload, rmrCut, noEnd, noCount}};
    form->actnImportToDataBaseExecute();

    QStringList said;
    for (const auto &a : std::as_const(prompter.asked))
        said << a.text;
    EXPECT_EQ(said, QStringList({levels + QStringLiteral(" cannot be opened.  The file is cut short."),
                                 samples + QStringLiteral(" cannot be opened.  Its samples are missing or cut short."),
                                 rmrCut + QStringLiteral(" cannot be opened.  The file is cut short."),
                                 noCount + QStringLiteral(" cannot be opened.  Its samples are missing or cut short.")}));
    EXPECT_TRUE(form->Dialog<TdlgImportWait>().lblText->text().startsWith(QStringLiteral("4 Files Imported")));
    form->Dialog<TdlgImportWait>().tmrEndDlgTimer();
    EXPECT_EQ(Count("select count(*) from TEST_RESULTS;"), 4);
    EXPECT_EQ(Count("select count(*) from TEST_RESULTS where TEST_ID between 1 and 4;"), 4);
    EXPECT_EQ(Count("select count(*) from TIMED_15_SEC_DATA_TABLE;"), 4 * 40);
    EXPECT_EQ(Count("select count(*) from USER_INFO where LNAME like 'Cut%';"), 0);
    EXPECT_EQ(Count("select RMR from TEST_RESULTS where TEST_ID = 2;"), 1650);
    EXPECT_EQ(Count("select BODY_FAT from TEST_RESULTS where TEST_ID = 2;"), 21);
    EXPECT_EQ(Count("select VO2 from TEST_RESULTS where TEST_ID = 2;"), 0);
    EXPECT_EQ(Count("select count(*) from TIMED_15_SEC_DATA_TABLE where cast(WATTS as real) <> 0 and TESTKEY = "
                    "(select TESTKEY from TEST_RESULTS where TEST_ID = 3);"),
              0);
}

// A test from a file or from the device carries no customer or trainer key. Written over
// the stored test of its identity (Yes), the stored test keeps its people, and the open
// test takes them, so Edit Information shows them. An import that finds nobody by name
// keeps them too.
TEST_F(RecordsCommandsTest, OverwritingKeepsTheStoredTestsPeople)
{
    const int trainer = StoreTrainer();
    const QString path = WriteTestFile(QStringLiteral("t.rz3"), 12);
    ASSERT_EQ(form->Records().ImportTestFile(path, mrOk), mrOk);
    const int customer = Count("select USERKEY from USER_INFO where LNAME = 'Lee';");
    ASSERT_GT(customer, 0);
    ASSERT_EQ(Count("select P_KEY from TEST_RESULTS;"), customer);
    ASSERT_EQ(Count("select T_KEY from TEST_RESULTS;"), trainer);

    AnswerDateDialogWith6May2016At1745();
    for (const bool fromFile : {true, false}) {
        SCOPED_TRACE(fromFile ? "file" : "device");
        if (fromFile) {
            prompter.openFileNames = {{path}};
            form->FileOpen->trigger();
            form->actnEditTimeDate->trigger();
        } else {
            Retrieved(12);
        }
        ASSERT_EQ(form->OpenTest().Test().P_KEY, -1);
        prompter.asked.clear();
        prompter.answers = {PromptYes};
        form->actnSaveDataBase->trigger();
        ASSERT_EQ(prompter.asked.size(), 1);
        EXPECT_EQ(prompter.asked[0].text, Overwrite(12));
        EXPECT_EQ(Count("select count(*) from TEST_RESULTS;"), 1);
        EXPECT_EQ(Count("select P_KEY from TEST_RESULTS;"), customer);
        EXPECT_EQ(Count("select T_KEY from TEST_RESULTS;"), trainer);
        EXPECT_EQ(form->OpenTest().Test().P_KEY, customer);
        EXPECT_EQ(form->OpenTest().Test().T_KEY, trainer);
        EXPECT_EQ(Count(fromFile ? "select count(*) from TEST_RESULTS where TESTTIME = '2016-05-06 17:45:00';"
                                 : "select count(*) from TEST_RESULTS where TESTTIME = '2015-03-04 09:05:00';"),
                  1);
    }

    // Nor does an imported file that names no customer and a trainer nobody is.
    ASSERT_TRUE(WriteNamelessTestFile(path, 12));
    EXPECT_EQ(form->Records().ImportTestFile(path, mrYesToAll), mrYesToAll);
    EXPECT_EQ(Count("select count(*) from TEST_RESULTS;"), 1);
    EXPECT_EQ(Count("select P_KEY from TEST_RESULTS;"), customer);
    EXPECT_EQ(Count("select T_KEY from TEST_RESULTS;"), trainer);

    // A customer in the trash stays linked, and the open test shows none, as loading shows it.
    DBase->Exec(QStringLiteral("update USER_INFO set TRASHED = 1 where USERKEY = ?;"), false, {customer});
    Retrieved(12);
    prompter.answers = {PromptYes};
    form->actnSaveDataBase->trigger();
    EXPECT_EQ(Count("select P_KEY from TEST_RESULTS;"), customer);
    EXPECT_EQ(form->OpenTest().Test().P_KEY, -1);
}

TEST_F(RecordsCommandsTest, DateChangeMarksTheTestModified)
{
    form->OpenTest().Test() = *MakeTest(3);
    form->OpenTest().SetLoaded(true);
    form->OpenTest().SetModified(false);
    form->RefreshMenusExecute();
    AnswerDateDialogWith6May2016At1745();
    form->actnEditTimeDate->trigger();
    EXPECT_DOUBLE_EQ(form->OpenTest().Test().DateTime, EncodeDateTime(2016, 5, 6, 17, 45, 0));
    EXPECT_EQ(form->OpenTest().Modified(), 1);
    EXPECT_TRUE(form->actnSaveDataBase->isEnabled());

    prompter.runDialog = nullptr;   // Cancel
    form->OpenTest().SetModified(false);
    form->actnEditTimeDateExecute();
    EXPECT_DOUBLE_EQ(form->OpenTest().Test().DateTime, EncodeDateTime(2016, 5, 6, 17, 45, 0));
    EXPECT_EQ(form->OpenTest().Modified(), 0);
}

// A stored RMR test opens with its calorie budget: from the customer's newest exercise
// test when there is one, from the resting rate alone otherwise.
TEST_F(RecordsCommandsTest, OpeningAStoredRmrTestComputesItsBudget)
{
    TPatientInformation rmr = ResultsFixture::Rmr(true);
    rmr.P_KEY = 5;
    rmr.DateTime = EncodeDateTime(2024, 2, 1, 9, 0, 0);
    ASSERT_TRUE(rmr.SaveToDataBase());
    form->SetStatusText(0, QStringLiteral("old"));
    form->Records().OpenStoredTest(rmr.TESTKEY);
    EXPECT_EQ(form->OpenTest().Loaded(), 1);
    EXPECT_EQ(form->OpenTest().Modified(), 0);
    EXPECT_TRUE(form->OpenTest().FileName().isEmpty());
    EXPECT_EQ(form->StatusText(0), QString());
    EXPECT_EQ(form->OpenTest().Test().TESTKEY, rmr.TESTKEY);
    EXPECT_EQ(form->OpenTest().Test().TestRecord.Exercise_Cals, 215);   // 1720 × 6 × 210 / 1440 / 7

    TPatientInformation exercise = ResultsFixture::Exercise(true);
    exercise.P_KEY = 5;
    exercise.TestRecord.Test_ID = 13;
    exercise.DateTime = EncodeDateTime(2024, 1, 1, 9, 0, 0);
    ASSERT_TRUE(exercise.SaveToDataBase());
    form->Records().OpenStoredTest(rmr.TESTKEY);
    EXPECT_GT(form->OpenTest().Test().TestRecord.Exercise_Cals, 0);
    EXPECT_NE(form->OpenTest().Test().TestRecord.Exercise_Cals, 215);
}

} // namespace
