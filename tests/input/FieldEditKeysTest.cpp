// The user's keys that may move a field's caret, from the desktop's raw key
// events: typing, line breaks, deleting and moving keys count; a press with
// Control, Alt or Super held is a shortcut (the paste chord among them) and
// does not, nor do the modifiers themselves or keys that never edit. A press
// with Control held alone is told apart (a terminal's Control+U).
#include "input/FieldEditKeys.h"
#include "platform/fake/ScriptedGlobalKeyMonitor.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace velm;

namespace {

constexpr quint16 kLetterA = 0;
constexpr quint16 kLetterV = 9;
constexpr quint16 kReturn = 36;
constexpr quint16 kSpace = 49;
constexpr quint16 kBackspace = 51;
constexpr quint16 kEscape = 53;
constexpr quint16 kShift = 56;
constexpr quint16 kControl = 59;
constexpr quint16 kRightAlt = 61;
constexpr quint16 kRightSuper = 54;
constexpr quint16 kKeypadEnter = 76;
constexpr quint16 kF5 = 96;
constexpr quint16 kInsert = 114;
constexpr quint16 kEnd = 119;
constexpr quint16 kLeftArrow = 123;

TEST(FieldEditKeys, OnlyKeysThatMayMoveTheCaretCount)
{
    using Press = std::pair<quint16, bool>;
    struct Case {
        const char* name;
        std::vector<Press> events;
        int edits;
        /// Presses with Control held alone (a terminal's Control+U).
        int controlKeys = 0;
    };
    const Case cases[] = {
        {"a letter", {{kLetterA, true}, {kLetterA, false}}, 1},
        {"Return, keypad Enter, Backspace, End, an arrow, Space",
         {{kReturn, true}, {kKeypadEnter, true}, {kBackspace, true}, {kEnd, true}, {kLeftArrow, true}, {kSpace, true}},
         6},
        {"a capital: Shift held", {{kShift, true}, {kLetterA, true}, {kShift, false}}, 1},
        {"the paste chord", {{kControl, true}, {kLetterV, true}, {kLetterV, false}, {kControl, false}}, 0, 1},
        {"a terminal's paste chord: Shift is no key of its own",
         {{kControl, true}, {kShift, true}, {kLetterV, true}, {kLetterV, false}, {kShift, false}, {kControl, false}}, 0,
         1},
        {"Control with Alt: a shortcut of ours",
         {{kControl, true}, {kRightAlt, true}, {kSpace, true}, {kRightAlt, false}, {kControl, false}}, 0, 0},
        {"a shortcut with Alt or Super", {{kRightAlt, true}, {kSpace, true}, {kRightAlt, false}, {kRightSuper, true},
                                          {kReturn, true}, {kRightSuper, false}}, 0},
        {"after the shortcut's modifier went up", {{kControl, true}, {kControl, false}, {kReturn, true}}, 1, 0},
        {"the modifiers alone, Escape, F5, Insert",
         {{kShift, true}, {kShift, false}, {kEscape, true}, {kF5, true}, {kInsert, true}}, 0},
        {"releases", {{kReturn, false}, {kLetterA, false}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedGlobalKeyMonitor monitor;
        FieldEditKeys keys(monitor);
        int edits = 0;
        int controlKeys = 0;
        QObject::connect(&keys, &FieldEditKeys::edited, [&] { ++edits; });
        QObject::connect(&keys, &FieldEditKeys::controlKey, [&] { ++controlKeys; });
        for (const auto& [code, pressed] : c.events)
            monitor.key(code, pressed);
        EXPECT_EQ(edits, c.edits);
        EXPECT_EQ(controlKeys, c.controlKeys);
    }
}

} // namespace
