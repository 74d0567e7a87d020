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
    int result = 0;
    try {
        MainForm = new TMainForm;
        AboutDlg = new TAboutDlg(MainForm);
        dlgShowInfo = new TdlgShowInfo(MainForm);
        // The dialogs of the device link, the records, the reports and the workouts are
        // created here, after the main window, as those parts are built.
        QObject::connect(&guard, &TSingleInstance::RestoreRequested, MainForm, [] {
            qInfo("Pulsavo Monitor: restoring the main window for a second start");
            if (MainForm)
                MainForm->RestoreFromSecondInstance();
        });
        MainForm->show();
        result = app.exec();
    } catch (const std::exception &e) {
        ShowError(nullptr, QString::fromUtf8(e.what()));
    }
    delete MainForm;
    AboutDlg = nullptr;
    dlgShowInfo = nullptr;
    guard.Release();
    return result == 0 ? 0 : result;
}
