/*
 * Covers name completion after "@" from the bare functions up to the keys. The first test gives
 * mentionQuery() a text and a caret and mentionCandidates() a query and a list of names. The
 * others type into a shown editor and follow the controller's rows, selection and popup. Keys go
 * to the text edit throughout, also while the popup is open, because the popup never takes the
 * focus.
 */
#include "ui/markdown/MarkdownEditorCoordinator.h"
#include "ui/markdown/MarkdownEditorWidget.h"
#include "ui/markdown/MarkdownTextEdit.h"
#include "ui/markdown/MentionCompletionController.h"
#include "ui/markdown/MentionPopup.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace velm;
using namespace velmomarkdown;

namespace {

TEST(MentionQuery, FindsTheTypedNameOnTheCaretLine)
{
    // The caret counts UTF-16 units, so the emoji case has its "@" at 2. The expected range starts
    // at the "@" and includes it, while the name leaves it out: "see @jo" gives {4, 3} and "jo".
    struct Case {
        QString text;
        int caret;
        int maxLength;
        std::optional<MentionQuery> expected;
    };
    // A paragraph of megabytes, as pasted.
    const QString long_ = u"words"_s.repeated(200'000);
    const std::vector<Case> cases{
        {u"see @jo"_s, 7, 10, MentionQuery{{4, 3}, u"jo"_s}},
        {u"see @jo  x"_s, 10, 10, std::nullopt},     // two blanks end it
        {u"@Ada Lo"_s, 7, 10, MentionQuery{{0, 7}, u"Ada Lo"_s}}, // one blank inside a name
        {u"mail@host"_s, 9, 10, std::nullopt},       // "@" after a letter
        {u"@\nx"_s, 3, 10, std::nullopt},            // another line
        {u"@abcdefghijk"_s, 12, 5, std::nullopt},    // longer than every name
        {u"\U0001F600@x"_s, 4, 5, MentionQuery{{2, 2}, u"x"_s}},
        {u"@abcde"_s, 6, 5, MentionQuery{{0, 6}, u"abcde"_s}}, // as long as the longest name
        {u"a\n @jo"_s, 6, 10, MentionQuery{{3, 3}, u"jo"_s}},
        {u"@a \n jo"_s, 7, 10, std::nullopt},   // a blank after the line's start
        {long_ + u" @jo"_s, int(long_.size()) + 4, 10, MentionQuery{{int(long_.size()) + 1, 3}, u"jo"_s}},
        {u"@"_s + long_, int(long_.size()) + 1, 10, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mentionQuery(c.text, c.caret, c.maxLength), c.expected) << c.text.toStdString();
    }
    const QStringList names{u"Jonas"_s, u"Joanna"_s, u"Bo Jo"_s, u"a.*(b"_s};
    // Case is ignored. Names that begin with the query come first, in alphabetical order, and a
    // name with a later word that matches follows.
    EXPECT_EQ(mentionCandidates(u"jo"_s, names), (QStringList{u"Joanna"_s, u"Jonas"_s, u"Bo Jo"_s}));
    // The query is taken literally: characters special to regular expressions match only
    // themselves.
    EXPECT_EQ(mentionCandidates(u".*("_s, names), QStringList{u"a.*(b"_s});
    EXPECT_EQ(mentionCandidates(QString(), names).size(), 4);
}

class MentionKeys : public ::testing::Test {
protected:
    void make(const QStringList& names)
    {
        MarkdownEditorInputs in;
        in.documentId = u"a"_s;
        in.fontName = u"DejaVu Sans"_s;
        for (const QString& name : names) {
            // The names offered are the keys of this colour table; the colour itself plays no part
            // in these tests.
            in.configuration.mention.colorsByName.insert(name, ThemeColor::fixed(Qt::darkGreen));
        }
        widget = std::make_unique<MarkdownEditorWidget>(in);
        widget->resize(400, 300);
        widget->show();
    }
    // Valid only after make(), since the widget is null until then.
    MentionCompletionController& mentions() { return widget->coordinator().mentions(); }
    std::unique_ptr<MarkdownEditorWidget> widget;
};

TEST_F(MentionKeys, ArrowsAndReturnChooseAShownName)
{
    make({u"Jonas"_s, u"Joanna"_s, u"Kim"_s});
    QTest::keyClicks(&widget->textEdit(), u"hi @jo"_s);
    ASSERT_TRUE(mentions().isShown());
    EXPECT_EQ(mentions().rows(), (QStringList{u"Joanna"_s, u"Jonas"_s}));
    EXPECT_EQ(mentions().selection(), 0);
    MentionPopup* popup = mentions().popup();
    EXPECT_TRUE(popup->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(popup->testAttribute(Qt::WA_ShowWithoutActivating));
    // Two rows of 24 and 8 more make a height of 56.
    EXPECT_EQ(popup->size(), QSize(200, 2 * 24 + 8));
    // Below the query, left-aligned with the "@".
    const QRectF query = widget->textEdit().rangeRect(3, 3);
    const QPoint at = widget->textEdit().viewport()->mapToGlobal(query.bottomLeft().toPoint());
    EXPECT_NEAR(popup->pos().x(), at.x(), 1);
    EXPECT_NEAR(popup->pos().y(), at.y() + 4, 1);

    QTest::keyClick(&widget->textEdit(), Qt::Key_Down);
    EXPECT_EQ(mentions().selection(), 1);
    QTest::keyClick(&widget->textEdit(), Qt::Key_Return);
    EXPECT_EQ(widget->inputs().text, u"hi @Jonas"_s);
    // The whole "@jo" is replaced by the six characters of "@Jonas", so the caret lands at 3 + 6 =
    // 9 with nothing selected.
    EXPECT_EQ(widget->coordinator().selectionRange(), (TextRange{9, 0}));
    EXPECT_FALSE(mentions().isShown());
    // The next Return is a line break again, not the same name once more.
    QTest::keyClick(&widget->textEdit(), Qt::Key_Return);
    EXPECT_EQ(widget->inputs().text, u"hi @Jonas\n"_s);
}

TEST_F(MentionKeys, TheHighlightMovesOverTheShownRowsOnly)
{
    make({u"A1"_s, u"A2"_s, u"A3"_s, u"A4"_s, u"A5"_s, u"A6"_s, u"A7"_s, u"A8"_s});
    QTest::keyClicks(&widget->textEdit(), u"@a"_s);
    ASSERT_EQ(mentions().rows().size(), 8);
    // Eight names match but the popup is only six rows high, and the highlight wraps within those
    // six.
    EXPECT_EQ(mentions().popup()->height(), 6 * 24 + 8);
    QTest::keyClick(&widget->textEdit(), Qt::Key_Up);
    EXPECT_EQ(mentions().selection(), 5);
    // From row 5, seven steps down are 5 + 7 = 12, which is row 0 again after two wraps.
    for (int i = 0; i < 7; ++i) {
        QTest::keyClick(&widget->textEdit(), Qt::Key_Down);
    }
    EXPECT_EQ(mentions().selection(), 0);
    QTest::keyClick(&widget->textEdit(), Qt::Key_Up);
    QTest::keyClick(&widget->textEdit(), Qt::Key_Return);
    EXPECT_EQ(widget->inputs().text, u"@A6"_s);
    // Escape closes the list and leaves the text.
    QTest::keyClicks(&widget->textEdit(), u" @a"_s);
    ASSERT_TRUE(mentions().isShown());
    QTest::keyClick(&widget->textEdit(), Qt::Key_Escape);
    EXPECT_FALSE(mentions().isShown());
    EXPECT_EQ(widget->inputs().text, u"@A6 @a"_s);
    // The list goes when the application loses the focus.
    QTest::keyClicks(&widget->textEdit(), u"1"_s);
    ASSERT_TRUE(mentions().isShown());
    // Emits the application's own signal, so the test does not depend on a window system to take
    // the focus away.
    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_FALSE(mentions().isShown());
    EXPECT_FALSE(mentions().popup()->isVisible());
}

} // namespace
