/*
 * Tests that a lone "v" typed by a paste chord that lost its modifiers is erased, and that other
 * changes are left alone. takeBackTypedCharacter() compares the field with the snapshot from
 * before the chord, sends a backspace through a callback when just that letter was added, and
 * judges the result by what the field shows afterwards.
 */
#include "input/PasteConfirmation.h"
#include "platform/AccessibleElement.h"
#include "platform/fake/ScriptedAccessibleElement.h"
#include "platform/fake/ScriptedActiveWindow.h"
#include "platform/fake/ScriptedFocusedElementReader.h"

#include <QCoroTask>

#include <gtest/gtest.h>

using namespace velm;

namespace {

TEST(PasteStrayKey, TheLetterOfAChordThatLostItsModifiersIsTakenBack)
{
    struct Case {
        const char* name;
        QString before;
        QString after;      ///< What the field shows once the chord went.
        QString afterErase; ///< What it shows after a backspace.
        bool erased;        ///< A backspace is sent.
        bool takenBack;
    };
    // "V" counts for the 'v' passed in, and the letter need not be at the end: "ab" to "aVb" is
    // one insertion. In the last row the backspace goes out but "abv" stays, so the result is
    // false.
    const Case cases[] = {
        {"a v at the end", QStringLiteral("Dear "), QStringLiteral("Dear v"), QStringLiteral("Dear "), true, true},
        {"a V amid the text", QStringLiteral("ab"), QStringLiteral("aVb"), QStringLiteral("ab"), true, true},
        {"another letter is the user's", QStringLiteral("ab"), QStringLiteral("abx"), {}, false, false},
        {"two letters are no chord's", QStringLiteral("ab"), QStringLiteral("abvv"), {}, false, false},
        {"the field kept its value", QStringLiteral("ab"), QStringLiteral("ab"), {}, false, false},
        {"the backspace did not take", QStringLiteral("ab"), QStringLiteral("abv"), QStringLiteral("abv"), true, false},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        ScriptedActiveWindow window;
        ScriptedFocusedElementReader reader;
        ChromiumStyleProbe probe;
        PasteConfirmation confirmation(window, reader, probe);
        // The field already shows the text after the chord; the snapshot below holds the text
        // before it.
        auto field = std::make_shared<ScriptedAccessibleElement>(QStringLiteral("AXTextField"), item.after, true);
        FocusedFieldSnapshot snapshot{QStringLiteral("gedit"), field, item.before, false, QStringLiteral("Hello")};
        int backspaces = 0;
        // The callback plays the keyboard: it changes the field as the backspace would and reports
        // that it was sent.
        const bool takenBack = QCoro::waitFor(confirmation.takeBackTypedCharacter(snapshot, QLatin1Char('v'), [&] {
            ++backspaces;
            field->setAttribute(kAXValueAttribute, item.afterErase);
            return true;
        }));
        EXPECT_EQ(backspaces, item.erased ? 1 : 0);
        EXPECT_EQ(takenBack, item.takenBack);
    }
}

} // namespace
