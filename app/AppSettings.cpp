#include "DeviceLink.h"
#include "LiveRun.h"
#include "Main.h"
#include "WorkoutCommands.h"

#include "device/SerComm.h"
#include "platform/core/NumberFormat.h"
#include "platform/ui/Prompts.h"
#include "records/TarvexDataModule.h"

#include <QAction>

namespace {
const QString sForm = QStringLiteral("Form");
const QString sSettings = QStringLiteral("Settings");
const QString sReports = QStringLiteral("Reports");
const QString sCommunications = QStringLiteral("Communications");
const QString sPlot = QStringLiteral("Plot_Settings");
// How long a statement at start waits for a lock another program holds (milliseconds).
constexpr int kStartLockWaitMs = 2000;

// Plans opened while the database was closed go above the stored ones, as they would have
// with the file open.
void AddPlansOpenedMeanwhile(TLastFiles &plans, const QStringList &files, const QStringList &descriptions)
{
    for (qsizetype i = files.size(); i-- > 0;)
        plans.AddFile(files[i], descriptions[i]);
}
}

bool TMainForm::SetDefaultSettings()
{
    setWindowState(Qt::WindowNoState);
    move(10, 10);
    resize(800, 600);
    AutoUpdateCheck = true;
    actnAutoUpdate->setChecked(true);
    SetSidePanelWidth(200);
    actnSplitterBevelSize->trigger();
    UseMetricUnits = false;
    actnPrint5RW1163->setChecked(true);
    actnPrint5RW1140->setChecked(false);
    FilePrintFitness->setChecked(false);
    FilePrintResults->setChecked(false);
    actnPrint5RW1152->setChecked(true);
    actnPrint5RW1187->setChecked(false);
    actnPrint5RW1188->setChecked(false);
    PlotOptions = TPlotOptions();
    ATThresholdLevel = 2.0f;
    actnATDetectionModeThreshold->setChecked(true);
    actnATDetectionModeRQ->setChecked(false);
    CO2Mode = false;
    SetDefaultAxisScales(AxisScales);
    SetDefaultColors(SignalColors);
    actnUpdateColors->trigger();
    m_workouts->SetDefaults();
    actnUpdateWorkoutReportSelection->trigger();
    return true;
}

void TMainForm::OpenSettingsDatabase()
{
    // Each statement that meets another program's lock waits the whole busy timeout: the
    // start waits a few seconds at most, and the long wait is back for the work after it.
    TDBLockWait briefly(DBase, kStartLockWaitMs);
    if (!OpenDataBaseFile(true)) {
        // The window runs on what it holds now; what differs from it when the file opens
        // was changed by the user meanwhile. Nothing held before this start is of this run.
        DBase->TakeHeldSettings();
        WriteSettings();
        m_settingsAtStart = DBase->TakeHeldSettings();
        return;
    }
    if (DBase->Exec(QStringLiteral("SELECT COUNT(*) FROM INI_SETTINGS;"), true) < 2) {
        SetDefaultSettings();
        WriteSettings();
    }
    ReadSettings();
}

bool TMainForm::ReopenDataBase()
{
    if (DataBaseOpen)
        return true;
    // The closed window has stored its settings, and its equipment and device link are gone.
    if (m_closed)
        return false;
    // With the file closed this is held beside what the commands stored meanwhile.
    WriteSettings();
    // A command waits no longer for another program's lock than the start did; the start
    // has said why the file could not be opened, so a second failure says nothing.
    TDBLockWait briefly(DBase, kStartLockWaitMs);
    const int stored = OpenHeldDataBase();
    if (stored < 0)
        return false;
    // A new file takes all the window's settings; a file with the user's settings gives
    // those the user has not changed since the start, the window's layout among them.
    const TSettingRows held = DBase->TakeHeldSettings();
    bool layoutChanged = false;
    const TSettingRows changed = ChangedMeanwhile(held, layoutChanged);
    StoreHeldSettings(stored < 2 ? held : changed);
    const bool co2Mode = CO2Mode;
    TLastFiles &plans = m_workouts->LastWorkoutFiles;
    const QStringList openedPlans = plans.Files;
    const QStringList openedDescriptions = plans.Descriptions;
    // The window stays where it is; while it keeps its built-in layout, the file keeps the
    // user's.
    ReadSettings(false);
    m_layoutNotStored = layoutChanged ? QList<int>() : WindowLayout();
    // The test on show decides the CO2 mode, not the stored one.
    if (m_openTest.Loaded())
        CO2Mode = co2Mode;
    LogoFile = ReadLogoFileSetting(LogoFile);
    AddPlansOpenedMeanwhile(plans, openedPlans, openedDescriptions);
    return true;
}

void TMainForm::StoreSettingsAtClose()
{
    WriteSettings();
    if (DataBaseOpen)
        return;
    // The database was held since the start. What the user changed meanwhile is tried once
    // more; the rest is the built-in settings, which must not go over the user's stored ones.
    const TSettingRows held = DBase->TakeHeldSettings();
    bool layoutChanged = false;
    const TSettingRows changed = ChangedMeanwhile(held, layoutChanged);
    if (changed.isEmpty())
        return;
    // Nothing is read into the closing window and no port is opened: the settings are only
    // stored.
    TDBLockWait briefly(DBase, kStartLockWaitMs);
    const int stored = OpenHeldDataBase();
    if (stored < 0) {
        const bool inUse = DBase->LastFailure() == TDBFailure::InUse;
        ShowError(this, QStringLiteral("The settings changed since the start cannot be stored: the database \"%1\" %2.\n\n"
                                       "The next start uses the settings stored before.")
                            .arg(DataBaseFileName, inUse ? QStringLiteral("is in use by another program")
                                                         : QStringLiteral("cannot be opened")));
        return;
    }
    StoreHeldSettings(stored < 2 ? held : changed);
    const TLastFiles &opened = m_workouts->LastWorkoutFiles;
    if (opened.Count() > 0) {
        TLastFiles plans;
        plans.Load(TWorkoutCommands::RecentPlansSection());
        AddPlansOpenedMeanwhile(plans, opened.Files, opened.Descriptions);
        plans.Save(TWorkoutCommands::RecentPlansSection());
    }
}

TSettingRows TMainForm::ChangedMeanwhile(const TSettingRows &held, bool &layoutChanged) const
{
    const auto changed = [this](TSettingRows::const_iterator it) {
        const auto atStart = m_settingsAtStart.constFind(it.key());
        return atStart == m_settingsAtStart.cend() || *atStart != *it;
    };
    // The window's layout is one setting: resized, maximised or its side panel moved, all of
    // it is the user's; else the file keeps its own. Where the window manager put it does not
    // count.
    layoutChanged = false;
    for (const char *key : {"Maximized", "Width", "Height", "Splitter"})
        if (const auto it = held.constFind({sForm, QLatin1String(key)}); it != held.cend() && changed(it))
            layoutChanged = true;
    TSettingRows rows;
    for (auto it = held.cbegin(); it != held.cend(); ++it)
        if (it.key().first == sForm ? layoutChanged : changed(it))
            rows.insert(it.key(), *it);
    return rows;
}

int TMainForm::OpenHeldDataBase()
{
    if (!OpenDataBaseFile(false))
        return -1;
    const int stored = DBase->Exec(QStringLiteral("SELECT COUNT(*) FROM INI_SETTINGS;"), true);
    // The settings cannot be read after all: writing the window's over them could lose the
    // user's.
    if (stored < 0)
        CloseSettingsDatabase();
    return stored;
}

void TMainForm::StoreHeldSettings(const TSettingRows &rows)
{
    TDBase &db = *DBase;
    const bool inTransaction = !db.InTransaction() && db.BeginTransaction();
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        const auto &[section, key] = it.key();
        // The recent plans are put together with the stored ones, as a list.
        if (section == TWorkoutCommands::RecentPlansSection())
            continue;
        if (it->has_value())
            db.WriteSettingString(section, key, **it);
        else
            db.DeleteSetting(section, key);
    }
    if (inTransaction && !db.Commit())
        db.Rollback();
}

bool TMainForm::OpenDataBaseFile(bool tellUnopened)
{
    const QString unopened = QStringLiteral("\n\nThe program runs on its built-in settings; tests and settings "
                                            "cannot be stored until the file can be opened.");
    const QString inUse = QStringLiteral("The database \"%1\" is in use by another program.").arg(DataBaseFileName);
    DataBaseOpen = DBase->Open(DataBaseFileName);
    if (!DataBaseOpen) {
        // Said once, at start; nothing is read from or written to the file until a database
        // command opens it.
        if (!tellUnopened)
            return false;
        const QString problem = DBase->Problem();
        switch (DBase->LastFailure()) {
        case TDBFailure::InUse:
            ShowError(this, inUse + unopened);
            break;
        case TDBFailure::DiskFull:
            ShowError(this, QStringLiteral("The database \"%1\" cannot be opened: the disk is full.").arg(DataBaseFileName)
                                + unopened);
            break;
        case TDBFailure::Other:
            ShowError(this, QStringLiteral("The database \"%1\" cannot be opened.%2")
                                    .arg(DataBaseFileName, problem.isEmpty() ? QString() : QLatin1Char(' ') + problem)
                                + unopened);
            break;
        }
        return false;
    }
    // Said at start rather than at the first test that cannot be stored; the stored tests
    // can still be read.
    if (const QString problem = DBase->Problem(); !problem.isEmpty()) {
        ShowError(this, QStringLiteral("The database \"%1\" cannot be brought up to date: %2.\n\n"
                                       "Its tests can be read, but no test can be stored in it.")
                            .arg(DataBaseFileName, problem));
    } else if (!DBase->CanWrite()) {
        switch (DBase->LastFailure()) {
        case TDBFailure::InUse:
            // Another program is writing to it: nothing of it can be counted on.
            DBase->Close();
            DataBaseOpen = false;
            if (tellUnopened)
                ShowError(this, inUse + unopened);
            return false;
        case TDBFailure::DiskFull:
            ShowError(this, QStringLiteral("The database \"%1\" cannot be written: the disk is full.\n\n"
                                           "Tests and settings cannot be stored until there is room on the disk.")
                                .arg(DataBaseFileName));
            break;
        case TDBFailure::Other:
            ShowError(this, QStringLiteral("The database \"%1\" is read-only.\n\n"
                                           "Tests and settings cannot be stored until the file can be written.")
                                .arg(DataBaseFileName));
            break;
        }
    }
    return true;
}

void TMainForm::CloseSettingsDatabase()
{
    if (DataBaseOpen)
        DBase->Close();
    DataBaseOpen = false;
}

QString TMainForm::ReadLogoFileSetting(const QString &def)
{
    if (!DataBaseOpen)
        return def;
    return DBase->ReadSettingString(sReports, QStringLiteral("Logo File"), def);
}

void TMainForm::ReadSettings(bool placement)
{
    TDBase &db = *DBase;
    if (placement) {
        move(x(), db.ReadSettingInteger(sForm, QStringLiteral("Top"), y()));
        move(db.ReadSettingInteger(sForm, QStringLiteral("Left"), x()), y());
        resize(db.ReadSettingInteger(sForm, QStringLiteral("Width"), width()), height());
        resize(width(), db.ReadSettingInteger(sForm, QStringLiteral("Height"), height()));
        setWindowState(db.ReadSettingBool(sForm, QStringLiteral("Maximized"), true) ? Qt::WindowMaximized
                                                                                     : Qt::WindowNoState);
        SetSidePanelWidth(db.ReadSettingInteger(sForm, QStringLiteral("Splitter"), SidePanelWidth()));
        actnSplitterBevelSize->trigger();
    }

    AutoUpdateCheck = db.ReadSettingBool(sSettings, QStringLiteral("AutoUpdate"), true);
    actnAutoUpdate->setChecked(AutoUpdateCheck);
    UseMetricUnits = db.ReadSettingBool(sSettings, QStringLiteral("Metric_Units"), UseMetricUnits);

    const std::pair<const char *, QAction *> reports[] = {
        {"5RW1163", actnPrint5RW1163}, {"5RW1140", actnPrint5RW1140}, {"VO2Text", FilePrintFitness},
        {"Graphic", FilePrintResults}, {"5RW1152", actnPrint5RW1152}, {"5RW1187", actnPrint5RW1187},
        {"5RW1188", actnPrint5RW1188}};
    for (const auto &[key, action] : reports)
        action->setChecked(db.ReadSettingBool(sReports, QString::fromLatin1(key), action->isChecked()));

    TPlotOptions &plot = PlotOptions;
    plot.ATPlotShowVeVCO2 = db.ReadSettingBool(sSettings, QStringLiteral("AT_Plot_Show_VeVCO2"), plot.ATPlotShowVeVCO2);
    plot.ATPlotShowHeartRate = db.ReadSettingBool(sSettings, QStringLiteral("AT_Plot_Show_HeartRate"), plot.ATPlotShowHeartRate);
    plot.RMRPlotRawVO2 = db.ReadSettingBool(sSettings, QStringLiteral("RMR_Plot_Raw_VO2"), plot.RMRPlotRawVO2);
    plot.HRPlotShowVCO2 = db.ReadSettingBool(sSettings, QStringLiteral("HR_Plot_Show_VCO2"), plot.HRPlotShowVCO2);
    plot.HRPlotShowHR = db.ReadSettingBool(sSettings, QStringLiteral("HR_Plot_Show_HR"), plot.HRPlotShowHR);
    ATThresholdLevel = float(db.ReadSettingFloat(sSettings, QStringLiteral("AT_Threshold_Level"), ATThresholdLevel));
    // Read independently: both, or neither, may come back checked.
    actnATDetectionModeThreshold->setChecked(
        db.ReadSettingBool(sSettings, QStringLiteral("Threshold_Method"), actnATDetectionModeThreshold->isChecked()));
    actnATDetectionModeRQ->setChecked(
        db.ReadSettingBool(sSettings, QStringLiteral("RQ_Method"), actnATDetectionModeRQ->isChecked()));

    ReadDevicePortSetting();

    CO2Mode = db.ReadSettingBool(sSettings, QStringLiteral("CO2_Mode"), CO2Mode);

    for (int i = 0; i < kAxisScaleCount; ++i) {
        TAxisScale &a = AxisScales[i];
        a.Auto = db.ReadSettingBool(sPlot, AxisScaleKey(i, "Auto"), a.Auto);
        a.Max = float(db.ReadSettingFloat(sPlot, AxisScaleKey(i, "Max"), a.Max));
        a.Min = float(db.ReadSettingFloat(sPlot, AxisScaleKey(i, "Min"), a.Min));
    }
    plot.WorkloadPlotShowVCO2 = db.ReadSettingBool(sSettings, QStringLiteral("Workload_Plot_Show_VCO2"), plot.WorkloadPlotShowVCO2);
    plot.AllPlotsHideLegend = db.ReadSettingBool(sSettings, QStringLiteral("All_Plots_Hide_Legend"), plot.AllPlotsHideLegend);

    for (const TSignalColorKey &k : kSignalColorKeys)
        SignalColors.*(k.Field) = db.ReadSettingInteger(sPlot, QString::fromLatin1(k.Key), k.Missing);
    actnUpdateColors->trigger();

    m_workouts->ReadSettings(db);
    actnUpdateWorkoutReportSelection->trigger();

    m_liveRun->ReadEquipmentSettings();
}

QString TMainForm::ChosenDevicePort() const
{
    return DBase->ReadPortSetting(sCommunications, QStringLiteral("Port"));
}

void TMainForm::ReadDevicePortSetting()
{
    // A port the window has open already (chosen while the database could not be opened)
    // stays, and is the one stored.
    if (DeviceLink && DeviceLink->Link().IsPortOpen()) {
        DBase->WriteSettingString(sCommunications, QStringLiteral("Port"), DeviceLink->Link().PortName());
        return;
    }
    // The stored port survives only when it opens again, so a port that failed is not
    // tried at the next start.
    const QString port = ChosenDevicePort();
    DBase->WriteSettingString(sCommunications, QStringLiteral("Port"), QString());
    if (!port.isEmpty() && DeviceLink && DeviceLink->Link().OpenPort(port, 19200) >= 1)
        DBase->WriteSettingString(sCommunications, QStringLiteral("Port"), port);
}

QList<int> TMainForm::WindowLayout() const
{
    return {int(windowState() & Qt::WindowMaximized), width(), height(), SidePanelWidth()};
}

void TMainForm::WriteSettings()
{
    // Without the database the settings are only held (TDBase::TakeHeldSettings).
    TDBase &db = *DBase;
    // One transaction: a first run writes some 150 rows, which one by one take seconds.
    // A write that fails is not reported, so what did get written is always committed.
    const bool inTransaction = !db.InTransaction() && db.BeginTransaction();
    // A window that still has the built-in layout it started with while the file was held
    // leaves the user's stored layout alone.
    if (m_layoutNotStored.isEmpty() || m_layoutNotStored != WindowLayout()) {
        m_layoutNotStored.clear();
        if (windowState() & Qt::WindowMaximized) {
            // The normal placement keeps what the last close in normal state wrote.
            db.WriteSettingBool(sForm, QStringLiteral("Maximized"), true);
        } else {
            db.WriteSettingInteger(sForm, QStringLiteral("Top"), y());
            db.WriteSettingInteger(sForm, QStringLiteral("Left"), x());
            db.WriteSettingInteger(sForm, QStringLiteral("Height"), height());
            db.WriteSettingInteger(sForm, QStringLiteral("Width"), width());
            db.WriteSettingBool(sForm, QStringLiteral("Maximized"), false);
        }
        const int side = SidePanelWidth();
        db.WriteSettingInteger(sForm, QStringLiteral("Splitter"), side <= 50 ? 200 : side);
    }

    db.WriteSettingBool(sSettings, QStringLiteral("AutoUpdate"), AutoUpdateCheck);
    db.WriteSettingBool(sReports, QStringLiteral("5RW1163"), actnPrint5RW1163->isChecked());
    db.WriteSettingBool(sReports, QStringLiteral("5RW1140"), actnPrint5RW1140->isChecked());
    db.WriteSettingBool(sReports, QStringLiteral("VO2Text"), FilePrintFitness->isChecked());
    db.WriteSettingBool(sReports, QStringLiteral("Graphic"), FilePrintResults->isChecked());
    db.WriteSettingBool(sReports, QStringLiteral("5RW1152"), actnPrint5RW1152->isChecked());
    db.WriteSettingBool(sReports, QStringLiteral("5RW1187"), actnPrint5RW1187->isChecked());
    db.WriteSettingBool(sReports, QStringLiteral("5RW1188"), actnPrint5RW1188->isChecked());
    TPlotOptions &plot = PlotOptions;
    db.WriteSettingBool(sSettings, QStringLiteral("AT_Plot_Show_VeVCO2"), plot.ATPlotShowVeVCO2);
    db.WriteSettingBool(sSettings, QStringLiteral("AT_Plot_Show_HeartRate"), plot.ATPlotShowHeartRate);
    db.WriteSettingBool(sSettings, QStringLiteral("RMR_Plot_Raw_VO2"), plot.RMRPlotRawVO2);
    db.WriteSettingBool(sSettings, QStringLiteral("HR_Plot_Show_VCO2"), plot.HRPlotShowVCO2);
    db.WriteSettingBool(sSettings, QStringLiteral("HR_Plot_Show_HR"), plot.HRPlotShowHR);
    db.WriteSettingFloat(sSettings, QStringLiteral("AT_Threshold_Level"), ATThresholdLevel);
    db.WriteSettingBool(sSettings, QStringLiteral("Threshold_Method"), actnATDetectionModeThreshold->isChecked());
    db.WriteSettingBool(sSettings, QStringLiteral("RQ_Method"), actnATDetectionModeRQ->isChecked());
    db.WriteSettingBool(sSettings, QStringLiteral("Metric_Units"), UseMetricUnits);

    for (int i = 0; i < kAxisScaleCount; ++i) {
        db.WriteSettingBool(sPlot, AxisScaleKey(i, "Auto"), AxisScales[i].Auto);
        db.WriteSettingFloat(sPlot, AxisScaleKey(i, "Max"), AxisScales[i].Max);
        db.WriteSettingFloat(sPlot, AxisScaleKey(i, "Min"), AxisScales[i].Min);
    }
    db.WriteSettingBool(sSettings, QStringLiteral("Workload_Plot_Show_VCO2"), plot.WorkloadPlotShowVCO2);
    db.WriteSettingBool(sSettings, QStringLiteral("All_Plots_Hide_Legend"), plot.AllPlotsHideLegend);

    for (const TSignalColorKey &k : kSignalColorKeys)
        db.WriteSettingInteger(sPlot, QString::fromLatin1(k.Key), SignalColors.*(k.Field));

    m_workouts->WriteSettings(db);
    if (inTransaction && !db.Commit())
        db.Rollback();
}

void TMainForm::SetCO2Mode(bool mode, bool store)
{
    CO2Mode = mode;
    if (store)
        DBase->WriteSettingBool(sSettings, QStringLiteral("CO2_Mode"), mode);
}
