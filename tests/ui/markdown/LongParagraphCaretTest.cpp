// The caret moving through a long paragraph of links: only what it touched
// is restyled with the move, the rest in slices. What shows at once around
// the caret and what the paragraph holds once the slices are done must be
// what a note opened with its caret there shows.
#include "support/EventLoop.h"
#include "ui/markdown/MarkdownEditorCoordinator.h"
#include "ui/markdown/MarkdownEditorWidget.h"
#include "ui/markdown/MarkdownTextEdit.h"

#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace velm;

namespace {

constexpr int kLinkUnits = 25; // "[x](https://example.org) "

MarkdownEditorInputs noteInputs(const QString& text, const QString& id)
{
    MarkdownEditorInputs in;
    in.text = text;
    in.documentId = id;
    in.fontName = u"DejaVu Sans"_s;
    in.fontSize = 13;
    return in;
}

bool ready(const MarkdownEditorWidget& widget)
{
    const MarkdownEditorCoordinator& c = widget.coordinator();
    return !c.isPreparingDocument() && !c.isStylingInSlices() && !c.isLayingOut();
}

/// The format a user sees at the unit `at` (a cursor reports the one before it).
QTextCharFormat formatAt(const QTextDocument& document, int at)
{
    QTextCursor cursor(const_cast<QTextDocument*>(&document));
    cursor.setPosition(at + 1);
    return cursor.charFormat();
}

/// Whether the label of the `n`th link shows as a link (its source hidden).
bool labelIsLink(const MarkdownTextEdit& edit, int n)
{
    return formatAt(*edit.document(), n * kLinkUnits + 1).isAnchor();
}

/// The positions where `document` differs from a note of its text opened
/// with the caret at `caret` and styled whole, at most a few.
std::vector<int> differencesFromOpened(const QTextDocument& document, const QString& text, int caret)
{
    MarkdownEditorWidget opened(noteInputs(text, u"opened"_s));
    opened.resize(800, 600);
    opened.show();
    EXPECT_TRUE(test::waitUntil([&] { return ready(opened); }, 120'000));
    opened.textEdit().setFocus();
    QTextCursor at(opened.textEdit().document());
    at.setPosition(caret);
    opened.textEdit().setTextCursor(at);
    // All of it styled again with the caret there, not only what the move changed.
    opened.coordinator().restyle({{0, int(text.size())}});
    EXPECT_TRUE(test::waitUntil([&] { return ready(opened); }, 120'000));
    const QTextDocument& reference = *opened.textEdit().document();
    EXPECT_EQ(reference.characterCount(), document.characterCount());
    std::vector<int> differing;
    const int units = std::min(reference.characterCount(), document.characterCount()) - 1;
    for (int i = 0; i < units && differing.size() < 5; ++i) {
        if (formatAt(document, i) != formatAt(reference, i)) {
            differing.push_back(i);
        }
    }
    return differing;
}

} // namespace

// Each move: the link the caret is on shows its source at once, the one it
// left hides it at once, a link far off keeps showing as a link; once the
// slices are done the paragraph holds what a note opened so holds.
TEST(LongParagraphCaret, MovesThroughAParagraphOfLinksShowWhatAnOpenedNoteShows)
{
    constexpr int kLinks = 600; // longer than what is restyled at once
    // A bold run longer than what is restyled around a caret ends the paragraph.
    const QString bold = u"**"_s + u"word "_s.repeated(1'000) + u"end**"_s;
    const int boldAt = kLinks * kLinkUnits;
    const QString note = u"[x](https://example.org) "_s.repeated(kLinks) + bold + u"\nafter **b**"_s;
    MarkdownEditorWidget widget(noteInputs(note, u"caret moves"_s));
    widget.resize(800, 600);
    widget.show();
    ASSERT_TRUE(test::waitUntil([&] { return ready(widget); }, 120'000));
    MarkdownTextEdit& edit = widget.textEdit();
    edit.setFocus();

    struct Move {
        const char* name;
        int link; // the link the caret goes onto, -1 for the line after, -2 into the bold run
    };
    const Move moves[] = {
        {"onto the first link", 0},         {"onto the last link (the paragraph's end comes into view)", kLinks - 1},
        {"back to the middle", kLinks / 2}, {"onto the next link", kLinks / 2 + 1},
        {"into the bold run", -2},          {"off the paragraph", -1},
        {"back into the bold run", -2},     {"onto the first link again", 0},
    };
    int left = -1;
    for (const Move& move : moves) {
        SCOPED_TRACE(move.name);
        const int caret = move.link >= 0    ? move.link * kLinkUnits + 2
                          : move.link == -2 ? boldAt + int(bold.size()) / 2
                                            : int(note.size()) - 2;
        QTextCursor cursor(edit.document());
        cursor.setPosition(caret);
        edit.setTextCursor(cursor);
        if (move.link >= 0) {
            EXPECT_FALSE(labelIsLink(edit, move.link)) << "the caret's link does not show its source";
        }
        if (left >= 0) {
            EXPECT_TRUE(labelIsLink(edit, left)) << "the link the caret left still shows its source";
        }
        EXPECT_TRUE(labelIsLink(edit, kLinks / 4)) << "a link away from the caret does not show as a link";
        ASSERT_TRUE(test::waitUntil([&] { return ready(widget); }, 120'000));
        EXPECT_EQ(differencesFromOpened(*edit.document(), note, caret), std::vector<int>{});
        left = move.link;
    }
}

// Typed into a link of the long paragraph after the caret moved through it:
// the paragraph ends as a note opened with that text and caret.
TEST(LongParagraphCaret, TypingIntoALinkAfterMovesKeepsTheParagraphRight)
{
    constexpr int kLinks = 600;
    const QString note = u"[x](https://example.org) "_s.repeated(kLinks);
    MarkdownEditorWidget widget(noteInputs(note, u"typing"_s));
    widget.resize(800, 600);
    widget.show();
    ASSERT_TRUE(test::waitUntil([&] { return ready(widget); }, 120'000));
    MarkdownTextEdit& edit = widget.textEdit();
    edit.setFocus();
    edit.moveCursor(QTextCursor::End);
    edit.moveCursor(QTextCursor::Start);
    const int link = kLinks - 3;
    QTextCursor cursor(edit.document());
    cursor.setPosition(link * kLinkUnits + 2); // after the label
    edit.setTextCursor(cursor);
    QTest::keyClicks(&edit, u"yz"_s);
    const QString typed = widget.inputs().text;
    ASSERT_EQ(typed, note.left(link * kLinkUnits + 2) + u"yz"_s + note.mid(link * kLinkUnits + 2));
    ASSERT_TRUE(test::waitUntil([&] { return ready(widget); }, 120'000));
    EXPECT_TRUE(labelIsLink(edit, 0)) << "the first link lost its styling";
    EXPECT_EQ(differencesFromOpened(*edit.document(), typed, edit.textCursor().position()), std::vector<int>{});
}
