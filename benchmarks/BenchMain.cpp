#include "app/HttpClients.h"
#include "platform/core/ProgramFolder.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A window shown here checks for updates; never against the real service.
    SetDefaultResultsService(QStringLiteral("https://127.0.0.1:9"));
    // Whatever a benchmark keeps "beside the program" goes to a temporary folder.
    QTemporaryDir programFolder;
    SetProgramFolder(programFolder.path());
    ::benchmark::Initialize(&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
