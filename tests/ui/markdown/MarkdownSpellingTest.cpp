#include "ui/markdown/MarkdownEditorCoordinator.h"
#include "ui/markdown/MarkdownEditorWidget.h"
#include "ui/markdown/MarkdownSpellMarker.h"
#include "ui/markdown/MarkdownTextEdit.h"
#include "vocabulary/EnchantSpellChecker.h"

#include <gtest/gtest.h>

#include <QTest>

using namespace velm;
using namespace velmomarkdown;

namespace {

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
    ASSERT_TRUE(checker.hasDictionary(u"en_US"_qs)) << "hunspell-en-us is installed by scripts/install-deps";
    MarkdownEditorInputs in;
    in.text = u"Ths sentence is wrng.\n`wrngcode` and $wrngmath^2$ and [wrnglink](https://x.y)\n"
              "[[Wrngnote]] www.wrngsite.com\n```\nwrngfence\n```\n==hghlight== stays checked"_qs;
    in.documentId = u"a"_qs;
    in.spellChecker = &checker;
    MarkdownEditorWidget widget(in);
    widget.resize(600, 400);
    widget.show();
    QTRY_VERIFY(!widget.spelling().marks().empty());
    EXPECT_EQ(markedWords(widget), (QStringList{u"Ths"_qs, u"wrng"_qs, u"hghlight"_qs}));
    const auto marks = widget.textEdit().marks(MarkdownTextEdit::MarkLayer::spelling);
    ASSERT_EQ(marks.size(), 3);
    EXPECT_EQ(marks[0].format.underlineStyle(), QTextCharFormat::SpellCheckUnderline);

    // A restyle of the paragraph leaves the marks; fixing the word removes its mark.
    QTextCursor cursor(widget.textEdit().document());
    cursor.setPosition(1);
    widget.textEdit().setTextCursor(cursor);
    QTest::keyClick(&widget.textEdit(), Qt::Key_I);
    EXPECT_EQ(widget.textEdit().marks(MarkdownTextEdit::MarkLayer::spelling).size(), 3);
    QTRY_COMPARE(markedWords(widget), (QStringList{u"wrng"_qs, u"hghlight"_qs}));

    // The user's switch turns them off.
    in.text = widget.inputs().text;
    widget.spelling().setEnabled(false);
    QTRY_VERIFY(widget.textEdit().marks(MarkdownTextEdit::MarkLayer::spelling).isEmpty());
}

} // namespace
