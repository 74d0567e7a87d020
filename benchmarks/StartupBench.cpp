#include "app/Main.h"
#include "platform/core/EventLoopWait.h"
#include "platform/core/ProgramFolder.h"
#include "platform/ui/Prompts.h"
#include "records/PatientInformation.h"
#include "records/TarvexDataModule.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kStoredTests = 1000;

// A program folder whose database holds 1,000 stored tests of 100 samples each and the
// settings of an earlier run, so the start measured is an everyday one.
class StoredTestsFolder
{
public:
    StoredTestsFolder()
    {
        SetProgramFolder(m_dir.path());
        DBase->Open(ProgramFilePath(QStringLiteral("pulsavo-monitor.db")));
        for (int t = 0; t < kStoredTests; ++t) {
            TPatientInformation p;
            p.Clear();
            TPulsavoTestRecord &r = p.TestRecord;
            r.Test_ID = uint16_t(t + 1);
            r.Serial_Num = 4242;
            r.Test_Type = t % 5 == 0 ? ttRMR : ttTreadmill;
            r.Age = 40;
            r.Gender = gdMale;
            r.Weight_Kg = 750;
            r.Samples = kMaxSamples;
            for (int i = 0; i < kMaxSamples; ++i) {
                T15SecDataSample &s = r.Timed_15_Second_Data[i];
                s.VO2 = int16_t(400 + 30 * i);
                s.VCO2 = int16_t(320 + 28 * i);
                s.HR = int16_t(70 + i);
                s.Mode = i < 80 ? 2 : 3;
            }
            p.SetTestTimeNow();
            p.TESTKEY = -1;
            if (p.SaveToDataBase())
                ++m_saved;
        }
        DBase->Close();
        // One ordinary run first: the first-run settings are then in the file.
        TMainForm first;
        first.FormClose();
    }
    int Saved() const { return m_saved; }

private:
    QTemporaryDir m_dir;
    int m_saved = 0;
};

void BM_StartupToMainWindowShown(benchmark::State &state)
{
    TScriptedPrompter prompter;
    SetPrompter(&prompter);
    static StoredTestsFolder folder;
    for (auto _ : state) {
        auto form = std::make_unique<TMainForm>();
        form->show();
        ProcessPendingEvents();
        benchmark::DoNotOptimize(form->isVisible());
        state.PauseTiming();
        form->FormClose();
        form.reset();
        state.ResumeTiming();
    }
    state.counters["stored_tests"] = folder.Saved();
    SetPrompter(nullptr);
}
BENCHMARK(BM_StartupToMainWindowShown)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
