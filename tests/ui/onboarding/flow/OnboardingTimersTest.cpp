// The onboarding window costs no timer while it is minimised or hidden, on
// every step, and its timers run again when it is back.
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
#include "platform/fake/ScriptedPermissionProbes.h"
#include "platform/linux/UnavailableFnComboTap.h"
#include "support/EventLoop.h"
#include "ui/onboarding/flow/OnboardingView.h"
#include "ui/onboarding/kit/OnboardingKnobs.h"
#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"

#include <QApplication>
#include <QMap>
#include <QTimer>
#include <QTimerEvent>
#include <QWindow>

#include <gtest/gtest.h>

namespace velm {
namespace {

// Answers every query with the same single device. Its id 1 is also the id the fixture registers
// as the default of the scripted capture, so the two must change together.
class Devices final : public RecorderAudioDevices {
public:
    QCoro::Task<std::optional<VLAudioDevice>> activeInputDevice() override
    {
        co_return VLAudioDevice{1, QStringLiteral("Test microphone"), QStringLiteral("test")};
    }
    QCoro::Task<std::optional<uint32_t>> defaultInputDevice() override { co_return 1u; }
    std::vector<VLAudioDevice> inputDevices() const override
    {
        return {{1, QStringLiteral("Test microphone"), "test"}};
    }
    std::shared_ptr<PlaybackSuppressionToken> beginPlaybackSuppression(PlaybackSuppression) override { return {}; }
};

/// Counts the timer events of the whole application, by receiver.
class TimerEventCounter final : public QObject {
public:
    // A filter on the application object sees the events of the objects in its thread before they
    // do, so timers deep inside the view are counted without the view exposing them. The
    // application must exist by then.
    TimerEventCounter() { qApp->installEventFilter(this); }
    ~TimerEventCounter() override { qApp->removeEventFilter(this); }
    int total() const { return m_total; }
    /// Timers and animation frames that fired more than once: what polls or
    /// animates. A one-off delay that a change set off (a tooltip's cool-down
    /// when the pointer leaves), or the one frame already due when the window
    /// went away, after which the animation driver stops, is not counted.
    int polling() const
    {
        // Receivers that fired 1, 3 and 2 times give 5 here, while total() gives 6: the single
        // shot is left out whole.
        int count = 0;
        for (const Receiver& receiver : m_receivers) {
            if (receiver.events > 1)
                count += receiver.events;
        }
        return count;
    }
    // Lists the single shots too, so a failure message can name more receivers than polling()
    // counted.
    QString receivers() const
    {
        QStringList names;
        for (const Receiver& receiver : m_receivers)
            names << QStringLiteral("%1 x%2").arg(receiver.name).arg(receiver.events);
        return names.join(QStringLiteral(", "));
    }
    // Starts a new measurement. Call it once the window has reached the state to be measured, or
    // ticks from the change itself are counted.
    void reset()
    {
        m_total = 0;
        m_receivers.clear();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Timer) {
            ++m_total;
            QString name = QString::fromLatin1(watched->metaObject()->className());
            if (!watched->objectName().isEmpty())
                name += QLatin1Char('/') + watched->objectName();
            // The interval and the parent's class tell plain QTimers apart, which otherwise share
            // one name.
            if (auto* t = qobject_cast<QTimer*>(watched))
                name += QStringLiteral(" %1ms").arg(t->interval());
            if (QObject* parent = watched->parent())
                name += QStringLiteral(" in ") + QString::fromLatin1(parent->metaObject()->className());
            // Keyed by address, so two timers of one class are counted apart. The key is not
            // dereferenced later and the name is kept as text, so an object deleted since can
            // still be reported.
            Receiver& receiver = m_receivers[watched];
            receiver.name = name;
            ++receiver.events;
        }
        // The base returns false, which lets the event go on to its receiver: counting does not
        // stop the timers it measures.
        return QObject::eventFilter(watched, event);
    }

private:
    int m_total = 0;
    struct Receiver {
        QString name;
        int events = 0;
    };
    QMap<QObject*, Receiver> m_receivers;
};

// The parameter is the stored step, 0 to 4.
class OnboardingTimersTest : public ::testing::TestWithParam<int> {
protected:
    OnboardingTimersTest()
    {
        auto scripted = std::make_unique<ScriptedAudioCapture>();
        // Taken before the move below, after which `scripted` is empty and the audio manager owns
        // the object.
        microphone = scripted.get();
        microphone->setDeviceFormat(1, {16000, 1});
        microphone->setDefaultDevice(1);
        capture = std::make_unique<SafeAudioManager>(std::move(scripted));
        probes.set({MicrophoneAccess::granted, true, true});
    }
    // Hands out pointers to the fixture's members, so a view built from it must be destroyed
    // before the fixture, as a local of the test body is.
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

    // Declaration order matters from here on: `keyboard` is built from `layout`, and `shortcuts`
    // from `defaults`, `keyboard`, `hotKeys` and `monitor`, so each must come after what it uses.
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    NotificationCenter bus;
    OnboardingKnobs knobs;
    ScriptedPermissionProbes probes;
    RecordingSettingsLauncher launcher;
    Devices devices;
    // Not owned: it points into `capture` and is valid as long as that is.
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

TEST_P(OnboardingTimersTest, NoTimerFiresWhileMinimisedOrHidden)
{
    // Stored before the view is built, because the view picks its page while it is constructed.
    defaults.setValue(QStringLiteral("onboardingProgress"), GetParam());
    OnboardingView view(services(), {});
    view.resize(480, 600);
    TimerEventCounter timers;
    view.show();
    // Proves that the step has a timer at all. Without this the zero counts below would also hold
    // for a step that does nothing.
    ASSERT_TRUE(test::waitUntil([&] { return timers.total() > 0; }, 5000)) << "the step animates or polls when shown";

    view.showMinimized();
    // On a real X server the window manager iconifies it a moment later.
    ASSERT_TRUE(QGuiApplication::platformName() != QLatin1String("xcb") ||
                test::waitUntil([&] { return view.isMinimized() && !view.windowHandle()->isExposed(); }, 5000));
    timers.reset();
    // The length decides what can show as polling: a repeating timer of up to about 400 ms fires
    // twice in 800 ms and is counted, while one of 500 ms may fire once and pass for a one-off.
    test::spinFor(800);
    EXPECT_EQ(timers.polling(), 0) << "minimised: " << timers.receivers().toStdString();

    view.showNormal();
    ASSERT_TRUE(test::waitUntil([&] { return view.windowHandle()->isExposed(); }, 5000));
    // Reset after the window is exposed again, so the event waited for next comes from the
    // restored window. One event is enough here, hence total() and not polling().
    timers.reset();
    EXPECT_TRUE(test::waitUntil([&] { return timers.total() > 0; }, 5000)) << "restored, it runs again";

    // Hidden from the restored state, with its timers running, so this checks hiding by itself and
    // not what minimising had already stopped.
    view.hide();
    ASSERT_TRUE(QGuiApplication::platformName() != QLatin1String("xcb") ||
                test::waitUntil([&] { return !view.windowHandle()->isExposed(); }, 5000));
    timers.reset();
    test::spinFor(800);
    EXPECT_EQ(timers.polling(), 0) << "hidden: " << timers.receivers().toStdString();
}

// Indexed by the parameter, so the array needs a name for every value listed below. GoogleTest
// accepts letters, digits and underscores in these names.
std::string stepName(const ::testing::TestParamInfo<int>& info)
{
    static const char* const names[] = {"welcome", "permissions", "microphone", "shortcut", "setUp"};
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(EveryStep, OnboardingTimersTest, ::testing::Values(0, 1, 2, 3, 4), stepName);

} // namespace
} // namespace velm
