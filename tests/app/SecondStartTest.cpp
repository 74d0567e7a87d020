/*
 * Starts the built pulsavo-monitor as a separate offscreen process on a temporary program folder
 * and checks that only one copy runs per folder. A second copy must end by itself with exit code
 * zero while the first writes that it is restoring its main window, and a first copy that is
 * killed must not stop a third from starting. Listening probes the local server under the key
 * TSingleInstance::KeyFor derives from the folder. Before any copy starts, settings written to the
 * program's database send its update checks to a loopback port.
 */
#include "common/TempProgramFolder.h"
#include "platform/ui/SingleInstance.h"
#include "records/TarvexDataModule.h"
#include "common/WaitUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <gtest/gtest.h>

namespace {
// The real program, started on the test's own program folder.
class ProgramRun
{
public:
    explicit ProgramRun(const QString &folder)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PULSAVO_PROGRAM_FOLDER"), folder);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        // Merged channels let readAll on the first copy see standard output and standard error
        // together.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(Executable(), {});
    }
    // Kills a copy still running, so a failed assertion never leaves the program behind.
    ~ProgramRun()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    static QString Executable()
    {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/pulsavo-monitor");
    }
    QProcess process;
};

bool Listening(const QString &key)
{
    QLocalSocket s;
    s.connectToServer(key);
    // True only when the server accepts within 200 ms; abort drops the probe connection at once.
    const bool ok = s.waitForConnected(200);
    s.abort();
    return ok;
}
}

TEST(SecondStart, EndsWithZeroAndRaisesTheRunningCopy)
{
    if (!QFileInfo::exists(ProgramRun::Executable()))
        GTEST_SKIP() << "pulsavo-monitor is not built";
    TempProgramFolder folder;
    const QString key = TSingleInstance::KeyFor(QStringLiteral("TARVEX.MUTEX"), folder.path());
    {
        // The copies check for updates at start: only ever against a loopback port that refuses.
        // The program's database is named after its executable.
        TDBase db;
        // db goes out of scope at the block's end, before the first copy opens the same file.
        ASSERT_TRUE(db.Open(folder.filePath(QStringLiteral("pulsavo-monitor.db"))));
        db.WriteSettingString(QStringLiteral("Settings"), QStringLiteral("Results_Service"),
                              QStringLiteral("https://127.0.0.1:9"));
        db.WriteSettingBool(QStringLiteral("Settings"), QStringLiteral("AutoUpdate"), true);
    }

    ProgramRun first(folder.path());
    ASSERT_TRUE(first.process.waitForStarted(5000));
    // The first copy counts as up only once its single-instance server accepts connections.
    ASSERT_TRUE(WaitUntil([&] { return Listening(key); }, 10000));
    EXPECT_TRUE(WaitUntil([&] { return QFileInfo(folder.filePath(QStringLiteral("Protocols"))).isDir(); }, 10000));
    // Exactly one database, named after the executable.
    EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("*.db")}, QDir::Files), QStringList{QStringLiteral("pulsavo-monitor.db")});

    ProgramRun second(folder.path());
    // The second copy must finish on its own; it is never killed here.
    ASSERT_TRUE(second.process.waitForFinished(10000));
    EXPECT_EQ(second.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process.exitCode(), 0);

    QByteArray output;
    EXPECT_TRUE(WaitUntil([&] {
        // readAll drains what has arrived, so each poll adds to what earlier polls read.
        output += first.process.readAll();
        return output.contains("restoring the main window");
    }, 5000)) << output.constData();
    EXPECT_EQ(first.process.state(), QProcess::Running);

    // A copy that dies without cleaning up does not block the next start.
    first.process.kill();
    ASSERT_TRUE(first.process.waitForFinished(5000));
    // The killed copy had no chance to remove its server, yet the third must still start listening
    // on the same key.
    ProgramRun third(folder.path());
    ASSERT_TRUE(third.process.waitForStarted(5000));
    EXPECT_TRUE(WaitUntil([&] { return Listening(key); }, 10000));
    EXPECT_EQ(third.process.state(), QProcess::Running);
}
