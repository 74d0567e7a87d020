#include "app/LiveRun.h"
#include "app/Main.h"
#include "app/WorkoutCommands.h"
#include "common/FileBytes.h"
#include "common/SlowDiskVfs.h"
#include "common/TempProgramFolder.h"
#include "common/TestRecords.h"
#include "dialogs/ImportFileWaitDialog.h"
#include "dialogs/OpenDataBaseDialog.h"
#include "device/Testprotocolunit.h"
#include "platform/core/EventLoopWait.h"
#include "platform/core/ProgramFolder.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/TColor.h"
#include "records/PatientInformation.h"
#include "records/RawDb.h"
#include "records/TarvexDataModule.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSplitter>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>

namespace {

// The settings rows of a database file, read over a connection of the test's own.
QMap<QString, QString> StoredSettings(const QString &path)
{
    QMap<QString, QString> rows;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT FID, VAL FROM INI_SETTINGS", -1, &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW)
                rows.insert(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))),
                            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1))));
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return rows;
}

class AppSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override { SetPrompter(&prompter); }
    void TearDown() override
    {
        form.reset();
        SetPrompter(nullptr);
    }
    void Start() { form = std::make_unique<TMainForm>(); }
    void Stop()
    {
        form->FormClose();
        form.reset();
    }
    QString DataBasePath() const { return DataBaseFilePath(); }
    // Puts rows into the settings table before the program starts.
    void Seed(const QMap<QString, QString> &rows)
    {
        ASSERT_TRUE(DBase->Open(DataBasePath()));
        for (auto it = rows.begin(); it != rows.end(); ++it) {
            const QString section = it.key().section(QLatin1Char('-'), 0, 0);
            const QString key = it.key().section(QLatin1Char('-'), 1);
            ASSERT_TRUE(DBase->WriteSettingString(section, key, it.value()));
        }
        DBase->Close();
    }

    TempProgramFolder folder;
    TScriptedPrompter prompter;
    std::unique_ptr<TMainForm> form;
};

QMap<QString, QString> FirstRunRows()
{
    QMap<QString, QString> r = {
        {"Form-Top", "10"}, {"Form-Left", "10"}, {"Form-Width", "800"}, {"Form-Height", "600"},
        {"Form-Maximized", "0"}, {"Form-Splitter", "200"},
        {"Settings-AutoUpdate", "1"}, {"Settings-Metric_Units", "0"},
        {"Reports-5RW1163", "1"}, {"Reports-5RW1140", "0"}, {"Reports-VO2Text", "0"}, {"Reports-Graphic", "0"},
        {"Reports-5RW1152", "1"}, {"Reports-5RW1187", "0"}, {"Reports-5RW1188", "0"},
        {"Settings-AT_Plot_Show_VeVCO2", "1"}, {"Settings-AT_Plot_Show_HeartRate", "1"},
        {"Settings-RMR_Plot_Raw_VO2", "0"}, {"Settings-HR_Plot_Show_VCO2", "1"}, {"Settings-HR_Plot_Show_HR", "1"},
        {"Settings-AT_Threshold_Level", "2.000000"}, {"Settings-Threshold_Method", "1"}, {"Settings-RQ_Method", "0"},
        {"Settings-Workload_Plot_Show_VCO2", "1"}, {"Settings-All_Plots_Hide_Legend", "0"},
        {"Plot_Settings-HR_Color", "16711680"}, {"Plot_Settings-Pulse_Color", "32768"},
        {"Plot_Settings-Pulse2_Color", "255"}, {"Plot_Settings-VO2_Color", "32768"},
        {"Plot_Settings-VCO2_Color", "255"}, {"Plot_Settings-VeVO2_Color", "32768"},
        {"Plot_Settings-VeVCO2_Color", "255"}, {"Plot_Settings-RQ_Color", "4227327"},
        {"Plot_Settings-AT_Color", "65280"}, {"Plot_Settings-VT_Color", "16711680"},
        {"Plot_Settings-VE_Color", "65535"}, {"Plot_Settings-PlotBG_Color", "536870911"},
        {"Plot_Settings-Watts_Color", "255"}, {"Plot_Settings-Speed_Color", "16711680"},
        {"Plot_Settings-Grade_Color", "32768"},
        {"Workout_Zone_Settings-Zone_Method", "0"}, {"Workout_Zone_Settings-Zone_Percent_0", "50.000000"},
        {"Workout_Zone_Settings-Zone_Percent_1", "60.000000"}, {"Workout_Zone_Settings-Zone_Percent_2", "70.000000"},
        {"Workout_Zone_Settings-Zone_Percent_3", "80.000000"}, {"Workout_Zone_Settings-Zone_Percent_4", "90.000000"},
        {"Workout_Zone_Settings-Use_Pred_Max", "0"}, {"Workout_Settings-Report Style", "5"},
    };
    struct Axis { const char *name; const char *autoText, *max, *min; };
    const Axis axes[] = {
        {"VO2 Trend", "1", "100", "0"}, {"RMR Trend", "1", "2000", "0"}, {"HR Trend", "1", "240", "60"},
        {"RQ Trend", "1", "1.5", "0.5"}, {"Ve Trend", "1", "60", "10"}, {"RQ", "1", "1.5", "0.5"},
        {"HR", "1", "240", "60"}, {"VO2HR", "1", "33", "0"}, {"VeVO2_VO2", "1", "100", "0"},
        {"VeVO2_Ve", "1", "6000", "0"}, {"VO2VCO2_VO2", "1", "100", "0"}, {"VO2VCO2_VCO2", "1", "100", "0"},
        {"Ve Time", "1", "6000", "0"}, {"Watts Time", "0", "500", "0"}, {"Speed Time", "0", "250", "0"},
        {"Grade Time", "0", "30", "0"}, {"WPercent Time", "0", "100", "0"}, {"WLevel Time", "0", "10", "0"},
        {"GLevel Time", "0", "10", "0"}, {"MPH Time", "0", "25", "0"}, {"Workload VO2", "1", "100", "0"},
        {"Workload Watts", "1", "500", "0"}, {"HRvVO2 HR", "1", "240", "60"}, {"HRvVO2 VO2", "1", "100", "0"},
    };
    auto six = [](const char *v) { return QString::number(QString::fromLatin1(v).toDouble(), 'f', 6); };
    for (const Axis &a : axes) {
        const QString base = QStringLiteral("Plot_Settings-") + QString::fromLatin1(a.name);
        r.insert(base + QStringLiteral(" Auto"), QString::fromLatin1(a.autoText));
        r.insert(base + QStringLiteral(" Max"), six(a.max));
        r.insert(base + QStringLiteral(" Min"), six(a.min));
    }
    const int methodPercents[5][5] = {{0, 40, 60, 80, 85}, {0, 40, 60, 80, 85}, {50, 60, 70, 80, 90},
                                      {50, 60, 70, 80, 90}, {78, 85, 91, 96, 100}};
    for (int m = 1; m <= 5; ++m)
        for (int p = 0; p < 5; ++p)
            r.insert(QStringLiteral("Workout_Zone_Settings_M%1-Zone_Percent_%2").arg(m).arg(p),
                     QStringLiteral("%1.000000").arg(methodPercents[m - 1][p]));
    return r;
}

} // namespace

TEST_F(AppSettingsTest, FirstRunStoresEveryKeyWithItsExactText)
{
    Start();
    EXPECT_TRUE(form->DataBaseOpen);
    EXPECT_TRUE(QFileInfo::exists(DataBasePath()));
    EXPECT_TRUE(QFileInfo(folder.filePath(QStringLiteral("Protocols"))).isDir());
    QMap<QString, QString> expected = FirstRunRows();
    // The first run applies the colours before it writes them: "no colour" has become the
    // window's own colour by then.
    expected[QStringLiteral("Plot_Settings-PlotBG_Color")] =
        QString::number(QColorToTColor(form->palette().color(QPalette::Window)));
    const QMap<QString, QString> stored = StoredSettings(DataBasePath());
    EXPECT_EQ(expected.size(), 145);
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(stored.value(it.key(), QStringLiteral("<missing>")), it.value()) << it.key().toStdString();
    for (auto it = stored.begin(); it != stored.end(); ++it)
        EXPECT_TRUE(expected.contains(it.key())) << "unexpected row " << it.key().toStdString();
    // Read back: although its value when missing is true, "Use_Pred_Max" is false now.
    EXPECT_FALSE(form->Workouts().UsePredictedMaxHR);
    EXPECT_FALSE(form->windowState() & Qt::WindowMaximized);
    EXPECT_TRUE(prompter.asked.isEmpty());
}

TEST_F(AppSettingsTest, ChangesMadeInARunAreInForceAfterTheNextStart)
{
    Start();
    form->Workouts().MethodZonePercents[2][3] = 72.5f;
    form->Workouts().WorkoutZonePercents[4] = 95.0f;
    form->Workouts().WorkoutReportKind = 10;
    form->AxisScales[asWattsTime] = {true, 400.0f, 25.0f};
    form->SignalColors.RQColor = 0x123456;
    form->ATThresholdLevel = 1.75f;
    form->actnPrint5RW1187->setChecked(true);
    form->PlotOptions.AllPlotsHideLegend = true;
    form->UseMetricUnits = true;
    form->move(40, 30);
    form->resize(900, 640);
    Stop();

    Start();
    EXPECT_FLOAT_EQ(form->Workouts().MethodZonePercents[2][3], 72.5f);
    EXPECT_FLOAT_EQ(form->Workouts().WorkoutZonePercents[4], 95.0f);
    EXPECT_EQ(form->Workouts().WorkoutReportKind, 10);
    EXPECT_TRUE(form->actnSetWorkoutReportCalendar->isChecked());
    EXPECT_FALSE(form->actnSetWorkoutReportLong->isChecked());
    EXPECT_TRUE(form->AxisScales[asWattsTime].Auto);
    EXPECT_FLOAT_EQ(form->AxisScales[asWattsTime].Max, 400.0f);
    EXPECT_FLOAT_EQ(form->AxisScales[asWattsTime].Min, 25.0f);
    EXPECT_EQ(form->SignalColors.RQColor, 0x123456);
    EXPECT_FLOAT_EQ(form->ATThresholdLevel, 1.75f);
    EXPECT_TRUE(form->actnPrint5RW1187->isChecked());
    EXPECT_TRUE(form->PlotOptions.AllPlotsHideLegend);
    EXPECT_TRUE(form->UseMetricUnits);
    EXPECT_EQ(form->x(), 40);
    EXPECT_EQ(form->y(), 30);
    EXPECT_EQ(form->width(), 900);
    EXPECT_EQ(form->height(), 640);
}

TEST_F(AppSettingsTest, MaximisedCloseKeepsTheLastNormalPlacement)
{
    Start();
    form->move(50, 60);
    form->resize(820, 610);
    Stop();
    Start();
    form->setWindowState(Qt::WindowMaximized);
    Stop();
    const QMap<QString, QString> stored = StoredSettings(DataBasePath());
    EXPECT_EQ(stored.value("Form-Maximized"), QStringLiteral("1"));
    EXPECT_EQ(stored.value("Form-Left"), QStringLiteral("50"));
    EXPECT_EQ(stored.value("Form-Top"), QStringLiteral("60"));
    EXPECT_EQ(stored.value("Form-Width"), QStringLiteral("820"));
    Start();
    EXPECT_TRUE(form->windowState() & Qt::WindowMaximized);
}

TEST_F(AppSettingsTest, StoredRowsDecideOverDefaultsAndMissingRowsTakeTheirOwnDefaults)
{
    // Other settings there, but no pulse colours: their missing-row colours apply.
    QMap<QString, QString> rows = FirstRunRows();
    rows.remove("Plot_Settings-Pulse_Color");
    rows.remove("Plot_Settings-Pulse2_Color");
    rows["Settings-Threshold_Method"] = "1";
    rows["Settings-RQ_Method"] = "1";
    rows["Form-Splitter"] = "260";
    rows["Communications-Port"] = "/dev/ttyS99";
    Seed(rows);
    Start();
    EXPECT_EQ(form->SignalColors.PulseColor, 0xFF00FF);
    EXPECT_EQ(form->SignalColors.Pulse2Color, 0x6700CE);
    EXPECT_TRUE(form->actnATDetectionModeThreshold->isChecked());
    EXPECT_TRUE(form->actnATDetectionModeRQ->isChecked());
    // No device link opened it, so the stored port is not kept for the next start.
    EXPECT_FALSE(IsDevicePortOpen());
    EXPECT_EQ(StoredSettings(DataBasePath()).value("Communications-Port", "<missing>"), QString());
    form->show();
    WaitProcessingEvents(30);
    EXPECT_EQ(form->Splitter1->sizes().value(0), 260);
}

TEST_F(AppSettingsTest, OneStoredRowCountsAsAnEmptyTable)
{
    Seed({{"Settings-AutoUpdate", "0"}});
    Start();
    const QMap<QString, QString> stored = StoredSettings(DataBasePath());
    EXPECT_EQ(stored.size(), 145);
    EXPECT_EQ(stored.value("Settings-AutoUpdate"), QStringLiteral("1"));
    EXPECT_TRUE(form->AutoUpdateCheck);
}

TEST_F(AppSettingsTest, NarrowSidePanelIsStoredAsTwoHundred)
{
    Start();
    form->show();
    WaitProcessingEvents(30);
    form->Splitter1->setSizes({40, form->Splitter1->width() - 40});
    Stop();
    EXPECT_EQ(StoredSettings(DataBasePath()).value("Form-Splitter"), QStringLiteral("200"));
}

TEST_F(AppSettingsTest, UnopenableDatabaseIsReportedOnceAndNothingIsWritten)
{
    // A folder where the database file should be: SQLite cannot open it.
    ASSERT_TRUE(QDir().mkdir(DataBaseFilePath()));
    Start();
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].kind, PromptKind::Error);
    EXPECT_TRUE(prompter.asked[0].text.contains(DataBasePath()));
    EXPECT_FALSE(form->DataBaseOpen);
    // Built-in settings, not the missing-row defaults of a broken store.
    EXPECT_FALSE(form->windowState() & Qt::WindowMaximized);
    EXPECT_FALSE(form->Workouts().UsePredictedMaxHR);
    EXPECT_EQ(form->SignalColors.PulseColor, 0x008000);
    EXPECT_TRUE(form->actnAutoUpdate->isChecked());
    EXPECT_TRUE(form->CommandNew->isEnabled());
    Stop();
    EXPECT_EQ(prompter.asked.size(), 1);
    EXPECT_TRUE(QFileInfo(DataBasePath()).isDir());
}

// A database the program can read but not write, and one whose tables it cannot bring up to
// date, are said at start, naming the file; both stay open for the stored tests.
TEST_F(AppSettingsTest, ReadOnlyOrOutdatedDatabaseIsReportedAtStart)
{
    const struct {
        const char *name;
        std::function<void(const QString &)> spoil;
        const char *said;
    } cases[] = {
        // A file of a newer format version: SQLite reads it and refuses every write.
        {"read-only",
         [](const QString &path) {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             ASSERT_TRUE(f.seek(18));
             f.write("\x03", 1);
         },
         "is read-only"},
        // A table of no version of this program: its columns cannot be added.
        {"outdated",
         [](const QString &path) {
             RawDb db(path);
             ASSERT_TRUE(db.exec("DROP TABLE TEST_RESULTS; CREATE TABLE TEST_RESULTS (TESTKEY INTEGER PRIMARY KEY, "
                                 "TESTIDKEY CHAR(30));"));
         },
         "cannot be brought up to date: the table TEST_RESULTS has no column"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(DataBasePath());
        Seed(FirstRunRows());
        c.spoil(DataBasePath());
        prompter.asked.clear();
        Start();
        ASSERT_EQ(prompter.asked.size(), 1);
        EXPECT_EQ(prompter.asked[0].kind, PromptKind::Error);
        EXPECT_TRUE(prompter.asked[0].text.contains(DataBasePath()));
        EXPECT_TRUE(prompter.asked[0].text.contains(QLatin1String(c.said))) << prompter.asked[0].text.toStdString();
        EXPECT_TRUE(form->DataBaseOpen);
        Stop();
        EXPECT_EQ(prompter.asked.size(), 1);
    }
    // A sound file says nothing.
    QFile::remove(DataBasePath());
    Seed(FirstRunRows());
    prompter.asked.clear();
    Start();
    EXPECT_TRUE(prompter.asked.isEmpty());
}

// On a full disk the start names the full disk, not a read-only file; the stored tests stay
// readable. A first start there cannot make the tables, and says why.
TEST_F(AppSettingsTest, FullDiskIsReportedAtStart)
{
    TSlowDiskVfs disk;
    disk.SetFull(true);
    Start();
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].text, QStringLiteral("The database \"%1\" cannot be opened: the disk is full.\n\n"
                                                     "The program runs on its built-in settings; tests and settings "
                                                     "cannot be stored until the file can be opened.")
                                          .arg(DataBasePath()));
    EXPECT_FALSE(form->DataBaseOpen);
    Stop();

    disk.SetFull(false);
    Seed(FirstRunRows());
    disk.SetFull(true);
    prompter.asked.clear();
    Start();
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].kind, PromptKind::Error);
    EXPECT_EQ(prompter.asked[0].text, QStringLiteral("The database \"%1\" cannot be written: the disk is full.\n\n"
                                                     "Tests and settings cannot be stored until there is room on the disk.")
                                          .arg(DataBasePath()));
    EXPECT_TRUE(form->DataBaseOpen);
    EXPECT_EQ(DBase->Exec(QStringLiteral("SELECT COUNT(*) FROM INI_SETTINGS;"), true), FirstRunRows().size());
    // After the start, work waits for another program's lock as long as ever.
    EXPECT_EQ(DBase->BusyTimeout(), 60000);
    Stop();
    EXPECT_EQ(prompter.asked.size(), 1);
}

// A database another program holds locked, for reading or for writing, holds the start a
// few seconds at most (the disk counts the waits without waiting): the start says so and goes
// on as without a database, and the file is left alone.
TEST_F(AppSettingsTest, DatabaseInUseByAnotherProgramIsReportedAtOnce)
{
    Seed(FirstRunRows());
    const QMap<QString, QString> seeded = StoredSettings(DataBasePath());
    for (const char *lock : {"BEGIN EXCLUSIVE;", "BEGIN IMMEDIATE;"}) {
        SCOPED_TRACE(lock);
        TSlowDiskVfs disk;
        disk.SkipSleeps(true);
        RawDb other(DataBasePath());
        ASSERT_TRUE(other.exec(lock));
        prompter.asked.clear();
        Start();
        EXPECT_LE(disk.SleptMilliseconds(), 5000);
        ASSERT_EQ(prompter.asked.size(), 1);
        EXPECT_EQ(prompter.asked[0].kind, PromptKind::Error);
        EXPECT_EQ(prompter.asked[0].text,
                  QStringLiteral("The database \"%1\" is in use by another program.\n\n"
                                 "The program runs on its built-in settings; tests and settings cannot be stored "
                                 "until the file can be opened.")
                      .arg(DataBasePath()));
        EXPECT_FALSE(form->DataBaseOpen);
        EXPECT_FALSE(DBase->IsOpen());
        EXPECT_FALSE(form->windowState() & Qt::WindowMaximized);
        Stop();
        EXPECT_EQ(prompter.asked.size(), 1);
        ASSERT_TRUE(other.exec("COMMIT;"));
    }
    EXPECT_EQ(StoredSettings(DataBasePath()), seeded);
}

// A database another program held at start opens at the next database command once the
// program lets go: the browser lists the stored tests and opens one, an import stores its file.
// Until then a command tries briefly and says nothing more. Once open, the stored settings
// come in (the window stays where it is) and the close keeps them.
TEST_F(AppSettingsTest, DatabaseFreedAfterStartOpensAtTheNextDatabaseCommand)
{
    QMap<QString, QString> rows = FirstRunRows();
    rows["Settings-Metric_Units"] = "1";
    rows["Plot_Settings-RQ_Color"] = "1193046";
    rows["Reports-5RW1187"] = "1";
    rows["Form-Left"] = "300";
    auto test = [](uint16_t id) {
        auto t = std::make_unique<TPatientInformation>();
        t->Clear();
        FillRampTest(*t, 40, true);
        t->TestRecord.Serial_Num = 321;
        t->TestRecord.Test_ID = id;
        t->Patient = {QStringLiteral("Ann"), QStringLiteral("Lee"), 'Q'};
        return t;
    };
    const QString importFile = folder.filePath(QStringLiteral("13.rz3"));
    ASSERT_TRUE(test(13)->SaveToFile(importFile));
    const auto storedTests = [] { return DBase->Exec(QStringLiteral("SELECT COUNT(*) FROM TEST_RESULTS;"), true); };

    // The browser, answered by opening the first test it lists; whether it listed one.
    bool listed = false;
    prompter.runDialog = [&listed](QDialog *d) {
        auto *browser = qobject_cast<TdlgOpenDataBase *>(d);
        QTreeWidgetItem *node = browser ? browser->tvDBase->topLevelItem(0) : nullptr;
        while (node && node->childCount() > 0)
            node = node->child(0);
        listed = node != nullptr;
        if (!listed)
            return int(QDialog::Rejected);
        browser->tvDBase->setCurrentItem(node);
        return int(QDialog::Accepted);
    };

    for (const char *lock : {"BEGIN EXCLUSIVE;", "BEGIN IMMEDIATE;"}) {
        for (const bool browseFirst : {true, false}) {
            SCOPED_TRACE(std::string(lock) + (browseFirst ? " browser" : " import"));
            QFile::remove(DataBasePath());
            Seed(rows);
            ASSERT_TRUE(DBase->OpenProgramDataBase());
            ASSERT_TRUE(test(12)->SaveToDataBase());
            DBase->Close();

            TSlowDiskVfs disk;
            disk.SkipSleeps(true);
            RawDb other(DataBasePath());
            ASSERT_TRUE(other.exec(lock));
            prompter.asked.clear();
            Start();
            ASSERT_EQ(prompter.asked.size(), 1);
            ASSERT_FALSE(form->DataBaseOpen);
            const QPoint placement = form->pos();

            // Still held: tried briefly, nothing listed, nothing more said.
            disk.ResetSleeps();
            form->actnOpenDataBase->trigger();
            EXPECT_FALSE(listed);
            EXPECT_FALSE(form->DataBaseOpen);
            EXPECT_LE(disk.SleptMilliseconds(), 5000);
            EXPECT_EQ(prompter.asked.size(), 1);

            ASSERT_TRUE(other.exec("COMMIT;"));
            if (browseFirst) {
                form->actnOpenDataBase->trigger();
                EXPECT_TRUE(listed);
                EXPECT_EQ(form->OpenTest().Loaded(), 1);
                EXPECT_EQ(form->OpenTest().Test().TestRecord.Test_ID, 12);
            } else {
                prompter.openFileNames = {QStringList{importFile}};
                form->actnImportToDataBaseExecute();
                form->Dialog<TdlgImportWait>().tmrEndDlgTimer();
                EXPECT_EQ(storedTests(), 2);
            }
            EXPECT_EQ(prompter.asked.size(), 1) << prompter.asked.last().text.toStdString();
            EXPECT_TRUE(form->DataBaseOpen);
            EXPECT_TRUE(form->UseMetricUnits);
            EXPECT_EQ(form->SignalColors.RQColor, 0x123456);
            EXPECT_TRUE(form->actnPrint5RW1187->isChecked());
            EXPECT_EQ(form->pos(), placement);
            Stop();

            const QMap<QString, QString> stored = StoredSettings(DataBasePath());
            EXPECT_EQ(stored.value("Settings-Metric_Units"), QStringLiteral("1"));
            EXPECT_EQ(stored.value("Plot_Settings-RQ_Color"), QStringLiteral("1193046"));
            EXPECT_EQ(stored.value("Reports-5RW1187"), QStringLiteral("1"));
        }
    }
}

// A protocol file far beyond any real size is not read at start: it is named in a message and
// the other protocols load.
TEST_F(AppSettingsTest, FarTooLargeProtocolIsRefusedAtStart)
{
    const QString protocols = ProgramFilePath(QStringLiteral("Protocols"));
    ASSERT_TRUE(QDir().mkpath(protocols));
    TTestProtocol ramp;
    ramp.Title = QStringLiteral("Ramp");
    ASSERT_TRUE(ramp.SaveProtocolFile(QDir(protocols).filePath(QStringLiteral("Ramp.ptcl"))));
    const QString huge = QDir(protocols).filePath(QStringLiteral("Huge.ptcl"));
    WriteTooLargeFile(huge, ramp.ProtocolFileBytes());
    Start();
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].text, huge + QStringLiteral(" cannot be opened.  The file is too large."));
    EXPECT_EQ(form->LiveRun().ProtocolCount, 1);
    EXPECT_EQ(form->LiveRun().ProtocolTable[0]->Title, QStringLiteral("Ramp"));
}

TEST_F(AppSettingsTest, RecentWorkoutFilesSkipGoneFilesAndLeaveNoStaleKeys)
{
    QStringList files;
    for (int i = 1; i <= 5; ++i) {
        files << folder.filePath(QStringLiteral("plan%1.rzw").arg(i));
        QFile f(files.last());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QMap<QString, QString> rows = FirstRunRows();
    for (int i = 1; i <= 5; ++i) {
        rows[QStringLiteral("Workout_List-%1_file").arg(i)] = files[i - 1];
        rows[QStringLiteral("Workout_List-%1_desc").arg(i)] = QStringLiteral("Plan %1").arg(i);
    }
    rows["Workout_List-6_file"] = files[0].toUpper();        // the same file again
    rows["Workout_List-7_file"] = QStringLiteral("plan9.rzw"); // no folder of its own
    Seed(rows);
    ASSERT_TRUE(QFile::remove(files[1]));

    Start();
    ASSERT_EQ(form->Workouts().LastWorkoutFiles.Count(), 4);
    EXPECT_EQ(form->Workouts().LastWorkoutFiles.Files, (QStringList{files[0], files[2], files[3], files[4]}));
    EXPECT_EQ(form->actnLastWorkout[1]->text(), QStringLiteral("2  Plan 3"));
    Stop();

    const QMap<QString, QString> stored = StoredSettings(DataBasePath());
    EXPECT_EQ(stored.value("Workout_List-4_file"), files[4]);
    EXPECT_EQ(stored.value("Workout_List-4_desc"), QStringLiteral("Plan 5"));
    for (const char *gone : {"Workout_List-5_file", "Workout_List-5_desc", "Workout_List-6_file", "Workout_List-7_file"})
        EXPECT_FALSE(stored.contains(QString::fromLatin1(gone))) << gone;

    // The deleted plan coming back does not bring its old entry with it.
    QFile again(files[1]);
    ASSERT_TRUE(again.open(QIODevice::WriteOnly));
    again.close();
    Start();
    EXPECT_EQ(form->Workouts().LastWorkoutFiles.Count(), 4);
}

TEST_F(AppSettingsTest, NamesWithQuotesAreStoredWhole)
{
    Start();
    const QString odd = folder.filePath(QStringLiteral("O'Neil's plan; DROP TABLE x.rzw"));
    QFile f(odd);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    form->Workouts().LastWorkoutFiles.AddFile(odd, QStringLiteral("O'Neil's \"spring\" plan"));
    Stop();
    EXPECT_EQ(StoredSettings(DataBasePath()).value("Workout_List-1_file"), odd);
    Start();
    ASSERT_EQ(form->Workouts().LastWorkoutFiles.Count(), 1);
    EXPECT_EQ(form->Workouts().LastWorkoutFiles.Descriptions[0], QStringLiteral("O'Neil's \"spring\" plan"));
}
