#include "BenchTiming.h"
#include "BenchWindow.h"
#include "app/LiveRun.h"
#include "app/Main.h"
#include "app/ResultsView.h"
#include "common/TestRecords.h"
#include "platform/core/EventLoopWait.h"
#include "records/PatientInformation.h"

#include <QAction>
#include <benchmark/benchmark.h>

namespace {

// A 100-sample treadmill test with CO2 and speed, the last 20 samples in recovery, without
// a rest phase or heart-rate drop-outs.
TPatientInformation HundredSampleTest()
{
    TPatientInformation p;
    FillRampTest(p, kMaxSamples, true, false);
    TPulsavoTestRecord &r = p.TestRecord;
    r.Height_Cm = 178;
    for (int i = 0; i < kMaxSamples; ++i) {
        T15SecDataSample &s = r.Timed_15_Second_Data[i];
        s.VE = uint16_t(s.VO2 * s.VeVO2 / 4000);
        s.FeO2 = 1650;
        s.FeCO2 = 400;
        s.WorkLoad.Speed = s.Mode == 3 ? 0.0f : 2.0f + 0.1f * float(i / 8);
    }
    r.MIN_HeartRate = 70;
    r.MAX_HeartRate = 172;
    r.Rec_1_HR = 150;
    return p;
}

// The main window shown on a fresh program folder with the 100-sample test loaded (or
// running) in CO2 mode and the results display on screen.
class TShownTestWindow : public TBenchWindow
{
public:
    explicit TShownTestWindow(bool running)
    {
        form->resize(1277, 711);
        form->show();
        ProcessPendingEvents();
        form->OpenTest().Test() = HundredSampleTest();
        if (running)
            form->LiveRun().SetRunning(true);
        else
            form->OpenTest().SetLoaded(true);
        form->CO2Mode = true;
        form->SetDisplayMode(4);
    }
    ~TShownTestWindow() { form->LiveRun().SetRunning(false); }
};

// The recompute pipeline of a loaded exercise test in the shown main window: smoothing,
// threshold, zones, all ten charts, table, panel and thumbnails, laid out and painted.
void BM_RecomputePipeline100Samples(benchmark::State &state)
{
    TShownTestWindow window(false);
    TMainForm &form = *window.form;
    for (auto _ : state) {
        form.actnUpdateFilters->trigger();
        // The charts are drawn as the window paints them.
        form.repaint();
        ProcessPendingEvents();
    }
}
BENCHMARK(BM_RecomputePipeline100Samples)->Unit(benchmark::kMillisecond);

// The pipeline alone, charts filled and thumbnails drawn, without painting the window.
void BM_RecomputePipelineUnpainted100Samples(benchmark::State &state)
{
    TShownTestWindow window(false);
    for (auto _ : state)
        window.form->actnUpdateFilters->trigger();
}
BENCHMARK(BM_RecomputePipelineUnpainted100Samples)->Unit(benchmark::kMillisecond);

// The same as during a live test: each run has one sample more (60 to 100, then again), so
// the axes and series change as they do live; everything but the threshold search runs.
void BM_LiveSamplePipeline100Samples(benchmark::State &state)
{
    TShownTestWindow window(true);
    TMainForm &form = *window.form;
    int samples = 60;
    for (auto _ : state) {
        form.OpenTest().Test().TestRecord.Samples = uint16_t(samples);
        samples = samples == kMaxSamples ? 60 : samples + 1;
        form.actnUpdateFilters->trigger();
        form.repaint();
        ProcessPendingEvents();
    }
}
BENCHMARK(BM_LiveSamplePipeline100Samples)->Unit(benchmark::kMillisecond);

// A live exercise test as the window meets it, one sample after another: 100 samples with
// watts and speed, so all ten charts are shown, started from an empty record, each sample
// frame followed by a status frame's line in the event log. Each sample's time covers the
// window's handling of both frames and the events and painting that follow; the counters
// give the median and the worst sample of the run, in elapsed and processor time (of the
// window's thread).
void BM_LiveUpdateEachSample1To100(benchmark::State &state)
{
    TShownTestWindow window(true);
    TMainForm &form = *window.form;
    TPulsavoTestRecord &r = form.OpenTest().Test().TestRecord;
    for (int i = 0; i < kMaxSamples; ++i) {
        T15SecDataSample &s = r.Timed_15_Second_Data[i];
        s.WorkLoad.Watts = s.Mode == 3 ? 0.0f : 50.0f + 5.0f * float(i / 4);
    }
    form.SetDisplayMode(4);
    int shown = 0;
    for (const TVO2Plotter &p : form.Results().Plotters)
        shown += p.Shown ? 1 : 0;
    if (shown != kPlotterCount)
        state.SkipWithError("not all ten charts are shown");
    TPieceTimes times(TPieceTimes::Milliseconds);
    for (auto _ : state) {
        // New Test recomputes the empty record once before the first sample arrives.
        r.Samples = 0;
        form.actnUpdateFilters->trigger();
        ProcessPendingEvents();
        for (int index = 0; index < kMaxSamples; ++index) {
            times.Time([&] {
                form.LiveRun().OnLiveSample(r.Timed_15_Second_Data[index], index);
                form.LogEvent(QStringLiteral("Status Update: 2"));
                if (state.range(0))
                    form.repaint();
                ProcessPendingEvents();
            });
        }
    }
    times.Report(state);
}
// 0: the window paints what changed, as the event loop does; 1: the whole window is
// repainted after each sample as well.
BENCHMARK(BM_LiveUpdateEachSample1To100)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(0)->Arg(1);

} // namespace
