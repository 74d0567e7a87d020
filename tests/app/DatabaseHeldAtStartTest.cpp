/*
 * Checks that the main window, started while a second connection holds an exclusive transaction on
 * its database, finds the database open and its stored settings read in once that transaction is
 * committed. SetUp gives the emulator its stored tests and creates two empty plan files, then
 * calls StartHeld. StartHeld reseeds the database, takes the lock through the second connection
 * and only then runs the base fixture's SetUp. Release commits and lets the program in, and Stored
 * reads settings through the same second connection. Each test may call StartHeld again per row
 * for a fresh held start, and TearDown closes the form before the second connection and the
 * counting disk are dropped.
 */
#include "DeviceFormFixture.h"
#include "DialogAnswers.h"

#include "app/DialogSelectRecord.h"
#include "app/LiveRun.h"
#include "app/NewTestDialog2.h"
#include "app/SelectComm.h"
#include "app/ThresholdDialogs.h"
#include "app/WorkoutCommands.h"
#include "common/EquipmentEmulators.h"
#include "common/PtyPair.h"
#include "common/SlowDiskVfs.h"
#include "common/TestRecords.h"
#include "device/Lodeergometercomm.h"
#include "device/Trackmastertreadmillcomm.h"
#include "dialogs/ManageUserDialog.h"
#include "dialogs/OpenDataBaseDialog.h"
#include "platform/core/ProgramFolder.h"
#include "records/Patientdetails.h"
#include "records/RawDb.h"
#include "reports/DialogText.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QSpinBox>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Returns the combo box's item texts in index order; an empty combo gives an empty list.
QStringList ItemTexts(const QComboBox *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->itemText(i);
    return texts;
}

// The main window on the device emulator (tests 20 and 21 stored), started while another
// program holds its database, which has the user's settings, a customer, a category and a
// stored test. The other program lets go when the test says so.
class DatabaseHeldAtStartTest : public DeviceFormFixture
{
protected:
    void SetUp() override
    {
        // The emulator gets tests 20 and 21 here, before the base fixture's SetUp runs in
        // StartHeld, as the base fixture requires.
        emulator.StoreTests({StoredTestRecord(20, 3, true), StoredTestRecord(21, 4, true)}, 2500, 90000, 65, 64);
        storedPlan = folder.filePath(QStringLiteral("stored.rzw"));
        openedPlan = folder.filePath(QStringLiteral("opened.rzw"));
        // Both plan files are created empty only so that they exist on disk; a failed open aborts
        // SetUp through the ASSERT.
        for (const QString &plan : {storedPlan, openedPlan}) {
            QFile f(plan);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        // StartHeld runs the base SetUp itself, so this SetUp must not call
        // DeviceFormFixture::SetUp directly.
        StartHeld();
    }
    void TearDown() override
    {
        // The form is closed and dropped by the base TearDown while the second connection still
        // exists; only then are the lock holder and the disk layer released.
        DeviceFormFixture::TearDown();
        other.reset();
        disk.reset();
    }

    // A fresh start on the seeded database while another program holds it locked.
    void StartHeld()
    {
        // On a second or later call, the form from the previous start is closed and dropped before
        // its database is taken away.
        if (form) {
            form->FormClose();
            form.reset();
        }
        // Any lock from an earlier start is dropped first, so the file can be removed and
        // reseeded.
        other.reset();
        disk.reset();
        prompter.asked.clear();
        // Removing the file makes every start seed an empty database, so what one row stored never
        // reaches the next.
        QFile::remove(DataBaseFilePath());
        Seed();
        // The program's waits for the lock are counted, not waited.
        disk = std::make_unique<TSlowDiskVfs>();
        disk->SkipSleeps(true);
        other = std::make_unique<RawDb>(DataBaseFilePath());
        // The exclusive transaction is taken before the form starts, so the form's attempt to open
        // its database at start fails.
        ASSERT_TRUE(other->exec("BEGIN EXCLUSIVE;"));
        DeviceFormFixture::SetUp();
        // The start must have raised exactly one prompt, the one about the held database; it is
        // then cleared so that each test counts only its own prompts and dialogs.
        ASSERT_EQ(prompter.asked.size(), 1);
        ASSERT_FALSE(form->DataBaseOpen);
        prompter.asked.clear();
        prompter.dialogs.clear();
    }
    void Release() { ASSERT_TRUE(other->exec("COMMIT;")); }

    // Seeds through the program's own DBase and closes it before StartHeld takes the lock, so the
    // seeding itself never meets the held file.
    void Seed()
    {
        ASSERT_TRUE(DBase->Open(DataBaseFilePath()));
        const char *const rows[][3] = {
            {"Settings", "Metric_Units", "1"},
            {"Settings", "AT_Threshold_Level", "2.500000"},
            {"Reports", "5RW1187", "1"},
            {"Reports", "5RW1140", "0"},
            {"Equipment", "Trackmaster Comm", "/dev/stored-treadmill"},
            {"Equipment", "Lode Ergometer Comm", "/dev/stored-lode"},
            {"Form", "Maximized", "0"},
            {"Form", "Width", "1000"},
            {"Form", "Height", "700"},
            {"Form", "Splitter", "260"},
        };
        // Each row is section, key and value, written as text; any failed write aborts the
        // seeding.
        for (const auto &r : rows)
            ASSERT_TRUE(DBase->WriteSettingString(QString::fromLatin1(r[0]), QString::fromLatin1(r[1]),
                                                  QString::fromLatin1(r[2])));
        // A device port that is gone: only the one chosen here opens.
        ASSERT_TRUE(DBase->WriteSettingString(QStringLiteral("Communications"), QStringLiteral("Port"), MissingPortPath()));
        // The stored plan is entry 1 of the workout list; the tests later expect a plan opened
        // while held to come before it.
        ASSERT_TRUE(DBase->WriteSettingString(QStringLiteral("Workout_List"), QStringLiteral("1_file"), storedPlan));
        ASSERT_TRUE(DBase->WriteSettingString(QStringLiteral("Workout_List"), QStringLiteral("1_desc"),
                                              QStringLiteral("Stored plan")));
        // The one customer; the new-test dialog is expected to list her as "Lee, Ann  ", with two
        // trailing spaces.
        TPatientData ann;
        ann.USERKEY = -2;
        ann.FNAME = QStringLiteral("Ann");
        ann.LNAME = QStringLiteral("Lee");
        ASSERT_TRUE(ann.SaveToDataBase(true));
        // StoreCategory is expected to return a positive key for the new category.
        ASSERT_GT(DBase->StoreCategory(-1, QStringLiteral("Runners")), 0);
        // A stored test with id 12, so that the database already holds a test besides the ones the
        // commands add.
        ASSERT_TRUE(StoredTest(12)->SaveToDataBase());
        DBase->Close();
    }

    // Clear runs before FillRampTest, so every field the fill leaves alone starts cleared; serial
    // 321 and the given id are set last.
    static std::unique_ptr<TPatientInformation> StoredTest(uint16_t id)
    {
        auto t = std::make_unique<TPatientInformation>();
        t->Clear();
        FillRampTest(*t, 40, true);
        t->TestRecord.Serial_Num = 321;
        t->TestRecord.Test_ID = id;
        return t;
    }

    // The stored text of a setting, read by the other program; "-" when there is none.
    QString Stored(const char *section, const char *key)
    {
        // Settings are keyed by FID "section-key": for example, Stored("Form", "Width") looks up
        // FID 'Form-Width'. The query runs on the connection that holds the lock, so it also works
        // while the file is held.
        const QStringList rows = other->rows(QStringLiteral("SELECT VAL FROM INI_SETTINGS WHERE FID = '%1-%2';")
                                                 .arg(QLatin1String(section), QLatin1String(key)));
        // Only the first row counts; with no row the text is "-", which no stored value in these
        // tests takes.
        return rows.isEmpty() ? QStringLiteral("-") : rows.first();
    }

    // Path of the plan stored as workout entry 1 by Seed.
    QString storedPlan;
    // Path of the plan a test adds to the recent-plan list while the database is held.
    QString openedPlan;
    // The disk layer that counts the program's waits for the lock; rebuilt by each StartHeld.
    std::unique_ptr<TSlowDiskVfs> disk;
    // The second connection that holds the database file locked until Release commits.
    std::unique_ptr<RawDb> other;
};

} // namespace

// Once the other program lets go, each command that reads or writes the database finds it
// open: the stored people, categories and tests are there, what the command stores is stored,
// and the stored settings come in.
TEST_F(DatabaseHeldAtStartTest, EveryDatabaseCommandOpensTheDatabaseOnceFreed)
{
    // Emulator whose port the Trackmaster setup row chooses.
    TTreadmillEmulator treadmill;
    // A small file chosen as the report logo; the check expects the stored path to be logo.png in
    // the program folder, not this file's path.
    const QString markFile = folder.filePath(QStringLiteral("mark.png"));
    {
        QFile mark(markFile);
        ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
        mark.write("mark");
    }
    // A test file with id 13 on disk, opened by the Edit Information row.
    const QString testFile = folder.filePath(QStringLiteral("13.rz3"));
    ASSERT_TRUE(StoredTest(13)->SaveToFile(testFile));

    // What the new-test dialog lists, in its new and in its edit mode.
    QStringList customers, categories;
    // Registers a new-test dialog handler that records both lists and rejects, so no test is
    // started.
    auto listNames = [&](DialogAnswers &answers) {
        answers.On<TNewTestDlg2>([&](TNewTestDlg2 *d) {
            customers = ItemTexts(d->eCustomerName);
            categories = ItemTexts(d->eCategory);
            return int(QDialog::Rejected);
        });
    };
    // Both the customer and the category must be listed; on failure, the whole list is printed
    // joined by '|'.
    auto listsNames = [&] {
        EXPECT_TRUE(customers.contains(QStringLiteral("Lee, Ann  "))) << customers.join('|').toStdString();
        EXPECT_TRUE(categories.contains(QStringLiteral("Runners"))) << categories.join('|').toStdString();
    };
    // Answers the port dialog by typing the given port and accepting.
    auto choosePort = [](DialogAnswers &answers, const QString &port) {
        answers.On<TSelectCommPortDlg>([port](TSelectCommPortDlg *d) {
            d->PortList->setEditText(port);
            return int(QDialog::Accepted);
        });
    };
    // Shared by the Open and List Users rows and reset before every row.
    bool listed = false;

    // One command to trigger. answer runs before Release, so anything it does happens while the
    // database is still held; check runs after the command.
    struct Row {
        const char *name;
        // Pointer to the form's QAction member, so that each row names its action without a form
        // at hand, as StartHeld replaces the form.
        QAction *TMainForm::*command;
        std::function<void(DialogAnswers &)> answer;   // also prepares what the command needs
        std::function<void()> check;
    };
    const QList<Row> rows = {
        {"New Test", &TMainForm::CommandNew, listNames, listsNames},
        {"Edit Information", &TMainForm::InfoPatientInfo,
         [&](DialogAnswers &answers) {
             // The test file is opened through File Open while the database is still held, so that
             // the edit command has a loaded test to edit.
             prompter.openFileNames = {QStringList{testFile}};
             form->FileOpen->trigger();
             ASSERT_TRUE(form->OpenTest().Loaded());
             listNames(answers);
         },
         listsNames},
        {"Retrieve Test", &TMainForm::actnRetrieveTest,
         [](DialogAnswers &answers) {
             // Asks for record number 20, one of the emulator's stored tests.
             answers.On<TdlgRecordNumber>([](TdlgRecordNumber *d) {
                 d->eRecordNumber->setValue(20);
                 return int(QDialog::Accepted);
             });
         },
         [&] { EXPECT_EQ(form->OpenTest().Test().TestRecord.Test_ID, 20); }},
        {"Retrieve All Tests", &TMainForm::actnRetrieveAllTests, [](DialogAnswers &) {},
         [&] {
             // Each of tests 20 and 21 must be stored exactly once, and the last prompt must
             // report success.
             EXPECT_EQ(StoredCopies(20), 1);
             EXPECT_EQ(StoredCopies(21), 1);
             ASSERT_FALSE(prompter.asked.isEmpty());
             EXPECT_EQ(prompter.asked.last().text, "Success:  All tests downloaded.");
         }},
        {"Open", &TMainForm::actnOpenDataBase,
         [&](DialogAnswers &answers) {
             answers.On<TdlgOpenDataBase>([&](TdlgOpenDataBase *d) {
                 // The open-database dialog must list at least one entry.
                 listed = d->tvDBase->topLevelItemCount() > 0;
                 return int(QDialog::Rejected);
             });
         },
         [&] { EXPECT_TRUE(listed); }},
        {"List Users", &TMainForm::actnUserListDatabase,
         [&](DialogAnswers &answers) {
             answers.On<TdlgManageUsers>([&](TdlgManageUsers *d) {
                 // Exactly one user, the one Seed stored.
                 listed = d->lvUsers->topLevelItemCount() == 1;
                 return int(QDialog::Rejected);
             });
         },
         [&] { EXPECT_TRUE(listed); }},
        {"Comm Port", &TMainForm::CommSelect,
         [&](DialogAnswers &answers) {
             // The port opened by the base fixture is closed first, so that the command has to
             // open the chosen port itself.
             Link().ClosePort();
             choosePort(answers, emulator.SlavePath());
         },
         [&] {
             EXPECT_TRUE(Link().IsPortOpen());
             // The chosen port must be both open and stored.
             EXPECT_EQ(Stored("Communications", "Port"), emulator.SlavePath());
         }},
        {"Trackmaster Treadmill Setup", &TMainForm::actnSetupTrackmaster,
         [&](DialogAnswers &answers) { choosePort(answers, treadmill.SlavePath()); },
         [&] { EXPECT_EQ(Stored("Equipment", "Trackmaster Comm"), treadmill.SlavePath()); }},
        {"Report Signature", &TMainForm::actnReportSignature,
         [&](DialogAnswers &answers) {
             answers.On<TdlgText>([&](TdlgText *d) {
                 d->ChooseLogo(markFile);
                 return int(QDialog::Accepted);
             });
         },
         [&] { EXPECT_EQ(Stored("Reports", "Logo File"), ProgramFilePath(QStringLiteral("logo.png"))); }},
    };
    // Each row starts afresh with the database held, scripts its answers, releases the lock and
    // only then triggers its command.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        StartHeld();
        customers.clear();
        categories.clear();
        listed = false;
        // The answers object lives for one row; its destructor unhooks it from the prompter before
        // the next row's StartHeld.
        DialogAnswers answers(prompter);
        row.answer(answers);
        Release();
        (form.get()->*row.command)->trigger();
        EXPECT_TRUE(form->DataBaseOpen);
        // Metric_Units is seeded as 1, so this holds only if the stored settings were read in when
        // the database opened.
        EXPECT_TRUE(form->UseMetricUnits);
        row.check();
        // The counted waits for the lock must stay at or under 5000 ms for each command.
        EXPECT_LE(disk->SleptMilliseconds(), 5000);
    }
}

// Settings the user changed while the database was held (ports, the AT level, the report kind,
// a plan opened) are kept when it opens and stored in it at once; the others come from it.
TEST_F(DatabaseHeldAtStartTest, SettingsChangedMeanwhileAreKeptAndStored)
{
    TTreadmillEmulator treadmill;
    {
        // The scope ends the answers object, and with it the prompter hook, before the rest of the
        // test.
        DialogAnswers answers(prompter);
        answers.On<TSelectCommPortDlg>([&](TSelectCommPortDlg *d) {
            d->PortList->setEditText(treadmill.SlavePath());
            return int(QDialog::Accepted);
        });
        form->actnSetupTrackmaster->trigger();
        // Closing the device port first makes Comm Port open the emulator's port itself.
        Link().ClosePort();
        answers.On<TSelectCommPortDlg>([&](TSelectCommPortDlg *d) {
            d->PortList->setEditText(emulator.SlavePath());
            return int(QDialog::Accepted);
        });
        form->CommSelect->trigger();
        // 1.25 differs from the seeded 2.500000, so the check can tell the kept value from the
        // stored one.
        answers.On<TdlgATLevel>([](TdlgATLevel *d) {
            d->eATLevel->setValue(1.25);
            return int(QDialog::Accepted);
        });
        form->actnSetThreshold->trigger();
    }
    // What printing a report kind leaves behind; a plan opened meanwhile.
    form->actnPrint5RW1140->setChecked(true);
    form->Workouts().LastWorkoutFiles.AddFile(openedPlan, QStringLiteral("Opened plan"));
    ASSERT_FALSE(form->DataBaseOpen);
    ASSERT_FLOAT_EQ(form->ATThresholdLevel, 1.25f);

    Release();
    // List Users is the command used here to make the form open the now released database.
    form->actnUserListDatabase->trigger();
    ASSERT_TRUE(form->DataBaseOpen);

    struct Kept {
        const char *name;
        std::function<QString()> window;
        const char *section, *key;
        QString expected;
    };
    // Rows marked changed expect the value set while held, both in the window and in the database;
    // rows marked stored expect the seeded value in both.
    const QList<Kept> kept = {
        {"changed: treadmill port", [&] { return form->LiveRun().TrackmasterTreadmill->PortName; }, "Equipment",
         "Trackmaster Comm", treadmill.SlavePath()},
        {"changed: device port", [&] { return Link().IsPortOpen() ? Link().PortName() : QString(); },
         "Communications", "Port", emulator.SlavePath()},
        {"changed: AT level", [&] { return QString::number(form->ATThresholdLevel, 'f', 6); }, "Settings",
         "AT_Threshold_Level", "1.250000"},
        {"changed: report kind", [&] { return QString::number(form->actnPrint5RW1140->isChecked()); }, "Reports",
         "5RW1140", "1"},
        {"stored: Lode port", [&] { return form->LiveRun().LodeErgometer->PortName; }, "Equipment",
         "Lode Ergometer Comm", "/dev/stored-lode"},
        {"stored: units", [&] { return QString::number(form->UseMetricUnits); }, "Settings", "Metric_Units", "1"},
        {"stored: report kind", [&] { return QString::number(form->actnPrint5RW1187->isChecked()); }, "Reports",
         "5RW1187", "1"},
    };
    for (const Kept &k : kept) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(k.window(), k.expected);
        EXPECT_EQ(Stored(k.section, k.key), k.expected);
    }
    // The plan opened while held comes first and the stored plan follows it.
    EXPECT_EQ(form->Workouts().LastWorkoutFiles.Files, (QStringList{openedPlan, storedPlan}));

    // The close stores them all again, the plans in their order.
    form->FormClose();
    for (const Kept &k : kept) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(Stored(k.section, k.key), k.expected);
    }
    // The numbered keys follow the list order: the opened plan is 1 and the stored plan is 2.
    EXPECT_EQ(Stored("Workout_List", "1_file"), openedPlan);
    EXPECT_EQ(Stored("Workout_List", "2_file"), storedPlan);
}

// The window stays where it is when the database opens. Its built-in layout is not stored over
// the user's unless the user changed the layout, before the database opened or after.
TEST_F(DatabaseHeldAtStartTest, StoredWindowLayoutStaysUnlessChanged)
{
    struct Row {
        const char *name;
        std::function<void()> meanwhile, afterwards;
        int width, height;
        const char *splitter;
    };
    // Expected stored width, height and splitter after the close; the test expects the splitter
    // "200" after any resize and the seeded "260" otherwise.
    const Row rows[] = {
        {"untouched", [] {}, [] {}, 1000, 700, "260"},
        {"resized meanwhile", [&] { form->resize(900, 650); }, [] {}, 900, 650, "200"},
        {"resized afterwards", [] {}, [&] { form->resize(850, 640); }, 850, 640, "200"},
        {"moved afterwards", [] {}, [&] { form->move(form->x() + 40, form->y() + 30); }, 1000, 700, "260"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        StartHeld();
        row.meanwhile();
        // The size after the meanwhile step, which opening the database must not change.
        const QSize meanwhile = form->size();
        Release();
        form->actnUserListDatabase->trigger();
        ASSERT_TRUE(form->DataBaseOpen);
        EXPECT_EQ(form->size(), meanwhile);
        // The afterwards step runs once the database is open and before the close that stores the
        // layout.
        row.afterwards();
        form->FormClose();
        EXPECT_EQ(Stored("Form", "Width"), QString::number(row.width));
        EXPECT_EQ(Stored("Form", "Height"), QString::number(row.height));
        EXPECT_EQ(Stored("Form", "Splitter"), QLatin1String(row.splitter));
    }
}

// Ports chosen while the database was held are stored by the close once the other program has
// let go, and nothing else of the window's goes over the user's stored settings. A close that
// still finds the file held says the choices are not stored; with nothing chosen it says nothing.
TEST_F(DatabaseHeldAtStartTest, CloseStoresPortsChosenWhileHeld)
{
    TTreadmillEmulator treadmill;
    struct Row {
        const char *name;
        bool choose, freed;
    };
    // The device and treadmill ports are chosen in the first two rows; only the first row releases
    // the lock before the close.
    const Row rows[] = {
        {"chosen, freed before the close", true, true},
        {"chosen, still held at the close", true, false},
        {"nothing chosen, still held at the close", false, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        StartHeld();
        if (row.choose) {
            DialogAnswers answers(prompter);
            // The base fixture's open port is closed so that Comm Port opens the emulator's port
            // itself.
            Link().ClosePort();
            // Comm Port and Trackmaster setup are answered in turn; each pass adds a newer handler
            // for the port dialog, and the newest one answers.
            for (const auto &[command, port] : {std::pair{form->CommSelect, emulator.SlavePath()},
                                                std::pair{form->actnSetupTrackmaster, treadmill.SlavePath()}}) {
                answers.On<TSelectCommPortDlg>([port](TSelectCommPortDlg *d) {
                    d->PortList->setEditText(port);
                    return int(QDialog::Accepted);
                });
                command->trigger();
            }
            form->Workouts().LastWorkoutFiles.AddFile(openedPlan, QStringLiteral("Opened plan"));
            ASSERT_FALSE(form->DataBaseOpen);
        }
        if (row.freed)
            Release();
        // Only the close's waits for the lock count toward the 5000 ms limit.
        disk->ResetSleeps();
        // The close must go through whether or not the file is still held.
        EXPECT_TRUE(form->close());
        EXPECT_LE(disk->SleptMilliseconds(), 5000);

        struct Kept {
            const char *section, *key;
            QString expected;
        };
        // While still held, nothing may be stored, so the seeded missing port and treadmill port
        // remain.
        const QString devicePort = row.freed ? emulator.SlavePath() : MissingPortPath();
        const QString treadmillPort = row.freed ? treadmill.SlavePath() : QStringLiteral("/dev/stored-treadmill");
        const QList<Kept> kept = {
            {"Communications", "Port", devicePort},
            {"Equipment", "Trackmaster Comm", treadmillPort},
            {"Workout_List", "1_file", row.freed ? openedPlan : storedPlan},
            {"Equipment", "Lode Ergometer Comm", "/dev/stored-lode"},
            {"Settings", "Metric_Units", "1"},
            {"Settings", "AT_Threshold_Level", "2.500000"},
            {"Form", "Width", "1000"},
            {"Form", "Height", "700"},
        };
        for (const Kept &k : kept)
            EXPECT_EQ(Stored(k.section, k.key), k.expected) << k.section << '-' << k.key;
        if (row.freed) {
            EXPECT_EQ(Stored("Workout_List", "2_file"), storedPlan);
        }

        // Exactly one prompt, an error naming the database file, is expected only when ports were
        // chosen and the file is still held; otherwise there are none.
        const bool told = row.choose && !row.freed;
        ASSERT_EQ(prompter.asked.size(), told ? 1 : 0);
        if (told) {
            EXPECT_EQ(prompter.asked[0].kind, PromptKind::Error);
            EXPECT_TRUE(prompter.asked[0].text.contains(DataBaseFilePath())) << prompter.asked[0].text.toStdString();
        }
    }
}
