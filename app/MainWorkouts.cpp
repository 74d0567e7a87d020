// The main window's workout commands, which the workout planning does, and the zone read-out.

#include "Main.h"
#include "WorkoutCommands.h"

#include "platform/core/NumberFormat.h"

#include <QAction>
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
        pal.setColor(QPalette::Window, TColorToQColor(m_workouts->WorkoutZoneColors[z + 1], palette().color(QPalette::Window)));
        shapes[z]->setPalette(pal);
    }
}

void TMainForm::actnWorkoutZonesExecute()
{
    if (m_workouts->EditZones() && m_openTest.Loaded())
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

void TMainForm::actnNewPlanExecute()
{
    m_workouts->NewPlan();
}

void TMainForm::actnNewCopyPlanExecute()
{
    m_workouts->NewCopyPlan();
}

void TMainForm::actnEditPlanExecute()
{
    m_workouts->EditPlan();
}

void TMainForm::actnDesignWorkoutExecute()
{
    m_workouts->DesignWorkout();
}

void TMainForm::actnSelectPlanExecute()
{
    if (m_openTest.Loaded())
        m_workouts->SelectPlan();
}

void TMainForm::actnLastWorkout01Execute(int index)
{
    // A plan prints for the test on show, as Select Plan does.
    if (m_openTest.Loaded())
        m_workouts->OpenRecentPlan(index);
}

void TMainForm::actnUpdateWorkoutReportSelectionExecute()
{
    actnSetWorkoutReportLong->setChecked(m_workouts->WorkoutReportKind == 5);
    actnSetWorkoutReportCalendar->setChecked(m_workouts->WorkoutReportKind == 10);
}

void TMainForm::actnSetWorkoutReportLongExecute()
{
    m_workouts->WorkoutReportKind = 5;
    actnUpdateWorkoutReportSelection->trigger();
}

void TMainForm::actnSetWorkoutReportCalendarExecute()
{
    m_workouts->WorkoutReportKind = 10;
    actnUpdateWorkoutReportSelection->trigger();
}
