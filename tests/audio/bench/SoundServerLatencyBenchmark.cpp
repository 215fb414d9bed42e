// Latencies against a private PulseAudio daemon of the program's own:
//  - a microphone plugged in (module loaded) until the device manager's
//    published list holds it (goal: under 300 ms);
//  - a buffer another program writes into the default output until a
//    system-audio consumer of the hub hears it (goal: median under 120 ms,
//    99th percentile under 250 ms), through the tap of other programs'
//    streams and through the output's monitor.
// The null sink has no hardware buffer: a real output adds its own latency
// to the second figure. Run by hand; prints figures, asserts nothing.
#include "audio/AudioDeviceManager.h"
#include "audio/OutputMonitorSource.h"
#include "audio/ScreenAudioHub.h"
#include "audio/SystemAudioHardware.h"
#include "audio/SystemAudioTapSource.h"
#include "platform/linux/PulseAudioCapture.h"
#include "platform/linux/PulseAudioDeviceList.h"
#include "platform/linux/PulsePlaybackStreamTap.h"
#include "support/EventLoop.h"
#include "support/TaskOutcome.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"
#include "util/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>
#include "../../support/BenchFigure.h"

using namespace velm;
using Clock = std::chrono::steady_clock;

namespace {

// Rounds per measurement. With 30 samples the nearest-rank 99th percentile is the slowest one, so
// a single slow round decides that figure.
constexpr int kRounds = 30;

// Runs one pactl command to its end, blocking the caller. The child inherits this process's
// environment, so it talks to the server named in PULSE_SERVER. `output` is filled even when the
// command fails, trimmed so that a printed module index can be passed straight back as an
// argument.
bool pactl(const QStringList& arguments, QString* output = nullptr)
{
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    // waitForFinished is false both after five seconds and when pactl could not be started. The
    // exit code means something only after a normal exit, hence the order of the checks.
    const bool ok =
        process.waitForFinished(5000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    return ok;
}

/// The sound server of this program alone, reached through PULSE_SERVER.
class PrivateSoundServer {
public:
    // Must run before anything connects to PulseAudio: it changes the environment of this whole
    // process, which the daemon, pactl, pacat and the in-process clients then share. Returns true
    // only once the daemon answers a client.
    bool start(const QString& folder)
    {
        QDir().mkpath(folder + QStringLiteral("/runtime"));
        const QString socket = folder + QStringLiteral("/native");
        qputenv("HOME", folder.toLocal8Bit());
        qputenv("PULSE_RUNTIME_PATH", (folder + QStringLiteral("/runtime")).toLocal8Bit());
        qputenv("PULSE_SERVER", ("unix:" + socket).toLocal8Bit());
        m_daemon.setProcessChannelMode(QProcess::MergedChannels);
        // With -n the daemon skips its default script, so the two modules loaded here are all it
        // starts with. The negative idle time keeps it alive while no client is connected.
        m_daemon.start(QStringLiteral("pulseaudio"),
                       {"--daemonize=no", "--exit-idle-time=-1", "-n", "--use-pid-file=no", "--disable-shm=yes",
                        "--load=module-null-sink sink_name=speakers rate=48000 channels=2",
                        QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=%1").arg(socket)});
        if (!m_daemon.waitForStarted(5000))
            return false;
        // A started process may not have its socket open yet, so pactl is retried until it gets an
        // answer. The wait also ends when the daemon dies, which is why its state is checked once
        // more afterwards.
        return test::waitUntil([&] { return pactl({"info"}) || m_daemon.state() == QProcess::NotRunning; }, 10000) &&
               m_daemon.state() == QProcess::Running;
    }
    ~PrivateSoundServer()
    {
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.kill();
            m_daemon.waitForFinished(3000);
        }
    }

private:
    QProcess m_daemon;
};

// Result of one measurement: a counted round adds either one latency or one miss. A measurement
// that stops early returns this empty.
struct Figures {
    std::vector<double> milliseconds;
    int missed = 0;

    void print(const char* what, double medianGoal, double p99Goal) const
    {
        // Without samples there is no percentile, and `sorted.size() - 1` below would wrap round
        // to a huge index.
        if (milliseconds.empty()) {
            std::printf("%-40s no measurement (%d missed)\n", what, missed);
            return;
        }
        std::vector<double> sorted = milliseconds;
        std::sort(sorted.begin(), sorted.end());
        // Nearest rank, rounded half up. For 30 samples the median is index int(0.5 * 29 + 0.5) =
        // 15, and p99 is int(0.99 * 29 + 0.5) = int(29.21) = 29, the last one.
        const auto at = [&](double share) {
            return sorted[std::min(sorted.size() - 1, std::size_t(share * double(sorted.size() - 1) + 0.5))];
        };
        std::printf("%-40s median %7.1f ms  p99 %7.1f ms  max %7.1f ms  (%zu rounds, %d missed; goal median < %.0f, "
                    "p99 < %.0f)\n",
                    what, at(0.5), at(0.99), sorted.back(), sorted.size(), missed, medianGoal, p99Goal);
        velm::bench::benchBelow((std::string(what) + " median").c_str(), at(0.5), "ms", medianGoal);
        velm::bench::benchBelow((std::string(what) + " p99").c_str(), at(0.99), "ms", p99Goal);
    }
};

double elapsedMs(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The clock starts before pactl is launched, so its start-up counts towards the figure. The end is
// stamped inside the notification observer rather than after the wait, which keeps the polling
// interval out of it.
Figures measureDeviceAppearance(const QString& folder)
{
    Figures figures;
    PulseAudioDeviceList list;
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    NotificationCenter notifications;
    AudioDeviceManager::Dependencies deps;
    deps.devices = &list;
    deps.defaults = &defaults;
    deps.notifications = &notifications;
    AudioDeviceManager manager(deps);
    test::spinFor(500);

    // Relies on the device's uniqueID being the PulseAudio source name given to load-module.
    const auto listed = [&](const QString& uid) {
        const auto devices = manager.audioInputDevices();
        return std::any_of(devices.begin(), devices.end(),
                           [&](const VLAudioDevice& device) { return device.uniqueID == uid; });
    };
    QString wanted;
    std::optional<Clock::time_point> seen;
    notifications.addObserver(QString(notifications::availableInputAudioDevicesUpdated), nullptr,
                              [&](const Notification&) {
                                  // Only the first notification whose published list holds the
                                  // microphone counts; later ones must not move the time.
                                  if (!seen && !wanted.isEmpty() && listed(wanted))
                                      seen = Clock::now();
                              });
    for (int round = 0; round < kRounds; ++round) {
        // A fresh name each round keeps a late update about an earlier microphone from matching.
        // The name and the cleared time must be in place before the module loads, since the
        // observer reads both.
        wanted = QStringLiteral("plugged_mic_%1").arg(round);
        seen.reset();
        QString module;
        const Clock::time_point plugged = Clock::now();
        if (!pactl({"load-module", "module-pipe-source", "source_name=" + wanted, "rate=16000", "channels=1",
                    QStringLiteral("file=%1/%2.fifo").arg(folder, wanted)},
                   &module)) {
            ++figures.missed;
            continue;
        }
        if (test::waitUntil([&] { return seen.has_value(); }, 3000))
            figures.milliseconds.push_back(elapsedMs(plugged, *seen));
        else
            ++figures.missed;
        // Missed rounds unload too, and the wait lets the list drop the device, so that the next
        // round starts from the same set of devices.
        pactl({"unload-module", module});
        test::waitUntil([&] { return !listed(wanted); }, 3000);
    }
    return figures;
}

/// `frames` of a loud 1 kHz tone at 48 kHz mono, as raw little-endian floats.
QByteArray toneBlock(int frames)
{
    QByteArray bytes(frames * int(sizeof(float)), Qt::Uninitialized);
    auto* samples = reinterpret_cast<float*>(bytes.data());
    // One period is 48 samples, so a block of 2400 holds 50 whole periods. Sample 12 peaks at 0.8,
    // and sample 3 is already about 0.306, just over the 0.3 that the listener looks for.
    for (int i = 0; i < frames; ++i)
        samples[i] = 0.8f * float(std::sin(2.0 * std::numbers::pi * 1000.0 * i / 48000.0));
    return bytes;
}

// Times the path from pacat's input through the null sink and the chosen source to a hub
// subscriber. Each call builds its own hub and player, so the two kinds do not share state.
Figures measureHubLatency(SystemAudioSourceKind wanted)
{
    Figures figures;
    ScreenAudioHub::Dependencies deps;
    // Steers the hub towards the wanted kind; the sourceKind() check further down confirms that it
    // took it, so figures are not printed under the wrong label.
    deps.tapSupported = wanted == SystemAudioSourceKind::tap;
    deps.makeSource = [](SystemAudioSourceKind kind) -> std::unique_ptr<SystemAudioSource> {
        if (kind == SystemAudioSourceKind::tap) {
            const int64_t ownProcessID = QCoreApplication::applicationPid();
            return std::make_unique<SystemAudioTapSource>(
                std::make_unique<PulsePlaybackStreamTap>(), [ownProcessID](const AudioClientStream& stream) {
                    return SystemAudioHardware::isOwnStream(stream, ownProcessID);
                });
        }
        return std::make_unique<OutputMonitorSource>(
            std::make_unique<PulseAudioCapture>(PulseAudioCapture::Role::outputMonitor));
    };
    ScreenAudioHub hub(deps);
    std::atomic<bool> armed{false};
    // Steady-clock ticks of the first loud buffer; 0 means nothing heard yet.
    std::atomic<int64_t> heardAt{0};
    std::atomic<bool> running{false};
    const QUuid id = test::waitForValue(hub.subscribe(
        [&](const std::vector<float>& buffer) {
            if (!armed.load())
                return;
            for (float sample : buffer) {
                // The tone swings both ways, hence the absolute value. The time taken is that of
                // the buffer's delivery, not of the sample's place in it, so the buffering of the
                // source is included.
                if (std::fabs(sample) > 0.3f) {
                    heardAt.store(Clock::now().time_since_epoch().count());
                    armed.store(false);
                    return;
                }
            }
        },
        [&](bool isRunning, std::optional<QString>) { running.store(isRunning); }));
    if (!test::waitUntil([&] { return running.load(); }, 5000)) {
        std::printf("the system-audio source did not start\n");
        return figures;
    }
    if (hub.sourceKind() != wanted) {
        std::printf("the hub runs another kind of source than the one measured\n");
        return figures;
    }

    // Another program playing: pacat reads raw floats from its standard input.
    QProcess player;
    // The small requested latency keeps pacat's own buffering from dominating the result. The
    // device is the null sink that the private daemon loads.
    player.start(QStringLiteral("pacat"), {"--playback", "--raw", "--format=float32le", "--rate=48000", "--channels=1",
                                           "--latency-msec=20", "--device=speakers"});
    if (!player.waitForStarted(5000)) {
        std::printf("pacat could not be started\n");
        return figures;
    }
    const QByteArray block = toneBlock(2400); // 50 ms
    // Round -1 is not counted: the player connects and its stream appears
    // on the output (and in the tap) only with its first block.
    for (int round = -1; round < kRounds; ++round) {
        test::spinFor(300); // the previous block played out; the output is quiet again
        // Clear first, then arm, then write: clearing after arming could erase a detection, and
        // arming after the write could miss one.
        heardAt.store(0);
        armed.store(true);
        const Clock::time_point written = Clock::now();
        player.write(block);
        const bool heard = test::waitUntil([&] { return heardAt.load() != 0; }, round < 0 ? 5000 : 2000);
        // After a timeout this stops a late block from being recorded once the round is over.
        armed.store(false);
        if (round < 0)
            continue;
        if (!heard) {
            ++figures.missed;
            continue;
        }
        // Rebuilds the time point from the stored ticks; both ends come from the same steady
        // clock.
        figures.milliseconds.push_back(elapsedMs(written, Clock::time_point(Clock::duration(heardAt.load()))));
    }
    // End of input lets pacat finish by itself.
    player.closeWriteChannel();
    player.waitForFinished(3000);
    bool removed = false;
    // The hub, id and flag are parameters, not captures: captures would die with the temporary
    // lambda at the end of this statement, while the coroutine may still be suspended.
    [](ScreenAudioHub& from, QUuid subscription, bool& done) -> QCoro::Task<void> {
        auto removal = from.unsubscribe(subscription);
        co_await std::move(removal);
        done = true;
    }(hub, id, removed);
    test::waitUntil([&] { return removed; });
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    // Declaration order matters: the application object must exist before processes and events are
    // used, and the server, declared after the folder, is stopped before the folder is deleted.
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    PrivateSoundServer server;
    if (!folder.isValid() || !server.start(folder.path())) {
        std::fprintf(stderr, "pulseaudio and pactl are needed for this benchmark\n");
        return 1;
    }
    // Both goals are 300 ms here, so even the slow rounds are held to the figure for the median.
    // Missed goals do not change the exit code.
    measureDeviceAppearance(folder.path()).print("microphone plugged in until listed", 300, 300);
    measureHubLatency(SystemAudioSourceKind::tap).print("buffer played until heard (tap)", 120, 250);
    measureHubLatency(SystemAudioSourceKind::outputMonitor)
        .print("buffer played until heard (output monitor)", 120, 250);
    return 0;
}
