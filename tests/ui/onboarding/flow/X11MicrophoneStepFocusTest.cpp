// The microphone step's keyboard focus under a real window manager (Xvfb
// and openbox, started by CTest), driven by keys: the call to action waits,
// disabled, until the microphone is heard, and the keyboard must stay on a
// control the user can reach and come back to "Continue".
#include "ManualDelays.h"
#include "X11Keyboard.h"
#include "audio/RecorderPorts.h"
#include "audio/SafeAudioManager.h"
#include "platform/fake/RecordingSettingsLauncher.h"
#include "platform/fake/ScriptedAudioCapture.h"
#include "platform/fake/ScriptedPermissionProbes.h"
#include "shell/StatusMenuSources.h"
#include "support/EventLoop.h"
#include "support/SkipOrFail.h"
#include "ui/kit/ShowOnAllWorkspaces.h"
#include "ui/modelpickers/VelmoAudioDevicePicker.h"
#include "ui/onboarding/flow/AudioDevicePage.h"
#include "ui/onboarding/flow/OnboardingView.h"
#include "ui/onboarding/kit/OnboardingContinueButton.h"
#include "ui/onboarding/kit/OnboardingKnobs.h"
#include "ui/onboarding/kit/OnboardingSecondaryButton.h"
#include "ui/recording/InputDeviceMenuModel.h"
#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"

#include <QAccessible>
#include <QApplication>
#include <QGuiApplication>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace velm {
namespace {

using test::waitUntil;
using test::X11Keyboard;
using Page = OnboardingSteps::Page;

// Both device fakes and the scripted capture use this one entry, so the id they report is the one
// whose format the capture knows.
const VLAudioDevice kMicrophone{1, QStringLiteral("USB microphone"), QStringLiteral("usb")};

// The active, the default and the only listed device are all the same microphone, and its
// coroutines finish without waiting for anything.
class OneMicrophone final : public RecorderAudioDevices {
public:
    QCoro::Task<std::optional<VLAudioDevice>> activeInputDevice() override
    {
        std::optional<VLAudioDevice> device = kMicrophone;
        co_return device;
    }
    QCoro::Task<std::optional<uint32_t>> defaultInputDevice() override { co_return kMicrophone.id; }
    std::vector<VLAudioDevice> inputDevices() const override { return {kMicrophone}; }
    std::shared_ptr<PlaybackSuppressionToken> beginPlaybackSuppression(PlaybackSuppression) override { return {}; }
};

class OneMicrophoneChoice final : public StatusMenuAudioDevices {
public:
    QString selectedDeviceDisplayName() const override { return kMicrophone.name; }
    std::vector<VLAudioDevice> audioInputDevices() const override { return {kMicrophone}; }
    QString selectedDeviceID() const override { return {}; }
    std::optional<VLAudioDevice> defaultAudioInputDevice() const override { return kMicrophone; }
    QString systemDefaultChoiceLabel() const override { return kMicrophone.name + QStringLiteral(" (Default)"); }
    QString audioDeviceSymbolName(const VLAudioDevice&) const override { return QStringLiteral("mic"); }
    // A choice is ignored: the fake reports the same device before and after.
    void selectDevice(const std::optional<VLAudioDevice>&) override {}
};

/// What a screen reader says the focused control is called.
QString accessibleName(QWidget* widget)
{
    // A missing widget or interface gives an empty name, which the focus checks below count as a
    // control without a name.
    QAccessibleInterface* face = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    return face ? face->text(QAccessible::Name) : QString();
}

class X11MicrophoneStepFocus : public ::testing::Test {
protected:
    X11MicrophoneStepFocus()
    {
        auto scripted = std::make_unique<ScriptedAudioCapture>();
        // The raw pointer is taken before ownership moves into the audio manager. It lets the test
        // feed sound in, and is valid as long as capture lives.
        microphone = scripted.get();
        microphone->setDeviceFormat(kMicrophone.id, {16000, 1});
        microphone->setDefaultDevice(kMicrophone.id);
        capture = std::make_unique<SafeAudioManager>(std::move(scripted));
    }

    void SetUp() override
    {
        // Comes first, so that on another Qt platform the test is skipped instead of failing on
        // the X connection below.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server with a window manager";
        ASSERT_TRUE(keys.isOpen());
        // The window manager may still be starting when the test begins, hence the long wait
        // before giving up.
        if (!waitUntil([&] { return keys.windowManagerRuns(); }, 10000))
            SKIP_OR_FAIL_UNDER_CI("no window manager runs on this X server (openbox, scripts/install-deps)");
    }

    /// The onboarding window at the microphone step, in front with the
    /// keyboard, the microphone allowed or not yet.
    void openStep(bool chooser, bool allowed)
    {
        // Set anew for each window, because an earlier case leaves the microphone granted in the
        // shared probes.
        probes.set({allowed ? MicrophoneAccess::granted : MicrophoneAccess::notDetermined, true, true});
        // Must be stored before the view is built, since it decides the page the view opens at;
        // the check of step() below confirms that this is the microphone step.
        defaults.setValue(QStringLiteral("onboardingProgress"), 2);
        onboarding = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                            Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
        onboarding->setWindowTitle(QStringLiteral("Velmorandine"));
        auto* column = new QVBoxLayout(onboarding.get());
        column->setContentsMargins(0, 0, 0, 0);
        OnboardingServices services{defaults, bus, knobs};
        services.delays = &delays;
        services.permissions = &probes;
        services.settingsLauncher = &launcher;
        services.audioDevices = &devices;
        services.capture = capture.get();
        // Leaving both pointers unset is what makes the step without a chooser.
        if (chooser) {
            services.deviceChoices = &choices;
            services.deviceMenu = &menu;
        }
        // In its window from the start, as the application makes it.
        view = new OnboardingView(services, {}, onboarding.get());
        column->addWidget(view);
        onboarding->resize(480, 620);
        onboarding->move(310, 60);
        onboarding->show();
        onboarding->activateWindow();
        showOnAllWorkspaces(*onboarding);
        // Activation is a request to the window manager and takes effect later. Keys sent before
        // it could go to another window.
        ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == onboarding.get(); }, 10000))
            << "the onboarding never became active";
        ASSERT_TRUE(step());
        const char* const title = allowed ? "Waiting for sound…" : "Allow microphone";
        ASSERT_TRUE(waitUntil([&] { return step()->primaryButton()->title() == title; }));
    }

    // Null as soon as the view shows a page of another type, so code that runs while the view may
    // move on has to check it each time.
    AudioDevicePage* step() const { return qobject_cast<AudioDevicePage*>(view->currentPage()); }

    /// Buffers loud enough to count as heard until the step heard them.
    bool speakUntilHeard()
    {
        // A square wave: ten samples at 0.5, ten at -0.5, repeated. Samples 0 to 9 are positive,
        // 10 to 19 negative, and 20 starts over.
        std::vector<float> block(1600);
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = (i % 20 < 10) ? 0.5f : -0.5f;
        return waitUntil(
            [&] {
                // Delivering inside the polled condition sends another block on each poll, so the
                // sound goes on until the step reports it or the time runs out.
                microphone->deliver(block);
                return step() && step()->heardSignal();
            },
            10000);
    }

    // Used in failure messages, where it is evaluated only once a check has failed, and so names
    // the focus at that moment.
    std::string focusNow() const { return X11Keyboard::describe(QApplication::focusWidget()).toStdString(); }

    X11Keyboard keys;
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    NotificationCenter bus;
    OnboardingKnobs knobs;
    test::ManualDelays delays;
    ScriptedPermissionProbes probes;
    RecordingSettingsLauncher launcher;
    ScriptedAudioCapture* microphone = nullptr;
    std::unique_ptr<SafeAudioManager> capture;
    OneMicrophone devices;
    OneMicrophoneChoice choices;
    InputDeviceMenuModel menu{choices};
    // Declared after the services its view points to, so it is destroyed before them.
    std::unique_ptr<QWidget> onboarding;
    // Owned by the onboarding window through Qt's parent link, so it dangles once that window is
    // reset, until the next openStep.
    OnboardingView* view = nullptr;
};

// "Allow microphone" has the keyboard and the microphone is allowed, or it
// was allowed from the start: while the button waits for sound, disabled,
// the keyboard is on a control of the step that a screen reader names; once
// sound is heard it is on "Continue" (unless the user took it elsewhere),
// and Space goes on.
TEST_F(X11MicrophoneStepFocus, WhileWaitingForSoundTheKeyboardStaysOnTheStepAndComesBackToContinue)
{
    // Where the keyboard should rest while the primary button is disabled. The chooser holds it if
    // there is one, even once Skip is offered, unless the user tabs to Skip. Without a chooser it
    // is on the heading, and moves to Skip when that appears.
    enum class Waiting { chooser, skip, heading };
    struct Case {
        const char* name;
        bool chooser;     // the step shows the microphone chooser
        bool allowed;     // from the start; else by Space on "Allow microphone"
        bool skipOffered; // the 5 s pass before the sound
        bool tabToSkip;   // then the user tabs to "Skip mic test"
        Waiting waitingOn;
    };
    const Case cases[] = {
        {"with the chooser", true, false, false, false, Waiting::chooser},
        {"with the chooser, Skip offered", true, false, true, false, Waiting::chooser},
        {"with the chooser, the user on Skip", true, false, true, true, Waiting::skip},
        {"without a chooser", false, false, false, false, Waiting::heading},
        {"without a chooser, Skip offered", false, false, true, false, Waiting::skip},
        {"allowed from the start, with the chooser", true, true, false, false, Waiting::chooser},
        {"allowed from the start, without a chooser", false, true, false, false, Waiting::heading},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A failed ASSERT inside openStep returns only from there; this wrapper ends the test too,
        // before a page that may not exist is used.
        ASSERT_NO_FATAL_FAILURE(openStep(c.chooser, c.allowed));
        AudioDevicePage* page = step();
        OnboardingContinueButton* primary = page->primaryButton();
        if (!c.allowed) {
            ASSERT_TRUE(keys.tabTo([primary](QWidget* widget) { return widget == primary; }));
            // The grant is in place before the key is pressed, so the request made by "Allow
            // microphone" finds it.
            probes.set({MicrophoneAccess::granted, true, true});
            keys.press(XK_space);
        }
        ASSERT_TRUE(waitUntil([&] { return page->isRecording(); })) << "the microphone test never started";
        ASSERT_EQ(primary->title(), "Waiting for sound…");
        ASSERT_FALSE(primary->isEnabled());

        // Accepts any usable, named control of the step. It is checked before Skip is offered, so
        // a focus lost when the button became disabled shows up here; the exact control is checked
        // further down.
        const auto waitingFocus = [&] {
            QWidget* focus = QApplication::focusWidget();
            return focus && page->isAncestorOf(focus) && focus->isEnabled() && focus->isVisible() &&
                   !accessibleName(focus).isEmpty();
        };
        EXPECT_TRUE(waitUntil(waitingFocus)) << "while waiting the focus is on " << focusNow();
        if (c.skipOffered) {
            // Moves the manual clock, so the case does not take the real seconds.
            delays.advance(AudioDevicePage::kSkipSeconds);
            ASSERT_TRUE(page->skipButton()->isVisible());
        }
        if (c.tabToSkip) {
            ASSERT_TRUE(keys.tabTo([&](QWidget* widget) { return widget == page->skipButton(); }));
        }
        // Reads the focus afresh on each poll, since it may still be moving when the wait begins.
        const auto onWaitingControl = [&] {
            QWidget* focus = QApplication::focusWidget();
            switch (c.waitingOn) {
            case Waiting::chooser: return qobject_cast<VelmoAudioDevicePicker*>(focus) != nullptr;
            case Waiting::skip: return focus == page->skipButton();
            case Waiting::heading: return focus && focus->objectName() == "heading" && !accessibleName(focus).isEmpty();
            }
            // Each enumerator returns above; this gives the lambda a result for any other value.
            return false;
        };
        EXPECT_TRUE(waitUntil(onWaitingControl)) << "while waiting the focus is on " << focusNow();

        ASSERT_TRUE(speakUntilHeard()) << "the step never heard the microphone";
        ASSERT_EQ(primary->title(), "Continue");
        // Expected in all seven cases, including the one where the user had tabbed to Skip.
        EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == primary; }))
            << "after the sound the focus is on " << focusNow();
        // Goes through the X server to whatever has the focus, so it proves that "Continue" really
        // takes the keys and does not merely look focused to Qt.
        keys.press(XK_space);
        EXPECT_TRUE(waitUntil([&] { return view->page() == Page::shortcut; }))
            << "Space after the sound did not continue the step";
        // Closes this window before the next case opens its own; otherwise the old one would still
        // be on top and active while the new one is built. The page and button pointers of this
        // round end with it.
        onboarding.reset();
    }
}

} // namespace
} // namespace velm
