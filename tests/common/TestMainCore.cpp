#include <QCoreApplication>
#include "platform/core/ProgramFolder.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Nothing a test writes "beside the program" lands beside the test binary, not even
    // from a test that forgot its own temporary program folder.
    QTemporaryDir programFolder;
    SetProgramFolder(programFolder.path());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
