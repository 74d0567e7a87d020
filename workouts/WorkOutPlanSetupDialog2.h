#pragma once

#include "WorkoutChart.h"
#include "Workoutplans.h"

#include <QDialog>

class QAction;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QTabWidget;
class QWidget;

constexpr int kPlanWeeks = 12;
constexpr int kPreviewRows = 7;

// "Workout Plan Design": workouts from the library laid on the days of up to twelve weeks.
class TdlgWorkoutPlanSetupDialog2 : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgWorkoutPlanSetupDialog2(QWidget *parent);

    // Edits a copy of the plan; on OK the edited plan is in Plan.
    bool Execute(const TWorkoutPlan &plan);
    void FillDialog();
    void ShowDayPreview(int row, int day);

    // A day list's choice (day = its plan day).
    void cbW1D1Change(int day);
    void actnRunDropExecute();
    void ePlanTitleChange();
    void eNumberWeeksChange();
    void PageControl1Change();
    void actnSetDescriptionExecute();

    TWorkoutPlan Plan;
    int DayIndex[kMaxPlanDays] = {};
    // "None", "Browse", then the plan's distinct titles with the slot of each.
    QStringList PickList;
    QList<int> PickSlots;
    int SelectedDay = -1;
    TColor ZoneColors[5] = {0x800000, 0xFF0000, 0x00FF00, 0x00FFFF, 0x0000FF};

    QLineEdit *ePlanTitle = nullptr;
    QSpinBox *eNumberWeeks = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QWidget *WeekPages[kPlanWeeks] = {};
    QComboBox *DayLists[kMaxPlanDays] = {};
    QAction *actnSetDescription = nullptr;
    QWidget *PreviewRows[kPreviewRows] = {};
    QPlainTextEdit *PreviewTexts[kPreviewRows] = {};
    TChart *PreviewCharts[kPreviewRows] = {};
    TWorkoutChart PreviewPlots[kPreviewRows];

private:
    bool m_filling = false;
};
