/*
 * Takes one editor widget with a real dictionary through the life of its spelling marks: where
 * they appear, how fixing a word removes one, when they rest and how the policy turns them off.
 * The marks are read in two places, as ranges from the widget's spelling object and as a layer of
 * the text edit. They can change after the call that causes it has returned, so changed marks are
 * waited for.
 */
#include "ui/markdown/MarkdownEditorCoordinator.h"
#include "ui/markdown/MarkdownEditorWidget.h"
#include "ui/markdown/MarkdownSpellMarker.h"
#include "ui/markdown/MarkdownTextEdit.h"
#include "vocabulary/EnchantSpellChecker.h"

#include "support/EventLoop.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace velm;
using namespace velmomarkdown;

namespace {

// Each range is looked up in the text as it is now, so a range left stale by an edit shows up as a
// wrong word.
QStringList markedWords(MarkdownEditorWidget& widget)
{
    QStringList words;
    for (const TextRange& r : widget.spelling().marks()) {
        words << widget.coordinator().displayText().mid(r.location, r.length);
    }
    return words;
}

TEST(MarkdownSpelling, MarksStayOutOfCodeFormulasAndLinks)
{
    EnchantSpellChecker checker;
    ASSERT_TRUE(checker.hasDictionary(u"en_US"_s)) << "hunspell-en-us is installed by scripts/install-deps";
    MarkdownEditorInputs in;
    // Ths, wrng and hghlight are the misspellings in checked prose. The others sit in code, a
    // formula, a link, a note link, a web address and a fence, each spelled differently, so a
    // stray mark names the place it came from.
    in.text = u"Ths sentence is wrng.\n`wrngcode` and $wrngmath^2$ and [wrnglink](https://x.y)\n"
              "[[Wrngnote]] www.wrngsite.com\n```\nwrngfence\n```\n==hghlight== stays checked"_s;
    in.documentId = u"a"_s;
    in.spellChecker = &checker;
    MarkdownEditorWidget widget(in);
    widget.resize(600, 400);
    widget.show();
    ASSERT_TRUE(test::waitUntil([&] { return !widget.spelling().marks().empty(); }));
    EXPECT_EQ(markedWords(widget), (QStringList{u"Ths"_s, u"wrng"_s, u"hghlight"_s}));
    const auto marks = widget.textEdit().marks(MarkdownTextEdit::MarkLayer::spelling);
    ASSERT_EQ(marks.size(), 3);
    EXPECT_EQ(marks[0].format.underlineStyle(), QTextCharFormat::SpellCheckUnderline);

    // A restyle of the paragraph leaves the marks; fixing the word removes its mark.
    QTextCursor cursor(widget.textEdit().document());
    cursor.setPosition(2); // "Th|s"
    widget.textEdit().setTextCursor(cursor);
    QTest::keyClick(&widget.textEdit(), Qt::Key_I);
    ASSERT_TRUE(widget.coordinator().displayText().startsWith(u"This "_s));
    // Read right after the key, before any wait: all three marks are still there, the one on the
    // corrected word too.
    EXPECT_EQ(widget.textEdit().marks(MarkdownTextEdit::MarkLayer::spelling).size(), 3);
    // The result of the wait is dropped because the assertion below repeats the comparison and
    // prints the words on a timeout.
    test::waitUntil([&] { return markedWords(widget) == (QStringList{u"wrng"_s, u"hghlight"_s}); });
    ASSERT_EQ(markedWords(widget), (QStringList{u"wrng"_s, u"hghlight"_s}));

    // Spelling help rests while the caret is in code, and comes back outside.
    const int inCode = int(widget.coordinator().displayText().indexOf(u"wrngcode"_s)) + 2;
    cursor.setPosition(inCode);
    widget.textEdit().setTextCursor(cursor);
    ASSERT_TRUE(
        test::waitUntil([&] { return widget.textEdit().marks(MarkdownTextEdit::MarkLayer::spelling).isEmpty(); }));
    // Position 1 is inside "This", which is plain prose.
    cursor.setPosition(1);
    widget.textEdit().setTextCursor(cursor);
    test::waitUntil([&] { return markedWords(widget) == (QStringList{u"wrng"_s, u"hghlight"_s}); });
    ASSERT_EQ(markedWords(widget), (QStringList{u"wrng"_s, u"hghlight"_s}));

    // The user's switches: continuous checking turns the marks off; the
    // other two are reported and change nothing.
    QSignalSpy reported(&widget, &MarkdownEditorWidget::spellCheckingPolicyChanged);
    SpellCheckingPolicy policy = widget.spellCheckingPolicy();
    policy.grammarChecking = false;
    widget.setSpellCheckingPolicy(policy);
    ASSERT_EQ(reported.size(), 1);
    EXPECT_FALSE(reported.at(0).at(0).value<SpellCheckingPolicy>().grammarChecking);
    test::waitUntil([&] { return markedWords(widget) == (QStringList{u"wrng"_s, u"hghlight"_s}); });
    ASSERT_EQ(markedWords(widget), (QStringList{u"wrng"_s, u"hghlight"_s}));
    policy.continuousSpellChecking = false;
    widget.setSpellCheckingPolicy(policy);
    ASSERT_TRUE(
        test::waitUntil([&] { return widget.textEdit().marks(MarkdownTextEdit::MarkLayer::spelling).isEmpty(); }));
}

} // namespace
