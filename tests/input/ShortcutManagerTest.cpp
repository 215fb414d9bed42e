#include "input/ShortcutManager.h"
#include "input/KeyboardLayoutManager.h"
#include "platform/SleepWatcher.h"
#include "platform/fake/ScriptedFnComboTap.h"
#include "platform/fake/ScriptedGlobalHotKeys.h"
#include "platform/fake/ScriptedGlobalKeyMonitor.h"
#include "platform/fake/ScriptedKeyboardLayout.h"
#include "platform/linux/UnavailableFnComboTap.h"
#include "support/EventLoop.h"
#include "util/UserDefaults.h"

#include "UtilTestHelpers.h"

#include <gtest/gtest.h>

using namespace velm;
using Name = VLKeyboardShortcutName;

namespace {

// The manager works on the fixture's members through its environment and its callbacks capture the
// fixture, so a manager must not outlive the test body. Managers built in turn within one test
// share the same defaults and hot keys, which is how a relaunch is simulated.
class ShortcutManagerFixture : public ::testing::Test {
protected:
    ShortcutManagerFixture() { layout.keyTexts = {{40, QStringLiteral("k")}, {49, QStringLiteral(" ")}}; }
    std::unique_ptr<ShortcutManager> makeManager(bool installs = true, bool rawKeysReachEveryWindow = true)
    {
        // With installs false the manager loads no shortcuts, grabs nothing and leaves the monitor
        // stopped. The Fn tap here is the unavailable one, so a test that needs a working tap
        // builds its own environment.
        ShortcutManager::Environment environment{defaults,
                                                 keyboard,
                                                 hotKeys,
                                                 monitor,
                                                 [] { return std::make_unique<UnavailableFnComboTap>(); },
                                                 [this] { return now; },
                                                 installs};
        environment.rawKeysReachEveryWindow = rawKeysReachEveryWindow;
        auto manager = std::make_unique<ShortcutManager>(environment);
        // Each callback adds the name and the kind of event to calls, so one list shows both which
        // shortcut fired and in what order. Mode shortcuts are made during a test and need a
        // callback registered there.
        for (const Name& name : Name::loadOrder()) {
            manager->setKeyDownCallback([this](const Name& called) { calls.append(called.rawValue + "+down"); },
                                        {name});
            manager->setKeyUpCallback(name, [this](const Name& called) { calls.append(called.rawValue + "+up"); });
            manager->setInterruptCallback(
                name, [this](const Name& called) { calls.append(called.rawValue + "+interrupted"); });
        }
        return manager;
    }
    // Writes straight to the defaults, past the manager. It has an effect only on managers built
    // afterwards.
    void store(const VLKeyboardShortcut& shortcut) { shortcut.store(defaults); }
    /// A physical key through the raw monitor.
    void key(int code, bool down) { monitor.key(quint16(code), down); }
    void tap(int code)
    {
        key(code, true);
        key(code, false);
    }

    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    ScriptedKeyboardLayout layout;
    // Holds on to layout, which therefore has to be declared before it.
    KeyboardLayoutManager keyboard{layout};
    ScriptedGlobalHotKeys hotKeys;
    ScriptedGlobalKeyMonitor monitor;
    // The clock handed to the manager. It stands still unless a test moves it, so the time between
    // two keys can be set exactly.
    double now = 100.0;
    QStringList calls;
    test::LogCapture log;
};

} // namespace

TEST_F(ShortcutManagerFixture, LoadsDefaultsGrabsActiveKeysAndMigratesPushToTalk)
{
    // Neither "pushToTalkEnabled" nor "pushToTalkMigrated" is set, which is the state in which the
    // migration drops a stored push-to-talk key.
    store(VLKeyboardShortcut::make(Name::pushToTalk, 61, 2048));
    store(VLKeyboardShortcut::make(Name::navigateUp, 1, 1)); // not configurable: the default wins
    auto manager = makeManager();
    EXPECT_EQ(manager->shortcuts().size(), 16);
    // Modifiers are a sum of bits: 6144 is 4096 for Ctrl plus 2048 for Alt, matching the
    // description checked below. 2560 is 2048 plus 512 for Shift.
    EXPECT_TRUE(hotKeys.grabbed.contains({49, 6144}));
    EXPECT_TRUE(hotKeys.grabbed.contains({40, 2560}));
    EXPECT_FALSE(hotKeys.grabbed.contains({53, 0})); // cancel starts inactive
    EXPECT_FALSE(manager->isPushToTalkActive());     // removed by the one-time migration
    EXPECT_TRUE(defaults.boolValue(QStringLiteral("pushToTalkMigrated")));
    // The stored value for a fixed shortcut is deleted as well as ignored.
    EXPECT_FALSE(defaults.contains(QStringLiteral("KeyboardShortcuts_navigateUp")));
    EXPECT_TRUE(monitor.running);
    EXPECT_EQ(manager->description(Name::toggleRecording), QStringLiteral("Ctrl+Alt+Space"));
}

TEST_F(ShortcutManagerFixture, APushToTalkKeyChosenNowSurvivesEveryLaterLaunch)
{
    // A first launch (nothing stored), then the key chosen as the onboarding
    // does: through saveShortcut, without "pushToTalkEnabled".
    {
        // The inner scope destroys this manager before the next launch begins. Only the defaults
        // carry the choice over.
        auto first = makeManager();
        VLKeyboardShortcut rightSuper = VLKeyboardShortcut::make(Name::pushToTalk, 54, 0);
        rightSuper.isActive = true;
        bool saved = false;
        // The save reports its end through the callback, later in the event loop. Without the wait
        // the checks could run before the key is stored and active.
        first->saveShortcut(rightSuper, [&] { saved = true; });
        ASSERT_TRUE(test::waitUntil([&] { return saved; }));
        ASSERT_TRUE(first->isPushToTalkActive());
    }
    // A migration that ran again at a later start would remove the key, since "pushToTalkEnabled"
    // is still unset. Several launches are tried because the first one could pass while a later
    // one fails.
    for (int launch = 0; launch < 3; ++launch) {
        SCOPED_TRACE(launch);
        auto later = makeManager();
        EXPECT_TRUE(later->isPushToTalkActive());
        EXPECT_TRUE(VLKeyboardShortcut::stored(Name::pushToTalk, defaults).has_value());
    }

    // A key chosen in this version over an older version's data is kept too.
    defaults.remove(QStringLiteral("pushToTalkMigrated"));
    // With the flag removed, the store again looks like one that was never migrated. The key is
    // saved through a manager that installs nothing, and the next full launch must still find it
    // active.
    auto upgraded = makeManager(false);
    bool saved = false;
    upgraded->saveShortcut(VLKeyboardShortcut::make(Name::pushToTalk, 61, 2048), [&] { saved = true; });
    ASSERT_TRUE(test::waitUntil([&] { return saved; }));
    upgraded.reset();
    EXPECT_TRUE(makeManager()->isPushToTalkActive());
}

TEST_F(ShortcutManagerFixture, TestHostInstallsNothing)
{
    auto manager = makeManager(false);
    EXPECT_TRUE(manager->shortcuts().isEmpty());
    EXPECT_TRUE(hotKeys.grabbed.isEmpty());
    EXPECT_FALSE(monitor.running);
}

TEST_F(ShortcutManagerFixture, HotKeysReachCallbacksAndGroupsSwitch)
{
    auto manager = makeManager();
    hotKeys.press(49, 6144);
    hotKeys.release(49, 6144);
    EXPECT_EQ(calls, (QStringList{"toggleRecording+down", "toggleRecording+up"}));

    manager->setShortcutsActive({Name::cancelRecording}, true);
    // Switching a group on or off reaches the hot keys only once the event loop has run, so both
    // directions are waited for. applyShortcut further down has moved its grab by the time it
    // returns and needs no wait.
    ASSERT_TRUE(test::waitUntil([&] { return hotKeys.grabbed.contains({53, 0}); }));
    hotKeys.press(53, 0);
    EXPECT_EQ(calls.last(), QStringLiteral("cancelRecording+down"));
    hotKeys.release(53, 0);
    manager->setShortcutsActive({Name::cancelRecording}, false);
    ASSERT_TRUE(test::waitUntil([&] { return !hotKeys.grabbed.contains({53, 0}); }));

    // Applying replaces the entry in place and moves its hot key.
    VLKeyboardShortcut moved = VLKeyboardShortcut::make(Name::toggleRecording, 49, 4096);
    moved.isActive = true;
    manager->applyShortcut(moved);
    EXPECT_FALSE(hotKeys.grabbed.contains({49, 6144}));
    EXPECT_TRUE(hotKeys.grabbed.contains({49, 4096}));
    // The toggle is still the first entry, so the change did not move it to the end of the list.
    EXPECT_EQ(manager->shortcuts().first().carbonModifiers, 4096);
    EXPECT_EQ(manager->description(Name::toggleRecording), QStringLiteral("Ctrl+Space"));
}

TEST_F(ShortcutManagerFixture, GrabTakenByAnotherProgramIsReported)
{
    // The refusal has to be in place before the manager is built, because the default keys are
    // grabbed during construction. The shortcut stays known to the manager, only without a grab.
    hotKeys.takenElsewhere.insert({49, 6144});
    auto manager = makeManager();
    EXPECT_EQ(log.linesContaining(QStringLiteral("Error registering hotkey toggleRecording")).size(), 1);
    EXPECT_FALSE(hotKeys.grabbed.contains({49, 6144}));
}

// Escape kept by the desktop, armed at every recording: one line in the log,
// and once refused on every try, one quiet try per arming.
TEST_F(ShortcutManagerFixture, AKeyRefusedAtEveryArmingIsLoggedOnce)
{
    hotKeys.takenElsewhere.insert({53, 0});
    auto manager = makeManager();
    // Arming acts later, so the helper waits until at least one more grab has been tried.
    // Disarming returns at once, which lets the short recordings below cut off retries that are
    // still due.
    const auto arm = [&](bool active) {
        const int before = hotKeys.grabCalls;
        manager->setShortcutsActive({Name::cancelRecording}, active);
        if (active) {
            EXPECT_TRUE(test::waitUntil([&] { return hotKeys.grabCalls > before; }));
        }
    };
    // Short recordings: disarmed again while the retries still run.
    for (int recording = 0; recording < 3; ++recording) {
        arm(true);
        arm(false);
    }
    // A long one: armed through every retry.
    const int chainStart = hotKeys.grabCalls;
    manager->setShortcutsActive({Name::cancelRecording}, true);
    // An arming that is refused throughout makes five tries in all. The count starts from
    // chainStart because the short recordings have already added theirs.
    ASSERT_TRUE(test::waitUntil([&] { return hotKeys.grabCalls == chainStart + 5; }, 10000));
    arm(false);
    for (int recording = 0; recording < 3; ++recording) {
        arm(true);
        arm(false);
    }
    // Seven refused armings of different lengths share this single line.
    EXPECT_EQ(log.linesContaining(QStringLiteral("Error registering hotkey cancelRecording")).size(), 1);
    // Let go by the desktop: the next arming takes it.
    hotKeys.takenElsewhere.clear();
    arm(true);
    EXPECT_TRUE(hotKeys.grabbed.contains({53, 0}));
}

// A desktop that refused all our shortcuts (GNOME's portal): no retries, one line.
TEST_F(ShortcutManagerFixture, ADesktopThatRefusesEveryShortcutIsNotAskedAgainAndAgain)
{
    auto manager = makeManager();
    // Set after construction, so the default keys are grabbed normally and only the arming of
    // cancel meets a desktop that refuses everything.
    hotKeys.refusesAll = true;
    hotKeys.takenElsewhere.insert({53, 0});
    for (int recording = 0; recording < 5; ++recording) {
        // The count is read before arming, so that exactly one new try can be told apart from a
        // try with retries. The pause gives a retry time to show up before the count is compared.
        const int before = hotKeys.grabCalls;
        manager->setShortcutsActive({Name::cancelRecording}, true);
        ASSERT_TRUE(test::waitUntil([&] { return hotKeys.grabCalls > before; }));
        // Armed through a whole recording: one try, never a retry.
        test::spinFor(250);
        EXPECT_EQ(hotKeys.grabCalls, before + 1);
        manager->setShortcutsActive({Name::cancelRecording}, false);
    }
    EXPECT_EQ(log.linesContaining(QStringLiteral("Error registering hotkey cancelRecording")).size(), 1);
}

// The pill's and the recording window's hints name only keys that fire the
// shortcut wherever the focus is, and the keys the desktop chose where it did.
TEST_F(ShortcutManagerFixture, HintsNameOnlyTheKeysTheDesktopDelivers)
{
    // The expected labels come from the default shortcut and the same keyboard as the manager's,
    // so the table need not repeat them. They must not be empty, or a shown hint would look the
    // same as a missing one.
    const QStringList stored = VLKeyboardShortcut::defaults().value(Name::toggleRecording).displayString(keyboard);
    ASSERT_FALSE(stored.isEmpty());
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool rawKeysReachEveryWindow;
        QStringList toggleKeys;
        QString toggleLine;
        bool cancelShown; ///< Armed only while recording, grabbed then.
    };
    const Case cases[] = {
        {"grabbed as stored", [] {}, true, stored, stored.join(QLatin1Char('+')), true},
        {"taken by another program",
         [this] {
             hotKeys.takenElsewhere.insert({49, 6144});
         },
         true,
         {},
         {},
         true},
        {"the desktop chose its own keys",
         [this] {
             // The desktop's text is used in two forms: the description keeps it exactly, spaces
             // included, while the key list splits it at the plus signs and trims it to "Super",
             // "Shift" and "R".
             hotKeys.triggers.insert({49, 6144}, HotKeyTrigger{true, QStringLiteral("Super + Shift+R")});
         },
         true,
         {QStringLiteral("Super"), QStringLiteral("Shift"), QStringLiteral("R")},
         QStringLiteral("Super + Shift+R"),
         true},
        {"not bound by the desktop yet",
         [this] {
             hotKeys.triggers.insert({49, 6144}, HotKeyTrigger{false, {}});
         },
         true,
         {},
         {},
         true},
        {"grabs that fire only in some windows",
         [this] {
             // Differs from the row before only in the flag for raw keys. Cancel is not armed here
             // and has no grab yet, so it is this flag that takes its hint away.
             hotKeys.triggers.insert({49, 6144}, HotKeyTrigger{false, {}});
         },
         false,
         {},
         {},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one hotKeys object, so leftovers of the previous row are cleared first.
        // Arranging comes before building, since the manager grabs its keys in the constructor.
        hotKeys.takenElsewhere.clear();
        hotKeys.triggers.clear();
        c.arrange();
        auto manager = makeManager(true, c.rawKeysReachEveryWindow);
        EXPECT_EQ(manager->pressableKeys(Name::toggleRecording), c.toggleKeys);
        EXPECT_EQ(manager->pressableDescription(Name::toggleRecording), c.toggleLine);
        EXPECT_EQ(manager->displayString(Name::toggleRecording), stored) << "the settings still show the stored keys";
        EXPECT_EQ(manager->pressableKeys(Name::cancelRecording).isEmpty(), !c.cancelShown);
    }

    // No hotkeys at all (a desktop binding of the record link stands in): no hint.
    EXPECT_TRUE(makeManager(false)->pressableKeys(Name::toggleRecording).isEmpty());
}

TEST_F(ShortcutManagerFixture, HintsFollowTheKeysTheDesktopBindsLater)
{
    // The grab itself succeeds, but the desktop has not assigned any keys to it. That is enough to
    // keep the hint empty until setTrigger reports a binding.
    hotKeys.triggers.insert({49, 6144}, HotKeyTrigger{false, {}});
    auto manager = makeManager();
    int changes = 0;
    QObject::connect(manager.get(), &ShortcutManager::pressableKeysChanged, [&changes] { ++changes; });
    EXPECT_TRUE(manager->pressableKeys(Name::toggleRecording).isEmpty());
    hotKeys.setTrigger(49, 6144, HotKeyTrigger{true, QStringLiteral("Ctrl+Alt+Space")});
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(manager->pressableKeys(Name::toggleRecording),
              (QStringList{QStringLiteral("Ctrl"), QStringLiteral("Alt"), QStringLiteral("Space")}));
    // A grab refused at first and taken on a later try shows from then on.
    hotKeys.takenElsewhere.insert({40, 6144});
    VLKeyboardShortcut mode = VLKeyboardShortcut::make(Name::modeShortcut(QStringLiteral("notes")), 40, 6144);
    mode.isActive = true;
    manager->applyShortcut(mode);
    EXPECT_TRUE(manager->pressableKeys(mode.name).isEmpty());
    // The first try was refused inside applyShortcut. Freeing the combination lets one of the
    // automatic retries succeed, with no further call to the manager.
    hotKeys.takenElsewhere.clear();
    EXPECT_TRUE(test::waitUntil([&] { return !manager->pressableKeys(mode.name).isEmpty(); }));
    // The binding gave one change and the late grab gives at least one more. The exact number is
    // left open, as only the fact that listeners are told matters.
    EXPECT_GE(changes, 2);
}

TEST_F(ShortcutManagerFixture, SharedToggleAndPushToTalkReachPushToTalk)
{
    // This setting makes the migration keep the stored key; without it the push-to-talk shortcut
    // would be gone and the combination would belong to the toggle alone.
    defaults.setValue(QStringLiteral("pushToTalkEnabled"), true);
    store(VLKeyboardShortcut::make(Name::pushToTalk, 49, 6144));
    auto manager = makeManager();
    EXPECT_TRUE(manager->pushToTalkSharesToggle());
    hotKeys.press(49, 6144);
    hotKeys.release(49, 6144);
    // Both shortcuts have the same keys, but one press makes one call: push-to-talk takes it and
    // the toggle stays silent.
    EXPECT_EQ(calls, (QStringList{"pushToTalk+down", "pushToTalk+up"}));
}

TEST_F(ShortcutManagerFixture, DoubleTapWithinTheWindow)
{
    auto manager = makeManager();
    // The first call arms the name and returns false. A second call within the window returns true
    // and disarms it, so a third tap would begin a new pair.
    EXPECT_FALSE(manager->isDoubleTap(Name::cancelRecording, 0.3));
    EXPECT_TRUE(manager->doubleTapArmed().contains(Name::cancelRecording));
    test::spinFor(100);
    EXPECT_TRUE(manager->isDoubleTap(Name::cancelRecording, 0.3));
    EXPECT_TRUE(manager->doubleTapArmed().isEmpty());

    int singleTaps = 0;
    // When no second tap follows within 0.1, the single-tap callback runs once from the event loop
    // and the name is disarmed. The next call therefore counts as a first tap again.
    EXPECT_FALSE(manager->isDoubleTap(Name::cancelRecording, 0.1, [&] { ++singleTaps; }));
    ASSERT_TRUE(test::waitUntil([&] { return singleTaps == 1; }));
    EXPECT_TRUE(manager->doubleTapArmed().isEmpty());
    EXPECT_FALSE(manager->isDoubleTap(Name::cancelRecording, 0.1));
}

TEST_F(ShortcutManagerFixture, ModifierOnlyToggleFiresOnReleaseUnlessSpoiled)
{
    store(VLKeyboardShortcut::make(Name::toggleRecording, 61, 2048));
    auto manager = makeManager();
    // A modifier going down may be the start of a larger combination, so the toggle waits for the
    // release to be sure it was pressed alone. It then reports a down call without an up call.
    key(61, true);
    EXPECT_TRUE(calls.isEmpty());
    key(61, false);
    EXPECT_EQ(calls, QStringList{"toggleRecording+down"});

    calls.clear();
    key(61, true);
    // The key pressed in between shows that the modifier belonged to a combination, and the
    // release no longer fires the toggle.
    tap(0); // Right Option, then A
    key(61, false);
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(ShortcutManagerFixture, PushToTalkOnAModifierIsInterruptedOnlyEarly)
{
    // Marks the migration as done, so that the push-to-talk key stored on the next line is kept
    // when the manager loads.
    defaults.setValue(QStringLiteral("pushToTalkMigrated"), true);
    store(VLKeyboardShortcut::make(Name::pushToTalk, 54, 256));
    auto manager = makeManager();
    key(54, true);
    // Half a second after the press another key still counts as an interruption, and that call
    // replaces the up call. In the second round 1.5 seconds have passed, so the same key is
    // ignored and the release ends the hold normally.
    now += 0.5;
    tap(8); // a key within a second interrupts
    key(54, false);
    EXPECT_EQ(calls, (QStringList{"pushToTalk+down", "pushToTalk+interrupted"}));

    calls.clear();
    key(54, true);
    now += 1.5;
    tap(8);
    key(54, false);
    EXPECT_EQ(calls, (QStringList{"pushToTalk+down", "pushToTalk+up"}));

    // Another modifier-only shortcut cannot go down while one is held.
    calls.clear();
    VLKeyboardShortcut mode = VLKeyboardShortcut::make(Name::modeShortcut(QStringLiteral("email")), 61, 2048);
    mode.isActive = true;
    manager->applyShortcut(mode);
    manager->setKeyDownCallback([&](const Name& name) { calls.append(name.rawValue); }, {mode.name});
    key(54, true);
    // No time passes on the clock here, yet the second modifier does not interrupt the first as
    // the ordinary key did above. It is simply not delivered while push-to-talk is held.
    key(61, true);
    key(61, false);
    key(54, false);
    EXPECT_EQ(calls, (QStringList{"pushToTalk+down", "pushToTalk+up"}));
}

TEST_F(ShortcutManagerFixture, RequiredModifiersOfAModifierOnlyShortcut)
{
    defaults.setValue(QStringLiteral("pushToTalkMigrated"), true);
    // 2560 is 2048 for the key itself plus 512 for Shift, so key 61 alone must do nothing.
    store(VLKeyboardShortcut::make(Name::pushToTalk, 61, 2560));
    auto manager = makeManager();
    key(61, true);
    key(61, false);
    EXPECT_TRUE(calls.isEmpty());
    key(56, true);
    key(61, true);
    EXPECT_EQ(calls, QStringList{"pushToTalk+down"});
    // Letting go of the required Shift ends the hold although key 61 is still down.
    key(56, false);
    EXPECT_EQ(calls, (QStringList{"pushToTalk+down", "pushToTalk+up"}));
    key(61, false);
}

TEST_F(ShortcutManagerFixture, WatchdogRecoversALostRelease)
{
    defaults.setValue(QStringLiteral("pushToTalkMigrated"), true);
    store(VLKeyboardShortcut::make(Name::pushToTalk, 61, 2048));
    auto manager = makeManager();
    // These flags are what the monitor reports as held, apart from the key events. The watchdog
    // compares them with the hold, so they must be set before the press; clearing them later
    // without an event imitates a lost release.
    monitor.flags = 0x80000;
    key(61, true);
    EXPECT_TRUE(manager->isReleaseWatchdogRunning());
    test::spinFor(400); // still held: nothing happens
    EXPECT_EQ(calls, QStringList{"pushToTalk+down"});
    monitor.flags = 0; // the release event never comes
    ASSERT_TRUE(test::waitUntil([&] { return calls.size() == 2; }, 2000));
    EXPECT_EQ(calls.last(), QStringLiteral("pushToTalk+up"));
    EXPECT_EQ(log.linesContaining(QStringLiteral("[ShortcutManager] Recovered a missed modifier release")).size(), 1);
    // Once the hold is over the watchdog stops and does not go on polling.
    EXPECT_FALSE(manager->isReleaseWatchdogRunning());
}

TEST_F(ShortcutManagerFixture, AutoRepeatOfAHeldKeyShortcutIsSwallowedSilently)
{
    hotKeys.takenElsewhere.insert({49, 6144}); // no grab: the raw monitor serves the shortcut
    auto manager = makeManager();
    HIDEvent down{49, true, HIDEvent::Type::keyDown, 6144, 0, 0, -1, 0xC0000, false};
    EXPECT_TRUE(manager->handleMonitorEvent(down));
    down.isRepeat = true;
    // The repeat returns true like the first press, so it counts as handled, but it makes no
    // second down call.
    EXPECT_TRUE(manager->handleMonitorEvent(down));
    EXPECT_EQ(calls, QStringList{"toggleRecording+down"});
    HIDEvent up = down;
    up.type = HIDEvent::Type::keyUp;
    up.isKeyDown = false;
    // The event was copied after the repeat flag had been set, so the flag is cleared to make this
    // a plain release.
    up.isRepeat = false;
    EXPECT_TRUE(manager->handleMonitorEvent(up));
    EXPECT_EQ(calls, (QStringList{"toggleRecording+down", "toggleRecording+up"}));
}

TEST_F(ShortcutManagerFixture, GrabbedKeysAreServedOnlyByTheirGrab)
{
    auto manager = makeManager();
    const HIDEvent down{49, true, HIDEvent::Type::keyDown, 6144, 0, 0, -1, 0xC0000, false};
    // The combination is grabbed, so its calls come from hotKeys. If the raw event were handled
    // too, one press would call back twice.
    EXPECT_FALSE(manager->handleMonitorEvent(down));
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(ShortcutManagerFixture, CaptureRefusesConflictsAndSavesAfterRelease)
{
    defaults.setValue(QStringLiteral("pushToTalkMigrated"), true);
    store(VLKeyboardShortcut::make(Name::pushToTalk, 61, 2048));
    auto manager = makeManager();
    manager->beginShortcutCapture(Name::changeMode);
    key(61, true);
    key(61, false);
    // The refused key does not end the capture: the next keys are taken without calling
    // beginShortcutCapture again.
    EXPECT_EQ(manager->recordingConflict(), Name::pushToTalk);
    EXPECT_EQ(log.linesContaining(QStringLiteral("Keyboard shortcut already set!")).size(), 1);
    EXPECT_TRUE(calls.isEmpty()); // nothing dispatched while recording

    key(56, true);
    key(40, true);
    EXPECT_EQ(manager->keysDownDescription(), (QStringList{"Shift", "K"}));
    key(40, false);
    key(56, false);
    // The generation goes up when the captured shortcut is saved, which happens in the event loop
    // after the last key is released. Reading it here, before the loop runs, gives the value to
    // count from.
    const int generation = manager->shortcutCaptureGeneration();
    ASSERT_TRUE(test::waitUntil([&] { return manager->shortcutCaptureGeneration() == generation + 1; }));
    const auto saved = VLKeyboardShortcut::stored(Name::changeMode, defaults);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->carbonKeyCode, 40);
    EXPECT_EQ(saved->carbonModifiers, 512);
    ASSERT_TRUE(test::waitUntil([&] { return !manager->recordingState(); }, 2000));
}

TEST_F(ShortcutManagerFixture, CaptureNamesTheKeysAsTheDesktopDoes)
{
    struct Row {
        QList<int> keys; // pressed in this order
        QStringList labels;
    };
    // Labels have a fixed order whatever the order of pressing: 55 before 56 still reads Shift,
    // then Super. The side is named for a modifier held alone, as in "Right Super", but not in a
    // combination, where 62 is just "Ctrl".
    const Row rows[] = {
        {{59, 58, 49}, {"Ctrl", "Alt", "Space"}},
        {{54}, {"Right Super"}},
        {{55, 56, 40}, {"Shift", "Super", "K"}},
        {{62, 53}, {"Ctrl", "Esc"}},
    };
    for (const Row& row : rows) {
        auto manager = makeManager();
        manager->beginShortcutCapture(Name::changeMode);
        for (int code : row.keys)
            key(code, true);
        EXPECT_EQ(manager->keysDownDescription(), row.labels) << row.labels.join('+').toStdString();
        for (auto code = row.keys.rbegin(); code != row.keys.rend(); ++code)
            key(*code, false);
        manager->cancelShortcutCapture();
    }
}

TEST_F(ShortcutManagerFixture, CaptureOfAModifierAloneAndPushToTalkSharing)
{
    auto manager = makeManager();
    manager->beginShortcutCapture(Name::pushToTalk);
    key(61, true);
    key(61, false);
    ASSERT_TRUE(test::waitUntil([&] { return manager->shortcutCaptureGeneration() == 1; }));
    const auto saved = VLKeyboardShortcut::stored(Name::pushToTalk, defaults);
    EXPECT_EQ(saved->carbonKeyCode, 61);
    EXPECT_EQ(saved->carbonModifiers, 2048);
    // The modifier bits do not tell left from right, so the key code is stored with them.
    EXPECT_EQ(saved->modifierKeyCodes, QList<int>{61});
    EXPECT_TRUE(manager->isPushToTalkActive());
    manager->cancelShortcutCapture();

    EXPECT_TRUE(manager->setPushToTalkShortcut(49, 6144)); // may share the toggle's combination
    // This combination belongs to changeMode by default. Sharing is allowed with the toggle but
    // not here, so the call returns false and names the conflict.
    EXPECT_FALSE(manager->setPushToTalkShortcut(40, 2560));
    EXPECT_EQ(manager->recordingConflict(), Name::changeMode);
}

TEST_F(ShortcutManagerFixture, FnCombinationWithoutATapIsReportedOnce)
{
    auto manager = makeManager();
    VLKeyboardShortcut fnA = VLKeyboardShortcut::make(Name::clickToTalk, 0, 0x20000);
    fnA.isActive = true;
    manager->applyShortcut(fnA);
    // The second apply meets the same missing tap but must not add another line to the log. The Fn
    // combination is not tried as a hot key instead.
    manager->applyShortcut(fnA);
    EXPECT_EQ(log.linesContaining(QStringLiteral("Could not create the Fn shortcut event tap")).size(), 1);
    EXPECT_FALSE(manager->isFnComboTapRunning());
    EXPECT_FALSE(hotKeys.grabbed.contains({0, 0x20000}));
}

TEST_F(ShortcutManagerFixture, FnCombinationsThroughTheTapAndTheHandOverToToggle)
{
    defaults.setValue(QStringLiteral("pushToTalkMigrated"), true);
    store(VLKeyboardShortcut::make(Name::pushToTalk, 61, 2048));
    store(VLKeyboardShortcut::make(Name::toggleRecording, 0, 0x20000)); // Fn+A
    ScriptedFnComboTap* tap = nullptr;
    SleepWatcher sleep;
    ShortcutManager::Environment environment{defaults,
                                             keyboard,
                                             hotKeys,
                                             monitor,
                                             [&tap] {
                                                 auto made = std::make_unique<ScriptedFnComboTap>();
                                                 // The manager owns the tap; this pointer only lets
                                                 // the test drive it and is valid as long as the
                                                 // manager keeps the tap.
                                                 tap = made.get();
                                                 return made;
                                             },
                                             [this] { return now; },
                                             true,
                                             &sleep};
    ShortcutManager manager(environment);
    ASSERT_TRUE(tap && tap->running);
    EXPECT_EQ(tap->combos.size(), 1);
    // The Fn bit is taken off before the combination goes to the tap, so for Fn+A no modifiers
    // remain.
    EXPECT_EQ(tap->combos.first().carbonModifiers, 0);
    EXPECT_FALSE(hotKeys.grabbed.contains({0, 0x20000})); // never a hot key
    bool handingOver = false;
    manager.setKeyDownCallback(
        [&](const Name& name) {
            calls.append(name.rawValue + "+down");
            // The state is read inside the callback, while the hand-over is taking place, and kept
            // in a variable for the check afterwards.
            handingOver |= manager.isHandingOverHold();
        },
        {Name::toggleRecording, Name::pushToTalk});
    manager.setKeyUpCallback(Name::pushToTalk, [&](const Name& name) { calls.append(name.rawValue + "+up"); });

    key(61, true); // push-to-talk held on Right Option
    tap->press(QStringLiteral("toggleRecording"));
    ASSERT_TRUE(test::waitUntil([&] { return calls.size() == 2; }));
    EXPECT_TRUE(handingOver);
    key(61, false); // handed over: its release calls nothing
    tap->release(QStringLiteral("toggleRecording"));
    test::spinFor(50);
    EXPECT_EQ(calls, (QStringList{"pushToTalk+down", "toggleRecording+down"}));

    manager.beginShortcutCapture(Name::changeMode);
    // A capture pauses the tap and cancelling it resumes the tap, so the two calls have to stay
    // paired.
    EXPECT_TRUE(tap->paused);
    manager.cancelShortcutCapture();
    EXPECT_FALSE(tap->paused);

    emit sleep.resumed();
    EXPECT_EQ(tap->recoveries, 1);
}

TEST_F(ShortcutManagerFixture, RehearsalSuppressesCallbacksAndMatchesEitherSide)
{
    auto manager = makeManager();
    manager->beginOnboardingRehearsal();
    hotKeys.press(49, 6144);
    EXPECT_TRUE(calls.isEmpty()); // callbacks are suppressed
    // The press is still tracked during a rehearsal, although no callback is made for it.
    EXPECT_EQ(manager->keysDown(), QList<int>{49});
    hotKeys.release(49, 6144);

    // The function tells which keys are really held. Key 58 is reported as up and dropped, and the
    // rest are split into ordinary keys (49) and modifiers (62).
    manager->refreshRehearsalKeys({62, 58, 49}, [](int key) { return key != 58; });
    EXPECT_EQ(manager->keysDown(), QList<int>{49});
    EXPECT_EQ(manager->modifierKeysDown(), QList<int>{62});
    const VLKeyboardShortcut toggle = manager->shortcuts().first();
    EXPECT_TRUE(manager->rehearsalMatches(toggle, {62, 49}));
    EXPECT_TRUE(manager->rehearsalMatches(toggle, {59, 49})); // left Control stands for the right one held
    EXPECT_FALSE(manager->rehearsalMatches(toggle, {0}));
    // Normalizing replaces 62 by its left counterpart 59 and leaves 49 alone. The next call goes
    // the other way by adding 62 beside 59 instead of replacing it.
    EXPECT_EQ(manager->leftSideNormalized({62, 49}, &toggle), (QSet<int>{59, 49}));
    EXPECT_EQ(manager->addingRightSideModifiers({59}, &toggle), (QSet<int>{59, 62}));
    manager->endOnboardingRehearsal();
    hotKeys.press(49, 6144);
    // Only the new press is in the list, so the one made during the rehearsal was dropped and not
    // held back for later.
    EXPECT_EQ(calls, QStringList{"toggleRecording+down"});
}
