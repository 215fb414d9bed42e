/*
 * Drives the permission, microphone and shortcut pages against scripted services and checks what
 * they show, save and release. A fixture owns the fakes and hands a page pointers to them, so a
 * page must go before its fixture. Two kinds of time are at work: scheduled delays pass when a
 * test calls advance, while probes, signals and work on other threads need the real event loop
 * through waitUntil or spinFor. Where a result is checked without waiting, the page has to deliver
 * it within the call.
 */
#include "ManualDelays.h"
#include "audio/RecorderPorts.h"
#include "audio/SafeAudioManager.h"
#include "input/KeyboardLayoutManager.h"
#include "input/ShortcutManager.h"
#include "platform/fake/RecordingSettingsLauncher.h"
#include "platform/fake/ScriptedAudioCapture.h"
#include "platform/fake/ScriptedGlobalHotKeys.h"
#include "platform/fake/ScriptedGlobalKeyMonitor.h"
#include "platform/fake/ScriptedInputVolume.h"
#include "platform/fake/ScriptedKeyStateReader.h"
#include "platform/fake/ScriptedKeyboardLayout.h"
#include "platform/fake/ScriptedPermissionProbes.h"
#include "platform/linux/UnavailableFnComboTap.h"
#include "support/EventLoop.h"
#include "ui/onboarding/flow/AccessibilityPage.h"
#include "ui/onboarding/flow/AudioDevicePage.h"
#include "ui/onboarding/flow/MicrophoneVolumeGuard.h"
#include "ui/onboarding/flow/OnboardingShortcutKey.h"
#include "ui/onboarding/flow/OnboardingShortcutPage.h"
#include "ui/onboarding/kit/OnboardingContinueButton.h"
#include "ui/onboarding/kit/OnboardingKnobs.h"
#include "ui/onboarding/kit/OnboardingPermissionCard.h"
#include "ui/onboarding/kit/OnboardingSecondaryButton.h"
#include "ui/onboarding/kit/OnboardingSmallButton.h"
#include "ui/onboarding/practice/PcKeyboardLayout.h"
#include "ui/onboarding/practice/PcKeyboardView.h"
#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"

#include <QCoroTask>
#include <QGraphicsView>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

namespace velm {
namespace {

using test::ManualDelays;
using test::spinFor;
using test::waitUntil;
using Trailing = OnboardingPermissionRow::Trailing;

// Holds the services shared by the page tests. A page is a local of its test, so it is destroyed
// before these members.
struct PageFixture : ::testing::Test {
    OnboardingServices services()
    {
        OnboardingServices parts{defaults, bus, knobs};
        // Page delays run on the hand-moved clock: five seconds pass in one call, and none pass by
        // themselves.
        parts.delays = &delays;
        parts.permissions = &probes;
        parts.settingsLauncher = &launcher;
        return parts;
    }
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    NotificationCenter bus;
    OnboardingKnobs knobs;
    ManualDelays delays;
    ScriptedPermissionProbes probes;
    RecordingSettingsLauncher launcher;
};

// ---- Permissions ----

using PermissionsPageTest = PageFixture;

TEST_F(PermissionsPageTest, CardsFollowTheProbesWithinOnePoll)
{
    struct Case {
        PermissionSnapshot snapshot;
        Trailing microphone, accessibility, systemAudio;
    };
    // Between them the rows take the microphone through its three states and the other two
    // permissions through on and off. A refused microphone gets the settings button, while one not
    // yet asked for gets "Allow".
    const Case cases[] = {
        {{MicrophoneAccess::notDetermined, false, false},
         Trailing::allowButton,
         Trailing::allowButton,
         Trailing::allowButton},
        {{MicrophoneAccess::granted, false, true}, Trailing::seal, Trailing::allowButton, Trailing::seal},
        {{MicrophoneAccess::denied, true, false}, Trailing::openSettingsButton, Trailing::seal, Trailing::allowButton},
        {{MicrophoneAccess::granted, true, true}, Trailing::seal, Trailing::seal, Trailing::seal},
    };
    AccessibilityPage page(services(), {});
    page.show();
    for (const Case& c : cases) {
        probes.set(c.snapshot);
        // Two refreshes are awaited, not one: a probe already under way when the snapshot changed
        // may still bring the old answer. The second one must have started after the change.
        const int before = page.refreshCount();
        // The change shows within one poll (0.5 s) plus the probe's own time.
        ASSERT_TRUE(waitUntil([&] { return page.refreshCount() > before + 1; }, 1500));
        EXPECT_EQ(page.card(0)->row().trailing(), c.microphone);
        EXPECT_EQ(page.card(1)->row().trailing(), c.accessibility);
        EXPECT_EQ(page.card(2)->row().trailing(), c.systemAudio);
        // Gives a button that was just swapped in time to be laid out and shown.
        spinFor(30);
        for (int index = 0; index < 3; ++index) {
            // A card may have no button, in which case the pointer is null and there is nothing to
            // check.
            if (OnboardingSmallButton* button = page.card(index)->button()) {
                EXPECT_TRUE(button->isVisible()) << "card " << index;
            }
        }
    }
}

TEST_F(PermissionsPageTest, ContinueWithMissingPermissionsAsksFirst)
{
    int completed = 0;
    // The microphone alone is granted, so the missing accessibility is what brings up the
    // question.
    probes.set({MicrophoneAccess::granted, false, false});
    AccessibilityPage page(services(), [&] { ++completed; });
    page.show();
    ASSERT_TRUE(waitUntil([&] { return page.refreshCount() > 0; }));
    page.continueTapped();
    // Stops the test here if there is no alert, because the next lines use the pointer.
    ASSERT_TRUE(page.alert());
    EXPECT_EQ(page.alert()->windowTitle(), "Permissions Required");
    page.alert()->findChild<QPushButton*>("goBack")->click();
    // The answer is handled in the event loop; after it the alert must be gone and the page still
    // there, not completed.
    spinFor(20);
    EXPECT_EQ(completed, 0);
    EXPECT_FALSE(page.alert());
    page.continueTapped();
    page.alert()->findChild<QPushButton*>("continueAnyway")->click();
    spinFor(20);
    EXPECT_EQ(completed, 1);

    probes.set({MicrophoneAccess::granted, true, false}); // system audio never matters
    ASSERT_TRUE(waitUntil([&] { return page.accessibilityGranted(); }, 1500));
    page.continueTapped();
    // Checked without a turn of the loop: with nothing to ask, the completion is called from
    // within continueTapped.
    EXPECT_EQ(completed, 2);
    EXPECT_FALSE(page.alert());
}

TEST_F(PermissionsPageTest, ButtonsProbeSwitchOnAndOpenTheDesktopSettings)
{
    probes.set({MicrophoneAccess::notDetermined, false, false});
    AccessibilityPage page(services(), {});
    page.show();
    ASSERT_TRUE(waitUntil([&] { return page.refreshCount() > 0; }));
    // Microphone: "Allow" looks again; no microphone then counts as refused.
    page.requestMicrophonePermission();
    // The probe goes on answering notDetermined; it is the user's request that turns this into a
    // refusal. The cards test shows the same answer without a request, and there the row keeps
    // "Allow".
    ASSERT_TRUE(waitUntil([&] { return page.microphoneDenied(); }, 1500));
    EXPECT_EQ(launcher.opened, QList<DesktopSettingsLauncher::Panel>{DesktopSettingsLauncher::Panel::sound});
    EXPECT_EQ(page.card(0)->row().trailing(), Trailing::openSettingsButton);
    // Accessibility: the first press switches the layer on, later ones open its settings.
    page.requestAccessibilityPermission();
    ASSERT_TRUE(waitUntil([&] { return page.accessibilityGranted(); }, 1500));
    EXPECT_EQ(probes.enableCalls, 1);
    // The layer reads as off again although it was switched on before. The page has used its one
    // attempt, so the count of enable calls must stay at 1 and the settings open instead.
    probes.accessibilityMissing = true;
    probes.set({MicrophoneAccess::notDetermined, false, false});
    page.requestAccessibilityPermission();
    EXPECT_EQ(probes.enableCalls, 1);
    EXPECT_EQ(launcher.opened.last(), DesktopSettingsLauncher::Panel::accessibility);
    // System audio: nothing to ask; without the monitor its settings open.
    page.requestSystemAudioPermission();
    // The last entry was the accessibility panel, so finding sound here proves that a new opening
    // took place.
    EXPECT_EQ(launcher.opened.last(), DesktopSettingsLauncher::Panel::sound);
    EXPECT_TRUE(page.systemAudioDenied());
}

TEST_F(PermissionsPageTest, ARefusalSaysWhyAndWithoutASettingsProgramAllowLooksAgain)
{
    // The launcher now fails to open anything, as on a desktop without a settings program or
    // mixer.
    launcher.installed = false;
    probes.set({MicrophoneAccess::notDetermined, true, false});
    AccessibilityPage page(services(), {});
    page.show();
    ASSERT_TRUE(waitUntil([&] { return page.refreshCount() > 0; }));
    page.requestMicrophonePermission();
    ASSERT_TRUE(waitUntil([&] { return page.microphoneDenied(); }, 1500));
    // Nothing could be opened: the row says what is wrong and keeps a button that does something.
    EXPECT_EQ(page.card(0)->row().detail, "No microphone found: connect one");
    // The refused microphone in the cards test gets the settings button; here that button would do
    // nothing, so "Allow" stays.
    EXPECT_EQ(page.card(0)->row().trailing(), Trailing::allowButton);
    // The number of attempts so far. Once the microphone is there, asking again must find it
    // without another try at the settings.
    const qsizetype attempts = launcher.opened.size();
    probes.set({MicrophoneAccess::granted, true, false});
    page.requestMicrophonePermission();
    ASSERT_TRUE(waitUntil([&] { return page.microphoneGranted(); }, 1500));
    EXPECT_EQ(launcher.opened.size(), attempts);
    EXPECT_EQ(page.card(0)->row().trailing(), Trailing::seal);
    EXPECT_EQ(page.card(0)->row().detail, "Record your voice while you dictate");
}

// ---- Microphone level ----

TEST(MicrophoneVolumeGuardTest, RaisesOnlyTheTestedDeviceAndRestoresUnlessTheUserChangedIt)
{
    // The two devices start at different levels, neither of them full, so a raise, a restore and a
    // mix-up between them each show as a different number.
    ScriptedInputVolume volume;
    volume.place("usb", 0.4f);
    volume.place("default", 0.6f);
    {
        // Each block has a guard of its own, while the volumes carry over from block to block.
        MicrophoneVolumeGuard guard(volume);
        guard.raise("usb");
        EXPECT_FLOAT_EQ(*volume.volume("usb"), 1.0f);
        EXPECT_FLOAT_EQ(*volume.volume("default"), 0.6f) << "the default device is not the one under test";
        guard.restore();
        EXPECT_FLOAT_EQ(*volume.volume("usb"), 0.4f);
    }
    {
        MicrophoneVolumeGuard guard(volume);
        guard.raise("usb");
        volume.setVolume("usb", 0.7f); // the user set a level meanwhile
        // The level is no longer the 1.0 that the guard had set, so restoring leaves the user's
        // 0.7 alone.
        guard.restore();
        EXPECT_FLOAT_EQ(*volume.volume("usb"), 0.7f);
    }
    {
        MicrophoneVolumeGuard guard(volume);
        // The level to go back to is now 0.7, left by the block above, and not the 0.4 from the
        // start.
        guard.raise("usb");
        guard.raise("default"); // another device: the first gets its level back
        EXPECT_FLOAT_EQ(*volume.volume("usb"), 0.7f);
        EXPECT_FLOAT_EQ(*volume.volume("default"), 1.0f);
        // No such device was placed. The one raised before still gets its 0.6 back, and the guard
        // is left holding nothing.
        guard.raise("gone");
        EXPECT_FLOAT_EQ(*volume.volume("default"), 0.6f);
        EXPECT_TRUE(guard.raisedDevice().isEmpty());
    }
}

// ---- Audio device page ----

class ScriptedRecorderDevices final : public RecorderAudioDevices {
public:
    QCoro::Task<std::optional<VLAudioDevice>> activeInputDevice() override
    {
        // GCC 12 moves a member named in co_return: hand out a copy.
        std::optional<VLAudioDevice> current = device;
        co_return current;
    }
    QCoro::Task<std::optional<uint32_t>> defaultInputDevice() override
    {
        if (!device)
            co_return std::nullopt;
        co_return device->id;
    }
    std::vector<VLAudioDevice> inputDevices() const override
    {
        return device ? std::vector<VLAudioDevice>{*device} : std::vector<VLAudioDevice>{};
    }
    std::shared_ptr<PlaybackSuppressionToken> beginPlaybackSuppression(PlaybackSuppression) override { return {}; }
    // Resetting this value makes all three queries answer that there is no microphone. The number
    // 1 is the one the fixture gives the capture a format for, and "usb" is the name its level is
    // stored under.
    std::optional<VLAudioDevice> device = VLAudioDevice{1, "USB microphone", "usb"};
};

// Adds a microphone that delivers what the test hands it. The capture manager owns the scripted
// capture, and the plain pointer kept beside it is good for as long as that manager lives.
struct AudioPageTest : PageFixture {
    AudioPageTest()
    {
        auto scripted = std::make_unique<ScriptedAudioCapture>();
        microphone = scripted.get();
        microphone->setDeviceFormat(1, {16000, 1});
        microphone->setDefaultDevice(1);
        capture = std::make_unique<SafeAudioManager>(std::move(scripted));
        // Well below full, so the raise to 1.0 and the return to 0.3 cannot be confused.
        volume.place("usb", 0.3f);
        probes.set({MicrophoneAccess::granted, true, true});
    }
    OnboardingServices audioServices()
    {
        OnboardingServices parts = services();
        parts.audioDevices = &devices;
        parts.capture = capture.get();
        parts.inputVolume = &volume;
        return parts;
    }
    /// One buffer at `amplitude`, through the tap to the page.
    void speak(float amplitude)
    {
        // A square wave, ten samples up and ten down, or 800 Hz at 16000 samples a second. Its
        // peak and its effective level are both exactly the amplitude, so the loudness does not
        // depend on where a buffer begins.
        std::vector<float> block(1600);
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = (i % 20 < 10) ? amplitude : -amplitude;
        microphone->deliver(block);
    }
    ScriptedAudioCapture* microphone = nullptr;
    std::unique_ptr<SafeAudioManager> capture;
    ScriptedRecorderDevices devices;
    ScriptedInputVolume volume;
};

TEST_F(AudioPageTest, SpeechEnablesContinueAndAStalledMicrophoneChangesNothing)
{
    AudioDevicePage page(audioServices(), {}, {});
    page.show();
    ASSERT_TRUE(waitUntil([&] { return page.isRecording(); })) << "the tap was not registered";
    EXPECT_EQ(page.primaryButton()->title(), "Waiting for sound…");
    EXPECT_FALSE(page.primaryButton()->isEnabled());
    // Awaited separately, because recording may have begun before the level is raised.
    ASSERT_TRUE(waitUntil([&] { return volume.volume("usb") == 1.0f; })) << "the tested device was not raised";

    // Firing the level update by hand with no buffer there must not count as a signal.
    page.refreshLevels(); // nothing delivered yet
    EXPECT_FALSE(page.heardSignal());
    // Speaks anew in each pass, since a single buffer is not enough to open "Continue"; the speech
    // envelope has to climb over several.
    ASSERT_TRUE(waitUntil([&] {
        speak(0.5f);
        spinFor(10);
        page.refreshLevels();
        return page.heardSignal();
    }));
    EXPECT_TRUE(page.primaryButton()->isEnabled());
    EXPECT_EQ(page.primaryButton()->title(), "Continue");

    // No new buffer since the last firing: the bars stay where they are.
    const std::vector<int> levels = page.audioLevels();
    // Five firings without a buffer between them; a page that worked through the last buffer again
    // would move the bars.
    for (int firing = 0; firing < 5; ++firing)
        page.refreshLevels();
    EXPECT_EQ(page.audioLevels(), levels);
}

TEST_F(AudioPageTest, OneBufferThenAStalledMicrophoneNeverCountsAsHeard)
{
    AudioDevicePage page(audioServices(), {}, {});
    page.show();
    ASSERT_TRUE(waitUntil([&] { return page.isRecording(); }));
    // One loud buffer lifts the speech envelope to 0.3: a level of 30, which keeps waiting.
    speak(0.9f);
    // The loop refreshes but delivers nothing more: it waits for the one buffer to come through
    // the tap.
    ASSERT_TRUE(waitUntil([&] {
        page.refreshLevels();
        return *std::max_element(page.audioLevels().begin(), page.audioLevels().end()) > 0;
    }));
    // At most 30 shows that the buffer was taken in once, even if the page's own timer fired in
    // the meantime.
    EXPECT_LE(*std::max_element(page.audioLevels().begin(), page.audioLevels().end()), 30);
    EXPECT_FALSE(page.heardSignal());
    // The microphone stalls: normalising that buffer again would keep raising
    // the envelope until "Continue" opened on stale audio.
    for (int firing = 0; firing < 50; ++firing)
        page.refreshLevels();
    EXPECT_FALSE(page.heardSignal());
    EXPECT_FALSE(page.primaryButton()->isEnabled());
}

TEST_F(AudioPageTest, SkipIsOfferedAfterFiveSecondsAndADeviceChangeRestarts)
{
    AudioDevicePage page(audioServices(), {}, {});
    page.show();
    ASSERT_TRUE(waitUntil([&] { return page.hasPermission(); }));
    // Just short of the five seconds, and then exactly on them, so both sides of the limit are
    // checked.
    delays.advance(4.9);
    EXPECT_FALSE(page.showsSkip());
    delays.advance(0.1);
    EXPECT_TRUE(page.showsSkip());
    // Asks whether the button would show if the page did, which does not depend on the state of
    // the window itself.
    EXPECT_TRUE(page.skipButton()->isVisibleTo(&page));

    // Written like a choice made elsewhere in the program. The restart happens within this call:
    // the next line finds the skip gone without turning the loop.
    defaults.setValue("selectedDeviceID", "usb");
    EXPECT_FALSE(page.showsSkip()) << "a device change starts the delay again";
    ASSERT_TRUE(waitUntil([&] { return page.isRecording(); }));
    // For a moment the old tap and the new one may both be registered, so the count is awaited and
    // not read once.
    EXPECT_TRUE(waitUntil([&] { return capture->tapCount() == 1; })) << "only the later test's tap stays";
    delays.advance(5);
    EXPECT_TRUE(page.showsSkip());
}

TEST_F(AudioPageTest, LeavingRemovesTheTapAndRestoresTheLevel)
{
    {
        AudioDevicePage page(audioServices(), {}, {});
        page.show();
        ASSERT_TRUE(waitUntil([&] { return page.isRecording(); }));
        page.hide();
        // The page stops recording within hide. The removal of its tap may take longer and is
        // awaited further down.
        EXPECT_FALSE(page.isRecording());
    }
    EXPECT_TRUE(waitUntil([&] { return capture->tapCount() == 0; }));
    // Read without waiting: by the time the page is destroyed, the level must be back.
    EXPECT_FLOAT_EQ(*volume.volume("usb"), 0.3f);
}

TEST_F(AudioPageTest, ARegistrationThatArrivesAfterLeavingIsUndone)
{
    // Holds the capture in the middle of a registration, so the test can leave the page at exactly
    // that point.
    microphone->holdBuilds(true);
    {
        AudioDevicePage page(audioServices(), {}, {});
        page.show();
        ASSERT_TRUE(waitUntil([&] { return microphone->isBuildWaiting(); }));
        page.hide();
        // Let go after the page was hidden but while it still exists: the registration completes
        // late, and the page has to take it back itself.
        microphone->holdBuilds(false);
        spinFor(50);
    }
    EXPECT_TRUE(waitUntil([&] { return capture->tapCount() == 0; }));
}

TEST_F(AudioPageTest, WithoutAMicrophoneThePageWaitsAndOffersTheSkip)
{
    devices.device.reset();
    AudioDevicePage page(audioServices(), {}, {});
    // Attached before the page is shown, so a failure reported at once is not missed.
    QSignalSpy failed(&page, &AudioDevicePage::testFailed);
    page.show();
    // The window becoming active may ask once more; each answer is a failure.
    ASSERT_TRUE(waitUntil([&] { return failed.count() >= 1; }));
    EXPECT_FALSE(page.isRecording());
    // The delay for the skip runs although no test could start, so a user without a microphone is
    // not stuck here.
    delays.advance(5);
    EXPECT_TRUE(page.showsSkip());
}

/// Probes that take a while, as a desktop's portal may, counting the calls
/// still running.
class SlowPermissionProbes final : public PermissionProbes {
public:
    PermissionSnapshot probe() override
    {
        ++running;
        // Long enough for the test to catch a probe in the middle and destroy the page during it.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        --running;
        return {MicrophoneAccess::granted, true, true};
    }
    bool enableAccessibility() override { return true; }
    // Atomic because probes count on another thread while the test reads the value from its own.
    std::atomic<int> running{0};
};

// The services a page is given outlive the page, not its work on other
// threads: once the page is gone, nothing of it calls them any more.
TEST_F(AudioPageTest, AGonePageLeavesNoProbeOrTapRemovalRunning)
{
    {
        // Declared before the page and so still alive when the page goes, whatever the outcome.
        SlowPermissionProbes slow;
        OnboardingServices parts = audioServices();
        parts.permissions = &slow;
        auto page = std::make_unique<AudioDevicePage>(parts, std::function<void()>{}, std::function<void()>{});
        page->show();
        ASSERT_TRUE(waitUntil([&] { return slow.running > 0; }));
        // Destroying the page has to wait for the running probe, up to the 200 ms it takes. The
        // count is read straight afterwards, with no turn of the loop that could hide a late end.
        page.reset();
        EXPECT_EQ(slow.running, 0) << "a probe still runs on a service the page no longer vouches for";
    }
    {
        AudioDevicePage page(audioServices(), {}, {});
        page.show();
        ASSERT_TRUE(waitUntil([&] { return page.isRecording(); })) << "the tap was not registered";
        // Makes sure the microphone did run; otherwise finding it stopped below would prove
        // nothing.
        ASSERT_TRUE(microphone->isRunning());
    }
    // Read without waiting, unlike the tap counts in the tests above: the destructor itself must
    // have seen the removal through.
    EXPECT_FALSE(microphone->isRunning()) << "the tap's removal outlived the page";
}

TEST_F(AudioPageTest, WithoutPermissionTheButtonOpensTheSoundSettings)
{
    probes.set({MicrophoneAccess::denied, true, true});
    AudioDevicePage page(audioServices(), {}, {});
    page.show();
    // There is no event to wait for when nothing should happen, so the page simply gets time to
    // ask its probes.
    spinFor(100);
    EXPECT_FALSE(page.hasPermission());
    EXPECT_EQ(page.primaryButton()->title(), "Allow microphone");
    page.primaryButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !launcher.opened.isEmpty(); }));
    EXPECT_EQ(launcher.opened.first(), DesktopSettingsLauncher::Panel::sound);
    EXPECT_FALSE(page.isRecording());
}

TEST(AudioPageBucketsTest, PairsOfLevelsBecomeBars)
{
    std::vector<int> levels(192, 0);
    levels[0] = 100;
    levels[3] = 50;
    levels[191] = 31;
    // 192 levels from 0 to 100 go into 96 bars 40 high, two levels to a bar, and the higher one
    // counts. Level 3 is the second of pair 1: 50 becomes 20. Level 191 ends the last pair: 31
    // gives 12.4, cut to 12.
    const std::vector<int> bars = AudioDevicePage::bucketPeaks(levels, 96, 40);
    ASSERT_EQ(bars.size(), 96u);
    EXPECT_EQ(bars[0], 40);
    EXPECT_EQ(bars[1], 20);
    EXPECT_EQ(bars[95], 12);
}

// ---- Shortcut page ----

struct ShortcutPageTest : PageFixture {
    OnboardingServices shortcutServices()
    {
        OnboardingServices parts = services();
        parts.shortcuts = &shortcuts;
        parts.keyState = &keys;
        return parts;
    }
    // Looked up afresh at each call and null until a shortcut is saved. The tests wait for it to
    // appear before they go on, since the page saves its default on arrival.
    const VLKeyboardShortcut* pushToTalk() const { return OnboardingShortcutKey::pushToTalk(shortcuts); }

    ScriptedKeyboardLayout layout;
    KeyboardLayoutManager keyboard{layout};
    ScriptedGlobalHotKeys hotKeys;
    ScriptedGlobalKeyMonitor monitor;
    // Built from the members above it, which therefore have to be declared first.
    ShortcutManager shortcuts{ShortcutManager::Environment{defaults, keyboard, hotKeys, monitor,
                                                           [] { return std::make_unique<UnavailableFnComboTap>(); },
                                                           [] { return 100.0; }, false}};
    ScriptedKeyStateReader keys;
};

TEST_F(ShortcutPageTest, ArrivalSavesTheRightSuperDefaultAndHoldingHalfASecondPasses)
{
    OnboardingShortcutPage page(shortcutServices(), {});
    page.show();
    ASSERT_TRUE(waitUntil([&] { return pushToTalk() != nullptr; }));
    EXPECT_EQ(pushToTalk()->carbonKeyCode, 54);
    EXPECT_EQ(pushToTalk()->carbonModifiers, 256);
    EXPECT_EQ(page.heading(), "Right Super is your dictation shortcut.\nPress and hold it.");
    EXPECT_FALSE(page.continueButton()->isEnabled());

    keys.held = {54};
    // The poll sees the key go down and starts the half second. The release after 0.4 s ends it,
    // so moving on to 0.6 s after the press must not pass.
    page.pollHeldKeys();
    delays.advance(0.4);
    keys.held.clear();
    page.pollHeldKeys();
    delays.advance(0.2);
    EXPECT_FALSE(page.passed()) << "released after 0.4 s";

    keys.held = {54};
    page.pollHeldKeys();
    // A new press counts from zero: the 0.4 s of the first try are not added, and exactly 0.5 s is
    // enough.
    delays.advance(0.5);
    EXPECT_TRUE(page.passed());
    keys.held.clear();
    page.pollHeldKeys();
    EXPECT_TRUE(page.passed()) << "stays passed after the release";
    EXPECT_TRUE(page.continueButton()->isEnabled());
}

TEST_F(ShortcutPageTest, KeysWithoutADrawnKeyAreIgnoredByThePoll)
{
    OnboardingShortcutPage page(shortcutServices(), {});
    page.show();
    ASSERT_TRUE(waitUntil([&] { return pushToTalk() != nullptr; }));
    // Codes for which the picture has no key, one of them negative. A full second passes below,
    // twice the time a real hold needs, and none of the codes may reach the ShortcutManager
    // either.
    keys.held = {0x7FFF, -3, 200};
    page.pollHeldKeys();
    delays.advance(1);
    EXPECT_FALSE(page.passed());
    EXPECT_TRUE(shortcuts.keysDown().isEmpty());
}

TEST_F(ShortcutPageTest, ClickingACandidateWhileChoosingSavesItAndEndsTheCapture)
{
    OnboardingShortcutPage page(shortcutServices(), {});
    page.show();
    ASSERT_TRUE(waitUntil([&] { return pushToTalk() != nullptr; }));
    page.changeOrCancel();
    EXPECT_TRUE(page.isCapturing());
    EXPECT_EQ(page.heading(), "Choose your dictation shortcut.\nPress a shortcut or click a highlighted key.");
    EXPECT_EQ(page.secondaryButton()->text(), "Cancel");
    page.selectKey(12); // not a candidate
    // Time for a wrongly accepted key to take effect; without it the check below could come too
    // early to notice.
    spinFor(20);
    EXPECT_TRUE(page.isCapturing());
    page.selectKey(63);
    ASSERT_TRUE(waitUntil([&] { return !page.isCapturing(); }));
    EXPECT_EQ(pushToTalk()->carbonKeyCode, 63);
    EXPECT_EQ(pushToTalk()->carbonModifiers, 0);
    EXPECT_EQ(page.heading(), "fn is your dictation shortcut.\nPress and hold it.");
    // A new shortcut has to be tried out afresh before the page counts as passed.
    EXPECT_FALSE(page.passed());
}

TEST_F(ShortcutPageTest, ACandidateAnotherShortcutUsesShowsTheConflict)
{
    // Saved before the page exists, so it is in place when the page stores its default. Key 59
    // differs from that default, and the clash comes when the user picks it.
    VLKeyboardShortcut taken = VLKeyboardShortcut::make(VLKeyboardShortcutName::changeMode, 59, 4096);
    taken.mouseButtonNumbers = QList<int>();
    taken.isActive = true;
    shortcuts.saveShortcut(taken);
    OnboardingShortcutPage page(shortcutServices(), {});
    page.show();
    ASSERT_TRUE(waitUntil([&] { return pushToTalk() != nullptr; }));
    page.changeOrCancel();
    page.selectKey(59);
    spinFor(20);
    EXPECT_EQ(page.message(), "That shortcut is already in use. Try another.");
    // A clash does not end the choosing; the user can press another key straight away.
    EXPECT_TRUE(page.isCapturing());
    page.changeOrCancel(); // Cancel
    EXPECT_FALSE(page.isCapturing());
    // Cancelling leaves the shortcut from before the choosing as it was.
    EXPECT_EQ(pushToTalk()->carbonKeyCode, 54);
}

TEST_F(ShortcutPageTest, LeavingWhileChoosingEndsTheCaptureAndTheRehearsal)
{
    auto page = std::make_unique<OnboardingShortcutPage>(shortcutServices(), std::function<void()>{});
    page->show();
    ASSERT_TRUE(waitUntil([&] { return pushToTalk() != nullptr; }));
    page->changeOrCancel();
    ASSERT_TRUE(page->isCapturing());
    page->hide();
    // Checked right after hide: the capture must end within that call, or key presses would go on
    // being taken as a new shortcut.
    EXPECT_FALSE(shortcuts.recordingState().has_value());
    keys.held = {54};
    // Polls by hand, as a late timer might. Key 54 is a modifier, so the set of modifier keys has
    // to be checked as well as the ordinary one.
    page->pollHeldKeys();
    EXPECT_TRUE(shortcuts.keysDown().isEmpty() && shortcuts.modifierKeysDown().isEmpty())
        << "no rehearsal tracking after the page left";
}

TEST(OnboardingShortcutKeyTest, KeysOfAShortcut)
{
    const QSet<int> drawn{0, 12, 49, 54, 55, 56, 58, 59, 60, 61, 63};
    struct Case {
        int code, mask;
        std::optional<QList<int>> modifierKeys;
        QSet<int> keys;
    };
    // A modifier on its own lights its own key alone. With a recorded side, key 12 lights 54
    // beside it; with the same mask and no recorded side it falls back to 55. The last two rows do
    // the same for other masks, giving 63 and 59.
    const Case cases[] = {
        {54, 256, std::nullopt, {54}},       {12, 256, QList<int>{54}, {12, 54}}, {12, 256, std::nullopt, {12, 55}},
        {0, 0x20000, std::nullopt, {0, 63}}, {12, 4096, std::nullopt, {12, 59}},
    };
    for (const Case& c : cases) {
        VLKeyboardShortcut shortcut = VLKeyboardShortcut::make(VLKeyboardShortcutName::pushToTalk, c.code, c.mask);
        shortcut.modifierKeyCodes = c.modifierKeys;
        EXPECT_EQ(OnboardingShortcutKey::keyboardKeyCodes(&shortcut, drawn), c.keys) << c.code << ' ' << c.mask;
    }
    // The same key and mask as the default; the extra mouse button is what keeps it from matching
    // a candidate.
    VLKeyboardShortcut withButton = VLKeyboardShortcut::make(VLKeyboardShortcutName::pushToTalk, 54, 256);
    withButton.mouseButtonNumbers = QList<int>{3};
    EXPECT_FALSE(OnboardingShortcutKey::matching(&withButton));
}

TEST(OnboardingShortcutPlacementTest, TheWholeKeyboardOrAZoomOntoTheShortcutsKeys)
{
    const QSizeF area(424, 218);
    // The whole keyboard: centred, 12 points clear of the nearer edges.
    const auto whole = OnboardingShortcutPage::keyboardPlacement(area, {});
    const qreal width = PcKeyboardLayout::kSize.width(), height = PcKeyboardLayout::kSize.height();
    // The width sets the scale: 424 less 12 at both sides leaves 400 for the keyboard. The height
    // left over is shared equally above and below.
    EXPECT_NEAR(whole.scale, (424 - 24) / width, 1e-9);
    EXPECT_NEAR(whole.offset.x(), 12, 1e-9);
    EXPECT_NEAR(whole.offset.y(), (218 - height * whole.scale) / 2, 1e-9);

    struct Case {
        QSet<quint16> keys;
        bool single;
    };
    const Case cases[] = {{{54}, true}, {{12, 59}, false}, {{0, 63}, false}, {{49}, true}};
    for (const Case& c : cases) {
        const auto zoom = OnboardingShortcutPage::keyboardPlacement(area, c.keys);
        const QRectF keys = PcKeyboardLayout::unionFrame(c.keys);
        // The keys as they land in the area: scaled first, then moved by the offset.
        const QRectF drawn(zoom.offset + keys.topLeft() * zoom.scale, keys.size() * zoom.scale);
        SCOPED_TRACE(testing::Message() << "keys at " << drawn.x() << "," << drawn.y());
        // Zooming in stops at the keyboard's natural size, even for a single small key.
        EXPECT_LE(zoom.scale, 1.0);
        EXPECT_GE(drawn.left(), 0);
        EXPECT_LE(drawn.right(), area.width());
        // In this area of 218 a single key ends at 206, and a group has its centre at 109.
        if (c.single)
            EXPECT_NEAR(drawn.bottom(), area.height() - 12, 1e-6) << "a single key sits 12 points above the bottom";
        else
            EXPECT_NEAR(drawn.center().y(), area.height() / 2, 1e-6) << "several keys are centred";
        // Never more than 12 points of empty space at either side.
        EXPECT_LE(zoom.offset.x(), 12 + 1e-9);
        // The counterpart at the right: the keyboard must reach at least to 412 of the 424 points.
        EXPECT_GE(zoom.offset.x() + width * zoom.scale, area.width() - 12 - 1e-9);
    }
}

TEST_F(ShortcutPageTest, TheKeyboardZoomsOntoTheShortcutAndShowsItWholeWhileChoosing)
{
    OnboardingShortcutPage page(shortcutServices(), {});
    page.resize(480, 600);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return pushToTalk() != nullptr; }));
    QGraphicsView* area = page.findChild<QGraphicsView*>("keyboardArea");
    ASSERT_TRUE(area);
    // Taken from the area as laid out, so the expected placement is worked out for the size the
    // page really uses.
    const QSizeF size(area->width(), area->height());
    ASSERT_TRUE(
        waitUntil([&] { return page.placement() == OnboardingShortcutPage::keyboardPlacement(size, {54}); }, 2000));
    // The key as the area draws it: 12 points above the bottom, within the sides.
    const QRectF key = area->mapFromScene(page.keyboard()->keyRectInWidget(54)).boundingRect();
    // The view maps to whole pixels, so the key's edge can be off by about one.
    EXPECT_NEAR(key.bottom(), area->height() - 12, 1.5);
    EXPECT_GE(key.left(), 0);
    EXPECT_LE(key.right(), area->width());
    page.changeOrCancel();
    ASSERT_TRUE(page.isCapturing());
    // Awaited because the keyboard glides there; the comparison holds once it has arrived.
    EXPECT_TRUE(
        waitUntil([&] { return page.placement() == OnboardingShortcutPage::keyboardPlacement(size, {}); }, 2000))
        << "choosing shows the whole keyboard";
    // Cancels the choosing, so the page does not go while a capture is open.
    page.changeOrCancel();
}

TEST(ShortcutPageStoredValueTest, AStoredShortcutThatDoesNotParseGetsTheDefault)
{
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    // Stored before the ShortcutManager is built, which is why this test sets up its own services:
    // in the fixture the manager exists before a test body runs.
    defaults.setValue(QStringLiteral("KeyboardShortcuts_pushToTalk"), QStringLiteral("{not a shortcut"));
    NotificationCenter bus;
    OnboardingKnobs knobs;
    ManualDelays delays;
    ScriptedKeyboardLayout layout;
    KeyboardLayoutManager keyboard{layout};
    ScriptedGlobalHotKeys hotKeys;
    ScriptedGlobalKeyMonitor monitor;
    ShortcutManager shortcuts{ShortcutManager::Environment{defaults, keyboard, hotKeys, monitor,
                                                           [] { return std::make_unique<UnavailableFnComboTap>(); },
                                                           [] { return 100.0; }, false}};
    ScriptedKeyStateReader keys;
    OnboardingServices services{defaults, bus, knobs};
    services.delays = &delays;
    services.shortcuts = &shortcuts;
    services.keyState = &keys;
    OnboardingShortcutPage page(services, {});
    page.show();
    // The pointer is tested first because it is null until the page has saved its default. Key and
    // modifiers must be the same as on a first start with nothing stored.
    ASSERT_TRUE(waitUntil([&] {
        const VLKeyboardShortcut* saved = OnboardingShortcutKey::pushToTalk(shortcuts);
        return saved && saved->carbonKeyCode == 54 && saved->carbonModifiers == 256;
    })) << "the unreadable value counts as no shortcut";
    EXPECT_EQ(page.heading(), "Right Super is your dictation shortcut.\nPress and hold it.");
}

} // namespace
} // namespace velm
