#include "ui/markdown/MarkdownEditorCoordinator.h"
#include "ui/markdown/MarkdownEditorWidget.h"
#include "ui/markdown/MarkdownTextEdit.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QTest>
#include <QUndoStack>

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
        {"bold word", u"say hello now"_qs, {6, 0}, u"bold"_qs, {}, u"say **hello** now"_qs, {8, 0}},
        {"bold between blanks", u"a  b"_qs, {2, 0}, u"bold"_qs, {}, u"a **** b"_qs, {4, 0}},
        {"bold off bold-italic", u"***x***"_qs, {3, 0}, u"bold"_qs, {}, u"*x*"_qs, {1, 1}},
        {"italic off bold-italic", u"***x***"_qs, {3, 1}, u"italic"_qs, {}, u"**x**"_qs, {2, 1}},
        {"italic keeps blanks out", u"a word b"_qs, {1, 6}, u"italic"_qs, {}, u"a *word* b"_qs, {3, 4}},
        {"highlight pair", u"hello"_qs, {2, 0}, u"highlight"_qs, {}, u"he====llo"_qs, {4, 0}},
        {"heading", u"### Title"_qs, {5, 0}, u"heading"_qs, {{u"level"_qs, 2}}, u"## Title"_qs, {3, 5}},
        {"heading level of another type", u"Title"_qs, {0, 0}, u"heading"_qs, {{u"level"_qs, u"2"_qs}}, u"Title"_qs,
         {0, 0}},
        {"bullet on numbered", u"1. item"_qs, {0, 0}, u"bullets"_qs, {}, u"- 1. item"_qs, {2, 7}},
        {"task item below", u"buy milk\nmore"_qs, {2, 0}, u"task"_qs, {}, u"buy milk\n- [ ] \nmore"_qs, {15, 0}},
        {"task toggle", u"- [X] done"_qs, {8, 0}, u"toggle"_qs, {}, u"- [ ] done"_qs, {8, 0}},
        {"quote first line only", u"one\ntwo"_qs, {0, 7}, u"quote"_qs, {}, u"> one\ntwo"_qs, {2, 7}},
        {"link around selection", u"site"_qs, {0, 4}, u"link"_qs, {}, u"[site]()"_qs, {8, 0}},
        {"link at caret", u"x"_qs, {1, 0}, u"link"_qs, {{u"url"_qs, u"https://a.b"_qs}}, u"x[](https://a.b)"_qs, {2, 0}},
        {"code block mid-line", u"ab"_qs, {1, 0}, u"code"_qs, {}, u"a\n```\n\n```\nb"_qs, {6, 0}},
        {"after an emoji", u"\U0001F600 hi"_qs, {4, 0}, u"bold"_qs, {}, u"\U0001F600 **hi**"_qs, {6, 0}},
    };
    for (const Case& c : cases) {
        MarkdownEditorInputs in;
        in.text = c.text;
        in.documentId = u"a"_qs;
        in.commandBus = &bus;
        MarkdownEditorBus& names = in.configuration.services.bus;
        names.applyBoldRequest = u"bold"_qs;
        names.applyItalicRequest = u"italic"_qs;
        names.applyHighlightRequest = u"highlight"_qs;
        names.applyHeadingRequest = u"heading"_qs;
        names.applyUnorderedListRequest = u"bullets"_qs;
        names.applyTaskListRequest = u"task"_qs;
        names.applyTaskToggleRequest = u"toggle"_qs;
        names.applyBlockquoteRequest = u"quote"_qs;
        names.applyLinkRequest = u"link"_qs;
        names.applyCodeBlockRequest = u"code"_qs;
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
    in.text = u"make this bold"_qs;
    in.documentId = u"a"_qs;
    MarkdownEditorWidget widget(in);
    QTextCursor cursor(widget.textEdit().document());
    cursor.setPosition(5);
    cursor.setPosition(9, QTextCursor::KeepAnchor);
    widget.textEdit().setTextCursor(cursor);
    QTest::keyClick(&widget.textEdit(), Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(widget.inputs().text, u"make **this** bold"_qs);
    EXPECT_EQ(widget.coordinator().selectionRange(), (TextRange{7, 4}));
}

} // namespace

namespace {

TEST(MarkdownContextMenu, StandardMenuUndoesTheEditorsHistoryAndTheOwnerMayAddItems)
{
    MarkdownEditorInputs in;
    in.text = u"abc"_qs;
    in.documentId = u"a"_qs;
    std::optional<TextRange> handed;
    in.buildContextMenu = [&](QMenu* menu, TextRange selected) {
        handed = selected;
        menu->addAction(u"Ask about this"_qs);
    };
    MarkdownEditorWidget widget(in);
    QTextCursor cursor(widget.textEdit().document());
    cursor.setPosition(3);
    widget.textEdit().setTextCursor(cursor);
    QTest::keyClicks(&widget.textEdit(), u"d"_qs);
    ASSERT_EQ(widget.inputs().text, u"abcd"_qs);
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
    EXPECT_EQ(widget.inputs().text, u"abc"_qs);
    EXPECT_EQ(menu->actions().back()->text(), u"Ask about this"_qs);
}

} // namespace
