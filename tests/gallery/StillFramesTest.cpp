// Frames drawn by the views that animate on their own, counted as paint
// events over two seconds: none once a view has come to rest, and none while
// its window is hidden even though something in it would move. Like the
// gallery, one table of views, each built as a window of its own.
#include "audio/RecorderPorts.h"
#include "audio/RecordingState.h"
#include "audio/SafeAudioManager.h"
#include "input/KeyboardLayoutManager.h"
#include "input/ShortcutManager.h"
#include "modes/OnboardingToastManager.h"
#include "modes/OnboardingToastStore.h"
#include "platform/fake/RecordingSettingsLauncher.h"
#include "platform/fake/ScriptedAudioCapture.h"
#include "platform/fake/ScriptedGlobalHotKeys.h"
#include "platform/fake/ScriptedGlobalKeyMonitor.h"
#include "platform/fake/ScriptedKeyStateReader.h"
#include "platform/fake/ScriptedKeyboardLayout.h"
#include "platform/fake/ScriptedMotionPreference.h"
#include "platform/fake/ScriptedPermissionProbes.h"
#include "platform/linux/UnavailableFnComboTap.h"
#include "support/EventLoop.h"
#include "ui/announcements/FeatureAnnouncementView.h"
#include "ui/announcements/OnboardingToastOverlay.h"
#include "ui/aurora/AuroraView.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/motion/ReducedMotion.h"
#include "ui/onboarding/flow/AccessibilityPage.h"
#include "ui/onboarding/flow/AudioDevicePage.h"
#include "ui/onboarding/flow/OnboardingServices.h"
#include "ui/onboarding/flow/OnboardingView.h"
#include "ui/onboarding/kit/AuroraEdgeGlow.h"
#include "ui/onboarding/kit/OnboardingKnobs.h"
#include "ui/onboarding/kit/OnboardingMiniPill.h"
#include "ui/onboarding/kit/VelmorandineWordmark.h"
#include "ui/onboarding/practice/OnboardingGlowingKey.h"
#include "ui/onboarding/practice/PcKeyboardLayout.h"
#include "ui/pill/DynamicRecorder.h"
#include "ui/pill/DynamicRecorderPanel.h"
#include "ui/pill/PillFakes.h"
#include "ui/pill/PillView.h"
#include "ui/pill/PillWaveform.h"
#include "ui/pill/RecorderPillState.h"
#include "ui/settings/general/AgentPluginRows.h"
#include "ui/settings/general/ProgressSpinner.h"
#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QEventLoop>
#include <QGraphicsEffect>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <QCoroTask>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

using namespace velm;

namespace {

constexpr int kCountedMs = 2000;

/// Qt timers, counting the steps still to run: a view whose timed steps
/// are all done has nothing left to change by itself.
class WatchedScheduler final : public DelayScheduler {
public:
    std::shared_ptr<Handle> schedule(double seconds, std::function<void()> work) override
    {
        // Shared with the step: a step may outlive the scheduler of one case.
        auto pending = std::make_shared<bool>(true);
        ++*m_pending;
        auto inner = DelayScheduler::qtTimers().schedule(seconds, [count = m_pending, pending, work = std::move(work)] {
            if (std::exchange(*pending, false))
                --*count;
            work();
        });
        return std::make_shared<WatchedHandle>(std::move(inner), std::move(pending), m_pending);
    }
    int pending() const { return *m_pending; }

private:
    class WatchedHandle final : public Handle {
    public:
        WatchedHandle(std::shared_ptr<Handle> inner, std::shared_ptr<bool> pending, std::shared_ptr<int> count)
            : m_inner(std::move(inner)), m_pending(std::move(pending)), m_count(std::move(count))
        {
        }
        void cancel() override
        {
            m_inner->cancel();
            if (std::exchange(*m_pending, false))
                --*m_count;
        }

    private:
        std::shared_ptr<Handle> m_inner;
        std::shared_ptr<bool> m_pending;
        std::shared_ptr<int> m_count;
    };
    std::shared_ptr<int> m_pending = std::make_shared<int>(0);
};

class OneMicrophone final : public RecorderAudioDevices {
public:
    QCoro::Task<std::optional<VLAudioDevice>> activeInputDevice() override
    {
        co_return VLAudioDevice{1, QStringLiteral("USB microphone"), QStringLiteral("usb")};
    }
    QCoro::Task<std::optional<uint32_t>> defaultInputDevice() override { co_return 1u; }
    std::vector<VLAudioDevice> inputDevices() const override { return {{1, QStringLiteral("USB microphone"), "usb"}}; }
    std::shared_ptr<PlaybackSuppressionToken> beginPlaybackSuppression(PlaybackSuppression) override { return {}; }
};

/// What the views are built from; one per case.
struct Rig {
    Rig()
    {
        auto scripted = std::make_unique<ScriptedAudioCapture>();
        scripted->setDeviceFormat(1, {16000, 1});
        scripted->setDefaultDevice(1);
        capture = std::make_unique<SafeAudioManager>(std::move(scripted));
        probes.set({MicrophoneAccess::granted, true, true});
    }
    /// The onboarding window's services, every step's parts on fakes.
    OnboardingServices onboarding()
    {
        OnboardingServices parts{defaults, bus, knobs};
        parts.delays = &scheduler; // the skip offers
        parts.permissions = &probes;
        parts.settingsLauncher = &launcher;
        parts.audioDevices = &devices;
        parts.capture = capture.get();
        parts.shortcuts = &shortcuts;
        parts.keyState = &keys;
        return parts;
    }

    WatchedScheduler scheduler;
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    NotificationCenter bus;
    OnboardingKnobs knobs;
    OnboardingToastStore store{defaults};
    OnboardingToastManager toasts{{defaults, bus, store, [] { return QList<Mode>(); }, {}}};
    ScriptedPermissionProbes probes;
    RecordingSettingsLauncher launcher;
    OneMicrophone devices;
    std::unique_ptr<SafeAudioManager> capture;
    ScriptedKeyboardLayout layout;
    KeyboardLayoutManager keyboard{layout};
    ScriptedGlobalHotKeys hotKeys;
    ScriptedGlobalKeyMonitor monitor;
    ShortcutManager shortcuts{ShortcutManager::Environment{defaults, keyboard, hotKeys, monitor,
                                                           [] { return std::make_unique<UnavailableFnComboTap>(); },
                                                           [] { return 100.0; }, false}};
    ScriptedKeyStateReader keys;
    RecorderPillState pill;
    test::FakeMeeting meeting;
    std::unique_ptr<DynamicRecorder> recorder;
};

/// The recorder pill as the application shows it: its own floating window,
/// handed to the case (the recorder keeps owning it).
std::shared_ptr<QWidget> pillWindow(Rig& rig)
{
    rig.recorder =
        std::make_unique<DynamicRecorder>(DynamicRecorder::Dependencies{rig.pill, rig.meeting, rig.bus, rig.scheduler,
                                                                        [] {
                                                                            return QList<QRectF>{{0, 0, 1440, 875}};
                                                                        },
                                                                        nullptr, nullptr});
    rig.recorder->setUpPanel();
    // The panel stays the recorder's: the case only borrows it.
    return std::shared_ptr<QWidget>(rig.recorder->panel(), [](QWidget*) {});
}

/// Paint events of every widget of one window.
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(QWidget& window) : m_window(window) { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    int paints() const { return m_paints; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == &m_window)
            ++m_paints;
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget& m_window;
    int m_paints = 0;
};

/// Paints over a fixed span of the application's own event loop: a
/// measurement of a state already reached, not a wait for one.
int paintsOver(PaintCounter& counter, int milliseconds)
{
    const int before = counter.paints();
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
    return counter.paints() - before;
}

/// No animation anywhere in the window runs (the display tickers of the
/// auroras and toasts are animations too).
bool noAnimationRuns(const QWidget& window)
{
    const auto animations = window.findChildren<QAbstractAnimation*>();
    return std::none_of(animations.begin(), animations.end(),
                        [](const QAbstractAnimation* a) { return a->state() == QAbstractAnimation::Running; });
}

/// No element of the window is still entering (the entrances draw through
/// an effect, removed when they end; a delayed one has it from the start).
bool entrancesEnded(const QWidget& window)
{
    const auto widgets = window.findChildren<QWidget*>();
    return std::none_of(widgets.begin(), widgets.end(), [](const QWidget* w) { return w->graphicsEffect(); });
}

bool exposed(const QWidget& window)
{
    return window.windowHandle() && window.windowHandle()->isExposed();
}

struct ViewCase {
    const char* name;
    bool reducedMotion;
    std::function<std::shared_ptr<QWidget>(Rig&)> make;
    /// The view's own sign of rest (at rest) or of motion (hidden cases).
    std::function<bool(QWidget&, const Rig&)> reached;
};

void PrintTo(const ViewCase& view, std::ostream* out)
{
    *out << view.name;
}

/// The onboarding window at a step: 0 welcome, 1 permissions, 2 microphone, 3 shortcut.
std::shared_ptr<QWidget> onboardingWindow(Rig& rig, int step)
{
    rig.defaults.setValue(QStringLiteral("onboardingProgress"), step);
    auto view = std::make_unique<OnboardingView>(rig.onboarding(), nullptr);
    view->resize(480, 600);
    return view;
}

std::shared_ptr<QWidget> welcomeWindow(Rig& rig)
{
    return onboardingWindow(rig, 0);
}

AuroraView& auroraOf(QWidget& window)
{
    return *window.findChild<AuroraView*>();
}

/// An onboarding step at rest: its glow paused, its entrances ended and its
/// timed steps (the skip offers) done.
bool stepAtRest(QWidget& window, const Rig& rig)
{
    return !auroraOf(window).isRunning() && entrancesEnded(window) && rig.scheduler.pending() == 0;
}

/// Views at rest: every animation has ended or is paused by its rule.
const ViewCase kAtRest[] = {
    {"aurora-paused", false,
     [](Rig&) {
         auto view = std::make_unique<AuroraView>(nullptr, AuroraView::Backend::processor);
         view->resize(240, 300);
         view->setPaused(true);
         return view;
     },
     [](QWidget& view, const Rig&) { return !static_cast<AuroraView&>(view).isRunning(); }},
    {"edge-glow-reduced-motion", true,
     [](Rig& rig) {
         auto window = std::make_unique<QWidget>();
         window->resize(480, 600);
         auto* glow = new AuroraEdgeGlow(rig.knobs, window.get());
         glow->setGeometry(window->rect());
         return window;
     },
     [](QWidget& window, const Rig&) { return !auroraOf(window).isRunning(); }},
    {"onboarding-welcome-reduced-motion", true, welcomeWindow,
     [](QWidget& window, const Rig&) { return !auroraOf(window).isRunning() && entrancesEnded(window); }},
    {"onboarding-permissions-step-reduced-motion", true, [](Rig& rig) { return onboardingWindow(rig, 1); },
     [](QWidget& window, const Rig& rig) {
         // The probes have been read and every card shows its grant.
         const auto* page = window.findChild<AccessibilityPage*>();
         return page && page->refreshCount() > 0 && page->microphoneGranted() && page->accessibilityGranted() &&
                stepAtRest(window, rig);
     }},
    {"onboarding-microphone-step-reduced-motion-silent", true, [](Rig& rig) { return onboardingWindow(rig, 2); },
     [](QWidget& window, const Rig& rig) {
         // Listening, nothing heard, the skip offered after its delay: every step done.
         const auto* page = window.findChild<AudioDevicePage*>();
         return page && page->isRecording() && page->showsSkip() && stepAtRest(window, rig);
     }},
    {"onboarding-shortcut-step-reduced-motion", true, [](Rig& rig) { return onboardingWindow(rig, 3); },
     [](QWidget& window, const Rig& rig) { return stepAtRest(window, rig); }},
    {"pill-waveform-ready", false,
     [](Rig& rig) {
         rig.pill.setRecordingState(RecordingState::ready);
         return std::make_unique<PillWaveform>(rig.pill);
     },
     [](QWidget& view, const Rig&) { return !static_cast<PillWaveform&>(view).isSampling(); }},
    {"pill-waveform-steady-levels", false,
     [](Rig& rig) {
         // Recording with levels that stay the same: the bars freeze.
         rig.pill.setRecordingState(RecordingState::recording);
         rig.pill.setLevels(std::vector<int>(40, 12));
         return std::make_unique<PillWaveform>(rig.pill);
     },
     [](QWidget& view, const Rig&) {
         // The bars stand at the levels' heights (the view's default 18-point bars).
         auto& bars = static_cast<PillWaveform&>(view);
         const auto samples = PillWaveformBars::samplesFromLevels(std::vector<int>(40, 12), bars.barCount(), 18);
         const auto heights = bars.shownHeights();
         for (std::size_t i = 0; i < heights.size(); ++i) {
             if (heights[i] != PillWaveformBars::barHeight(int(i), samples[i], int(samples.size()), 18))
                 return false;
         }
         return !heights.empty();
     }},
    {"onboarding-mini-pill-idle", false, [](Rig&) { return std::make_unique<OnboardingMiniPill>(); },
     [](QWidget&, const Rig&) { return true; }},
    {"wordmark-after-its-glyph-cycles", false,
     [](Rig& rig) {
         auto mark = std::make_unique<VelmorandineWordmark>(
             rig.knobs, WordmarkSpec{QStringLiteral("Velmorandine"), 4, 56.0, true, true}, nullptr, &rig.scheduler);
         mark->resize(mark->sizeHint());
         return mark;
     },
     [](QWidget&, const Rig& rig) { return rig.scheduler.pending() == 0; }},
    {"onboarding-shortcut-key-up", false,
     [](Rig& rig) {
         // A key of the chosen shortcut, shown and up: its glow is dark.
         auto key = std::make_unique<OnboardingGlowingKey>(
             rig.knobs, *PcKeyboardLayout::keySpec(PcKeyboardLayout::kRightSuper), 68);
         key->setShown(true);
         return key;
     },
     [](QWidget& key, const Rig&) { return !static_cast<OnboardingGlowingKey&>(key).aurora().isRunning(); }},
    {"pill-idle", false, pillWindow,
     [](QWidget& window, const Rig& rig) {
         const auto* pill = window.findChild<PillView*>();
         return pill && pill->capsuleRect() == pill->targetCapsuleRect() &&
                !pill->findChild<PillWaveform*>()->isSampling() && rig.scheduler.pending() == 0;
     }},
    {"onboarding-toasts", false,
     [](Rig& rig) {
         auto overlay = std::make_unique<OnboardingToastOverlay>(OnboardingToastItem::modesToasts(), rig.toasts,
                                                                 nullptr, nullptr, &rig.scheduler);
         overlay->resize(400, overlay->heightForWidth(400));
         return overlay;
     },
     [](QWidget& view, const Rig& rig) {
         return static_cast<OnboardingToastOverlay&>(view).liveCard() != nullptr && rig.scheduler.pending() == 0;
     }},
    {"announcement-copy-revealed", false,
     [](Rig& rig) {
         // Copy only: a playing video is motion of its own.
         FeatureAnnouncement record;
         record.id = QStringLiteral("still");
         record.title = QStringLiteral("Meet K4, our fastest voice model");
         record.message = QStringLiteral("Dictate with sharper accuracy and lower latency.");
         record.buttonTitle = QStringLiteral("Switch to K4");
         return std::make_unique<FeatureAnnouncementView>(
             record, [] { return std::optional<FeatureAnnouncement::Confirmation>(); },
             FeatureAnnouncementView::Setup{QDir(), &rig.scheduler, {}});
     },
     [](QWidget& view, const Rig& rig) {
         // The copy has been revealed after its delay and its fades have ended.
         return static_cast<FeatureAnnouncementView&>(view).copyVisible() && rig.scheduler.pending() == 0;
     }},
};

/// Views that move on their own while shown.
const ViewCase kMoving[] = {
    {"aurora-drifting", false,
     [](Rig&) {
         auto view = std::make_unique<AuroraView>(nullptr, AuroraView::Backend::processor);
         view->resize(240, 300);
         return view;
     },
     [](QWidget& view, const Rig&) { return static_cast<AuroraView&>(view).framesDrawn() > 2; }},
    {"onboarding-shortcut-step", false, [](Rig& rig) { return onboardingWindow(rig, 3); },
     [](QWidget& window, const Rig&) { return auroraOf(window).framesDrawn() > 2; }},
    {"onboarding-welcome", false, welcomeWindow,
     [](QWidget& window, const Rig&) { return auroraOf(window).framesDrawn() > 2; }},
    {"pill-waveform-engine-working", false,
     [](Rig& rig) {
         rig.pill.setRecordingState(RecordingState::initializing);
         return std::make_unique<PillWaveform>(rig.pill);
     },
     [](QWidget& view, const Rig&) {
         const auto heights = static_cast<PillWaveform&>(view).shownHeights();
         return !heights.empty() && heights.front() > 1;
     }},
    {"onboarding-shortcut-key-held", false,
     [](Rig& rig) {
         auto key = std::make_unique<OnboardingGlowingKey>(
             rig.knobs, *PcKeyboardLayout::keySpec(PcKeyboardLayout::kRightSuper), 68);
         key->setShown(true);
         key->setHeld(true);
         return key;
     },
     [](QWidget& key, const Rig&) { return static_cast<OnboardingGlowingKey&>(key).aurora().framesDrawn() > 2; }},
    {"pill-engine-working", false,
     [](Rig& rig) {
         rig.pill.setRecordingState(RecordingState::initializing);
         return pillWindow(rig);
     },
     [](QWidget& window, const Rig&) {
         const auto* bars = window.findChild<PillWaveform*>();
         return bars && bars->isVisible() && bars->isSampling();
     }},
    {"progress-spinner", false, [](Rig&) { return std::make_unique<ProgressSpinner>(24); },
     [](QWidget& view, const Rig&) { return static_cast<ProgressSpinner&>(view).rotation() > 0; }},
    {"agent-install-spinner", false, [](Rig&) { return std::make_unique<AgentInstallSpinner>(); },
     [](QWidget& view, const Rig&) { return static_cast<AgentInstallSpinner&>(view).rotation() > 0; }},
};

class StillFrames : public ::testing::TestWithParam<ViewCase> {
protected:
    void SetUp() override
    {
        m_motion.setAnimationsEnabled(!GetParam().reducedMotion);
        ReducedMotion::shared().setSource(&m_motion);
    }
    void TearDown() override { ReducedMotion::shared().setSource(nullptr); }

    ScriptedMotionPreference m_motion;
    Rig m_rig;
};

class HiddenFrames : public StillFrames {};

std::string caseName(const ::testing::TestParamInfo<ViewCase>& info)
{
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

} // namespace

TEST_P(StillFrames, NoFramesOnceAtRest)
{
    const ViewCase& view = GetParam();
    const std::shared_ptr<QWidget> window = view.make(m_rig);
    PaintCounter counter(*window);
    window->show();
    ASSERT_TRUE(test::waitUntil([&] { return exposed(*window) && counter.paints() > 0; }));
    ASSERT_TRUE(test::waitUntil([&] { return view.reached(*window, m_rig) && noAnimationRuns(*window); }, 10000))
        << view.name << " never came to rest";
    // What the last animation step asked for is painted before counting.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(paintsOver(counter, kCountedMs), 0) << view.name << ": frames drawn while nothing moves";
}

INSTANTIATE_TEST_SUITE_P(Views, StillFrames, ::testing::ValuesIn(kAtRest), caseName);

TEST_P(HiddenFrames, NoFramesWhileHidden)
{
    const ViewCase& view = GetParam();
    const std::shared_ptr<QWidget> window = view.make(m_rig);
    PaintCounter counter(*window);
    window->show();
    ASSERT_TRUE(test::waitUntil([&] {
        return exposed(*window) && view.reached(*window, m_rig) && counter.paints() > 1;
    })) << view.name
        << " should move while shown";
    window->hide();
    ASSERT_TRUE(test::waitUntil([&] { return noAnimationRuns(*window); })) << view.name << " still animates hidden";
    EXPECT_EQ(paintsOver(counter, kCountedMs), 0) << view.name << ": frames drawn while hidden";
    // Shown again it moves again.
    const int before = counter.paints();
    window->show();
    EXPECT_TRUE(test::waitUntil([&] { return counter.paints() > before + 1; })) << view.name;
}

INSTANTIATE_TEST_SUITE_P(Views, HiddenFrames, ::testing::ValuesIn(kMoving), caseName);
