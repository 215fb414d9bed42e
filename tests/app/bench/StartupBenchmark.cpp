// Cold start of the real application under Xvfb: time from exec until the
// single-instance endpoint answers (the application is in its event loop) and
// until the launch says "Launch finished", private memory once idle (PSS and
// RSS beside; budgeted as it is where no other program maps Qt, this one
// included, which would share its pages), the settings window's first opening
// from a link, and the time a SIGTERM takes to end it. The everyday launch is
// measured: a returning user's, with a tray (a panel's tray selection owned),
// so the idle program shows only its tray item; idle is once the launch says
// "Launch settled". The desktop's services are the benchmark's own, so that
// the launch finds what a user's finds and nothing else: a session bus that
// starts only the services the project's packages install, and a sound
// server. Then the launch again with one busy process per core, beside an
// empty Qt Widgets program's start timed in the same conditions: their ratio
// is what the launch adds to Qt's own start, whatever the machine and its
// load.
// Run by hand: velm_app_startup_bench <path to velmorandine> <path to velm_startup_reference>
#include "XvfbServer.h"
#include "app/PrivateSessionBus.h"
#include "support/EventLoop.h"
#include "support/XEmbedTrayOwner.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "../../support/BenchFigure.h"
#include "../../support/ProcessMemory.h"

namespace {

constexpr int kLaunchLimitMs = 20000;
constexpr int kQuietLaunches = 3;
constexpr int kLoadedLaunches = 3;

struct Launch {
    qint64 readyMs = -1;             ///< the single-instance socket answers
    qint64 finishedMs = -1;          ///< the marker line on stderr
    velm::bench::ProcessMemory idle; ///< once settled, when measured
    double idleAloneKb = NAN;        ///< its private memory where no other program maps Qt
    double settingsOpenMs = -1;      ///< link to the settings window on screen, when measured
    QByteArray output;               ///< stderr read so far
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
    launch.output = output;
    return launch;
}

/// Reads `process`'s stderr into `output` until it holds `marker`.
bool waitForOutput(QProcess& process, QByteArray& output, const QByteArray& marker)
{
    QElapsedTimer timer;
    timer.start();
    while (!output.contains(marker) && timer.elapsed() < kLaunchLimitMs && process.state() == QProcess::Running) {
        process.waitForReadyRead(20);
        output += process.readAllStandardError();
    }
    return output.contains(marker);
}

/// Whether a viewable top-level window titled `title` is on the display.
bool windowShown(xcb_connection_t* connection, const QByteArray& title)
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr);
    if (!tree)
        return false;
    bool shown = false;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && !shown; ++i) {
        xcb_get_property_reply_t* name = xcb_get_property_reply(
            connection,
            xcb_get_property(connection, 0, children[i], XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, children[i]), nullptr);
        shown = name && attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
                QByteArray(static_cast<const char*>(xcb_get_property_value(name)),
                           xcb_get_property_value_length(name)) == title;
        std::free(name);
        std::free(attributes);
    }
    std::free(tree);
    return shown;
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

/// A desktop's sound server for the life of the object: PulseAudio with a
/// null sink, listening on `socket`, its state in `environment`'s folders.
class SoundServer {
public:
    SoundServer(const QString& socket, const QProcessEnvironment& environment) : m_socket(socket)
    {
        m_daemon.setProcessChannelMode(QProcess::MergedChannels);
        m_daemon.setProcessEnvironment(environment);
        m_daemon.start(QStringLiteral("pulseaudio"),
                       {QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"), QStringLiteral("-n"),
                        QStringLiteral("--use-pid-file=no"),
                        QStringLiteral("--load=module-null-sink sink_name=speakers"),
                        QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=") + socket});
        m_daemon.waitForStarted(5000);
    }
    ~SoundServer()
    {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000))
            m_daemon.kill();
    }
    /// Whether it listens (waits for it).
    bool isListening()
    {
        velm::test::waitUntil([&] { return QFile::exists(m_socket) || m_daemon.state() == QProcess::NotRunning; },
                              10000);
        return QFile::exists(m_socket);
    }

private:
    QProcess m_daemon;
    QString m_socket;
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
    xcb_connection_t* display = nullptr;

    /// The launch until "Launch finished", ended afterwards; measured, its
    /// idle memory once settled and the settings window's first opening.
    Launch launchApplication(bool measureIdle)
    {
        QProcess process;
        process.setProcessEnvironment(environment);
        Launch launch = timeLaunch(process, application, "Launch finished", socket);
        if (measureIdle) {
            if (!waitForOutput(process, launch.output, "Launch settled"))
                std::printf("the launch did not say it settled\n");
            launch.idle = velm::bench::processMemory(long(process.processId()));
            launch.idleAloneKb = velm::bench::privateKbWithout(long(process.processId()),
                                                               velm::bench::otherQtPrograms(long(process.processId())));
            launch.settingsOpenMs = openSettings();
            const velm::bench::ProcessMemory& idle = launch.idle;
            const qint64 exitMs = endProcess(process);
            std::printf(
                "ready after %lld ms, launch finished after %lld ms, idle %s, private without other Qt programs "
                "%.1f MB (budget %.0f MB), settings window on screen %.0f ms after its link, SIGTERM to exit "
                "%lld ms\n",
                static_cast<long long>(launch.readyMs), static_cast<long long>(launch.finishedMs),
                velm::bench::describeMemory(idle).c_str(), launch.idleAloneKb / 1024.0,
                velm::bench::kIdlePrivateAloneBudgetMb, launch.settingsOpenMs, static_cast<long long>(exitMs));
        } else {
            endProcess(process);
        }
        return launch;
    }

    /// From the settings link's command to the window on screen; -1 when it
    /// does not show.
    double openSettings()
    {
        QElapsedTimer timer;
        timer.start();
        QProcess link;
        link.setProcessEnvironment(environment);
        link.start(application, {QStringLiteral("velmorandine://settings")});
        while (timer.elapsed() < kLaunchLimitMs) {
            if (windowShown(display, "Settings"))
                return double(timer.nsecsElapsed()) / 1e6;
            QThread::usleep(500);
        }
        return -1;
    }

    qint64 startReference(velm::bench::ProcessMemory* memory = nullptr, double* aloneKb = nullptr)
    {
        QProcess process;
        process.setProcessEnvironment(environment);
        const Launch launch = timeLaunch(process, reference, "Reference ready", {});
        if (memory)
            *memory = velm::bench::processMemory(long(process.processId()));
        if (aloneKb)
            *aloneKb = velm::bench::privateKbWithout(long(process.processId()),
                                                     velm::bench::otherQtPrograms(long(process.processId())));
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
    // Without a session bus of its own the program would start one by X11
    // autolaunch, and that bus the desktop portals, one of them a Qt program
    // sharing the program's Qt pages: what it then read as its own depended
    // on which portals happened to run.
    const velm::test::PrivateSessionBus bus;
    if (bus.address().isEmpty()) {
        std::fprintf(stderr, "dbus-daemon could not be started\n");
        return 1;
    }
    bench.environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    SoundServer sound(runtime.filePath(QStringLiteral("pulse-native")), bench.environment);
    if (!sound.isListening()) {
        std::fprintf(stderr, "pulseaudio could not be started\n");
        return 1;
    }
    bench.environment.insert(QStringLiteral("PULSE_SERVER"),
                             QStringLiteral("unix:") + runtime.filePath(QStringLiteral("pulse-native")));
    bench.environment.insert(QStringLiteral("VELMORANDINE_NO_JOURNAL"), QStringLiteral("1"));
    bench.socket = QDir(runtime.path()).filePath(QStringLiteral("velmorandine.sock"));

    bench.display = xcb_connect(server.display().toLocal8Bit().constData(), nullptr);
    if (xcb_connection_has_error(bench.display)) {
        std::fprintf(stderr, "cannot connect to Xvfb\n");
        return 1;
    }

    // The first launch makes the folders and shows the onboarding (and,
    // without a tray, the main window); the ones after it are the everyday
    // launch of a user who set up, on a desktop with a tray.
    const Launch first = bench.launchApplication(false);
    std::printf("first launch: launch finished after %lld ms\n", static_cast<long long>(first.finishedMs));
    velm::bench::benchFigure("first-launch-finished", double(first.finishedMs), "ms");
    {
        QSettings defaults(QDir(runtime.path()).filePath(QStringLiteral(".config/velmorandine/velmorandine.ini")),
                           QSettings::IniFormat);
        defaults.setValue(QStringLiteral("hasLaunchedBefore"), true);
        defaults.setValue(QStringLiteral("completedOnboarding"), true);
        defaults.setValue(QStringLiteral("onboardingShownBefore"), true);
        defaults.setValue(QStringLiteral("appFolderDirectory"), runtime.path());
    }
    velm::test::XEmbedTrayOwner tray(server.display());
    if (!tray.ownsTray()) {
        std::fprintf(stderr, "cannot stand in for the tray\n");
        return 1;
    }

    std::vector<double> quiet, quietReference, ready, settingsOpen;
    std::vector<velm::bench::ProcessMemory> idle;
    std::vector<double> idleAlone;
    velm::bench::ProcessMemory referenceMemory;
    double referenceAloneKb = NAN;
    for (int run = 0; run < kQuietLaunches; ++run) {
        const Launch launch = bench.launchApplication(true);
        quiet.push_back(double(launch.finishedMs));
        ready.push_back(double(launch.readyMs));
        idle.push_back(launch.idle);
        idleAlone.push_back(launch.idleAloneKb / 1024.0);
        settingsOpen.push_back(launch.settingsOpenMs);
        quietReference.push_back(double(bench.startReference(&referenceMemory, &referenceAloneKb)));
    }
    // One figure per name: the launch whose idle private memory is the median.
    std::sort(idle.begin(), idle.end(), [](const auto& a, const auto& b) { return a.privateKb < b.privateKb; });
    velm::bench::benchFigure("ready-after-start", median(ready), "ms");
    velm::bench::benchMemory("idle", idle[idle.size() / 2]);
    // What a user's process monitor reads where no other program maps Qt.
    velm::bench::benchAtMost("idle-private-alone", median(idleAlone), "MB", velm::bench::kIdlePrivateAloneBudgetMb);
    // The floor: an empty Qt Widgets program with its window, in the same conditions.
    velm::bench::benchMemory("reference-idle", referenceMemory);
    velm::bench::benchFigure("reference-idle-private-alone", referenceAloneKb / 1024.0, "MB");
    // Made at its first show, within the settings window's first-show budget.
    velm::bench::benchAtMost("settings-first-open", median(settingsOpen), "ms", 250);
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
    xcb_disconnect(bench.display);
    return 0;
}
