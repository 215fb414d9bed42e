// Under the Xvfb that InputTestMain starts: keys pressed with XTest reach the
// shortcut manager's named callbacks through the hot-key grabs and the raw
// key monitor.
#include "input/KeyboardLayoutManager.h"
#include "input/ShortcutManager.h"
#include "platform/linux/UnavailableFnComboTap.h"
#include "platform/linux/X11Display.h"
#include "platform/linux/X11GlobalHotKeys.h"
#include "platform/linux/X11GlobalKeyMonitor.h"
#include "platform/linux/X11KeyTable.h"
#include "platform/linux/XkbKeyboardLayout.h"
#include "support/EventLoop.h"
#include "util/UserDefaults.h"

#include "UtilTestHelpers.h"

#include <gtest/gtest.h>

// Last: Xlib's macros clash with the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

using namespace velm;
using Name = VLKeyboardShortcutName;

namespace {

/// Presses and releases physical keys with XTest on a connection of its own.
class KeyPresser {
public:
    // Down and up are separate so that a test can hold modifiers around another key, or press a
    // key again without letting it go.
    void down(quint16 virtualKey) { send(virtualKey, true); }
    void up(quint16 virtualKey) { send(virtualKey, false); }
    void tap(quint16 virtualKey)
    {
        down(virtualKey);
        up(virtualKey);
    }

private:
    // XTest wants a keycode, so the virtual key is looked up first. A key without one fails the
    // ASSERT, which leaves only this function: the test body runs on without the event.
    void send(quint16 virtualKey, bool pressed)
    {
        const auto keycode = xKeycodeForVirtualKey(virtualKey);
        ASSERT_TRUE(keycode);
        // CurrentTime is zero and stands in the delay argument, so the server plays the event at
        // once. XSync then waits until the server has handled it.
        XTestFakeKeyEvent(m_display.get(), *keycode, pressed ? True : False, CurrentTime);
        XSync(m_display.get(), False);
    }
    X11Display m_display;
};

class X11Shortcuts : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(hotKeys.isAvailable()); }

    // Each name in loadOrder() gets all three callbacks, which append the raw name and a suffix to
    // calls, so one list shows both what fired and in which order. The lambdas hold the fixture;
    // the manager is a local of the test body and is gone before it.
    std::unique_ptr<ShortcutManager> makeManager()
    {
        ShortcutManager::Environment environment{
            defaults, keyboard, hotKeys, monitor, [] { return std::make_unique<UnavailableFnComboTap>(); }, {}, true};
        auto manager = std::make_unique<ShortcutManager>(environment);
        for (const Name& name : Name::loadOrder()) {
            manager->setKeyDownCallback([this](const Name& called) { calls.append(called.rawValue + "+down"); },
                                        {name});
            manager->setKeyUpCallback(name, [this](const Name& called) { calls.append(called.rawValue + "+up"); });
            manager->setInterruptCallback(
                name, [this](const Name& called) { calls.append(called.rawValue + "+interrupted"); });
        }
        return manager;
    }
    // Returns as soon as count calls are in and accepts more, so a surplus shows only in the
    // comparison that follows. Calls that come later still are caught only where a test spins the
    // event loop before comparing.
    bool waitForCalls(qsizetype count)
    {
        return test::waitUntil([&] { return calls.size() >= count; }, 3000);
    }

    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    // Must stay above keyboard, which is built from it.
    XkbKeyboardLayout layout;
    KeyboardLayoutManager keyboard{layout};
    X11GlobalHotKeys hotKeys;
    X11GlobalKeyMonitor monitor;
    KeyPresser keys;
    QStringList calls;
    test::LogCapture log;
};

} // namespace

TEST_F(X11Shortcuts, ToggleAndPushToTalkThroughHotKeys)
{
    // Stored before makeManager(), so that both values are there whenever the manager reads them.
    defaults.setValue(QStringLiteral("pushToTalkMigrated"), true);
    VLKeyboardShortcut::make(Name::pushToTalk, 96, 0).store(defaults); // F5
    auto manager = makeManager();

    keys.down(59); // Control
    keys.down(58); // Option (Alt)
    keys.tap(49);  // Space
    keys.up(58);
    keys.up(59);
    // Six key events make two calls: the modifiers add none of their own.
    ASSERT_TRUE(waitForCalls(2));
    EXPECT_EQ(calls, (QStringList{"toggleRecording+down", "toggleRecording+up"}));

    calls.clear();
    keys.down(96);
    ASSERT_TRUE(waitForCalls(1));
    EXPECT_EQ(calls, QStringList{"pushToTalk+down"});
    keys.down(96); // the server reports a repeat for a key pressed again while down
    keys.down(96);
    // A repeat taken for a new press would add a second +down; these 100 ms give it time to
    // arrive.
    test::spinFor(100);
    EXPECT_EQ(calls, QStringList{"pushToTalk+down"});
    keys.up(96);
    ASSERT_TRUE(waitForCalls(2));
    test::spinFor(100);
    EXPECT_EQ(calls, (QStringList{"pushToTalk+down", "pushToTalk+up"}));
}

TEST_F(X11Shortcuts, ModifierOnlyPushToTalkAndItsInterrupt)
{
    defaults.setValue(QStringLiteral("pushToTalkMigrated"), true);
    VLKeyboardShortcut::make(Name::pushToTalk, 61, 2048).store(defaults); // Right Option
    auto manager = makeManager();

    keys.down(61);
    ASSERT_TRUE(waitForCalls(1));
    keys.up(61);
    ASSERT_TRUE(waitForCalls(2));
    EXPECT_EQ(calls, (QStringList{"pushToTalk+down", "pushToTalk+up"}));

    calls.clear();
    // The press gives +down as before, but the other key turns its end into +interrupted. The
    // release must then add no +up, which the wait below would let in.
    keys.down(61);
    keys.tap(0); // another key within a second
    keys.up(61);
    ASSERT_TRUE(waitForCalls(2));
    test::spinFor(100);
    EXPECT_EQ(calls, (QStringList{"pushToTalk+down", "pushToTalk+interrupted"}));
}

TEST_F(X11Shortcuts, GrabTakenByAnotherClientIsReported)
{
    // Another program holds Control+Option+Space first.
    X11Display other;
    const auto space = xKeycodeForVirtualKey(49);
    // A key grab matches one exact modifier state, so the combination is grabbed four times: no
    // lock, Caps Lock, Mod2 (usually Num Lock), and both.
    for (unsigned locks : {0u, unsigned(LockMask), unsigned(Mod2Mask), unsigned(LockMask | Mod2Mask)})
        XGrabKey(other.get(), int(*space), ControlMask | Mod1Mask | locks, DefaultRootWindow(other.get()), True,
                 GrabModeAsync, GrabModeAsync);
    // The grabs must be in force at the server before hotKeys tries the same keys.
    XSync(other.get(), False);

    QString error;
    EXPECT_FALSE(hotKeys.grab(49, 6144, &error));
    EXPECT_EQ(error, QStringLiteral("the key combination is taken by another program"));
    // The manager is still built when a grab fails, and logs the failure once.
    auto manager = makeManager();
    EXPECT_EQ(log.linesContaining(QStringLiteral("Error registering hotkey toggleRecording")).size(), 1);
    EXPECT_TRUE(hotKeys.grab(40, 2560)); // other combinations are still free
    hotKeys.ungrab(40, 2560);
}

TEST_F(X11Shortcuts, AKeyHeldByAnotherClientForAMomentIsGrabbedOnceItIsFree)
{
    // Another program holds Control+Option+Space while the shortcut is
    // registered, then lets it go, as a program that only tests the key does.
    X11Display other;
    const auto space = xKeycodeForVirtualKey(49);
    const unsigned lockSets[] = {0u, unsigned(LockMask), unsigned(Mod2Mask), unsigned(LockMask | Mod2Mask)};
    for (unsigned locks : lockSets)
        XGrabKey(other.get(), int(*space), ControlMask | Mod1Mask | locks, DefaultRootWindow(other.get()), True,
                 GrabModeAsync, GrabModeAsync);
    XSync(other.get(), False);
    // Built while the key is held: the logged error proves that the first try failed, so the
    // success awaited below must come from a later one.
    auto manager = makeManager();
    EXPECT_EQ(log.linesContaining(QStringLiteral("Error registering hotkey toggleRecording")).size(), 1);
    // An ungrab also matches one exact modifier state, so each of the four grabs is given back by
    // its own mask.
    for (unsigned locks : lockSets)
        XUngrabKey(other.get(), int(*space), ControlMask | Mod1Mask | locks, DefaultRootWindow(other.get()));
    XSync(other.get(), False);

    // Nothing here asks for another grab; the line appears only if the shortcut is tried again
    // while the event loop runs.
    ASSERT_TRUE(test::waitUntil(
        [&] { return !log.linesContaining(QStringLiteral("Registered hotkey toggleRecording")).isEmpty(); }, 10000))
        << "the shortcut was never grabbed once the key was free";
    // The log line alone does not show that the grab works, so real key events must reach the
    // callbacks too.
    keys.down(59); // Control
    keys.down(58); // Option (Alt)
    keys.tap(49);  // Space
    keys.up(58);
    keys.up(59);
    ASSERT_TRUE(waitForCalls(2));
    EXPECT_EQ(calls, (QStringList{"toggleRecording+down", "toggleRecording+up"}));
}
