// A key bound to "velmorandine velmorandine://record": the time from the
// command's start until the running instance has the link (its
// single-instance socket's linkReceived), median and 90th percentile of 50
// starts, with no display in the command's environment.
// Run by hand: velm_link_handover_bench <path to velmorandine>
#include "app/SingleInstance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "../../support/BenchFigure.h"

// posix_spawn takes the environment as an argument; passing this one hands the command the
// variables as main has changed them.
extern char** environ;

namespace {

constexpr int kStarts = 50;
constexpr double kBudgetMs = 10;
constexpr int kLinkLimitMs = 10000;

// Picks the nearest rank without interpolating. For 50 values, 0.9 gives 0.9 * 49 + 0.5 = 44.6, so
// index 44, and 0.5 gives index 25. The list must not be empty, as size() - 1 would wrap around.
double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(fraction * double(values.size() - 1) + 0.5));
    return values[index];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <path to velmorandine>\n", argv[0]);
        return 2;
    }
    QCoreApplication app(argc, argv);
    QTemporaryDir runtime;
    if (!runtime.isValid() || !QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner |
                                                                         QFileDevice::WriteOwner |
                                                                         QFileDevice::ExeOwner))
        return 1;
    // This process plays the running instance. Its socket lies in the directory that the commands
    // later receive as XDG_RUNTIME_DIR, and it has to be claimed before the first start.
    velm::SingleInstance instance(runtime.filePath(QStringLiteral("velmorandine.sock")));
    instance.setAlternativeRoot(runtime.path());
    if (!instance.claim()) {
        std::fprintf(stderr, "the benchmark's instance could not listen\n");
        return 1;
    }
    // As a compositor may run a bound command: no display of any kind.
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()).constData(), 1);

    std::string program = argv[1];
    std::string link = "velmorandine://record";
    std::vector<double> times;
    QElapsedTimer clock;
    int received = 0;
    // Connected before any loop's quit, and Qt calls slots in the order of connection, so the time
    // is stored before the loop ends.
    QObject::connect(&instance, &velm::SingleInstance::linkReceived, [&](const QString&) {
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
        ++received;
    });
    for (int start = 0; start < kStarts; ++start) {
        char* arguments[] = {program.data(), link.data(), nullptr};
        pid_t pid = 0;
        // Started before the spawn, so creating the process is part of the measured time.
        clock.start();
        if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, arguments, environ) != 0) {
            std::fprintf(stderr, "cannot start %s\n", program.c_str());
            return 1;
        }
        QEventLoop loop;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(&instance, &velm::SingleInstance::linkReceived, &loop, &QEventLoop::quit);
        limit.start(kLinkLimitMs);
        // received counts over all starts: during start 3 it stays at 3 until this start's link
        // makes it 4. The same comparison after the wait tells a link from a timeout.
        if (received <= start)
            loop.exec();
        // Waiting for the exit reaps the child and keeps one start from overlapping the next. It
        // happens after the time was taken, so the command's own shutdown is not in the figure.
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A delivered link is not enough; the command must also exit normally with status 0, or
        // the whole run stops without figures.
        if (received <= start || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "start %d: no link received, or the command failed (status %d)\n", start, status);
            return 1;
        }
    }
    const double median = percentile(times, 0.5);
    const double p90 = percentile(times, 0.9);
    std::printf("command start to link received, %d starts: median %.2f ms, p90 %.2f ms\n", kStarts, median, p90);
    velm::bench::benchAtMost("link hand-over median", median, "ms", kBudgetMs);
    velm::bench::benchAtMost("link hand-over p90", p90, "ms", kBudgetMs);
    return 0;
}
