#include "app/Main.h"
#include "platform/core/ProgramFolder.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/SingleInstance.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <cstdio>
#include <exception>

namespace {

// Only for start-up measurements: says on standard output when the main window first paints.
class TFirstPaintReport : public QObject
{
public:
    explicit TFirstPaintReport(QObject *parent) : QObject(parent) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && MainForm && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window() == MainForm) {
            std::fputs("first paint\n", stdout);
            std::fflush(stdout);
            qApp->removeEventFilter(this);
        }
        return false;
    }
};

} // namespace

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
        // Once the close is answered the program ends, whatever wait or box is on the stack:
        // exit() ends every event loop at once, where a posted quit could be taken by a wait
        // that starts meanwhile.
        QObject::connect(form, &TMainForm::Closed, &app, [] { QCoreApplication::exit(0); });
        if (qEnvironmentVariableIsSet("PULSAVO_REPORT_FIRST_PAINT"))
            app.installEventFilter(new TFirstPaintReport(&app));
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
