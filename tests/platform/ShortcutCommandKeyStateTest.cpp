/*
 * Checks which watched keys are reported as held after a desktop shortcut has started a command,
 * and while a portal shortcut is down. Scripted readers stand in for the key sources and a lambda
 * over a local variable for the clock, so no test waits for real time. The table's cases differ in
 * what the X keymap shows, how late the keys are read and whose keyboard types our keys.
 */
#include "platform/linux/ShortcutCommandKeyState.h"
#include "platform/fake/ScriptedKeyStateReader.h"

#include <gtest/gtest.h>

using namespace velm;

namespace {

constexpr int kControlKey = 59;
constexpr int kOptionKey = 58;
constexpr int kRKey = 15;
const QSet<int> kWatchedKeys{kControlKey, kOptionKey, kRKey, /*V*/ 9};

TEST(ShortcutCommandKeyState, KeysOfADesktopShortcutCountAsHeldUntilTheHandLetGo)
{
    struct Case {
        const char* name;
        bool xwayland;         ///< DISPLAY is set.
        bool keymapSeesKeys;   ///< XWayland showed the chord when the command came.
        qint64 readAt;         ///< Milliseconds after the command started.
        bool releasedInKeymap; ///< XWayland showed the keys up by then.
        QSet<int> held;
        /// Our keys come from a wlroots virtual keyboard with modifiers of its own.
        ShortcutCommandKeyState::OurKeys ourKeys = ShortcutCommandKeyState::OurKeys::joinHeldKeys;
    };
    constexpr auto ownModifiers = ShortcutCommandKeyState::OurKeys::ownModifiers;
    const QSet<int> chord{kControlKey, kOptionKey, kRKey};
    // What is assumed held when no keymap shows the chord: R is left out, as only the modifiers
    // are expected then.
    const QSet<int> modifiers{kControlKey, kOptionKey};
    const Case cases[] = {
        {"a Wayland window has the keyboard: modifiers held for a hand's hold", true, false, 60, false, modifiers},
        {"no X server at all", false, false, 60, false, modifiers},
        {"past a hand's hold nothing is held", true, false, ShortcutCommandKeyState::kHandHoldMs, false, {}},
        {"XWayland sees the chord: held while it shows it", true, true, 60, false, chord},
        {"XWayland sees the chord let go early: nothing held", true, true, 60, true, {}},
        {"XWayland sees the chord held long", true, true, 2000, false, chord},
        {"our own keyboard on a Wayland window: nothing assumed held", true, false, 60, false, {}, ownModifiers},
        {"our own keyboard, no X server: nothing assumed held", false, false, 60, false, {}, ownModifiers},
        {"our own keyboard, XWayland sees the chord: held while it shows it", true, true, 60, false, chord,
         ownModifiers},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        qint64 now = 10000;
        auto keymap = std::make_unique<ScriptedKeyStateReader>();
        // Kept because the reader moves into the state below; through this pointer the case can
        // still change which keys it shows.
        ScriptedKeyStateReader* xwayland = keymap.get();
        ShortcutCommandKeyState state(nullptr, item.xwayland ? std::move(keymap) : nullptr, item.ourKeys,
                                      [&now] { return now; });
        EXPECT_TRUE(state.keysDown(kWatchedKeys).isEmpty()) << "no command yet";
        if (item.keymapSeesKeys)
            xwayland->held = chord;
        // The command is reported 55 ms after it started, and the hold counts from its start. For
        // readAt 60 it started at 9945 and the clock moves to 10005, so the keys are read 60 ms
        // in; at exactly kHandHoldMs nothing is held any more.
        state.commandStarted(now - 55);
        now += item.readAt - 55;
        if (item.releasedInKeymap)
            xwayland->held.clear();
        EXPECT_EQ(state.keysDown(kWatchedKeys), item.held);
    }
}

TEST(ShortcutCommandKeyState, ThePortalShortcutHeldCountsToo)
{
    // Handed over as a plain pointer, so it is declared before the state and outlives it.
    ScriptedKeyStateReader shortcut;
    qint64 now = 5000;
    ShortcutCommandKeyState state(&shortcut, nullptr, ShortcutCommandKeyState::OurKeys::joinHeldKeys,
                                  [&now] { return now; });
    shortcut.held = {kControlKey, kOptionKey, /*Space*/ 49};
    // Space is down too but isn't among the watched keys, so it must not be reported. No command
    // has started here: the shortcut's reader counts by itself.
    EXPECT_EQ(state.keysDown(kWatchedKeys), (QSet<int>{kControlKey, kOptionKey}));
    shortcut.held.clear();
    EXPECT_TRUE(state.keysDown(kWatchedKeys).isEmpty());
}

} // namespace
