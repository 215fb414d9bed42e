// Meeting detection's standing costs. Run by hand; prints figures.
//  1. Attribution of 500 processes in a made-up /proc: browser trees with
//     renderer helpers, systemd scopes, Flatpak applications, helper chains
//     and unrelated programs (goal: under 20 ms for all 500).
//  2. The 1-second poll on a PulseAudio daemon of its own while a program
//     that is no call application records the microphone, with the real
//     /proc for the running applications (goal: under 1 % of one core).
//     Usage: velm_meeting_detection_bench [poll seconds, default 30]
#include "audio/PrivatePulseDaemon.h"
#include "meeting/detection/MeetingCallPresenceReader.h"
#include "meeting/detection/MeetingDetectionService.h"
#include "meeting/detection/MicrophoneUse.h"
#include "meeting/detection/ProcessAttribution.h"
#include "platform/linux/PulseAudioClients.h"
#include "support/TempDir.h"
#include "util/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include "../../support/BenchFigure.h"

using namespace velm;

namespace {

// A file that cannot be opened is skipped without a word, so a damaged fixture would show only in
// the attributed counts that benchAttribution prints.
void writeProcFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(data);
}

// Builds one numbered folder with the five entries a process has here: the exe link, comm, stat,
// cgroup and cmdline. The parent is only a number in stat, so it need not have a folder of its
// own; the top-level processes name 1, which is never created.
void addProcess(const QString& root, int pid, int parent, const QString& program, const QByteArray& cgroup,
                const QByteArray& cmdline)
{
    const QString folder = root + QLatin1Char('/') + QString::number(pid);
    QDir().mkpath(folder);
    const QString target = root + QStringLiteral("/bin/") + program;
    // Processes of one program share a single target under bin, so the 200 chromium entries all
    // link to the same file and only the first of them creates it.
    if (!QFileInfo::exists(target)) {
        QDir().mkpath(QFileInfo(target).path());
        writeProcFile(target, "#!");
    }
    QFile::link(target, folder + QStringLiteral("/exe"));
    // Linux keeps at most 15 characters of a process name in comm and stat, so longer program
    // names are cut the same way here.
    const QString name = program.left(15);
    writeProcFile(folder + QStringLiteral("/comm"), name.toUtf8() + '\n');
    // The parent id is the fourth field, after the id, the name in parentheses and the state.
    // Process 1001 under 1000 reads "1001 (chromium) S 1000 1 1 0 -1".
    writeProcFile(folder + QStringLiteral("/stat"),
                  QStringLiteral("%1 (%2) S %3 1 1 0 -1").arg(pid).arg(name).arg(parent).toUtf8());
    writeProcFile(folder + QStringLiteral("/cgroup"), cgroup);
    writeProcFile(folder + QStringLiteral("/cmdline"), cmdline);
}

/// 500 processes; returns their ids.
QList<int> buildFixtureProc(const QString& root)
{
    QList<int> pids;
    // Ids run without gaps from 1000, so the 500 processes end at 1499.
    int pid = 1000;
    const QByteArray plain = "0::/user.slice/user-1000.slice/session-2.scope\n";
    // Hands back the id just used and then moves on to the next one, so a caller can pass the
    // result straight in as the parent of further processes.
    auto add = [&](int parent, const QString& program, const QByteArray& cgroup, const QByteArray& cmdline = {}) {
        addProcess(root, pid, parent, program, cgroup, cmdline);
        pids.append(pid);
        return pid++;
    };
    // 10 Chromium trees of 20: the browser, renderers and utility helpers,
    // in a desktop-launched scope; each second one has a web application window.
    for (int tree = 0; tree < 10; ++tree) {
        const QByteArray scope = "0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
                                 "app-gnome-chromium-" +
                                 QByteArray::number(4000 + tree) + ".scope\n";
        const int browser = add(1, QStringLiteral("chromium"), scope);
        // The length is given because the arguments are separated by NUL bytes; without it the
        // array would end after "chromium". Here 8 + 1 + 13 + 1 bytes make 23.
        const int zygote = add(browser, QStringLiteral("chromium"), scope, QByteArray("chromium\0--type=zygote\0", 23));
        for (int helper = 0; helper < 18; ++helper) {
            // Only the first helper of the odd trees (1, 3, 5, 7 and 9) carries an --app-id; the
            // other 17 helpers there, and all 18 in the even trees, are renderers.
            const QByteArray cmdline = tree % 2 && helper == 0
                                           ? QByteArray("chromium\0--app-id=kjgfgldnnfoeklkmfkjfagphfepbbdan\0", 51)
                                           : QByteArray("chromium\0--type=renderer\0", 25);
            add(zygote, QStringLiteral("chromium"), scope, cmdline);
        }
    }
    // 10 Flatpak applications with 5 helpers each.
    for (int app = 0; app < 10; ++app) {
        // Odd entries are Slack with numbers 89 to 97, even ones Firefox with 90 to 98, so no two
        // applications share a scope name.
        const QByteArray scope = app % 2 ? "0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
                                           "app-flatpak-com.slack.Slack-" +
                                               QByteArray::number(88 + app) + ".scope\n"
                                         : "0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
                                           "app-flatpak-org.mozilla.firefox-" +
                                               QByteArray::number(90 + app) + ".scope\n";
        const int main = add(1, QStringLiteral("bwrap"), scope);
        for (int helper = 0; helper < 5; ++helper)
            add(main, QStringLiteral("helper"), scope);
    }
    // Helper chains 8 deep under a Zoom.
    for (int chain = 0; chain < 10; ++chain) {
        // The parent moves down with each helper, so the last one sits seven levels below zoom.
        // The plain cgroup names only the login session, which leaves the program names and the
        // chain of parents to tell these processes apart.
        int parent = add(1, QStringLiteral("zoom"), plain);
        for (int depth = 0; depth < 7; ++depth)
            parent = add(parent, QStringLiteral("zoom-helper"), plain);
    }
    // The rest: programs no call detection knows.
    while (pids.size() < 500)
        add(1, QStringLiteral("daemon%1").arg(pids.size() % 40), plain);
    // The trees give 200 processes, the Flatpak applications 60 and the chains 80. The loop above
    // fills the remaining 160 with 40 different daemon names, four processes to each.
    return pids;
}

// Counts only the calling thread, which suits the attribution calls made directly from it. The
// value has no meaning alone; callers subtract two readings.
double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

void benchAttribution()
{
    test::TempDir root;
    const QList<int> pids = buildFixtureProc(root.path());
    const QSet<QString> browsers{QStringLiteral("org.chromium.Chromium"), QStringLiteral("org.mozilla.firefox")};
    const auto recognised = [&browsers](const QString& id) { return isRecognisedMicrophoneHost(id, browsers); };
    // The made-up tree takes the place of /proc here; benchPoll constructs the same class without
    // a root.
    const ProcessAttribution attribution(root.path());

    // As one poll attributes its microphone users: one scan for all 500.
    int attributed = 0;
    // The counter starts again at zero in each run, so the printed number is that of one pass and
    // not the sum of all rounds. The scan is also made anew each time, so nothing it gathered is
    // carried from one round into the next.
    const auto attributeAll = [&] {
        attributed = 0;
        ProcessAttribution::Scan scan(attribution, recognised);
        for (int pid : pids)
            attributed += scan.attributedBundleIdentifier(pid).has_value();
    };
    // Each process on its own, every ancestor read again.
    int attributedAlone = 0;
    // Asks the attribution object directly, without a Scan, so the two printed timings show what
    // sharing one scan is worth for the same 500 processes.
    const auto attributeEachAlone = [&] {
        attributedAlone = 0;
        for (int pid : pids)
            attributedAlone += attribution.attributedBundleIdentifier(pid, {}, {}, recognised).has_value();
    };
    attributeAll(); // warm the page cache
    constexpr int kRounds = 20;
    QElapsedTimer timer;
    timer.start();
    double cpuBefore = threadCpuSeconds();
    for (int round = 0; round < kRounds; ++round)
        attributeAll();
    // Nanoseconds become milliseconds and are then spread over the rounds: 200,000,000 ns over 20
    // rounds is 10 ms a pass.
    const double attributionMs = double(timer.nsecsElapsed()) / 1e6 / kRounds;
    const double attributionCpuMs = (threadCpuSeconds() - cpuBefore) * 1000 / kRounds;

    timer.restart();
    cpuBefore = threadCpuSeconds();
    for (int round = 0; round < kRounds; ++round)
        attributeEachAlone();
    const double aloneMs = double(timer.nsecsElapsed()) / 1e6 / kRounds;
    const double aloneCpuMs = (threadCpuSeconds() - cpuBefore) * 1000 / kRounds;

    timer.restart();
    // Holds the size from the last round only; it is printed as the number of applications named.
    qsizetype running = 0;
    for (int round = 0; round < kRounds; ++round)
        running = attribution.runningBundleIdentifiers().size();
    const double runningMs = double(timer.nsecsElapsed()) / 1e6 / kRounds;

    // Wall time on a loaded machine overstates the cost; the thread's CPU time does not.
    std::printf("attribution of %lld processes in one scan (%d attributed): %.2f ms wall, %.2f ms CPU  (goal < 20 ms) "
                "%s\n",
                static_cast<long long>(pids.size()), attributed, attributionMs, attributionCpuMs,
                attributionCpuMs < 20 ? "ok" : "OVER");
    // The goal is held against CPU time, the same figure that decides between "ok" and "OVER"
    // above; wall time is only printed.
    velm::bench::benchBelow("attribution-one-scan-cpu", attributionCpuMs, "ms", 20);
    std::printf("attribution of %lld processes one call each (%d attributed): %.2f ms wall, %.2f ms CPU\n",
                static_cast<long long>(pids.size()), attributedAlone, aloneMs, aloneCpuMs);
    std::printf("running applications of %lld processes (%lld named): %.2f ms\n", static_cast<long long>(pids.size()),
                static_cast<long long>(running), runningMs);
    velm::bench::benchFigure("running-applications", runningMs, "ms");
}

// Answers the service as an application at rest: prompt mode, no meeting, no calendar event and no
// toast showing. The setters and toast calls do nothing, so the poll figure contains no user
// interface work.
class IdlePorts final : public MeetingSuggestionPorts {
public:
    MeetingDetectionMode mode() const override { return MeetingDetectionMode::prompt; }
    MeetingState meetingState() const override { return MeetingState::idle; }
    std::optional<QDateTime> recordingStartedAt() const override { return std::nullopt; }
    void setDetectedCallTitle(const QString&) override {}
    bool capturesSystemAudio() const override { return true; }
    void setSystemAudioCapture(bool) override {}
    std::optional<QString> statusMessage() const override { return std::nullopt; }
    QCoro::Task<bool> startMeeting(std::optional<QString>, QStringList, std::optional<QString>,
                                   std::optional<QString>) override
    {
        // The co_return is what makes this body a coroutine; it finishes with false, meaning that
        // no meeting was started.
        co_return false;
    }
    std::optional<CalendarEvent> currentEvent() override { return std::nullopt; }
    bool isToastOnScreen() const override { return false; }
    void showStartedToast(const QString&, double) override {}
    void showStartFailedToast(const QString&, double) override {}
    void showMeetingWindow(const std::optional<QString>&) override {}
};

// Adds up all threads of this process, unlike threadCpuSeconds, so work done off the main thread
// is in the poll figure. Child processes such as pacat are not.
double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The result becomes the exit code of the program: 0 when the tools are absent and the measurement
// is skipped, 1 when the daemon does not come up. It says nothing about whether the goal was met.
int benchPoll(int seconds)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("pacat")).isEmpty()) {
        std::printf("poll: pulseaudio or pacat is not installed; skipped\n");
        return 0;
    }
    // PulseAudio gives each sink a monitor source, so this null sink provides speakers.monitor to
    // record from without any sound hardware.
    test::PrivatePulseDaemon daemon({QStringLiteral("module-null-sink sink_name=speakers")});
    if (!daemon.isReady()) {
        std::printf("poll: pulseaudio did not come up\n");
        return 1;
    }
    // A sound recorder that is no call application holds the microphone.
    QProcess recorder;
    // pacat writes the recorded samples to its standard output. Sent to the null device they never
    // reach this process, where QProcess would otherwise read and buffer them at the expense of
    // the CPU figure.
    recorder.setStandardOutputFile(QProcess::nullDevice());
    recorder.start(QStringLiteral("pacat"),
                   {QStringLiteral("--record"), QStringLiteral("-d"), QStringLiteral("speakers.monitor")});
    recorder.waitForStarted(5000);

    // Settings live in memory, so the run does not depend on the user's own detection mode and
    // does not change it.
    UserDefaults defaults(std::make_unique<InMemoryDefaultsBackend>());
    defaults.setValue(QString::fromLatin1(MeetingDetectionService::kModeKey), QStringLiteral("prompt"));
    PulseAudioClients clients;
    const ProcessAttribution attribution;
    InconclusiveCallPresenceReader presence;
    IdlePorts ports;
    // The dependencies hold plain pointers to the locals above. Those are declared before the
    // service and so are destroyed after it; keep that order.
    MeetingDetectionService::Dependencies deps;
    deps.defaults = &defaults;
    deps.audioClients = &clients;
    deps.attribution = &attribution;
    deps.ownProcessID = QCoreApplication::applicationPid();
    deps.ownBundleIdentifier = QStringLiteral("com.brasquelin.velmorandine");
    deps.installedBrowsers = [] { return QSet<QString>{QStringLiteral("org.chromium.Chromium")}; };
    // As the application asks for them: at most every 10 seconds.
    deps.runningBundleIDs = throttledRunningBundleIdentifiers(attribution, 10);
    deps.presence = &presence;
    deps.ports = &ports;
    MeetingDetectionService service(deps);
    service.start();

    // Let the service settle (first scan, browser list) before measuring.
    const auto runFor = [](int milliseconds) {
        QEventLoop loop;
        QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
        loop.exec();
    };
    runFor(2000);
    const double cpuBefore = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    runFor(seconds * 1000);
    const double cpu = processCpuSeconds() - cpuBefore;
    // Divides by the time that really passed and not by the time asked for. For example, 0.15 s of
    // CPU over 30,000 ms is 0.5 % of one core.
    const double share = 100.0 * cpu / (double(wall.elapsed()) / 1000.0);
    std::printf("poll over %d s with a non-call recorder on the microphone: %.3f s CPU, %.3f %% of one core  "
                "(goal < 1 %%) %s\n",
                seconds, cpu, share, share < 1.0 ? "ok" : "OVER");
    velm::bench::benchBelow("poll-cpu", share, "%-core", 1);
    // The service stops while the recorder is still running, so the recorder's end is not one more
    // change for it to handle.
    service.stop();
    recorder.kill();
    recorder.waitForFinished(3000);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Without an argument the poll lasts 30 seconds. Smaller values are raised to 5, and so is
    // text that is no number, which atoi turns into 0.
    const int seconds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 30;
    benchAttribution();
    return benchPoll(seconds);
}
