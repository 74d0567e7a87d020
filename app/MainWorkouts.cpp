// The main window's workout planning: zone settings and read-out, the workout library,
// plan design and the plan commands.

#include "Main.h"

#include "platform/core/NumberFormat.h"
#include "platform/ui/Prompts.h"
#include "workouts/WorkOutDesignerDialog.h"
#include "workouts/WorkOutPlanSetupDialog2.h"
#include "workouts/WorkOutZoneDialog.h"
#include "workouts/WorkoutBrowserDialog.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
const char *const kEmpty = "*****";

struct TZoneRow {
    const char *shape;
    const char *name;
    const char *hrLabel;
    const char *calLabel;
};
const TZoneRow kZoneRows[4] = {
    {"shpLowZone", "Low Zone", "lblLowZoneHR", "lblLowZoneCals"},
    {"shpModerateZone", "Moderate Zone", "lblModZoneHR", "lblModZoneCals"},
    {"shpHighZone", "High Zone", "lblHighZoneHR", "lblHighZoneCals"},
    {"shpPeakZone", "Peak Zone", "lblPeakZoneHR", "lblPeakZoneCals"},
};

// The path with its extension (the part after the file name's last dot) made ".rzw".
QString WithPlanExtension(const QString &path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    const int dot = int(name.lastIndexOf(QLatin1Char('.')));
    return info.dir().filePath((dot > 0 ? name.left(dot) : name) + QStringLiteral(".rzw"));
}

// The plan file the user opens through dlgOpenPlan; empty when cancelled.
QString AskOpenPlan(TMainForm &form)
{
    QFileDialog &dlg = form.Dialog<QFileDialog>();
    dlg.setWindowTitle(QStringLiteral("Open"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setNameFilter(form.dlgOpenPlan.Filter);
    dlg.setDirectory(form.dlgOpenPlan.InitialDir);
    if (Prompter().RunDialog(&dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return QString();
    const QString path = dlg.selectedFiles().first();
    return QFileInfo(path).isFile() && !RefuseTooLargeFile(&form, path) ? path : QString();
}

// The plan file the user saves to through dlgSavePlan, with the extension ".rzw"; empty
// when cancelled.
QString AskSavePlan(TMainForm &form, const QString &proposed)
{
    const QString path = AskSaveFileName(&form, QStringLiteral("Save As"), form.dlgSavePlan.Filter, proposed);
    return path.isEmpty() ? QString() : WithPlanExtension(path);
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

// Designs the current plan; on OK it is saved to the path and listed first among the
// recent plans. A plan that could not be saved is reported and not listed.
void DesignAndSavePlan(TMainForm &form, const QString &path)
{
    TdlgWorkoutPlanSetupDialog2 &dlg = form.Dialog<TdlgWorkoutPlanSetupDialog2>();
    if (!dlg.Execute(form.WorkoutPlan))
        return;
    form.WorkoutPlan.Assign(dlg.Plan);
    if (!form.WorkoutPlan.SavePlanFile(path)) {
        ShowError(&form, QStringLiteral("The workout plan could not be saved as ") + path);
        return;
    }
    form.LastWorkoutFiles.AddFile(path, form.WorkoutPlan.Title);
}

// Prints the current plan in the chosen report style (WorkoutReportKind: 5 weekly, 10
// calendar).
void PrintWorkoutPlan(TMainForm &form)
{
    form.PrintReport(form.WorkoutReportKind, false);
}

// Loads a plan file into the current plan, lists it first among the recent plans and
// prints it.
void LoadAndPrintPlan(TMainForm &form, const QString &path)
{
    form.WorkoutPlan.LoadPlanFile(path);
    form.LastWorkoutFiles.AddFile(path, form.WorkoutPlan.Title);
    PrintWorkoutPlan(form);
}

QString RangeText(const TZoneBounds &b)
{
    return b.Low == 0 ? QString::fromLatin1(kEmpty) : FormatC("%d-%d", int(b.Low), int(b.High));
}
}

// ---- Zone settings and read-out ----

QWidget *TMainForm::CreateWorkoutZonesSheet()
{
    auto *sheet = new QWidget;
    auto *box = new QVBoxLayout(sheet);
    QFrame **shapes[4] = {&shpLowZone, &shpModerateZone, &shpHighZone, &shpPeakZone};
    for (int z = 0; z < 4; ++z) {
        const TZoneRow &row = kZoneRows[z];
        auto *shape = new QFrame;
        shape->setObjectName(QString::fromLatin1(row.shape));
        shape->setFrameShape(QFrame::Box);
        shape->setAutoFillBackground(true);
        auto *grid = new QGridLayout(shape);
        auto *name = new QLabel(QString::fromLatin1(row.name));
        QFont bold = name->font();
        bold.setBold(true);
        bold.setUnderline(true);
        name->setFont(bold);
        grid->addWidget(name, 0, 0, 1, 2);
        const char *captions[2] = {"HR:", "C/Hr:"};
        const char *names[2] = {row.hrLabel, row.calLabel};
        for (int k = 0; k < 2; ++k) {
            grid->addWidget(new QLabel(QString::fromLatin1(captions[k])), k + 1, 0);
            auto *value = new QLabel(QString::fromLatin1(kEmpty));
            value->setObjectName(QString::fromLatin1(names[k]));
            grid->addWidget(value, k + 1, 1);
            ResultLabels.insert(value->objectName(), value);
        }
        grid->setColumnStretch(1, 1);
        *shapes[z] = shape;
        box->addWidget(shape);
    }
    box->addStretch();
    return sheet;
}

void TMainForm::ApplyWorkoutZoneColors()
{
    QFrame *shapes[4] = {shpLowZone, shpModerateZone, shpHighZone, shpPeakZone};
    for (int z = 0; z < 4; ++z) {
        QPalette pal = shapes[z]->palette();
        pal.setColor(QPalette::Window, TColorToQColor(WorkoutZoneColors[z + 1], palette().color(QPalette::Window)));
        shapes[z]->setPalette(pal);
    }
}

void TMainForm::actnWorkoutZonesExecute()
{
    TdlgWorkoutZone &dlg = Dialog<TdlgWorkoutZone>();
    for (int p = 0; p < kZoneLimits; ++p)
        for (int m = 1; m < kZoneMethods; ++m)
            dlg.MethodPercents[p][m] = MethodZonePercents[p][m];
    dlg.ZoneMethod = WorkoutZoneMethod;
    std::copy(std::begin(WorkoutZonePercents), std::end(WorkoutZonePercents), dlg.ZonePercents);
    dlg.UseEstimatedMax = UsePredictedMaxHR;
    if (!dlg.Execute())
        return;
    WorkoutZoneMethod = dlg.ZoneMethod;
    std::copy(std::begin(dlg.ZonePercents), std::end(dlg.ZonePercents), WorkoutZonePercents);
    UsePredictedMaxHR = dlg.UseEstimatedMax;
    for (int p = 0; p < kZoneLimits; ++p)
        for (int m = 1; m < kZoneMethods; ++m)
            MethodZonePercents[p][m] = dlg.MethodPercents[p][m];
    if (m_openTest.Loaded())
        actnUpdateFilters->trigger();
}

void TMainForm::actnUpdateWorkoutZonesExecute()
{
    CalcCurrentZones();
    const TPulsavoTestRecord &r = m_openTest.Test().TestRecord;
    for (int z = 0; z < 4; ++z) {
        ResultLabels.value(QString::fromLatin1(kZoneRows[z].hrLabel))->setText(RangeText(r.HR_Zone[z]));
        ResultLabels.value(QString::fromLatin1(kZoneRows[z].calLabel))->setText(RangeText(r.Cal_Zone[z]));
    }
}

// ---- Workout library, plan design and plan commands ----

void TMainForm::CopyWorkoutZoneColorsToDialogs()
{
    std::copy(std::begin(WorkoutZoneColors), std::end(WorkoutZoneColors), Dialog<TdlgWorkPlan>().ZoneColors);
    std::copy(std::begin(WorkoutZoneColors), std::end(WorkoutZoneColors), Dialog<TdlgWorkoutBrowser>().ZoneColors);
    std::copy(std::begin(WorkoutZoneColors), std::end(WorkoutZoneColors),
              Dialog<TdlgWorkoutPlanSetupDialog2>().ZoneColors);
}

void TMainForm::actnNewPlanExecute()
{
    const QString path = AskSavePlan(*this, QDir(dlgSavePlan.InitialDir).filePath(QStringLiteral("NoName.rzw")));
    if (path.isEmpty())
        return;
    WorkoutPlan.Clear();
    DesignAndSavePlan(*this, path);
}

void TMainForm::actnNewCopyPlanExecute()
{
    const QString source = AskOpenPlan(*this);
    if (source.isEmpty())
        return;
    WorkoutPlan.LoadPlanFile(source);
    const QString path = AskSavePlan(*this, ProposeCopyName(source));
    if (path.isEmpty())
        return;
    DesignAndSavePlan(*this, path);
}

void TMainForm::actnEditPlanExecute()
{
    const QString path = AskOpenPlan(*this);
    if (path.isEmpty())
        return;
    WorkoutPlan.LoadPlanFile(path);
    DesignAndSavePlan(*this, path);
}
void TMainForm::actnDesignWorkoutExecute()
{
    Dialog<TdlgWorkoutBrowser>().Execute();
}
void TMainForm::actnSelectPlanExecute()
{
    if (!m_openTest.Loaded())
        return;
    const QString path = AskOpenPlan(*this);
    if (!path.isEmpty())
        LoadAndPrintPlan(*this, path);
}

void TMainForm::actnLastWorkout01Execute(int index)
{
    // A plan prints for the test on show, as Select Plan does.
    if (!m_openTest.Loaded() || index < 0 || index >= LastWorkoutFiles.Count())
        return;
    const QString path = LastWorkoutFiles.SelectFile(index);
    if (QFileInfo(path).isFile() && !RefuseTooLargeFile(this, path))
        LoadAndPrintPlan(*this, path);
}

void TMainForm::actnUpdateWorkoutReportSelectionExecute()
{
    actnSetWorkoutReportLong->setChecked(WorkoutReportKind == 5);
    actnSetWorkoutReportCalendar->setChecked(WorkoutReportKind == 10);
}

void TMainForm::actnSetWorkoutReportLongExecute()
{
    WorkoutReportKind = 5;
    actnUpdateWorkoutReportSelection->trigger();
}

void TMainForm::actnSetWorkoutReportCalendarExecute()
{
    WorkoutReportKind = 10;
    actnUpdateWorkoutReportSelection->trigger();
}
