// Timings of the Sound and Advanced pages against their budgets (run by hand):
// theme choice to the preview's start, main-thread stalls while an
// application folder of 10,000 recordings moves, and build-and-paint time.
#include "audio/SoundEffectManager.h"
#include "platform/fake/ScriptedAudioPlayback.h"
#include "ui/kit/ManualScheduler.h"
#include "ui/kit/VelmoSegmentedPicker.h"
#include "ui/settings/general/AdvancedSettings.h"
#include "ui/settings/general/AppFolderMove.h"
#include "ui/settings/general/AudioView.h"
#include "ui/settings/general/TapMixerReadings.h"
#include "ui/settings/general/TapMixerSetup.h"
#include "util/AppFolders.h"
#include "util/UserDefaults.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <vector>
#include "../../../support/BenchFigure.h"

using namespace velm;

namespace {

using Clock = std::chrono::steady_clock;

/// A scripted player that notes when it starts playing.
class TimedPlayback final : public AudioPlayback {
public:
    explicit TimedPlayback(std::atomic<long long>* started) : m_started(started) {}
    bool load(std::vector<float> interleaved, Format format) override
    {
        return m_player.load(std::move(interleaved), format);
    }
    void unload() override { m_player.unload(); }
    bool isLoaded() const override { return m_player.isLoaded(); }
    double duration() const override { return m_player.duration(); }
    double currentTime() const override { return m_player.currentTime(); }
    void setCurrentTime(double seconds) override { m_player.setCurrentTime(seconds); }
    bool play() override
    {
        m_started->store(Clock::now().time_since_epoch().count());
        return m_player.play();
    }
    void pause() override { m_player.pause(); }
    bool isPlaying() const override { return m_player.isPlaying(); }
    void setVolume(float volume) override { m_player.setVolume(volume); }
    float volume() const override { return m_player.volume(); }

private:
    ScriptedAudioPlayback m_player;
    std::atomic<long long>* m_started;
};

/// Runs the event loop, sleeping between events as the application's own
/// loop does (a loop that spins on processEvents competes with the move for
/// the processor and shows gaps of its own).
void waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    if (condition())
        return;
    QEventLoop loop;
    QTimer check;
    check.setTimerType(Qt::PreciseTimer);
    check.setInterval(2);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    check.start();
    loop.exec();
}

double themeToPreviewMs()
{
    UserDefaults defaults(std::make_unique<InMemoryDefaultsBackend>());
    std::atomic<long long> started{0};
    SoundEffectManager sounds(defaults, QStringLiteral(VELM_SOUNDS_DIR),
                              [&started] { return std::make_unique<TimedPlayback>(&started); });
    waitFor([&] { return sounds.isPreloaded(); }, 10000);
    TapMixerReadings readings;
    test::ManualScheduler clock;
    TapMixerSetup setup({&readings, &clock, {}, {}});
    AudioView::Dependencies dependencies{defaults, setup, {}, {}, {}, {}, false, {}};
    dependencies.playStart = [&sounds] { sounds.playStart(); };
    AudioView view(std::move(dependencies));
    view.show();
    QCoreApplication::processEvents();
    started = 0;
    const auto chosen = Clock::now();
    emit view.themePicker()->selectionChosen(QStringLiteral("classic"));
    waitFor([&] { return started.load() != 0; }, 5000);
    if (started.load() == 0)
        return -1;
    return std::chrono::duration<double, std::milli>(Clock::duration(started.load()) - chosen.time_since_epoch())
        .count();
}

struct BuildTimes {
    double sound = 0;
    double advanced = 0;
};

BuildTimes buildAndPaint()
{
    UserDefaults defaults(std::make_unique<InMemoryDefaultsBackend>());
    TapMixerReadings readings;
    test::ManualScheduler clock;
    TapMixerSetup setup({&readings, &clock, {}, {}});
    AppFolderMove move({[] { return QString(); }, {}, {}, {}, {}});
    BuildTimes times;
    QElapsedTimer timer;
    timer.start();
    {
        AudioView view(AudioView::Dependencies{defaults, setup, {}, {}, {}, {}, false, {}});
        view.resize(640, 560);
        view.grab();
        times.sound = double(timer.nsecsElapsed()) / 1e6;
    }
    timer.restart();
    {
        AdvancedSettings view(AdvancedSettings::Dependencies{defaults, move, {}, {}, {}, {}, {}, {}});
        view.resize(640, 1240);
        view.grab();
        times.advanced = double(timer.nsecsElapsed()) / 1e6;
    }
    return times;
}

/// Main-thread gaps between frames of one phase.
/// How long the calling thread has waited for a processor while runnable
/// (the kernel's schedstat), in milliseconds; 0 where it cannot be read.
double runQueueWaitMs()
{
    QFile file(QStringLiteral("/proc/thread-self/schedstat"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = file.readAll().simplified().split(' ');
    return fields.size() >= 2 ? fields.at(1).toDouble() / 1e6 : 0;
}

struct FrameGaps {
    std::vector<double> gapsMs;
    /// The same gaps less the time the main thread waited for a processor:
    /// what the application itself holds up, apart from the machine's load.
    std::vector<double> ownGapsMs;
    double worst() const { return gapsMs.empty() ? 0 : *std::max_element(gapsMs.begin(), gapsMs.end()); }
    double worstOwn() const { return ownGapsMs.empty() ? 0 : *std::max_element(ownGapsMs.begin(), ownGapsMs.end()); }
    long long over(double ms) const
    {
        return std::count_if(gapsMs.begin(), gapsMs.end(), [ms](double g) { return g > ms; });
    }
};

struct MoveTimes {
    double seconds = 0; ///< the move alone
    FrameGaps moving;
    FrameGaps idle; ///< the same repaint loop without a move, for comparison
    double medianPaintMs = 0;
    bool crossDevice = false;
    bool moved = false;
};

MoveTimes moveTenThousand()
{
    // From a memory file system to the temporary folder: across devices where they differ.
    QTemporaryDir source(QFileInfo(QStringLiteral("/dev/shm")).isDir()
                             ? QStringLiteral("/dev/shm/velm-bench-XXXXXX")
                             : QDir::tempPath() + QStringLiteral("/velm-bench-XXXXXX"));
    QTemporaryDir target;
    const QString recordings = source.path() + QStringLiteral("/velmorandine/recordings");
    for (int index = 0; index < 10000; ++index) {
        const QString folder = recordings + QStringLiteral("/%1").arg(index);
        QDir().mkpath(folder);
        QFile meta(folder + QStringLiteral("/meta.json"));
        if (!meta.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(meta.fileName()));
        meta.write("{\"duration\": 1.0}");
    }
    UserDefaults defaults(std::make_unique<InMemoryDefaultsBackend>());
    defaults.setValue(QStringLiteral("appFolderDirectory"), source.path());
    AppFolders folders(defaults, SystemFolders{source.path(), source.path(), source.path()});
    AppFolderMove move({[&folders] { return folders.userDataFolder(); },
                        {},
                        {},
                        {},
                        [&folders](const QString& parent) { return folders.moveAppFolder(parent); }});
    AdvancedSettings view(AdvancedSettings::Dependencies{
        defaults, move, [&folders] { return folders.userDataFolder(); }, {}, {}, {}, {}, {}});
    view.resize(640, 1240);
    view.show();
    MoveTimes times;
    times.crossDevice = QStorageInfo(source.path()).device() != QStorageInfo(target.path()).device();
    bool done = false;
    QObject::connect(&move, &AppFolderMove::finished, [&](AppFolders::MoveResult result) {
        done = true;
        times.moved = result == AppFolders::MoveResult::moved;
    });
    QImage frame(view.size(), QImage::Format_ARGB32_Premultiplied);
    FrameGaps* phase = nullptr;
    std::vector<double> paints;
    auto last = Clock::now();
    double lastWaitMs = runQueueWaitMs();
    QTimer frames;
    frames.setTimerType(Qt::PreciseTimer);
    frames.setInterval(8);
    QObject::connect(&frames, &QTimer::timeout, [&] {
        const auto before = Clock::now();
        // The whole page, as a window's repaint after a change draws it.
        view.render(&frame);
        const auto now = Clock::now();
        paints.push_back(std::chrono::duration<double, std::milli>(now - before).count());
        const double waitMs = runQueueWaitMs();
        if (phase) {
            const double gap = std::chrono::duration<double, std::milli>(now - last).count();
            phase->gapsMs.push_back(gap);
            phase->ownGapsMs.push_back(gap - (waitMs - lastWaitMs));
        }
        last = now;
        lastWaitMs = waitMs;
    });
    frames.start();
    // The repaint loop alone first: its own cost is not the move's.
    waitFor([] { return false; }, 300);
    phase = &times.idle;
    last = Clock::now();
    lastWaitMs = runQueueWaitMs();
    waitFor([] { return false; }, 2000);
    phase = &times.moving;
    last = Clock::now();
    lastWaitMs = runQueueWaitMs();
    QElapsedTimer moving;
    moving.start();
    move.start(target.path());
    waitFor([&] { return done; }, 600000);
    times.seconds = double(moving.elapsed()) / 1000;
    phase = nullptr;
    std::sort(paints.begin(), paints.end());
    times.medianPaintMs = paints.empty() ? 0 : paints[paints.size() / 2];
    return times;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const double preview = themeToPreviewMs();
    std::printf("theme choice to preview start: %.2f ms (budget 100 ms)\n", preview);
    velm::bench::benchAtMost("theme-choice-to-preview-start", preview, "ms", 100);
    buildAndPaint(); // warm caches and fonts
    const BuildTimes built = buildAndPaint();
    std::printf("sound page build+paint: %.2f ms, advanced page build+paint: %.2f ms (budget 80 ms each)\n",
                built.sound, built.advanced);
    velm::bench::benchAtMost("sound-page-build-and-paint", built.sound, "ms", 80);
    velm::bench::benchAtMost("advanced-page-build-and-paint", built.advanced, "ms", 80);
    // The raster engine hands large fills to the global thread pool and waits
    // for them: measure also with that pool cut to one thread, as when its
    // other threads are busy (or on a one-core machine).
    const int poolThreads = QThreadPool::globalInstance()->maxThreadCount();
    for (const int threads : {poolThreads, 1}) {
        QThreadPool::globalInstance()->setMaxThreadCount(threads);
        const MoveTimes moved = moveTenThousand();
        std::printf("moving 10,000 recordings (%s, %d pool threads): %.2f s, %s\n"
                    "  worst main-thread gap while moving %.2f ms (%lld of %zu frames over 16 ms), %.2f ms less "
                    "waiting for a processor (budget 16 ms)\n"
                    "  repainting alone: %.2f ms (%lld of %zu over 16 ms), %.2f ms less waiting; median frame paint "
                    "%.2f ms\n",
                    moved.crossDevice ? "across devices" : "same device", threads, moved.seconds,
                    moved.moved ? "moved" : "NOT moved", moved.moving.worst(), moved.moving.over(16),
                    moved.moving.gapsMs.size(), moved.moving.worstOwn(), moved.idle.worst(), moved.idle.over(16),
                    moved.idle.gapsMs.size(), moved.idle.worstOwn(), moved.medianPaintMs);
        velm::bench::benchAtMost(("moving 10000 recordings worst gap less waiting " + std::to_string(threads) + " threads").c_str(), moved.moving.worstOwn(), "ms", 16);
    }
    return 0;
}
