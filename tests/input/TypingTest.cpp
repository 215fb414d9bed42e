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
    bool owned = false;
};

class Typing : public ::testing::Test {
protected:
    Typing()
    {
        layout.keyTexts = {{9, QStringLiteral("v")}};
        layout.typingKeys = {{U'H', {43, 512}}, {U'i', {31, 0}}, {U'!', {10, 512}}, {U' ', {65, 0}}};
        pasteboard.setForeignItems({PasteboardItem{{{QStringLiteral("image/png"), QByteArrayLiteral("\x89PNG")}}}});
        // The focused application reads the clipboard when it gets the paste chord.
        output.onStroke = [this](const Stroke& stroke) {
            if (!stroke.isTypingKey && stroke.keyCode == 9)
                pasted.append(pasteboard.text());
        };
    }
    void type(const QString& text)
    {
        bool done = false;
        [](TextTyper& typer, QString input, bool& finished) -> QCoro::Task<> {
            co_await typer.typeText(input);
            finished = true;
        }(typer, text, done);
        ASSERT_TRUE(test::waitUntil([&] { return done; }));
    }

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
    const std::vector<Stroke> expected{
        {true, 43, 512}, {true, 31, 0},    {true, 65, 0},    {false, 9, 4096},
        {true, 10, 512}, {false, 36, 512}, {false, 9, 4096},
    };
    EXPECT_EQ(output.strokes, expected);
    EXPECT_EQ(pasted, (QStringList{QStringLiteral("é"), QStringLiteral("\tx日本🙂")}));
    EXPECT_EQ(pasteboard.items().size(), 1u);
    EXPECT_EQ(pasteboard.items().front().formats.front(),
              before.front().formats.front()); // the user's clipboard is back
    EXPECT_TRUE(log.linesContaining(QStringLiteral("日本")).isEmpty());
}

TEST_F(Typing, PlainTypingLeavesTheClipboardAlone)
{
    const qint64 changes = pasteboard.changeCount();
    type(QStringLiteral("Hi!"));
    EXPECT_EQ(output.strokes.size(), 3u);
    EXPECT_EQ(pasteboard.changeCount(), changes);
}

TEST_F(Typing, AUserCopyDuringTypingIsKept)
{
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
    TypingResult result{true, 0};
    bool done = false;
    [](TextTyper& typer, TypingResult& typed, bool& finished) -> QCoro::Task<> {
        auto typing = typer.typeText(QStringLiteral("Hi é!"));
        typed = co_await typing;
        finished = true;
    }(typer, result, done);
    ASSERT_TRUE(test::waitUntil([&] { return done; }));
    EXPECT_TRUE(pasted.isEmpty()) << "Ctrl+V pasted \"" << pasted.value(0).toStdString() << '"';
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
    EXPECT_EQ(pastedSelections, (QStringList{QStringLiteral("é"), QStringLiteral("日本")}));
    EXPECT_EQ(result.droppedCharacters, 0);
    EXPECT_FALSE(result.wroteClipboard);
    EXPECT_EQ(pasteboard.changeCount(), clipboardChanges);
    EXPECT_EQ(selection.selection, QStringLiteral("selected by the user"));
}
