// A field that cannot be read back is judged by what its window shows, tile
// by tile: the paste shows where tiles still before the keys change and hold,
// never where a caret blinks or a clock ticks; and a window shows "as the
// paste left it" only while the paste's tiles in sight are as they were then.
#include "input/WindowLooks.h"

#include "input/PasteConfirmation.h"
#include "platform/fake/ScriptedActiveWindow.h"
#include "platform/fake/ScriptedFocusedElementReader.h"

#include <QCoroTask>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace velm {
namespace {

/// A window of `count` tiles in one row, tile i showing states[i]; 0 is covered.
WindowTiles row(const std::vector<quint64>& states)
{
    WindowTiles look{int(states.size()), 1, {}};
    for (quint64 state : states)
        look.tiles.push_back(state == 0 ? std::nullopt : std::optional(state));
    return look;
}

WindowLookHistory historyOf(const std::vector<WindowTiles>& looks)
{
    WindowLookHistory history;
    for (const WindowTiles& look : looks)
        history.add(look);
    return history;
}

TEST(PasteLookJudge, SeesAPasteOnlyWhereTilesThatWereStillChangeAndHold)
{
    struct Case {
        const char* name;
        std::vector<WindowTiles> before;
        /// The look `ms` after the keys.
        std::function<WindowTiles(qint64 ms)> after;
        bool seen;
    };
    const Case cases[] = {
        {"a line of text arrives",
         {row({1, 1, 1, 1, 1})},
         [](qint64) {
             return row({2, 3, 4, 1, 1});
         },
         true},
        {"a short word, its caret blinking after it",
         {row({1, 1, 1, 1})},
         [](qint64 ms) {
             return row({(ms / 300) % 2 ? 5u : 6u, 1, 1, 1});
         },
         true},
        {"nothing arrives, the caret blinks",
         {row({1, 1, 1})},
         [](qint64 ms) {
             return row({(ms / 300) % 2 ? 1u : 7u, 1, 1});
         },
         false},
        // Never seen changing before the keys, but it keeps changing after them.
        {"a clock ticks every 100 ms over three tiles",
         {row({1, 1, 1, 1})},
         [](qint64 ms) {
             const quint64 tick = quint64(ms / 100) + 10;
             return row({1, tick, tick + 100, tick + 200});
         },
         false},
        // Seen ticking before the keys: it is never the paste.
        {"a clock seen ticking before",
         {row({1, 11, 21, 1}), row({1, 12, 22, 1})},
         [](qint64 ms) {
             return row({1, quint64(ms) + 30, quint64(ms) + 40, 1});
         },
         false},
        {"under another window",
         {row({1, 1, 1})},
         [](qint64) {
             return row({0, 0, 0});
         },
         false},
        {"nothing at all",
         {row({1, 1, 1})},
         [](qint64) {
             return row({1, 1, 1});
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PasteLookJudge judge(historyOf(c.before));
        bool seen = false;
        qint64 seenAt = -1;
        for (qint64 ms = 25; ms <= 1500 && !seen; ms += 25) {
            seen = judge.showsPaste(c.after(ms), ms);
            if (seen)
                seenAt = ms;
        }
        EXPECT_EQ(seen, c.seen);
        if (seen) {
            EXPECT_GE(seenAt, PasteLookJudge::kHeldMs) << "a change is counted once it held";
        }
    }
}

// A window partly under another one before the keys (the recording window)
// is not seen whole: no change there proves nothing.
TEST(PasteLookJudge, AWindowPartlyHiddenBeforeTheKeysIsNotSeenWhole)
{
    EXPECT_TRUE(PasteLookJudge(historyOf({row({1, 1, 1})})).sawAllBefore());
    EXPECT_FALSE(PasteLookJudge(historyOf({row({1, 0, 1})})).sawAllBefore());
    EXPECT_TRUE(PasteLookJudge(historyOf({row({1, 0, 1}), row({1, 2, 1})})).sawAllBefore());
    EXPECT_FALSE(PasteLookJudge(WindowLookHistory()).sawAllBefore());
    // Every tile kept changing: nothing there would show a paste.
    EXPECT_FALSE(PasteLookJudge(historyOf({row({1, 2}), row({3, 4})})).sawAllBefore());
}

TEST(ShowsAsPasteLeftIt, OnlyAWindowAsThePasteLeftItIsJoined)
{
    // Before: an empty entry (tiles 0-2) and a label (tile 3); after: text in
    // tiles 0 and 1 with a caret blinking in tile 1.
    const WindowLookHistory before = historyOf({row({1, 1, 1, 9})});
    const WindowLookHistory after = historyOf({row({2, 3, 1, 9}), row({2, 4, 1, 9})});
    struct Case {
        const char* name;
        WindowTiles now;
        bool asLeft;
    };
    const Case cases[] = {
        {"untouched, caret on", row({2, 3, 1, 9}), true},
        {"untouched, caret off", row({2, 4, 1, 9}), true},
        {"emptied", row({1, 1, 1, 9}), false},
        {"Return: the field shows another line", row({2, 5, 1, 9}), false},
        {"Tab: the next field shows the caret", row({2, 4, 1, 8}), false},
        // Under the recording window the paste's tiles may have changed.
        {"beside the recording window", row({2, 3, 0, 9}), true},
        {"a tile of the paste covered", row({2, 0, 1, 9}), false},
        {"resized", row({2, 3, 1}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(showsAsPasteLeftIt(before, after, c.now), c.asLeft);
    }
}

// What a recording's looks of a window know: a look is known when every
// tile in sight shows a state seen, never where a tile was always out of
// sight; looks taken afterwards add to them, and a window resized since
// starts them over.
TEST(WindowLookHistory, KnowsOnlyStatesItSawAndMergesLaterLooks)
{
    const WindowLookHistory history = historyOf({row({2, 3, 0}), row({2, 4, 0})});
    struct Case {
        const char* name;
        WindowTiles look;
        bool known;
    };
    const Case cases[] = {
        {"a caret on", row({2, 3, 0}), true},
        {"a caret off", row({2, 4, 0}), true},
        {"a tile now under another window", row({0, 4, 0}), true},
        {"a new state", row({5, 3, 0}), false},
        {"a tile never seen before", row({2, 3, 9}), false},
        {"resized", row({2, 3}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(history.knows(c.look), c.known);
    }
    WindowLookHistory merged = history;
    merged.merge(historyOf({row({5, 3, 9})}));
    EXPECT_EQ(merged.states(0), (QSet<quint64>{2, 5}));
    EXPECT_EQ(merged.states(1), (QSet<quint64>{3, 4}));
    EXPECT_EQ(merged.states(2), QSet<quint64>{9});
    EXPECT_EQ(merged.lookCount(), 3);
    merged.merge(historyOf({row({7, 7})}));
    EXPECT_EQ(merged.tileCount(), 2u) << "a look of another shape starts over";
    EXPECT_EQ(merged.states(0), QSet<quint64>{7});
}

// Looks that began while the window still drew its focus back from a
// shortcut's grab: a first state the tile left for good is forgotten, one
// that came back (a caret blinking) or that no held state followed stays.
TEST(WindowLookHistory, ForgetsOnlyAFirstStateTheTileLeftForGood)
{
    struct Case {
        const char* name;
        std::vector<quint64> tile;
        QSet<quint64> kept;
    };
    const Case cases[] = {
        {"the focus drawn after the first look", {1, 2, 2, 2}, {2}},
        {"the focus drawn after two looks", {1, 1, 2, 2}, {2}},
        {"a caret blinking", {1, 2, 2, 1, 2}, {1, 2}},
        {"a caret seen off only once", {1, 2, 1}, {1, 2}},
        {"a change seen once", {1, 2}, {1, 2}},
        {"a clock ticking", {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"still", {1, 1, 1}, {1}},
        {"under another window at first", {0, 1, 1}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowLookHistory history;
        for (quint64 state : c.tile)
            history.add(row({state, 5}));
        history.forgetStartingStates();
        EXPECT_EQ(history.states(0), c.kept);
        EXPECT_EQ(history.states(1), QSet<quint64>{5});
    }
}

// After a key of the user's, the window is compared with its looks from
// before: a tile out of sight in either or one that keeps changing by itself
// (a clock) tells nothing; a caret may blink on only where a paste left it,
// next to the last tile of the lowest row it changed.
TEST(ShowsAgain, OnlyTilesInSightAndStillAreCompared)
{
    // A clock in tile 2: three states.
    const WindowLookHistory history = historyOf({row({2, 3, 5, 9}), row({2, 3, 6, 9}), row({2, 3, 7, 9})});
    struct Case {
        const char* name;
        WindowTiles now;
        bool again;
    };
    const Case cases[] = {
        {"the same", row({2, 3, 5, 9}), true},
        {"the clock ticked", row({2, 3, 8, 9}), true},
        {"a tile under the recording window", row({2, 3, 5, 0}), true},
        {"a caret blinked", row({2, 4, 5, 9}), false},
        {"all out of sight", row({0, 0, 0, 0}), false},
        {"resized", row({2, 3, 5}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(showsAgain(row({2, 3, 5, 9}), c.now, history), c.again);
    }
}

TEST(PasteEndTiles, TheCaretAfterAPasteIsBesideItsLastTile)
{
    // Five tiles by three: a text pasted over the first two rows, its second
    // line ending in tile (1, 1).
    const auto grid = [](std::vector<quint64> states) {
        WindowTiles look{5, 3, {}};
        for (quint64 state : states)
            look.tiles.push_back(state);
        return look;
    };
    const WindowLookHistory before = historyOf({grid({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1})});
    const WindowLookHistory after = historyOf({grid({2, 2, 2, 2, 1, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1})});
    const std::vector<bool> end = pasteEndTiles(before, after);
    std::vector<bool> expected(15, false);
    for (size_t tile : {0u, 1u, 2u, 5u, 6u, 7u, 10u, 11u, 12u})
        expected[tile] = tile % 5 >= 1 && tile % 5 <= 2;
    EXPECT_EQ(end, expected);
    const WindowTiles shown = grid({2, 2, 2, 2, 1, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1});
    EXPECT_TRUE(differsOnlyIn(shown, grid({2, 2, 2, 2, 1, 3, 4, 1, 1, 1, 1, 1, 1, 1, 1}), end)) << "blinking at the end";
    EXPECT_TRUE(differsOnlyIn(shown, grid({2, 2, 2, 2, 1, 3, 3, 1, 1, 1, 1, 4, 1, 1, 1}), end)) << "across the edge below";
    EXPECT_FALSE(differsOnlyIn(shown, grid({2, 2, 2, 2, 1, 3, 3, 1, 1, 1, 4, 1, 1, 1, 1}), end)) << "the next line's start";
    EXPECT_TRUE(pasteEndTiles(before, before).empty()) << "nothing pasted";
}

// The user clicks into another window right after the keys: the paste is
// judged in the window it went to, not in the one clicked into (here one
// that shows just what the target showed before the keys).
TEST(PasteConfirmation, APasteIsJudgedInItsWindowWhateverWindowIsActiveSince)
{
    constexpr quint64 kTarget = 5;
    constexpr quint64 kClickedInto = 9;
    const WindowTiles before = row({1, 2, 3, 4});
    const WindowTiles pasted = row({6, 7, 8, 4});
    for (const bool clickedAway : {false, true}) {
        SCOPED_TRACE(clickedAway ? "clicked into another window" : "stayed");
        ScriptedActiveWindow windows;
        ScriptedFocusedElementReader reader;
        ChromiumStyleProbe probe;
        PasteConfirmation confirmation(windows, reader, probe);
        ActiveWindowInfo target;
        target.windowIdentifier = kTarget;
        windows.window = target;
        windows.looks[kTarget] = pasted;
        windows.looks[kClickedInto] = before;
        if (clickedAway) {
            windows.window->windowIdentifier = kClickedInto;
        }
        const bool shown = QCoro::waitFor(confirmation.windowLookChanges(historyOf({before, before}), 1000, kTarget));
        EXPECT_TRUE(shown) << "the paste that showed in its window was taken for one that did not";
    }
}

} // namespace
} // namespace velm
