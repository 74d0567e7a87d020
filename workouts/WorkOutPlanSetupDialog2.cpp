/*
 * Lays library workouts on the days of a plan of up to twelve weeks, with one drop-down per day on
 * one tab per week and a seven-row preview of the shown week. Execute copies the plan into Plan,
 * and FillDialog rebuilds everything from it: DayIndex maps each day to its workout slot, PickList
 * and PickSlots hold the choices, each day list selects its workout, and the preview draws the
 * current tab's week. A change in a day list goes through actnRunDropExecute, which swaps that
 * day's workout in Plan and then refills the whole dialog. m_filling keeps the signals raised
 * while filling from being taken as the user's choices.
 */
#include "WorkOutPlanSetupDialog2.h"

#include "DialogButtons.h"
#include "WorkoutBrowserDialog.h"
#include "platform/core/NumberFormat.h"
#include "platform/ui/Chart.h"
#include "platform/ui/DialogOwner.h"
#include "platform/ui/Prompts.h"
#include "records/GeneralFunctions.h"
#include "reports/DialogText.h"

#include <QAction>
#include <QCategoryAxis>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QValueAxis>

namespace {
// kNone and kBrowse are the positions of the two fixed entries at the head of every day list.
constexpr int kNone = 0;
constexpr int kBrowse = 1;
}

TdlgWorkoutPlanSetupDialog2::TdlgWorkoutPlanSetupDialog2(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgWorkoutPlanSetupDialog2"));
    setWindowTitle(QStringLiteral("Workout Plan Design"));
    resize(760, 600);
    auto *columns = new QHBoxLayout;
    auto *left = new QVBoxLayout;

    auto *nameBox = new QGroupBox(QStringLiteral("Workout Plan Name"));
    auto *nameLayout = new QVBoxLayout(nameBox);
    ePlanTitle = new QLineEdit;
    ePlanTitle->setObjectName(QStringLiteral("ePlanTitle"));
    nameLayout->addWidget(ePlanTitle);
    left->addWidget(nameBox);

    auto *lengthBox = new QGroupBox(QStringLiteral("Plan Length"));
    auto *lengthLayout = new QFormLayout(lengthBox);
    eNumberWeeks = new QSpinBox;
    eNumberWeeks->setObjectName(QStringLiteral("eNumberWeeks"));
    eNumberWeeks->setRange(1, kPlanWeeks);
    lengthLayout->addRow(QStringLiteral("Weeks In Plan:"), eNumberWeeks);
    left->addWidget(lengthBox);

    auto *workouts = new QGroupBox(QStringLiteral("Workouts"));
    auto *workoutsLayout = new QVBoxLayout(workouts);
    PageControl1 = new QTabWidget;
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setDocumentMode(true);
    for (int w = 0; w < kPlanWeeks; ++w) {
        WeekPages[w] = new QWidget;
        WeekPages[w]->setObjectName(FormatC("tsWeek%d", w + 1));
        auto *days = new QFormLayout(WeekPages[w]);
        for (int d = 0; d < 7; ++d) {
            // Days run on across the weeks: the first list of week 2 is day 7, which is shown as
            // "Day 8".
            const int day = w * 7 + d;
            auto *list = new QComboBox;
            list->setObjectName(FormatC("cbW%dD%d", w + 1, d + 1));
            list->setProperty("Tag", day);
            list->setMinimumWidth(180);
            DayLists[day] = list;
            days->addRow(FormatC("Day %d:", day + 1), list);
            // Each list passes its own plan day to the handler.
            connect(list, &QComboBox::currentIndexChanged, this, [this, day]() { cbW1D1Change(day); });
        }
        PageControl1->addTab(WeekPages[w], FormatC("Week %d", w + 1));
    }
    workoutsLayout->addWidget(PageControl1);
    left->addWidget(workouts, 1);

    actnSetDescription = new QAction(QStringLiteral("Description"), this);
    actnSetDescription->setObjectName(QStringLiteral("actnSetDescription"));
    auto *description = new QPushButton(QStringLiteral("Description"));
    description->setObjectName(QStringLiteral("btnDescription"));
    connect(description, &QPushButton::clicked, actnSetDescription, &QAction::trigger);
    connect(actnSetDescription, &QAction::triggered, this, [this]() { actnSetDescriptionExecute(); });
    left->addWidget(description, 0, Qt::AlignLeft);
    columns->addLayout(left, 1);

    auto *right = new QVBoxLayout;
    // One row per weekday; FillDialog fills the rows from the current tab's week.
    for (int r = 0; r < kPreviewRows; ++r) {
        PreviewRows[r] = new QWidget;
        PreviewRows[r]->setObjectName(FormatC("pnlWO%d", r + 1));
        auto *row = new QHBoxLayout(PreviewRows[r]);
        row->setContentsMargins(0, 0, 0, 0);
        PreviewTexts[r] = new QPlainTextEdit;
        PreviewTexts[r]->setObjectName(FormatC("lblDays%d", r + 1));
        PreviewTexts[r]->setReadOnly(true);
        PreviewTexts[r]->setFrameShape(QFrame::NoFrame);
        PreviewTexts[r]->setFixedWidth(130);
        PreviewTexts[r]->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        row->addWidget(PreviewTexts[r]);
        PreviewCharts[r] = new TChart;
        PreviewCharts[r]->setObjectName(FormatC("chartPlan%d", r + 1));
        PreviewCharts[r]->SetMargins(0, 0, 0, 0);
        PreviewPlots[r] = MakeWorkoutChart(PreviewCharts[r], false);
        // With both axes hidden, the small previews show only the stairs.
        TChart::SetAxisShown(PreviewCharts[r]->BottomAxis(), false);
        TChart::SetAxisShown(PreviewPlots[r].Levels, false);
        PreviewCharts[r]->SetTitleVisible(false);
        PreviewCharts[r]->setMinimumWidth(160);
        // A rest day keeps its row's shape.
        QSizePolicy keep = PreviewCharts[r]->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        PreviewCharts[r]->setSizePolicy(keep);
        row->addWidget(PreviewCharts[r], 1);
        right->addWidget(PreviewRows[r]);
    }
    columns->addLayout(right, 1);

    auto *box = new QVBoxLayout(this);
    box->addLayout(columns, 1);
    box->addWidget(MakeOkCancelButtons(this));

    connect(ePlanTitle, &QLineEdit::textChanged, this, [this]() { ePlanTitleChange(); });
    connect(eNumberWeeks, &QSpinBox::valueChanged, this, [this]() { eNumberWeeksChange(); });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this]() { PageControl1Change(); });
}

bool TdlgWorkoutPlanSetupDialog2::Execute(const TWorkoutPlan &plan)
{
    Plan.Assign(plan);
    SelectedDay = -1;
    FillDialog();
    return Prompter().RunDialog(this) == QDialog::Accepted;
}

void TdlgWorkoutPlanSetupDialog2::FillDialog()
{
    m_filling = true;
    ePlanTitle->setText(Plan.Title);
    // The week count is taken from the length in days; for example, 28 days gives 4.
    eNumberWeeks->setValue(Plan.Days / 7);
    for (int w = 0; w < kPlanWeeks; ++w) {
        // Disabled as well as hidden: the keyboard's page changes pass over disabled pages only.
        PageControl1->setTabEnabled(w, Plan.Days > 7 * w);
        PageControl1->setTabVisible(w, Plan.Days > 7 * w);
    }

    // -1 marks a rest day.
    std::fill(std::begin(DayIndex), std::end(DayIndex), -1);
    for (int i = 0; i < Plan.WorkoutCount(); ++i) {
        const int day = Plan.Workouts[i].Day;
        // Days outside the array are skipped. When two workouts share a day, the one in the later
        // slot wins.
        if (day >= 0 && day < kMaxPlanDays)
            DayIndex[day] = i;
    }

    // PickSlots runs parallel to PickList and holds -1 for the two fixed entries.
    PickList = {QStringLiteral("None"), QStringLiteral("Browse")};
    PickSlots = {-1, -1};
    for (int i = 0; i < Plan.WorkoutCount(); ++i) {
        const QString &title = Plan.Workouts[i].Title;
        bool known = false;
        // Titles are compared without regard to case, and only the first slot with a given title
        // is offered. For example, "Run" in slot 0, "run" in slot 1 and "Bike" in slot 2 give
        // PickList None, Browse, Run, Bike and PickSlots -1, -1, 0, 2.
        for (int k = 2; k < PickList.size() && !known; ++k)
            known = PickList[k].compare(title, Qt::CaseInsensitive) == 0;
        if (!known) {
            PickList.append(title);
            PickSlots.append(i);
        }
    }

    for (int day = 0; day < kMaxPlanDays; ++day) {
        QComboBox *list = DayLists[day];
        // Clearing and refilling the list emits currentIndexChanged; m_filling makes cbW1D1Change
        // ignore it.
        list->clear();
        list->addItems(PickList);
        int item = kNone;
        // A day's entry is found by title. In the example above, a day holding slot 1 shows "Run",
        // and choosing that entry copies slot 0.
        if (DayIndex[day] >= 0) {
            // Only the titles: a workout called "None" is still that workout.
            const QString &title = Plan.Workouts[DayIndex[day]].Title;
            for (int k = 2; k < PickList.size(); ++k)
                if (PickList[k].compare(title, Qt::CaseInsensitive) == 0) {
                    item = k;
                    break;
                }
        }
        list->setCurrentIndex(item);
    }

    // currentIndex is -1 when no tab is current, and the preview then shows week 1; tab 2 shows
    // days 14 to 20.
    const int page = std::max(PageControl1->currentIndex(), 0);
    for (int r = 0; r < kPreviewRows; ++r)
        ShowDayPreview(r, page * 7 + r);
    m_filling = false;
}

void TdlgWorkoutPlanSetupDialog2::ShowDayPreview(int row, int day)
{
    QStringList lines = {FormatC("Day %d", day + 1)};
    // An out-of-range day, or a day with no workout, shows "Rest"; its hidden chart still keeps
    // its space in the row.
    if (day < 0 || day >= kMaxPlanDays || DayIndex[day] < 0) {
        PreviewCharts[row]->hide();
        lines << QStringLiteral("Rest");
    } else {
        const TSingleWorkoutPlan &w = Plan.Workouts[DayIndex[day]];
        PreviewCharts[row]->show();
        lines << w.MinutesText() + QStringLiteral(" Min") << w.Title;
        DrawWorkoutChart(w, PreviewPlots[row], nullptr, ZoneColors, false);
    }
    PreviewTexts[row]->setPlainText(lines.join(QLatin1Char('\n')));
}

void TdlgWorkoutPlanSetupDialog2::cbW1D1Change(int day)
{
    if (m_filling)
        return;
    // The day is kept in SelectedDay for actnRunDropExecute, which clears it when done.
    SelectedDay = day;
    actnRunDropExecute();
}

void TdlgWorkoutPlanSetupDialog2::actnRunDropExecute()
{
    if (m_filling || SelectedDay < 0 || SelectedDay >= kMaxPlanDays)
        return;
    const int item = DayLists[SelectedDay]->currentIndex();
    // The index is -1 when the list is empty.
    if (item < 0)
        return;
    if (DayIndex[SelectedDay] >= 0) {
        // The day's current workout is marked unscheduled (Day -1) through a copy, so the removal
        // below drops it.
        TSingleWorkoutPlan off = Plan.GetWorkout(DayIndex[SelectedDay]);
        off.Day = -1;
        Plan.SetWorkout(DayIndex[SelectedDay], off);
    }
    // The chosen workout is copied first and added after the day's old one has gone, so a
    // full plan can still change a day's workout.
    TSingleWorkoutPlan chosen;
    bool add = false;
    if (item == kBrowse) {
        TdlgWorkoutBrowser &browser = TDialogOwner::Of(this).Dialog<TdlgWorkoutBrowser>();
        // Browse opens the library; a workout is taken only on OK.
        if (browser.Execute()) {
            chosen = browser.CurrentWorkout;
            add = true;
        }
    } else if (item != kNone && item < PickSlots.size()) {
        chosen = Plan.GetWorkout(PickSlots[item]);
        add = true;
    }
    // Removing workouts can shift the slot numbers, so DayIndex and PickSlots are rebuilt by
    // FillDialog right after.
    Plan.RemoveUnscheduledWorkouts();
    if (add) {
        chosen.Day = SelectedDay;
        Plan.AddWorkout(chosen);   // an 85th workout is left out
    }
    FillDialog();
    SelectedDay = -1;
}

void TdlgWorkoutPlanSetupDialog2::ePlanTitleChange()
{
    if (!m_filling)
        Plan.Title = ePlanTitle->text();
}

void TdlgWorkoutPlanSetupDialog2::eNumberWeeksChange()
{
    if (m_filling)
        return;
    // Workouts on days beyond the new length stay in Plan; FillDialog only hides their week tabs.
    Plan.Days = eNumberWeeks->value() * 7;
    FillDialog();
}

void TdlgWorkoutPlanSetupDialog2::PageControl1Change()
{
    // A tab change refills the dialog so the preview shows the new week.
    if (!m_filling)
        FillDialog();
}

void TdlgWorkoutPlanSetupDialog2::actnSetDescriptionExecute()
{
    if (m_filling)
        return;
    TdlgText &text = TDialogOwner::Of(this).Dialog<TdlgText>();
    // The text dialog works on a copy; Plan keeps its old description unless the user presses OK.
    text.TextLines = Plan.Description;
    if (text.ExecutePlainText())
        Plan.Description = text.TextLines;
}
