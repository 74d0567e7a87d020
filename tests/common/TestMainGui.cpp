#include <QApplication>
#include "platform/core/ProgramFolder.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // Window tests never need a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Nothing a test writes "beside the program" lands beside the test binary, not even
    // from a test that forgot its own temporary program folder.
    QTemporaryDir programFolder;
    SetProgramFolder(programFolder.path());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
