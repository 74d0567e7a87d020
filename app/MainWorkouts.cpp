// The main window's workout commands, which the workout planning does.

#include "Main.h"
#include "ResultsView.h"
#include "WorkoutCommands.h"

#include <QAction>

void TMainForm::actnWorkoutZonesExecute()
{
    if (m_workouts->EditZones() && m_openTest.Loaded())
        actnUpdateFilters->trigger();
}

void TMainForm::actnUpdateWorkoutZonesExecute()
{
    m_results->UpdateWorkoutZones();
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
