/*
 * Drives TextTyper against fakes that record key strokes and hold the clipboard, the PRIMARY
 * selection and the active window in memory. Characters the scripted layout has a key for go out
 * as typing strokes; runs of other characters are placed on the clipboard, or on PRIMARY for
 * xterm, and pasted with a chord. No application stands behind the fakes, so an onStroke hook
 * plays its part and reads the clipboard or selection at the moment the paste chord arrives.
 * Typing is a coroutine, so each test runs the event loop until a flag says it has finished.
 */
#include "input/CommandKeystrokes.h"
#include "input/KeyboardLayoutManager.h"
#include "input/PasteboardItems.h"
#include "input/TextTyper.h"
#include "platform/PrimarySelection.h"
#include "platform/fake/InMemoryPasteboard.h"
#include "platform/fake/RecordingKeyOutput.h"
#include "platform/fake/ScriptedActiveWindow.h"
#include "platform/fake/ScriptedKeyboardLayout.h"
#include "support/EventLoop.h"

#include "UtilTestHelpers.h"

#include <gtest/gtest.h>

using namespace velm;
using namespace std::chrono_literals;
using Stroke = RecordingKeyOutput::Stroke;

namespace {

/// A PRIMARY selection another program owns until we take it.
class SelectionInMemory final : public PrimarySelection {
public:
    std::optional<QString> text() override { return selection; }
    bool setText(const QString& text) override
    {
        selection = text;
        owned = true;
        return true;
    }
    bool ownsSelection() const override { return owned; }
    void clear() override
    {
        selection.reset();
        owned = false;
    }
    std::optional<QString> selection;
    // Only setText() sets this. A test that assigns selection directly therefore leaves it looking
    // like another program's.
    bool owned = false;
};

class Typing : public ::testing::Test {
protected:
    Typing()
    {
        layout.keyTexts = {{9, QStringLiteral("v")}};
        // Each character maps to a key code and its modifiers, 512 being Shift. Whatever is not
        // listed, here also x and the tab, counts as lacking a key and has to be pasted.
        layout.typingKeys = {{U'H', {43, 512}}, {U'i', {31, 0}}, {U'!', {10, 512}}, {U' ', {65, 0}}};
        // An image rather than text, so a restore that saved only the text would lose it and be
        // noticed.
        pasteboard.setForeignItems({PasteboardItem{{{QStringLiteral("image/png"), QByteArrayLiteral("\x89PNG")}}}});
        // The focused application reads the clipboard when it gets the paste chord.
        output.onStroke = [this](const Stroke& stroke) {
            // Both conditions matter: typing keys and command keys number their codes differently,
            // so only a command stroke with code 9, the "v" of keyTexts, is the paste chord.
            if (!stroke.isTypingKey && stroke.keyCode == 9)
                pasted.append(pasteboard.text());
        };
    }
    void type(const QString& text)
    {
        bool done = false;
        // The lambda captures nothing and takes all it needs as parameters. Parameters live in the
        // coroutine's frame, while captures would die with the temporary lambda as soon as the
        // typing is first suspended.
        [](TextTyper& typer, QString input, bool& finished) -> QCoro::Task<> {
            co_await typer.typeText(input);
            finished = true;
        }(typer, text, done);
        ASSERT_TRUE(test::waitUntil([&] { return done; }));
    }

    // The members from here to typer are built from those declared above them, so their order has
    // to stay: typer comes after the layout, output, keystrokes and ownWrites it is given.
    InMemoryPasteboard pasteboard;
    ScriptedKeyboardLayout layout;
    KeyboardLayoutManager keyboard{layout};
    KeyboardLayoutCache layoutCache{keyboard};
    RecordingKeyOutput output;
    ScriptedActiveWindow activeWindow;
    CommandKeystrokes keystrokes{output, layoutCache, activeWindow};
    ClipboardOwnWrites ownWrites{pasteboard};
    TextTyper typer{layout, output, keystrokes, ownWrites, TextTyper::Timing{1ms, 5ms}};
    QStringList pasted;
};

} // namespace

TEST_F(Typing, TypableCharactersUseTheirKeysAndTheRestGoesThroughTheClipboard)
{
    const std::vector<PasteboardItem> before = pasteboard.items();
    test::LogCapture log;
    type(QStringLiteral("Hi é!\n\tx日本🙂"));
    // "H", "i" and the space are typed, é is pasted with Ctrl+V (9, 4096), "!" is typed, the line
    // feed goes out as Shift+Return (36, 512), and the rest is one more paste.
    const std::vector<Stroke> expected{
        {true, 43, 512}, {true, 31, 0},    {true, 65, 0},    {false, 9, 4096},
        {true, 10, 512}, {false, 36, 512}, {false, 9, 4096},
    };
    EXPECT_EQ(output.strokes, expected);
    // A paste carries a whole run, not a single character: six missing characters take two pastes,
    // and the tab travels inside the second.
    EXPECT_EQ(pasted, (QStringList{QStringLiteral("é"), QStringLiteral("\tx日本🙂")}));
    EXPECT_EQ(pasteboard.items().size(), 1u);
    EXPECT_EQ(pasteboard.items().front().formats.front(),
              before.front().formats.front()); // the user's clipboard is back
    // What the user dictates may not show up in the log.
    EXPECT_TRUE(log.linesContaining(QStringLiteral("日本")).isEmpty());
}

TEST_F(Typing, PlainTypingLeavesTheClipboardAlone)
{
    // Comparing the count rather than the contents also catches a write that was put back
    // afterwards.
    const qint64 changes = pasteboard.changeCount();
    type(QStringLiteral("Hi!"));
    EXPECT_EQ(output.strokes.size(), 3u);
    EXPECT_EQ(pasteboard.changeCount(), changes);
}

TEST_F(Typing, AUserCopyDuringTypingIsKept)
{
    // Replaces the fixture's hook: the user's copy lands right at the paste chord, after the
    // typer's write and before its restore. The typer has to see that the clipboard is no longer
    // its own and leave it.
    output.onStroke = [this](const Stroke& stroke) {
        if (!stroke.isTypingKey && stroke.keyCode == 9)
            pasteboard.setForeignItems({textPasteboardItem(QStringLiteral("copied meanwhile"))});
    };
    type(QStringLiteral("é"));
    EXPECT_EQ(pasteboard.text(), QStringLiteral("copied meanwhile"));
}

TEST_F(Typing, CharactersTheClipboardRefusedAreNotPastedAsTheUsersOldClipboard)
{
    pasteboard.failWrites = true;
    // Starts with the opposite of both values expected below, so a result that was never filled in
    // cannot pass.
    TypingResult result{true, 0};
    bool done = false;
    [](TextTyper& typer, TypingResult& typed, bool& finished) -> QCoro::Task<> {
        auto typing = typer.typeText(QStringLiteral("Hi é!"));
        typed = co_await typing;
        finished = true;
    }(typer, result, done);
    ASSERT_TRUE(test::waitUntil([&] { return done; }));
    EXPECT_TRUE(pasted.isEmpty()) << "Ctrl+V pasted \"" << pasted.value(0).toStdString() << '"';
    // No paste chord at all: after a refused write it would insert whatever the clipboard held
    // before. Only é is lost, and the "!" after it is still typed.
    const std::vector<Stroke> expected{{true, 43, 512}, {true, 31, 0}, {true, 65, 0}, {true, 10, 512}};
    EXPECT_EQ(output.strokes, expected);
    EXPECT_FALSE(result.wroteClipboard);
    EXPECT_EQ(result.droppedCharacters, 1) << "the missing character must make the typing incomplete";
}

// xterm pastes only the PRIMARY selection with Shift+Insert: the characters
// the layout lacks go there (the clipboard would never reach the terminal),
// and afterwards the user's selection and clipboard are as they were.
TEST_F(Typing, InATerminalThatPastesThePrimarySelectionTheMissingCharactersGoThere)
{
    activeWindow.window = ActiveWindowInfo{42, QStringLiteral("XTerm"), QStringLiteral("xterm"), {}};
    SelectionInMemory selection;
    // Assigned directly instead of through setText(), so the typer meets a selection that it does
    // not own.
    selection.selection = QStringLiteral("selected by the user");
    typer.setPrimarySelection(&selection);
    const qint64 clipboardChanges = pasteboard.changeCount();
    QStringList pastedSelections;
    output.onStroke = [&](const Stroke& stroke) {
        if (!stroke.isTypingKey && stroke.keyCode == CommandKeystrokes::kInsertKey)
            pastedSelections.append(selection.selection.value_or(QString()));
    };
    TypingResult result{true, 1};
    bool done = false;
    [](TextTyper& typer, TypingResult& typed, bool& finished) -> QCoro::Task<> {
        auto typing = typer.typeText(QStringLiteral("Hi é! 日本"));
        typed = co_await typing;
        finished = true;
    }(typer, result, done);
    ASSERT_TRUE(test::waitUntil([&] { return done; }));
    // The typable "!" and space split the missing characters into two runs, so PRIMARY is filled
    // and pasted twice before the user's text returns to it.
    EXPECT_EQ(pastedSelections, (QStringList{QStringLiteral("é"), QStringLiteral("日本")}));
    EXPECT_EQ(result.droppedCharacters, 0);
    EXPECT_FALSE(result.wroteClipboard);
    EXPECT_EQ(pasteboard.changeCount(), clipboardChanges);
    EXPECT_EQ(selection.selection, QStringLiteral("selected by the user"));
}

// A text holding terminal sequences (an ESC sequence, the end of a shell's
// bracketed paste, a bell, a C1 control) sends none of them, typed or
// pasted, whatever the window; the characters around them arrive.
TEST_F(Typing, NoControlCharacterOtherThanTabAndLineFeedIsEverSent)
{
    struct Case {
        const char* name;
        std::optional<ActiveWindowInfo> window;
    };
    const Case cases[] = {
        {"a toolkit window", ActiveWindowInfo{42, QStringLiteral("Gedit"), QStringLiteral("gedit"), {}}},
        {"xterm", ActiveWindowInfo{42, QStringLiteral("XTerm"), QStringLiteral("xterm"), {}}},
        {"a VTE terminal",
         ActiveWindowInfo{42, QStringLiteral("Gnome-terminal"), QStringLiteral("gnome-terminal"), {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        activeWindow.window = c.window;
        SelectionInMemory selection;
        // The selection lives for one pass of the loop, so the typer has to be pointed at the new
        // one before anything is typed.
        typer.setPrimarySelection(&selection);
        QStringList received;
        output.strokes.clear();
        output.onStroke = [&](const Stroke& stroke) {
            // Typing strokes bring no text with them; only what a paste would insert is collected.
            if (stroke.isTypingKey)
                return;
            if (stroke.keyCode == CommandKeystrokes::kInsertKey)
                received.append(selection.selection.value_or(QString()));
            else if (stroke.keyCode == 9)
                received.append(pasteboard.text());
        };
        // The ESC, bell, 0x9c, 0x01 and U+009B are to vanish, while the printable rest of each
        // sequence stays as plain text.
        type(QStringLiteral("Hi\x1b[201~é\x07\x1b]0;x\x9c\x01!\u009b2J"));
        for (const QString& piece : std::as_const(received))
            for (QChar ch : piece)
                EXPECT_FALSE(ch.unicode() < 0x20 || (ch.unicode() >= 0x7f && ch.unicode() <= 0x9f))
                    << "control character " << int(ch.unicode()) << " sent in a paste";
        // "H", "i" and "!" have keys and so are missing here. The pieces are joined because the
        // number of pastes does not matter, only their content and order.
        EXPECT_EQ(received.join(QString()), QStringLiteral("[201~é]0;x2J"));
        for (const Stroke& stroke : output.strokes)
            EXPECT_FALSE(!stroke.isTypingKey && stroke.keyCode == 36) << "Return sent for a control character";
    }
}

// Two dictated lines: in a terminal, Return (or Shift+Return, which a
// terminal sends as Return) between them would run the first line in the
// shell, so there they go as one line, also in a terminal started with a
// class of its own (known by its program); elsewhere the line feed is a key. However the break is written, it is one
// break.
TEST_F(Typing, LinesGoToATerminalAsOneLineAndElsewhereWithALineBreakKey)
{
    struct Case {
        const char* name;
        ActiveWindowInfo window;
        std::vector<Stroke> strokes;
    };
    // The line break is a command stroke, not a typing key, hence the false in shiftReturn.
    const Stroke H{true, 43, 512}, i{true, 31, 0}, bang{true, 10, 512}, space{true, 65, 0}, shiftReturn{false, 36, 512};
    const Case cases[] = {
        // A trailing line break would end the command line: in a terminal it goes.
        {"a toolkit window",
         {42, QStringLiteral("Gedit"), QStringLiteral("gedit"), {}},
         {H, i, shiftReturn, H, i, bang, shiftReturn}},
        {"xterm", {42, QStringLiteral("XTerm"), QStringLiteral("xterm"), {}}, {H, i, space, H, i, bang}},
        {"a VTE terminal",
         {42, QStringLiteral("Gnome-terminal"), QStringLiteral("gnome-terminal"), {}},
         {H, i, space, H, i, bang}},
        {"a terminal with a class of its own",
         {42, QStringLiteral("Renamed"), QStringLiteral("renamed"), QStringLiteral("/usr/bin/xterm")},
         {H, i, space, H, i, bang}},
    };
    // Every text is "Hi", a break, "Hi!" and a final break, written with different characters.
    // "\r\n" has to count as one break, or the toolkit window would get an eighth stroke. All
    // other characters have keys, so nothing is pasted.
    const QString texts[] = {QStringLiteral("Hi\nHi!\n"), QStringLiteral("Hi\rHi!\r\n"),
                             QStringLiteral("Hi\u0085Hi!\u2029"), QStringLiteral("Hi\vHi!\f"),
                             QStringLiteral("Hi\u2028Hi!\n")};
    for (const Case& c : cases) {
        for (const QString& text : texts) {
            // text[2] is the break right after "Hi"; its code in hex, such as 2028, tells the
            // texts apart in a failure.
            SCOPED_TRACE(std::string(c.name) + " " + QString::number(text[2].unicode(), 16).toStdString());
            activeWindow.window = c.window;
            // The recorder keeps adding strokes, so without this each pass would also see those of
            // the passes before.
            output.strokes.clear();
            type(text);
            EXPECT_EQ(output.strokes, c.strokes);
        }
    }
}
