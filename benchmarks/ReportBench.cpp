// Each result form and both workout plan reports into a PDF file through the report layer,
// against the same pages drawn straight with a QPainter into the same kind of PDF file.
#include "BareReport.h"
#include "BenchWindow.h"
#include "app/Main.h"
#include "common/TestRecords.h"
#include "platform/core/EventLoopWait.h"
#include "platform/core/NumberFormat.h"
#include "reports/FitnessProfileReport.h"
#include "reports/Report5RW1140.h"
#include "reports/Report5RW1152.h"
#include "reports/Report5RW1163.h"
#include "reports/Report5RW1187.h"
#include "reports/Report5RW1188.h"
#include "reports/ReportRMRTabular.h"
#include "reports/TabularReport.h"
#include "workouts/ReportWorkoutPlan.h"
#include "workouts/ReportWorkoutPlan2.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// A 90-sample exercise test or a 40-sample RMR test, as the dispatcher hands them over.
TPatientInformation BenchTest(bool rmr)
{
    return rmr ? RMRFixture(true) : ExerciseFixture(true);
}

// A shown main window in CO2 mode with a test, for the forms that copy its table and charts.
class TReportWindow : public TBenchWindow
{
public:
    explicit TReportWindow(bool rmr)
    {
        form->show();
        ProcessPendingEvents();
        form->SetCO2Mode(true, false);
        form->OpenTest().Test() = BenchTest(rmr);
        form->OpenTest().SetLoaded(true);
        form->ShowLoadedTest(false);
    }
};

template <class Form>
void RunForm(benchmark::State &state, Form &form, bool layer)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("form.pdf"));
    for (auto _ : state) {
        if (layer)
            form.Report.ExportPdf(path);
        else
            BarePdf(form.Report, path);
    }
}

template <class Form>
void BM_ExerciseForm(benchmark::State &state)
{
    Form form;
    form.Fill(BenchTest(false));
    RunForm(state, form, state.range(0) != 0);
}

void BM_5RW1152(benchmark::State &state)
{
    Trpt5RW1152 form;
    form.Fill(BenchTest(true), TReportInputs());
    RunForm(state, form, state.range(0) != 0);
}

void BM_RMRTabular(benchmark::State &state)
{
    TReportWindow window(true);
    TrptRMRTabular &form = window.form->ReportForm<TrptRMRTabular>();
    form.Fill(window.form->OpenTest().Test(), QString(), QString(), true, window.form->ReportInputs());
    RunForm(state, form, state.range(0) != 0);
}

// Twelve weeks of four workouts each, no two weeks alike, the rest days empty.
TWorkoutPlan TwelveWeekPlan()
{
    TWorkoutPlan plan;
    plan.Title = QStringLiteral("Twelve Weeks to the Half Marathon");
    plan.Days = 84;
    plan.Description = {QStringLiteral("Warm up before every workout and cool down after it."),
                        QStringLiteral("Take a rest day whenever the morning heart rate is ten beats above normal.")};
    for (int week = 0; week < 12; ++week)
        for (int k = 0; k < 4; ++k) {
            TSingleWorkoutPlan w;
            w.Title = FormatC("Week %d Session %d", week + 1, k + 1);
            w.Type = QStringLiteral("Run");
            w.Day = week * 7 + 2 * k;
            w.Repeat = 1 + k % 3;
            for (int step = 0; step < 3 + k; ++step)
                w.AddWorkoutStep(120 + 60 * ((week + step) % 5), (step + k) % kWorkoutZones);
            plan.AddWorkout(w);
        }
    return plan;
}

template <class Form>
void BM_WorkoutPlanReport(benchmark::State &state)
{
    Form form;
    form.Fill(BenchTest(false), TwelveWeekPlan(), QString(), QString());
    RunForm(state, form, state.range(0) != 0);
}

void BM_TabularReport(benchmark::State &state)
{
    TReportWindow window(false);
    TTabularRpt &form = window.form->ReportForm<TTabularRpt>();
    form.Fill(window.form->OpenTest().Test(), QString(), QString(), window.form->ReportInputs());
    RunForm(state, form, state.range(0) != 0);
}

} // namespace

// Argument 1: through the report layer; 0: bare QPainter.
BENCHMARK_TEMPLATE(BM_ExerciseForm, Trpt5RW1163)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ExerciseForm, Trpt5RW1140)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ExerciseForm, Trpt5RW1187)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ExerciseForm, Trpt5RW1188)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ExerciseForm, TFitnessProfileRpt)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_5RW1152)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RMRTabular)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TabularReport)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_WorkoutPlanReport, TrptWorkoutPlan)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_WorkoutPlanReport, TrptWorkoutPlanCalendar)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
