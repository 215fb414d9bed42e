#include "ui/markdown/MarkdownEditorCoordinator.h"
#include "ui/markdown/MarkdownEditorWidget.h"
#include "ui/markdown/MarkdownTextEdit.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QTest>
#include <QUndoStack>

using namespace Qt::StringLiterals;

using namespace velm;
using namespace velmomarkdown;

namespace {

struct Case {
    const char* name;
    QString text;
    TextRange selection;
    QString request;
    QVariantMap info;
    QString expected;
    TextRange selectionAfter;
};

TEST(MarkdownCommands, RequestsOverTheBusRewriteTheSourceAsOneUndoStep)
{
    LocalCommandBus bus;
    const std::vector<Case> cases{
        {"bold word", u"say hello now"_s, {6, 0}, u"bold"_s, {}, u"say **hello** now"_s, {8, 0}},
        {"bold between blanks", u"a  b"_s, {2, 0}, u"bold"_s, {}, u"a **** b"_s, {4, 0}},
        {"bold off bold-italic", u"***x***"_s, {3, 0}, u"bold"_s, {}, u"*x*"_s, {1, 1}},
        {"italic off bold-italic", u"***x***"_s, {3, 1}, u"italic"_s, {}, u"**x**"_s, {2, 1}},
        {"italic keeps blanks out", u"a word b"_s, {1, 6}, u"italic"_s, {}, u"a *word* b"_s, {3, 4}},
        {"highlight pair", u"hello"_s, {2, 0}, u"highlight"_s, {}, u"he====llo"_s, {4, 0}},
        {"heading", u"### Title"_s, {5, 0}, u"heading"_s, {{u"level"_s, 2}}, u"## Title"_s, {3, 5}},
        {"heading level of another type", u"Title"_s, {0, 0}, u"heading"_s, {{u"level"_s, u"2"_s}}, u"Title"_s,
         {0, 0}},
        {"bullet on numbered", u"1. item"_s, {0, 0}, u"bullets"_s, {}, u"- 1. item"_s, {2, 7}},
        {"task item below", u"buy milk\nmore"_s, {2, 0}, u"task"_s, {}, u"buy milk\n- [ ] \nmore"_s, {15, 0}},
        {"task toggle", u"- [X] done"_s, {8, 0}, u"toggle"_s, {}, u"- [ ] done"_s, {8, 0}},
        {"quote first line only", u"one\ntwo"_s, {0, 7}, u"quote"_s, {}, u"> one\ntwo"_s, {2, 7}},
        {"link around selection", u"site"_s, {0, 4}, u"link"_s, {}, u"[site]()"_s, {8, 0}},
        {"link at caret", u"x"_s, {1, 0}, u"link"_s, {{u"url"_s, u"https://a.b"_s}}, u"x[](https://a.b)"_s, {2, 0}},
        {"code block mid-line", u"ab"_s, {1, 0}, u"code"_s, {}, u"a\n```\n\n```\nb"_s, {6, 0}},
        {"after an emoji", u"\U0001F600 hi"_s, {4, 0}, u"bold"_s, {}, u"\U0001F600 **hi**"_s, {6, 0}},
    };
    for (const Case& c : cases) {
        MarkdownEditorInputs in;
        in.text = c.text;
        in.documentId = u"a"_s;
        in.commandBus = &bus;
        MarkdownEditorBus& names = in.configuration.services.bus;
        names.applyBoldRequest = u"bold"_s;
        names.applyItalicRequest = u"italic"_s;
        names.applyHighlightRequest = u"highlight"_s;
        names.applyHeadingRequest = u"heading"_s;
        names.applyUnorderedListRequest = u"bullets"_s;
        names.applyTaskListRequest = u"task"_s;
        names.applyTaskToggleRequest = u"toggle"_s;
        names.applyBlockquoteRequest = u"quote"_s;
        names.applyLinkRequest = u"link"_s;
        names.applyCodeBlockRequest = u"code"_s;
        MarkdownEditorWidget widget(in);
        QTextCursor cursor(widget.textEdit().document());
        cursor.setPosition(c.selection.location);
        cursor.setPosition(c.selection.end(), QTextCursor::KeepAnchor);
        widget.textEdit().setTextCursor(cursor);
        bus.post(c.request, c.info);
        EXPECT_EQ(widget.inputs().text, c.expected) << c.name;
        EXPECT_EQ(widget.coordinator().selectionRange(), c.selectionAfter) << c.name;
        QUndoStack& undo = widget.coordinator().undoStackForCurrentDocument();
        if (c.expected != c.text) {
            EXPECT_EQ(undo.count(), 1) << c.name;
            undo.undo();
            EXPECT_EQ(widget.inputs().text, c.text) << c.name;
        }
    }
}

TEST(MarkdownCommands, ControlBBoldsTheSelection)
{
    MarkdownEditorInputs in;
    in.text = u"make this bold"_s;
    in.documentId = u"a"_s;
    MarkdownEditorWidget widget(in);
    QTextCursor cursor(widget.textEdit().document());
    cursor.setPosition(5);
    cursor.setPosition(9, QTextCursor::KeepAnchor);
    widget.textEdit().setTextCursor(cursor);
    QTest::keyClick(&widget.textEdit(), Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(widget.inputs().text, u"make **this** bold"_s);
    EXPECT_EQ(widget.coordinator().selectionRange(), (TextRange{7, 4}));
}

} // namespace

namespace {

TEST(MarkdownContextMenu, StandardMenuUndoesTheEditorsHistoryAndTheOwnerMayAddItems)
{
    MarkdownEditorInputs in;
    in.text = u"abc"_s;
    in.documentId = u"a"_s;
    std::optional<TextRange> handed;
    in.buildContextMenu = [&](QMenu* menu, TextRange selected) {
        handed = selected;
        menu->addAction(u"Ask about this"_s);
    };
    MarkdownEditorWidget widget(in);
    QTextCursor cursor(widget.textEdit().document());
    cursor.setPosition(3);
    widget.textEdit().setTextCursor(cursor);
    QTest::keyClicks(&widget.textEdit(), u"d"_s);
    ASSERT_EQ(widget.inputs().text, u"abcd"_s);
    std::unique_ptr<QMenu> menu(widget.textEdit().buildContextMenu(QPoint(2, 2)));
    EXPECT_EQ(handed, (TextRange{4, 0}));
    QAction* undo = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->objectName() == u"edit-undo") {
            undo = action;
        }
    }
    ASSERT_NE(undo, nullptr);
    EXPECT_TRUE(undo->isEnabled());
    undo->trigger();
    EXPECT_EQ(widget.inputs().text, u"abc"_s);
    EXPECT_EQ(menu->actions().back()->text(), u"Ask about this"_s);
}

} // namespace
