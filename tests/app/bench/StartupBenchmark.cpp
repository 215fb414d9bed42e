// Cold start of the real application under Xvfb: time from exec until the
// single-instance endpoint answers (the application is in its event loop)
// and until the launch says "Launch finished", private memory once idle
// (PSS and RSS beside),
// and the time a SIGTERM takes to end it. Then the launch again with one
// busy process per core, beside an empty Qt Widgets program's start timed
// in the same conditions: their ratio is what the launch adds to Qt's own
// start, whatever the machine and its load.
// Run by hand: velm_app_startup_bench <path to velmorandine> <path to velm_startup_reference>
#include "XvfbServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "../../support/BenchFigure.h"
#include "../../support/ProcessMemory.h"

namespace {

constexpr int kLaunchLimitMs = 20000;
constexpr int kQuietLaunches = 3;
constexpr int kLoadedLaunches = 3;

struct Launch {
    qint64 readyMs = -1;    ///< the single-instance socket answers
    qint64 finishedMs = -1; ///< the marker line on stderr
    velm::bench::ProcessMemory idle; ///< 2 s after, when measured
};

/// Starts `program` and times it until `marker` shows on its stderr (and,
/// with a socket path, until the socket answers). The process is left
/// running.
Launch timeLaunch(QProcess& process, const QString& program, const QByteArray& marker, const QString& socket)
{
    Launch launch;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setReadChannel(QProcess::StandardError);
    QElapsedTimer timer;
    timer.start();
    process.start(program, {});
    if (!process.waitForStarted(5000))
        return launch;
    QByteArray output;
    while (timer.elapsed() < kLaunchLimitMs && (launch.finishedMs < 0 || (!socket.isEmpty() && launch.readyMs < 0))) {
        process.waitForReadyRead(2);
        output += process.readAllStandardError();
        if (launch.finishedMs < 0 && output.contains(marker))
            launch.finishedMs = timer.elapsed();
        if (!socket.isEmpty() && launch.readyMs < 0) {
            QLocalSocket probe;
            probe.connectToServer(socket);
            if (probe.waitForConnected(2)) {
                launch.readyMs = timer.elapsed();
                probe.disconnectFromServer();
            }
        }
        if (process.state() == QProcess::NotRunning)
            break;
    }
    // Its later output must not fill the pipe.
    process.setStandardErrorFile(QProcess::nullDevice());
    return launch;
}

qint64 endProcess(QProcess& process)
{
    QElapsedTimer timer;
    timer.start();
    process.terminate();
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    return timer.elapsed();
}

/// One busy process per core for its life.
class BusyLoad {
public:
    explicit BusyLoad(int processes)
    {
        for (int i = 0; i < processes; ++i) {
            auto process = std::make_unique<QProcess>();
            process->start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
            if (process->waitForStarted(5000))
                m_processes.push_back(std::move(process));
        }
        QThread::msleep(300); // every one of them spinning
    }
    ~BusyLoad()
    {
        for (auto& process : m_processes) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
    int size() const { return int(m_processes.size()); }

private:
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Bench {
    QString application;
    QString reference;
    QProcessEnvironment environment;
    QString socket;

    /// The launch until "Launch finished", ended afterwards.
    Launch launchApplication(bool measureIdle)
    {
        QProcess process;
        process.setProcessEnvironment(environment);
        Launch launch = timeLaunch(process, application, "Launch finished", socket);
        if (measureIdle) {
            QThread::msleep(2000);
            launch.idle = velm::bench::processMemory(long(process.processId()));
            const velm::bench::ProcessMemory& idle = launch.idle;
            const qint64 exitMs = endProcess(process);
            std::printf("ready after %lld ms, launch finished after %lld ms, idle %s (budget 25 MB private), SIGTERM "
                        "to exit %lld ms\n",
                        static_cast<long long>(launch.readyMs), static_cast<long long>(launch.finishedMs),
                        velm::bench::describeMemory(idle).c_str(), static_cast<long long>(exitMs));
        } else {
            endProcess(process);
        }
        return launch;
    }

    qint64 startReference()
    {
        QProcess process;
        process.setProcessEnvironment(environment);
        const Launch launch = timeLaunch(process, reference, "Reference ready", {});
        endProcess(process);
        return launch.finishedMs;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <velmorandine binary> <velm_startup_reference binary>\n", argv[0]);
        return 2;
    }
    velm::test::XvfbServer server;
    if (!server.isRunning()) {
        std::fprintf(stderr, "Xvfb could not be started\n");
        return 1;
    }
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    Bench bench;
    bench.application = QString::fromLocal8Bit(argv[1]);
    bench.reference = QString::fromLocal8Bit(argv[2]);
    bench.environment = QProcessEnvironment::systemEnvironment();
    bench.environment.insert(QStringLiteral("DISPLAY"), server.display());
    bench.environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    bench.environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    bench.environment.insert(QStringLiteral("HOME"), runtime.path());
    bench.environment.insert(QStringLiteral("PULSE_SERVER"),
                             QStringLiteral("unix:") + runtime.filePath("no-sound-server"));
    bench.environment.insert(QStringLiteral("VELMORANDINE_NO_JOURNAL"), QStringLiteral("1"));
    bench.socket = QDir(runtime.path()).filePath(QStringLiteral("velmorandine.sock"));

    // The first launch makes the folders and shows the onboarding; the ones
    // after it are the everyday launch.
    const Launch first = bench.launchApplication(false);
    std::printf("first launch: launch finished after %lld ms\n", static_cast<long long>(first.finishedMs));
    velm::bench::benchFigure("first-launch-finished", double(first.finishedMs), "ms");

    std::vector<double> quiet, quietReference, ready;
    std::vector<velm::bench::ProcessMemory> idle;
    for (int run = 0; run < kQuietLaunches; ++run) {
        const Launch launch = bench.launchApplication(true);
        quiet.push_back(double(launch.finishedMs));
        ready.push_back(double(launch.readyMs));
        idle.push_back(launch.idle);
        quietReference.push_back(double(bench.startReference()));
    }
    // One figure per name: the launch whose idle private memory is the median.
    std::sort(idle.begin(), idle.end(), [](const auto& a, const auto& b) { return a.privateKb < b.privateKb; });
    velm::bench::benchFigure("ready-after-start", median(ready), "ms");
    velm::bench::benchMemory("idle", idle[idle.size() / 2], 25);
    std::vector<double> loaded, loadedReference;
    int busy = 0;
    {
        BusyLoad load(QThread::idealThreadCount());
        busy = load.size();
        for (int run = 0; run < kLoadedLaunches; ++run) {
            loaded.push_back(double(bench.launchApplication(false).finishedMs));
            loadedReference.push_back(double(bench.startReference()));
        }
    }
    const double ratio = median(loaded) / std::max(1.0, median(loadedReference));
    std::printf("quiet: launch finished %.0f ms, empty Qt Widgets program %.0f ms (medians of %d)\n", median(quiet),
                median(quietReference), kQuietLaunches);
    std::printf("%d busy processes: launch finished %.0f ms, empty Qt Widgets program %.0f ms, ratio %.2f\n", busy,
                median(loaded), median(loadedReference), ratio);
    velm::bench::benchAtMost("launch-finished", median(quiet), "ms", 200);
    velm::bench::benchFigure("reference-start", median(quietReference), "ms");
    velm::bench::benchFigure("launch-finished-loaded", median(loaded), "ms");
    velm::bench::benchFigure("reference-start-loaded", median(loadedReference), "ms");
    // The launch's 200 ms over a loaded empty start of some 70 ms.
    velm::bench::benchAtMost("launch-under-load-ratio", ratio, "x-empty-Qt-start", 3);
    return 0;
}
