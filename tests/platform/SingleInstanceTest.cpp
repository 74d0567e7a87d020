/*
 * Tests TSingleInstance, a guard that a key given at construction ties to one running copy.
 * Acquire claims the key and Release gives it up. A second guard refused by Acquire can call
 * SignalRunningInstance, which makes the first guard emit RestoreRequested. A lock file left by a
 * process that is gone does not block Acquire. KeyFor builds keys from a base name and an optional
 * scope.
 */
#include "platform/ui/SingleInstance.h"
#include "common/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QUuid>
#include <gtest/gtest.h>

namespace {
QString FreshKey()
{
    // A fresh UUID as scope keeps each test's key apart from other tests and from any copy already
    // running.
    return TSingleInstance::KeyFor(QStringLiteral("TARVEX.MUTEX"), QUuid::createUuid().toString());
}
}

TEST(SingleInstance, SecondGuardIsRefusedAndRaisesTheFirst)
{
    const QString key = FreshKey();
    TSingleInstance first(key);
    ASSERT_TRUE(first.Acquire());
    int restores = 0;
    QObject::connect(&first, &TSingleInstance::RestoreRequested, [&restores]() { ++restores; });

    TSingleInstance second(key);
    EXPECT_FALSE(second.Acquire());
    EXPECT_TRUE(second.SignalRunningInstance());
    // The first guard's signal arrives later, so the test waits for it within the given limit
    // before checking that it came exactly once.
    WaitUntil([&restores] { return restores != 0; }, 20000);
    EXPECT_EQ(restores, 1);

    // Once the first copy has ended, the next start runs.
    first.Release();
    EXPECT_TRUE(second.Acquire());
}

TEST(SingleInstance, LockLeftByACrashedCopyDoesNotBlock)
{
    const QString key = FreshKey();
    TSingleInstance guard(key);
    // A lock file naming a process that no longer exists, as a crash leaves it.
    QFile stale(guard.LockFilePath());
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    // The file's first line is a process number that the test takes to belong to no running
    // process.
    stale.write("999999\npulsavo-monitor\n\n");
    stale.close();
    EXPECT_TRUE(guard.Acquire());
    guard.Release();
    EXPECT_FALSE(QFile::exists(guard.LockFilePath()));
}

TEST(SingleInstance, KeysArePlainAndApartPerScope)
{
    const QString a = TSingleInstance::KeyFor(QStringLiteral("TARVEX.MUTEX"), QStringLiteral("/tmp/a"));
    const QString b = TSingleInstance::KeyFor(QStringLiteral("TARVEX.MUTEX"), QStringLiteral("/tmp/b"));
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.startsWith(QStringLiteral("TARVEX.MUTEX")));
    // A path used as scope yields a key with no slash in it.
    EXPECT_FALSE(a.contains(QLatin1Char('/')));
    EXPECT_EQ(TSingleInstance::KeyFor(QStringLiteral("TARVEX.MUTEX")),
              TSingleInstance::KeyFor(QStringLiteral("TARVEX.MUTEX")));
}
