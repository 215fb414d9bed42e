#include "app/UnixSignalWatcher.h"
#include "support/EventLoop.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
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

// Run only as the child of the tests below: a program past its event loop,
// whose watcher has ended, finishing its teardown. It ends by itself once a
// line comes on its input, or never when its teardown is stuck.
TEST(UnixSignalWatcher, DISABLED_TeardownChild)
{
    { UnixSignalWatcher watcher(nullptr, std::chrono::seconds(1)); }
    std::puts("ready");
    std::fflush(stdout);
    if (qEnvironmentVariableIntValue("VELM_TEARDOWN_STUCK") == 1) {
        for (;;)
            ::pause();
    }
    char line[16];
    if (!std::fgets(line, sizeof line, stdin))
        std::abort();
    std::puts("finished");
}

// Run only as the child of the test below: a program on its event loop that
// says which termination request reached its main thread, then ends.
TEST(UnixSignalWatcher, DISABLED_RequestChild)
{
    UnixSignalWatcher watcher(nullptr, std::chrono::seconds(20));
    int requested = 0;
    QObject::connect(&watcher, &UnixSignalWatcher::terminationRequested, [&](int signalNumber) {
        if (requested == 0)
            requested = signalNumber;
    });
    std::puts("ready");
    std::fflush(stdout);
    ASSERT_TRUE(waitUntil([&] { return requested != 0; }, 60000));
    std::printf("requested %d\n", requested);
    std::fflush(stdout);
}

namespace {

/// Starts this test program running only `childTest`, once it says it is ready.
bool startChild(QProcess& child, const char* childTest, bool stuck)
{
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QStringLiteral("--gtest_also_run_disabled_tests"),
                        QStringLiteral("--gtest_filter=UnixSignalWatcher.") + QLatin1String(childTest)});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VELM_TEARDOWN_STUCK"), stuck ? QStringLiteral("1") : QStringLiteral("0"));
    child.setProcessEnvironment(environment);
    child.start();
    if (!child.waitForStarted())
        return false;
    QByteArray output;
    return waitUntil(
        [&] {
            output += child.readAllStandardOutput();
            return output.contains("ready\n") || child.state() == QProcess::NotRunning;
        },
        30000) &&
           child.state() == QProcess::Running;
}

} // namespace

TEST(UnixSignalWatcher, TermEndsAProgramWhoseMainThreadIsStuck)
{
    QProcess child;
    ASSERT_TRUE(startChild(child, "DISABLED_StuckMainThreadChild", false));

    ::kill(pid_t(child.processId()), SIGTERM);
    ASSERT_TRUE(waitUntil([&] { return child.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(child.exitCode(), SIGTERM);
}

// A request that comes once the program is already on its way out (the
// session's SIGTERM after the one GLib raised when the session bus went)
// lets the teardown finish, and ends a stuck one by the request's default.
TEST(UnixSignalWatcher, ARequestAfterTheWatcherEndedOnlyBoundsTheTeardown)
{
    for (const bool stuck : {false, true}) {
        SCOPED_TRACE(stuck ? "a stuck teardown" : "a teardown that finishes");
        QProcess child;
        ASSERT_TRUE(startChild(child, "DISABLED_TeardownChild", stuck));

        ASSERT_EQ(::kill(pid_t(child.processId()), SIGTERM), 0);
        if (!stuck)
            child.write("go\n");
        ASSERT_TRUE(waitUntil([&] { return child.state() == QProcess::NotRunning; }, 30000));
        if (stuck) {
            EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
            EXPECT_EQ(child.exitCode(), SIGTERM);
        } else {
            EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(child.exitCode(), 0);
            EXPECT_TRUE(child.readAllStandardOutput().contains("finished"));
        }
    }
}

// Every way the session or the user asks the program to end reaches the main
// thread, where what the user has is stored: the terminal it was started from
// closing (SIGHUP) as much as the session's SIGTERM.
TEST(UnixSignalWatcher, EveryTerminationRequestReachesTheMainThread)
{
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signalNumber);
        QProcess child;
        ASSERT_TRUE(startChild(child, "DISABLED_RequestChild", false));

        ASSERT_EQ(::kill(pid_t(child.processId()), signalNumber), 0);
        ASSERT_TRUE(waitUntil([&] { return child.state() == QProcess::NotRunning; }, 30000));
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << "ended by signal " << child.exitCode();
        EXPECT_TRUE(child.readAllStandardOutput().contains("requested " + QByteArray::number(signalNumber)));
    }
}

// Started with nohup, the program keeps running when its terminal closes.
TEST(UnixSignalWatcher, AHangUpIgnoredAtStartStaysIgnored)
{
    QProcess child;
    child.setChildProcessModifier([] { ::signal(SIGHUP, SIG_IGN); });
    ASSERT_TRUE(startChild(child, "DISABLED_RequestChild", false));

    ASSERT_EQ(::kill(pid_t(child.processId()), SIGHUP), 0);
    ASSERT_EQ(::kill(pid_t(child.processId()), SIGTERM), 0);
    ASSERT_TRUE(waitUntil([&] { return child.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_TRUE(child.readAllStandardOutput().contains("requested " + QByteArray::number(SIGTERM)));
}
