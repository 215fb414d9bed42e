// Hand-run timings of the onboarding window's steps against their budgets
// (not a test): the frames of a step change over the processor aurora, the
// held-key poll per pass (scripted and, with an X server, XQueryKeymap), and
// how soon the microphone bars follow a new buffer, and the window's processor
// time while its glow drifts, while nothing moves and while it is hidden (on
// an X server; with Mesa's software OpenGL there). Off screen:
//   QT_QPA_PLATFORM=offscreen build/tests/ui/onboarding/flow/velm_onboarding_flow_bench
// With the X key reader:
//   xvfb-run -a build/tests/ui/onboarding/flow/velm_onboarding_flow_bench
#include "ManualDelays.h"
#include "audio/RecorderPorts.h"
#include "audio/SafeAudioManager.h"
#include "input/KeyboardLayoutManager.h"
#include "input/ShortcutManager.h"
#include "platform/fake/RecordingSettingsLauncher.h"
#include "platform/fake/ScriptedAudioCapture.h"
#include "platform/fake/ScriptedGlobalHotKeys.h"
#include "platform/fake/ScriptedGlobalKeyMonitor.h"
#include "platform/fake/ScriptedKeyStateReader.h"
#include "platform/fake/ScriptedKeyboardLayout.h"
#include "platform/fake/ScriptedMotionPreference.h"
#include "platform/fake/ScriptedPermissionProbes.h"
#include "platform/linux/UnavailableFnComboTap.h"
#include "platform/linux/X11KeyStateReader.h"
#include "support/EventLoop.h"
#include "ui/motion/ReducedMotion.h"
#include "ui/onboarding/flow/AudioDevicePage.h"
#include "ui/onboarding/flow/OnboardingShortcutPage.h"
#include "ui/onboarding/flow/OnboardingView.h"
#include "ui/onboarding/kit/OnboardingKnobs.h"
#include "ui/onboarding/practice/PcKeyboardView.h"
#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QTimer>
#include <QWindow>

#include "../../../support/BenchFigure.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include <unistd.h>

using namespace velm;

namespace {

// Takes a copy because sorting reorders it. With an even count the upper of the two middle values
// is returned: 1, 2, 3, 4 gives 3. An empty list gives 0.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double maximum(const std::vector<double>& values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// One fixed microphone. Its number, 1, must be the one Bench gives the scripted capture a format
// for, or the page would ask for a device the capture does not know. The coroutines await nothing
// and so finish within the call.
class BenchDevices final : public RecorderAudioDevices {
public:
    QCoro::Task<std::optional<VLAudioDevice>> activeInputDevice() override
    {
        co_return VLAudioDevice{1, QStringLiteral("Bench microphone"), QStringLiteral("bench")};
    }
    QCoro::Task<std::optional<uint32_t>> defaultInputDevice() override { co_return 1u; }
    std::vector<VLAudioDevice> inputDevices() const override
    {
        return {{1, QStringLiteral("Bench microphone"), "bench"}};
    }
    std::shared_ptr<PlaybackSuppressionToken> beginPlaybackSuppression(PlaybackSuppression) override { return {}; }
};

// The services one page needs, with scripted devices behind them. The order of the members
// matters: keyboard is built from layout, and shortcuts from defaults, keyboard, hotKeys and
// monitor, so those must stand above it. Pages get references and pointers into this object and
// must be gone before it is.
struct Bench {
    Bench()
    {
        auto scripted = std::make_unique<ScriptedAudioCapture>();
        // The plain pointer is taken before ownership moves into SafeAudioManager below. It is
        // used to deliver buffers and is valid as long as capture holds the object.
        microphone = scripted.get();
        microphone->setDeviceFormat(1, {16000, 1});
        microphone->setDefaultDevice(1);
        capture = std::make_unique<SafeAudioManager>(std::move(scripted));
        // Everything is granted, so the pages go straight to their work instead of waiting for a
        // permission.
        probes.set({MicrophoneAccess::granted, true, true});
    }
    OnboardingServices services()
    {
        OnboardingServices parts{defaults, bus, knobs};
        parts.permissions = &probes;
        parts.settingsLauncher = &launcher;
        parts.audioDevices = &devices;
        parts.capture = capture.get();
        parts.shortcuts = &shortcuts;
        parts.keyState = &keys;
        return parts;
    }

    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    NotificationCenter bus;
    OnboardingKnobs knobs;
    ScriptedPermissionProbes probes;
    RecordingSettingsLauncher launcher;
    BenchDevices devices;
    ScriptedAudioCapture* microphone = nullptr;
    std::unique_ptr<SafeAudioManager> capture;
    ScriptedKeyboardLayout layout;
    KeyboardLayoutManager keyboard{layout};
    ScriptedGlobalHotKeys hotKeys;
    ScriptedGlobalKeyMonitor monitor;
    ShortcutManager shortcuts{ShortcutManager::Environment{defaults, keyboard, hotKeys, monitor,
                                                           [] { return std::make_unique<UnavailableFnComboTap>(); },
                                                           [] { return 100.0; }, false}};
    ScriptedKeyStateReader keys;
};

/// Each frame of a step change: the events of one turn of the loop (the
/// window's repaint among them), and separately a paint of the whole window.
void stepChange(Bench& bench)
{
    // Set before the view is built, so that it opens on the first step; the three changes below
    // then lead to steps 1, 2 and 3.
    bench.defaults.setValue(QStringLiteral("onboardingProgress"), 0);
    OnboardingView view(bench.services(), {});
    view.resize(480, 600);
    view.show();
    // The window's first showing and its entrance pass here, outside the figures.
    test::spinFor(800);
    // One picture serves the paints of the whole run, so allocating it is not part of a paint's
    // time.
    QImage target(480, 600, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> frames, paints;
    for (int change = 0; change < 3; ++change) {
        // Covers the call to advance alone. This time is printed but goes into neither frames nor
        // paints, so the budgets below do not see it.
        QElapsedTimer building;
        building.start();
        view.advance();
        std::printf("  step %d: the page built in %.1f ms\n", change + 1, building.nsecsElapsed() / 1e6);
        std::vector<double> stepFrames, stepPaints;
        QElapsedTimer clock;
        clock.start();
        // Covers the step's animation and 150 ms after it. The extra paint in each pass uses up
        // this time too, so fewer turns fit in than without it, but it is not counted as part of a
        // frame.
        while (clock.elapsed() < OnboardingView::kStepMs + 150) {
            // A frame: one turn of the event loop, with the window's own repaint.
            QElapsedTimer frame;
            frame.start();
            QCoreApplication::processEvents();
            frames.push_back(frame.nsecsElapsed() / 1e6);
            // The paint of the whole window alone, into a picture.
            QElapsedTimer paint;
            paint.start();
            view.render(&target);
            paints.push_back(paint.nsecsElapsed() / 1e6);
            stepFrames.push_back(frames.back());
            stepPaints.push_back(paints.back());
        }
        // Ten paints in a row with no turn of the event loop between them, so no timer moves an
        // animation on. They give the cost of the settled page to set against the paints made
        // during the change.
        std::vector<double> resting;
        for (int i = 0; i < 10; ++i) {
            QElapsedTimer paint;
            paint.start();
            view.render(&target);
            resting.push_back(paint.nsecsElapsed() / 1e6);
        }
        std::printf("  step %d: at rest a paint takes %.2f ms\n", change + 1, median(resting));
        // The search gives null on steps without a shortcut page. Starting from step 0, the third
        // change arrives at the shortcut step.
        if (const auto* shortcut = view.findChild<OnboardingShortcutPage*>())
            std::printf("  step %d: the keyboard's layer: %d picture(s) made on a worker used, %d drawn on the main "
                        "thread\n",
                        change + 1, shortcut->keyboard()->basePicturesUsed(), shortcut->keyboard()->baseRepaints());
        std::printf(
            "  step %d: worst frame %.2f ms, first %.2f ms; paints median %.2f ms, worst %.2f ms, first %.2f ms\n",
            change + 1, maximum(stepFrames), stepFrames.front(), median(stepPaints), maximum(stepPaints),
            stepPaints.front());
    }
    if (auto* shortcut = view.findChild<OnboardingShortcutPage*>()) {
        // The first change the user makes there: choosing mode redraws the layer here.
        const int before = shortcut->keyboard()->baseRepaints();
        QElapsedTimer changing;
        changing.start();
        shortcut->changeOrCancel();
        QCoreApplication::processEvents();
        // The picture is drawn within the timed stretch, so the redrawn keyboard layer counts even
        // if the loop's turn did not repaint the window.
        view.render(&target);
        std::printf("  \"Change shortcut\" (a click, not a step change): the first frame takes %.2f ms, %d layer "
                    "drawing(s)\n",
                    changing.nsecsElapsed() / 1e6, shortcut->keyboard()->baseRepaints() - before);
        // The keyboard then glides to its choosing placement.
        std::vector<double> gliding;
        QElapsedTimer glide;
        glide.start();
        // These turns go into a list of their own and leave the step-change figures alone.
        while (glide.elapsed() < 600) {
            QElapsedTimer frame;
            frame.start();
            QCoreApplication::processEvents();
            gliding.push_back(frame.nsecsElapsed() / 1e6);
        }
        std::printf(
            "  then its glide: worst turn %.2f ms, %d layer drawing(s) in all, the last at %.2f pixels per point\n",
            maximum(gliding), shortcut->keyboard()->baseRepaints() - before, shortcut->keyboard()->basePictureRatio());
        // The second call cancels the choosing, so the shared ShortcutManager is not left
        // capturing when the view goes and the next measurement starts.
        shortcut->changeOrCancel();
        QCoreApplication::processEvents();
    }
    // Strictly more than 16 ms counts as over; a turn of exactly 16 ms is within the budget.
    const auto over = std::count_if(frames.begin(), frames.end(), [](double ms) { return ms > 16; });
    std::printf("step change (3 changes, %zu turns, processor aurora): worst frame %.2f ms, %td over 16 ms "
                "(budget 16); paint median %.2f ms, worst %.2f ms (budget 8)\n",
                frames.size(), maximum(frames), over, median(paints), maximum(paints));
    // The frames are held to their worst value, because one long turn is a visible jerk. The
    // paints are held to their median.
    velm::bench::benchAtMost("step-change-worst-frame", maximum(frames), "ms", 16);
    velm::bench::benchAtMost("step-change-paint-median", median(paints), "ms", 8);
}

void keyPoll(Bench& bench)
{
    OnboardingShortcutPage page(bench.services(), {});
    page.resize(480, 600);
    page.show();
    test::waitUntil([&] { return page.isVisible(); }, 1000);
    // Key 54 is the shortcut a page saves on arrival, so the poll meets a held key that matters.
    // It stays down for the whole run: the first pass can see a press, and the later ones find
    // nothing new.
    bench.keys.held = {54};
    std::vector<double> passes;
    for (int pass = 0; pass < 400; ++pass) {
        QElapsedTimer timer;
        timer.start();
        // Called directly and without turning the event loop, so the page's own timers do not fire
        // between passes.
        page.pollHeldKeys();
        passes.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::printf("held-key poll, scripted reader: median %.3f ms, worst %.3f ms per pass (budget 0.2)\n", median(passes),
                maximum(passes));
    velm::bench::benchAtMost("held-key-poll-median", median(passes), "ms", 0.2);
    // The second half reads the real keyboard state and needs an X connection. On another
    // platform, such as offscreen, it ends before the reader is built.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    X11KeyStateReader reader;
    std::vector<double> reads;
    for (int pass = 0; pass < 400; ++pass) {
        QElapsedTimer timer;
        timer.start();
        const QSet<int> held = reader.keysDown({54, 55, 56, 58, 59, 60, 61, 63});
        reads.push_back(timer.nsecsElapsed() / 1e6);
        (void)held;
    }
    std::printf("held-key read, XQueryKeymap: median %.3f ms, worst %.3f ms per pass\n", median(reads), maximum(reads));
    // Recorded as a plain figure, with no budget to meet.
    velm::bench::benchFigure("held-key-read-xquerykeymap-median", median(reads), "ms");
}

/// From a loud buffer to bars that show it.
void barsFollowSpeech(Bench& bench)
{
    AudioDevicePage page(bench.services(), {}, {});
    page.resize(480, 600);
    page.show();
    // A buffer delivered before the page records would not reach its bars, so without a running
    // test there is nothing to time and no figure is written.
    if (!test::waitUntil([&] { return page.isRecording(); }, 3000)) {
        std::printf("microphone bars: the test never started\n");
        return;
    }
    // 1600 samples are a tenth of a second at 16000 a second. The loud buffer is a sine of
    // amplitude 0.6 that advances 0.07 radians a sample, about 90 samples a period or some 178 Hz.
    std::vector<float> quiet(1600, 0.0f), loud(1600);
    for (size_t i = 0; i < loud.size(); ++i)
        loud[i] = float(0.6 * std::sin(double(i) * 0.07));
    auto peak = [&] {
        const std::vector<int>& levels = page.audioLevels();
        return levels.empty() ? 0 : *std::max_element(levels.begin(), levels.end());
    };
    std::vector<double> delays;
    for (int round = 0; round < 10; ++round) {
        // Ten silent buffers, 20 ms apart, let the bars sink again, so that a round does not start
        // from the height the last one left.
        for (int i = 0; i < 10; ++i) {
            bench.microphone->deliver(quiet);
            test::spinFor(20);
        }
        const int before = peak();
        QElapsedTimer timer;
        timer.start();
        bench.microphone->deliver(loud);
        // The rise is judged against the height just before the buffer: from 3, a bar must reach
        // 14. A round that sees no rise within a second adds no delay, which is why the number of
        // rounds is printed beside the median.
        if (test::waitUntil([&] { return peak() > before + 10; }, 1000))
            delays.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::printf("microphone bars follow a loud buffer: median %.1f ms, worst %.1f ms over %zu rounds (budget 150)\n",
                median(delays), maximum(delays), delays.size());
    velm::bench::benchAtMost("microphone-bars-follow-median", median(delays), "ms", 150);
}

/// Processor seconds of every thread of this process (the painter's and the
/// aurora's workers too), user and system.
double processCpuSeconds()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return NAN;
    // Read in one go, so user and system time come from the same moment.
    const QByteArray text = stat.readAll();
    // The fields after the command name, which may hold spaces: state is the
    // first, utime the 12th and stime the 13th.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return NAN;
    // Both fields count clock ticks: at 100 ticks a second, 200 and 50 ticks make 2.5 seconds. The
    // NAN of the failures above carries through the subtraction in measureFor into the percentage.
    return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// Counts paint events and lets them through, since the base class's filter returns false. One
// repaint of the window can count several times, once for each watched widget that is painted.
class PaintCounter final : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

struct CpuSpan {
    // Can exceed 100 when several threads are busy at once.
    double percent = 0; ///< of one core
    double paintsPerSecond = 0;
};

// Takes the differences of two running totals over one stretch of wall time: 1.5 processor seconds
// in 10 seconds are 15 % of one core.
CpuSpan measureFor(int milliseconds, PaintCounter& counter)
{
    const int paintsBefore = counter.paints;
    const double before = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    // The application's own loop, idle between events (spinFor polls).
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
    // The time that really passed, not the time asked for, since the timer may fire late.
    const double seconds = wall.nsecsElapsed() / 1e9;
    return {100.0 * (processCpuSeconds() - before) / seconds, (counter.paints - paintsBefore) / seconds};
}

/// The whole window's processor time over ten seconds each: the glow
/// drifting, the same window with nothing moving (reduced motion), hidden.
void windowCpu(Bench& bench, ScriptedMotionPreference& motion)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::printf("window processor time: needs an X server (xvfb-run)\n");
        return;
    }
    constexpr int kSpanMs = 10000;
    motion.setAnimationsEnabled(true);
    bench.defaults.setValue(QStringLiteral("onboardingProgress"), 0);
    OnboardingView view(bench.services(), {});
    view.resize(480, 600);
    PaintCounter counter;
    // Reaches the widgets that exist at this moment. findChildren does not return the view itself,
    // so it gets the filter separately below.
    for (QWidget* widget : view.findChildren<QWidget*>())
        widget->installEventFilter(&counter);
    view.installEventFilter(&counter);
    view.show();
    // The handle is null until the native window exists, and a window that is not exposed has
    // nothing to draw on screen.
    test::waitUntil([&] { return view.windowHandle() && view.windowHandle()->isExposed(); }, 5000);
    test::spinFor(2000); // the welcome step's entrance ends
    const CpuSpan animating = measureFor(kSpanMs, counter);
    motion.setAnimationsEnabled(false);
    test::spinFor(1000);
    const CpuSpan still = measureFor(kSpanMs, counter);
    // Switched on again before the window is minimised: the low figure must then come from the
    // window being out of sight, not from reduced motion.
    motion.setAnimationsEnabled(true);
    view.showMinimized();
    test::spinFor(500);
    const CpuSpan minimised = measureFor(kSpanMs / 2, counter);
    // Back to a normal window first, so the next span measures hiding a shown window and not one
    // still minimised.
    view.showNormal();
    test::spinFor(1000);
    view.hide();
    test::spinFor(500);
    const CpuSpan hidden = measureFor(kSpanMs / 2, counter);
    std::printf("onboarding window 480x600, %s: glow drifting %.1f %% of one core (%.1f paints/s), nothing moving "
                "%.1f %% (%.1f paints/s), hidden %.1f %% (%.1f paints/s)\n",
                qEnvironmentVariableIsSet("LIBGL_ALWAYS_SOFTWARE") ? "software OpenGL" : "default OpenGL",
                animating.percent, animating.paintsPerSecond, still.percent, still.paintsPerSecond, hidden.percent,
                hidden.paintsPerSecond);
    velm::bench::benchAtMost("onboarding-window-cpu-animating", animating.percent, "%-of-one-core", 15);
    velm::bench::benchAtMost("onboarding-window-cpu-still", still.percent, "%-of-one-core", 1);
    velm::bench::benchAtMost("onboarding-window-cpu-hidden", hidden.percent, "%-of-one-core", 1);
    std::printf("onboarding window minimised: %.1f %% of one core (%.1f paints/s)\n", minimised.percent,
                minimised.paintsPerSecond);
    velm::bench::benchAtMost("onboarding-window-cpu-minimised", minimised.percent, "%-of-one-core", 1);
    // A budget of zero: a single paint event in the ten seconds gives 0.1 a second and is already
    // over.
    velm::bench::benchAtMost("onboarding-window-paints-still", still.paintsPerSecond, "per-second", 0);

    // The other steps, each of its own glow and pieces (the keycaps' auroras
    // on the shortcut step).
    const char* steps[] = {"welcome", "permissions", "microphone", "shortcut", "set-up"};
    // Starts at 1 because the welcome step was measured above. The first view still exists,
    // hidden, so whatever it uses is part of these figures too.
    for (int step = 1; step < 5; ++step) {
        bench.defaults.setValue(QStringLiteral("onboardingProgress"), step);
        OnboardingView page(bench.services(), {});
        page.resize(480, 600);
        PaintCounter pagePaints;
        // Installed on the application, so it also sees widgets the page creates later, which a
        // walk over the present children would miss.
        qApp->installEventFilter(&pagePaints);
        page.show();
        test::waitUntil([&] { return page.windowHandle() && page.windowHandle()->isExposed(); }, 5000);
        test::spinFor(1500);
        const CpuSpan span = measureFor(kSpanMs / 2, pagePaints);
        qApp->removeEventFilter(&pagePaints);
        std::printf("onboarding window, %s step: %.1f %% of one core (%.1f paints/s)\n", steps[step], span.percent,
                    span.paintsPerSecond);
        // The joined name, such as onboarding-window-cpu-animating-shortcut-step, is a temporary
        // that lives until the call returns, so its c_str stays valid for the call.
        velm::bench::benchAtMost(("onboarding-window-cpu-animating-" + std::string(steps[step]) + "-step").c_str(),
                                 span.percent, "%-of-one-core", 15);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Setting BENCH_REDUCED starts with animations off. windowCpu sets the preference itself, so
    // the variable bears on the three measurements before it. Declared before the bench, the
    // preference outlives everything built from it.
    ScriptedMotionPreference motion(!qEnvironmentVariableIsSet("BENCH_REDUCED"));
    ReducedMotion::shared().setSource(&motion);
    Bench bench;
    std::printf("platform %s\n", qPrintable(QGuiApplication::platformName()));
    if (app.arguments().contains(QStringLiteral("--cpu-only"))) {
        windowCpu(bench, motion);
        return 0;
    }
    // The measurements share one bench, and what one leaves behind is there for the next: key 54,
    // for example, stays held after keyPoll. windowCpu therefore sets the stored progress again
    // itself.
    stepChange(bench);
    keyPoll(bench);
    barsFollowSpeech(bench);
    windowCpu(bench, motion);
    return 0;
}
