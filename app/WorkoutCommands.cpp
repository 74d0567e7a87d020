#include "WorkoutCommands.h"

#include "Main.h"

#include "platform/core/NumberFormat.h"
#include "platform/core/ProgramFolder.h"
#include "platform/core/TextCodec.h"
#include "platform/ui/Prompts.h"
#include "records/TarvexDataModule.h"
#include "records/TestAnalysis.h"
#include "workouts/WorkOutDesignerDialog.h"
#include "workouts/WorkOutPlanSetupDialog2.h"
#include "workouts/WorkoutBrowserDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

const char *const kPlanFilter = "Workout Plans (*.rzw)";
const QString sZones = QStringLiteral("Workout_Zone_Settings");
const QString sWorkout = QStringLiteral("Workout_Settings");
const QString sWorkoutList = QStringLiteral("Workout_List");

QString ZonePercentKey(int p)
{
    return FormatC("Zone_Percent_%d", p);
}

QString MethodSection(int m)
{
    return FormatC("Workout_Zone_Settings_M%d", m);
}

// The path with its extension (the part after the file name's last dot) made ".rzw".
QString WithPlanExtension(const QString &path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    const int dot = int(name.lastIndexOf(QLatin1Char('.')));
    return info.dir().filePath((dot > 0 ? name.left(dot) : name) + QStringLiteral(".rzw"));
}

// " Copy (n)" before the file name's extension, for the first n from 1 to 98 that names no
// file; the file's own name when all of them do.
QString ProposeCopyName(const QString &path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    const int dot = int(name.lastIndexOf(QLatin1Char('.')));
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    for (int n = 1; n <= 98; ++n) {
        const QString candidate = info.dir().filePath(stem + FormatC(" Copy (%d)", n) + extension);
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
    return path;
}

} // namespace

TWorkoutCommands::TWorkoutCommands(TMainForm &form)
    : m_form(form)
    , m_planFolder(ProgramFolder())
{
    for (int p = 0; p < kZoneLimits; ++p)
        for (int m = 0; m < kZoneMethodCount; ++m)
            MethodZonePercents[p][m] = kDefaultZonePercents[p][m];
}

void TWorkoutCommands::SetDefaults()
{
    const TColor zoneColors[5] = {clNavy, 0xFFB0B0, 0x80FF80, 0x80FFFF, 0x8080FF};
    for (int i = 0; i < 5; ++i)
        WorkoutZoneColors[i] = zoneColors[i];
    WorkoutZoneMethod = 0;
    const float percents[5] = {50, 60, 70, 80, 90};
    for (int i = 0; i < 5; ++i)
        WorkoutZonePercents[i] = percents[i];
    WorkoutReportKind = 5;
}

QString TWorkoutCommands::RecentPlansSection()
{
    return sWorkoutList;
}

void TWorkoutCommands::ReadSettings(TDBase &db)
{
    LastWorkoutFiles.Load(sWorkoutList);

    WorkoutZoneMethod = db.ReadSettingInteger(sZones, QStringLiteral("Zone_Method"), WorkoutZoneMethod);
    for (int p = 0; p < 5; ++p)
        WorkoutZonePercents[p] = float(db.ReadSettingFloat(sZones, ZonePercentKey(p), WorkoutZonePercents[p]));
    UsePredictedMaxHR = db.ReadSettingBool(sZones, QStringLiteral("Use_Pred_Max"), true);
    for (int m = 1; m <= 5; ++m)
        for (int p = 0; p < 5; ++p)
            MethodZonePercents[p][m] = float(db.ReadSettingFloat(MethodSection(m), ZonePercentKey(p), MethodZonePercents[p][m]));

    WorkoutReportKind = db.ReadSettingInteger(sWorkout, QStringLiteral("Report Style"), WorkoutReportKind);
}

void TWorkoutCommands::WriteSettings(TDBase &db) const
{
    db.WriteSettingInteger(sZones, QStringLiteral("Zone_Method"), WorkoutZoneMethod);
    for (int p = 0; p < 5; ++p)
        db.WriteSettingFloat(sZones, ZonePercentKey(p), WorkoutZonePercents[p]);
    db.WriteSettingBool(sZones, QStringLiteral("Use_Pred_Max"), UsePredictedMaxHR);
    for (int m = 1; m <= 5; ++m)
        for (int p = 0; p < 5; ++p)
            db.WriteSettingFloat(MethodSection(m), ZonePercentKey(p), MethodZonePercents[p][m]);

    LastWorkoutFiles.Save(sWorkoutList);

    db.WriteSettingInteger(sWorkout, QStringLiteral("Report Style"), WorkoutReportKind);
}

void TWorkoutCommands::CalcZones(TPatientInformation &test) const
{
    test.CalcHeartRateZones(WorkoutZoneMethod, WorkoutZonePercents[0], WorkoutZonePercents[1], WorkoutZonePercents[2],
                            WorkoutZonePercents[3], WorkoutZonePercents[4], UsePredictedMaxHR);
}

void TWorkoutCommands::FillZoneSettings(TAnalysisSettings &analysis) const
{
    analysis.ZoneMethod = WorkoutZoneMethod;
    std::copy(std::begin(WorkoutZonePercents), std::end(WorkoutZonePercents), analysis.ZonePercents);
    analysis.UsePredictedMaxHR = UsePredictedMaxHR;
}

void TWorkoutCommands::CopyZoneColorsToDialogs()
{
    std::copy(std::begin(WorkoutZoneColors), std::end(WorkoutZoneColors), m_form.Dialog<TdlgWorkPlan>().ZoneColors);
    std::copy(std::begin(WorkoutZoneColors), std::end(WorkoutZoneColors),
              m_form.Dialog<TdlgWorkoutBrowser>().ZoneColors);
    std::copy(std::begin(WorkoutZoneColors), std::end(WorkoutZoneColors),
              m_form.Dialog<TdlgWorkoutPlanSetupDialog2>().ZoneColors);
}

bool TWorkoutCommands::EditZones()
{
    TdlgWorkoutZone &dlg = m_form.Dialog<TdlgWorkoutZone>();
    for (int p = 0; p < kZoneLimits; ++p)
        for (int m = 1; m < kZoneMethodCount; ++m)
            dlg.MethodPercents[p][m] = MethodZonePercents[p][m];
    dlg.ZoneMethod = WorkoutZoneMethod;
    std::copy(std::begin(WorkoutZonePercents), std::end(WorkoutZonePercents), dlg.ZonePercents);
    dlg.UseEstimatedMax = UsePredictedMaxHR;
    if (!dlg.Execute())
        return false;
    WorkoutZoneMethod = dlg.ZoneMethod;
    std::copy(std::begin(dlg.ZonePercents), std::end(dlg.ZonePercents), WorkoutZonePercents);
    UsePredictedMaxHR = dlg.UseEstimatedMax;
    for (int p = 0; p < kZoneLimits; ++p)
        for (int m = 1; m < kZoneMethodCount; ++m)
            MethodZonePercents[p][m] = dlg.MethodPercents[p][m];
    return true;
}

// The plan file the user opens; empty when cancelled.
QString TWorkoutCommands::AskOpenPlan()
{
    QFileDialog &dlg = m_form.Dialog<QFileDialog>();
    dlg.setWindowTitle(QStringLiteral("Open"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setNameFilter(QString::fromLatin1(kPlanFilter));
    dlg.setDirectory(m_planFolder);
    if (Prompter().RunDialog(&dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return QString();
    return dlg.selectedFiles().first();
}

// The plan file the user saves to, with the extension ".rzw"; empty when cancelled.
QString TWorkoutCommands::AskSavePlan(const QString &proposed)
{
    const QString path = AskSaveFileName(&m_form, QStringLiteral("Save As"), QString::fromLatin1(kPlanFilter), proposed);
    return path.isEmpty() ? QString() : WithPlanExtension(path);
}

// Designs the current plan; on OK it is saved to the path and listed first among the
// recent plans. A plan that could not be saved is reported and not listed.
void TWorkoutCommands::DesignAndSavePlan(const QString &path)
{
    TdlgWorkoutPlanSetupDialog2 &dlg = m_form.Dialog<TdlgWorkoutPlanSetupDialog2>();
    if (!dlg.Execute(WorkoutPlan))
        return;
    WorkoutPlan.Assign(dlg.Plan);
    if (!WorkoutPlan.SavePlanFile(path)) {
        ShowError(&m_form, QStringLiteral("The workout plan could not be saved as ") + path);
        return;
    }
    LastWorkoutFiles.AddFile(path, WorkoutPlan.Title);
}

// Loads a plan file into the current plan; a file that cannot be read or holds no plan is
// reported, and the plan in hand stays.
bool TWorkoutCommands::LoadPlan(const QString &path)
{
    TFileRead why = TFileRead::Read;
    if (WorkoutPlan.LoadPlanFile(path, &why))
        return true;
    ShowError(&m_form, FileRefusedMessage(path, why));
    return false;
}

// Loads a plan file into the current plan, lists it first among the recent plans and
// prints it in the chosen report style.
void TWorkoutCommands::LoadAndPrintPlan(const QString &path)
{
    if (!LoadPlan(path))
        return;
    LastWorkoutFiles.AddFile(path, WorkoutPlan.Title);
    m_form.PrintReport(WorkoutReportKind, false);
}

void TWorkoutCommands::NewPlan()
{
    const QString path = AskSavePlan(QDir(m_planFolder).filePath(QStringLiteral("NoName.rzw")));
    if (path.isEmpty())
        return;
    WorkoutPlan.Clear();
    DesignAndSavePlan(path);
}

void TWorkoutCommands::NewCopyPlan()
{
    const QString source = AskOpenPlan();
    if (source.isEmpty())
        return;
    if (!LoadPlan(source))
        return;
    const QString path = AskSavePlan(ProposeCopyName(source));
    if (path.isEmpty())
        return;
    DesignAndSavePlan(path);
}

void TWorkoutCommands::EditPlan()
{
    const QString path = AskOpenPlan();
    if (path.isEmpty())
        return;
    if (!LoadPlan(path))
        return;
    DesignAndSavePlan(path);
}

void TWorkoutCommands::DesignWorkout()
{
    m_form.Dialog<TdlgWorkoutBrowser>().Execute();
}

void TWorkoutCommands::SelectPlan()
{
    const QString path = AskOpenPlan();
    if (!path.isEmpty())
        LoadAndPrintPlan(path);
}

void TWorkoutCommands::OpenRecentPlan(int index)
{
    if (index < 0 || index >= LastWorkoutFiles.Count())
        return;
    const QString path = LastWorkoutFiles.SelectFile(index);
    // A plan that is gone is passed over quietly; anything else there is opened or refused.
    if (QFileInfo::exists(path))
        LoadAndPrintPlan(path);
}
