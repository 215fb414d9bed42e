#include "app/UnixSignalWatcher.h"
#include "support/EventLoop.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <unistd.h>

using namespace velm;
using namespace velm::test;

// Run only as the child of the test below: a program whose main thread is
// stuck in work and never returns to its event loop.
TEST(UnixSignalWatcher, DISABLED_StuckMainThreadChild)
{
    UnixSignalWatcher watcher(nullptr, std::chrono::seconds(1));
    std::puts("ready");
    std::fflush(stdout);
    for (;;)
        ::pause();
}

TEST(UnixSignalWatcher, TermEndsAProgramWhoseMainThreadIsStuck)
{
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QStringLiteral("--gtest_also_run_disabled_tests"),
                        QStringLiteral("--gtest_filter=UnixSignalWatcher.DISABLED_StuckMainThreadChild")});
    child.start();
    ASSERT_TRUE(child.waitForStarted());
    QByteArray output;
    ASSERT_TRUE(waitUntil(
        [&] {
            output += child.readAllStandardOutput();
            return output.contains("ready\n");
        },
        30000));

    ::kill(pid_t(child.processId()), SIGTERM);
    ASSERT_TRUE(waitUntil([&] { return child.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(child.exitCode(), SIGTERM);
}
