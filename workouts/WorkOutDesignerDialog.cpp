/*
 * Edits one workout's title, type, repeat count and steps, with the steps drawn as a clickable
 * stair chart. Execute loads a copy into Workout, and ShowWorkout pushes it to the controls and
 * the chart. Edits in the controls flow back through actnUpdateControls, which rewrites Workout
 * from them and redraws. A click on a step records SelectedStep and opens the step menu; its Add,
 * Insert, Edit and Delete actions run the step dialog, change Workout, redraw and then clear
 * SelectedStep. While the program writes the controls, m_filling stops their change signals from
 * feeding back into Workout.
 */
#include "WorkOutDesignerDialog.h"

#include "DialogButtons.h"
#include "WorkOutStepDialog.h"
#include "platform/ui/Chart.h"
#include "platform/ui/ChartStairs.h"
#include "platform/ui/DialogOwner.h"
#include "platform/ui/Prompts.h"

#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QToolButton>
#include <QValueAxis>
#include <QVBoxLayout>

TdlgWorkPlan::TdlgWorkPlan(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgWorkPlan"));
    setWindowTitle(QStringLiteral("Workout Design"));
    resize(640, 420);
    auto *box = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    auto *form = new QFormLayout;
    eTitle = new QLineEdit;
    eTitle->setObjectName(QStringLiteral("eTitle"));
    form->addRow(QStringLiteral("Work Out Title:"), eTitle);
    eType = new QComboBox;
    eType->setObjectName(QStringLiteral("eType"));
    // Editable with NoInsert: the user can type a type that is not in the list, and it is read
    // through currentText without being added to the list.
    eType->setEditable(true);
    eType->setInsertPolicy(QComboBox::NoInsert);
    form->addRow(QStringLiteral("Type:"), eType);
    row->addLayout(form, 1);
    auto *repeat = new QFormLayout;
    eRepeat = new QSpinBox;
    eRepeat->setObjectName(QStringLiteral("eRepeat"));
    // The repeat count starts at 1, so a workout always runs at least once.
    eRepeat->setRange(1, kMaxWorkoutRepeat);
    eRepeat->setValue(1);
    repeat->addRow(QStringLiteral("Repeat:"), eRepeat);
    row->addLayout(repeat);
    box->addLayout(row);

    chartPlan = new TChart;
    chartPlan->setObjectName(QStringLiteral("chartPlan"));
    chartPlan->SetTitle(QStringLiteral("Work Out Plan"));
    chartPlan->SetTitleFontPointSize(10);
    chartPlan->SetTitleAlignment(Qt::AlignLeft);
    chartPlan->Chart()->setTitleBrush(Qt::black);
    chartPlan->setCursor(Qt::PointingHandCursor);
    chartPlan->setRubberBand(QChartView::NoRubberBand);
    chartPlan->BottomAxis()->setTitleText(QStringLiteral("Time"));
    // Plot holds the chart's series, and Plot.Steps is the stair series whose clicks are connected
    // below, so it must exist before those connects.
    Plot = MakeWorkoutChart(chartPlan, false);
    box->addWidget(chartPlan, 1);

    actnAdd = new QAction(QStringLiteral("Add"), this);
    actnInsertItem = new QAction(QStringLiteral("Insert"), this);
    actnEditItem = new QAction(QStringLiteral("Edit"), this);
    actnDelete = new QAction(QStringLiteral("Delete"), this);
    // This action is in no menu; only the change signals of the three controls trigger it.
    actnUpdateControls = new QAction(QStringLiteral("actnUpdateControls"), this);
    actnAdd->setObjectName(QStringLiteral("actnAdd"));
    actnInsertItem->setObjectName(QStringLiteral("actnInsertItem"));
    actnEditItem->setObjectName(QStringLiteral("actnEditItem"));
    actnDelete->setObjectName(QStringLiteral("actnDelete"));
    connect(actnAdd, &QAction::triggered, this, [this]() { actnAddExecute(); });
    connect(actnInsertItem, &QAction::triggered, this, [this]() { actnInsertItemExecute(); });
    connect(actnEditItem, &QAction::triggered, this, [this]() { actnEditItemExecute(); });
    connect(actnDelete, &QAction::triggered, this, [this]() { actnDeleteExecute(); });
    connect(actnUpdateControls, &QAction::triggered, this, [this]() { actnUpdateControlsExecute(); });

    popSeries = new QMenu(this);
    popSeries->setObjectName(QStringLiteral("popSeries"));
    popSeries->addAction(actnAdd);
    popSeries->addAction(actnInsertItem);
    popSeries->addSeparator();
    popSeries->addAction(actnEditItem);
    popSeries->addSeparator();
    popSeries->addAction(actnDelete);
    // The chart menu offers only Add, because a right click anywhere on the chart picks no step.
    popChart = new QMenu(this);
    popChart->setObjectName(QStringLiteral("popChart"));
    popChart->addAction(actnAdd);

    // The button is a child of the chart and sits over its top-left corner rather than in the
    // layout.
    btnAddStep = new QToolButton(chartPlan);
    btnAddStep->setObjectName(QStringLiteral("btnAddStep"));
    btnAddStep->setText(QStringLiteral("Add Step"));
    btnAddStep->setToolTip(QStringLiteral("Add"));
    btnAddStep->move(4, 4);
    connect(btnAddStep, &QToolButton::clicked, actnAdd, &QAction::trigger);

    chartPlan->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(chartPlan, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { popChart->popup(chartPlan->mapToGlobal(pos)); });
    connect(Plot.Steps, &TChartStairs::Clicked, this, [this](const QPointF &p) { seriesPlanStepsClick(p.x()); });
    connect(Plot.Steps, &TChartStairs::DoubleClicked, this,
            [this](const QPointF &p) { seriesPlanStepsDblClick(p.x()); });

    // All three controls go through the one action, so each edit rewrites the whole of Workout
    // from the controls.
    connect(eTitle, &QLineEdit::textChanged, actnUpdateControls, &QAction::trigger);
    connect(eType, &QComboBox::editTextChanged, actnUpdateControls, &QAction::trigger);
    connect(eRepeat, &QSpinBox::valueChanged, actnUpdateControls, &QAction::trigger);

    box->addWidget(MakeOkCancelButtons(this));
}

bool TdlgWorkPlan::Execute(const TSingleWorkoutPlan &workout, const QStringList &types)
{
    // Refilling the type list changes the combo's edit text; under m_filling that change is not
    // copied into Workout.
    m_filling = true;
    eType->clear();
    eType->addItems(types);
    m_filling = false;
    Workout = workout;
    // No step carries over from an earlier run of the dialog.
    SelectedStep = -1;
    ShowWorkout();
    return Prompter().RunDialog(this) == QDialog::Accepted;
}

void TdlgWorkPlan::ShowWorkout()
{
    // Setting the controls emits their change signals; the guard stops those signals from
    // re-entering actnUpdateControls and, through it, ShowWorkout.
    m_filling = true;
    eTitle->setText(Workout.Title);
    eType->setEditText(Workout.Type);
    eRepeat->setValue(Workout.Repeat);
    DrawWorkoutChart(Workout, Plot, nullptr, ZoneColors, true);
    m_filling = false;
}

void TdlgWorkPlan::actnUpdateControlsExecute()
{
    if (m_filling)
        return;
    Workout.Title = eTitle->text();
    Workout.Type = eType->currentText();
    Workout.Repeat = eRepeat->value();
    ShowWorkout();
}

int TdlgWorkPlan::StepAt(double x) const
{
    const int k = Plot.Steps->StepAt(x);
    // Only indexes within Workout's steps count. Any other result gives -1, so no menu opens and
    // no edit runs.
    return k >= 0 && k < Workout.StepCount() ? k : -1;
}

void TdlgWorkPlan::seriesPlanStepsClick(double x)
{
    SelectedStep = StepAt(x);
    if (SelectedStep >= 0)
        popSeries->popup(QCursor::pos());
}

void TdlgWorkPlan::seriesPlanStepsDblClick(double x)
{
    // The first click of the double click has already opened the step menu, so it is closed before
    // the edit dialog appears.
    popSeries->hide();
    SelectedStep = StepAt(x);
    if (SelectedStep >= 0)
        actnEditItemExecute();
}

void TdlgWorkPlan::actnAddExecute()
{
    TdlgStep &step = TDialogOwner::Of(this).Dialog<TdlgStep>();
    // A new step starts at 300 seconds (5:00) in zone wzLow.
    if (step.Execute(300, wzLow)) {
        // A step beyond 240 or past eight hours is left out.
        Workout.AddWorkoutStep(step.Seconds, step.Zone);
        ShowWorkout();
    }
    // Cleared after every action, on OK or Cancel, so a later action from the chart menu does not
    // work on an old step.
    SelectedStep = -1;
}

void TdlgWorkPlan::actnInsertItemExecute()
{
    TdlgStep &step = TDialogOwner::Of(this).Dialog<TdlgStep>();
    if (step.Execute(300, wzLow)) {
        // SelectedStep is the clicked step, or -1 when Edit was reached with no step chosen.
        Workout.InsertWorkoutStep(SelectedStep, step.Seconds, step.Zone);
        ShowWorkout();
    }
    SelectedStep = -1;
}

void TdlgWorkPlan::actnEditItemExecute()
{
    // With no step chosen, Edit falls back to inserting a new step.
    if (SelectedStep < 0) {
        actnInsertItemExecute();
        return;
    }
    // The step dialog opens on the step's current time and zone.
    const auto [seconds, zone] = Workout.GetWorkoutStep(SelectedStep);
    TdlgStep &step = TDialogOwner::Of(this).Dialog<TdlgStep>();
    if (step.Execute(seconds, zone)) {
        Workout.ModifyWorkoutStep(SelectedStep, step.Seconds, step.Zone);
        ShowWorkout();
    }
    SelectedStep = -1;
}

void TdlgWorkPlan::actnDeleteExecute()
{
    // Without a chosen step, Delete changes nothing.
    if (SelectedStep >= 0) {
        Workout.DeleteWorkoutStep(SelectedStep);
        ShowWorkout();
    }
    SelectedStep = -1;
}
