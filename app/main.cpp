#include "app/AboutBox.h"
#include "app/Main.h"
#include "platform/core/ProgramFolder.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/SingleInstance.h"

#include <QApplication>
#include <exception>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);

    // Only for tests and benchmarks: keep the database and folders somewhere else. Copies
    // started on different folders then do not meet, so a test never meets a user's copy.
    const QString folder = qEnvironmentVariable("PULSAVO_PROGRAM_FOLDER");
    if (!folder.isEmpty())
        SetProgramFolder(folder);

    TSingleInstance guard(TSingleInstance::KeyFor(QStringLiteral("TARVEX.MUTEX"), folder));
    if (!guard.Acquire()) {
        // Another copy runs: bring its window back and leave without showing anything.
        guard.SignalRunningInstance();
        return 0;
    }

    QApplication::setApplicationName(QStringLiteral("Pulsavo Monitor 3"));
    QObject::connect(&guard, &TSingleInstance::RestoreRequested, &app, [] {
        qInfo("Pulsavo Monitor: restoring the main window for a second start");
        if (MainForm)
            MainForm->RestoreFromSecondInstance();
    });
    int result = 0;
    TMainForm *form = nullptr;
    try {
        form = new TMainForm;
        form->show();
        result = app.exec();
    } catch (const std::exception &e) {
        // A window that failed half-way through its construction is gone already.
        if (!form)
            MainForm = nullptr;
        ShowError(nullptr, QString::fromUtf8(e.what()));
    }
    delete form;
    guard.Release();
    return result;
}
