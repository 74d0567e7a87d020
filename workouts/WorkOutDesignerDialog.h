#pragma once

#include "WorkoutChart.h"
#include "Workoutplans.h"

#include <QDialog>

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QSpinBox;
class QToolButton;

// "Workout Design": one workout edited as a step chart.
class TdlgWorkPlan : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgWorkPlan(QWidget *parent);

    // Edits a copy of the workout; types are the library's workout types for the type box.
    // On OK the copy is in Workout.
    bool Execute(const TSingleWorkoutPlan &workout, const QStringList &types);
    void ShowWorkout();

    TSingleWorkoutPlan Workout;
    int SelectedStep = -1;
    TColor ZoneColors[5] = {0x800000, 0xFF0000, 0x00FF00, 0x00FFFF, 0x0000FF};

    QLineEdit *eTitle = nullptr;
    QComboBox *eType = nullptr;
    QSpinBox *eRepeat = nullptr;
    TChart *chartPlan = nullptr;
    TWorkoutChart Plot;
    QToolButton *btnAddStep = nullptr;
    QMenu *popSeries = nullptr;
    QMenu *popChart = nullptr;
    QAction *actnAdd = nullptr;
    QAction *actnInsertItem = nullptr;
    QAction *actnEditItem = nullptr;
    QAction *actnDelete = nullptr;
    QAction *actnUpdateControls = nullptr;

    // A click or double click on the steps at plot time x.
    void seriesPlanStepsClick(double x);
    void seriesPlanStepsDblClick(double x);
    void actnAddExecute();
    void actnInsertItemExecute();
    void actnEditItemExecute();
    void actnDeleteExecute();
    void actnUpdateControlsExecute();

private:
    // The step at plot time x, or -1 (also for a repeated pass).
    int StepAt(double x) const;
    bool m_filling = false;
};
