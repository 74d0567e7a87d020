#pragma once

// The application object the report layer needs (fonts, pictures, painting), made once and
// drawing off screen.

#include <QByteArray>
#include <QGuiApplication>

inline QGuiApplication &FuzzGuiApp()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QGuiApplication *app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    return *app;
}

// The font library keeps its configuration for the life of the process; that is no leak of
// the code under test.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}
