#include "app/Main.h"
#include "platform/core/EventLoopWait.h"
#include "platform/core/ProgramFolder.h"
#include "platform/ui/Prompts.h"
#include "records/PatientInformation.h"
#include "records/TarvexDataModule.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kStoredTests = 1000;

// A program folder whose database holds 1,000 stored tests and the settings of an earlier
// run, so the start measured is an everyday one. The same database serves this process and,
// under the program's own name, the program started as a process.
class StoredTestsFolder
{
public:
    StoredTestsFolder()
    {
        SetProgramFolder(m_dir.path());
        DBase->Open(DataBaseFilePath());
        // A window started here checks for updates only against a loopback port that refuses.
        DBase->WriteSettingString(QStringLiteral("Settings"), QStringLiteral("Results_Service"),
                                  QStringLiteral("https://127.0.0.1:9"));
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
        // One ordinary run first: the first-run settings are then in the file. Its questions
        // are answered here, whichever benchmark makes the folder first.
        {
            TPrompter *previous = &Prompter();
            SetPrompter(&m_prompter);
            TMainForm first;
            first.FormClose();
            SetPrompter(previous);
        }
        QFile::copy(DataBaseFilePath(), ProgramFilePath(QStringLiteral("pulsavo-monitor.db")));
    }
    int Saved() const { return m_saved; }
    QString Path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    TScriptedPrompter m_prompter;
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

// Starts an executable beside this one and returns the milliseconds until it says "first
// paint" (-1 when it never does); the process is ended afterwards, outside the time taken.
double MillisecondsToFirstPaint(const QString &name, const QString &folder)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("PULSAVO_PROGRAM_FOLDER"), folder);
    env.insert(QStringLiteral("PULSAVO_REPORT_FIRST_PAINT"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    process.start(QCoreApplication::applicationDirPath() + QLatin1Char('/') + name, {});
    QByteArray out;
    double ms = -1;
    while (process.waitForReadyRead(30000)) {
        out += process.readAllStandardOutput();
        if (out.contains("first paint")) {
            ms = double(clock.nsecsElapsed()) / 1e6;
            break;
        }
    }
    process.kill();
    process.waitForFinished(10000);
    return ms;
}

// The whole program started as a process, to the first paint of its main window over 1,000
// stored tests, beside a bare Qt program with ten charts started the same way in the same run:
// "bare_ms" is the bare program's mean, "ratio_to_bare" the program's mean over it.
void BM_ProcessStartToFirstPaint(benchmark::State &state)
{
    static StoredTestsFolder folder;
    double programMs = 0, bareMs = 0;
    for (auto _ : state) {
        const double program = MillisecondsToFirstPaint(QStringLiteral("pulsavo-monitor"), folder.Path());
        const double bare = MillisecondsToFirstPaint(QStringLiteral("pulsavo-bare-charts"), folder.Path());
        if (program < 0 || bare < 0) {
            state.SkipWithError("a program did not paint");
            return;
        }
        state.SetIterationTime(program / 1000.0);
        programMs += program;
        bareMs += bare;
    }
    const double n = double(state.iterations());
    state.counters["program_ms"] = programMs / n;
    state.counters["bare_ms"] = bareMs / n;
    state.counters["ratio_to_bare"] = programMs / bareMs;
    state.counters["stored_tests"] = folder.Saved();
}
BENCHMARK(BM_ProcessStartToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();

} // namespace
