/*
 * Shows a real Markdown editor widget and checks what it draws and reports as the cursor moves.
 * The first test compares the caret's state and its painted pixels while the text is edited,
 * selected and read-only. The second listens for the placements of code blocks and follows them
 * through a refresh, a scroll and a cursor move. The caret test needs an active window and
 * keyboard focus before it looks at the caret.
 */
#include "ui/markdown/MarkdownEditorWidget.h"
#include "ui/markdown/MarkdownTextEdit.h"

#include "support/EventLoop.h"
#include "support/ActiveWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace velm;
using namespace velmomarkdown;

namespace {

TEST(MarkdownCaret, TheEditorDrawsItsOwnCaret)
{
    MarkdownEditorInputs in;
    in.text = u"first line\nsecond"_s;
    in.documentId = u"a"_s;
    in.configuration.theme.bodyText = ThemeColor::fixed(QColor(200, 0, 0));
    MarkdownEditorWidget widget(in);
    widget.resize(400, 200);
    widget.show();
    ASSERT_TRUE(test::activateWindow(widget));
    MarkdownTextEdit& edit = widget.textEdit();
    edit.setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return edit.hasFocus(); }));
    EXPECT_EQ(edit.cursorWidth(), 0) << "Qt's own caret would be drawn twice";
    QTextCursor cursor(edit.document());
    cursor.setPosition(5);
    edit.setTextCursor(cursor);
    ASSERT_TRUE(edit.isCaretDrawn());
    const QRectF caret = edit.caretRect();
    EXPECT_DOUBLE_EQ(caret.width(), 2);
    EXPECT_GT(caret.height(), 8);

    // On a white ground the green part is 255, so the check below 60 passes only if the caret was
    // painted, in the theme's red.
    QImage image(edit.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    edit.viewport()->render(&image);
    const QColor ink = image.pixelColor(caret.center().toPoint());
    EXPECT_GT(ink.red(), 150);
    EXPECT_LT(ink.green(), 60);

    // A selection shows no caret, and neither does a read-only view.
    cursor.setPosition(8, QTextCursor::KeepAnchor);
    edit.setTextCursor(cursor);
    EXPECT_FALSE(edit.isCaretDrawn());
    in.isEditable = false;
    widget.applyInputs(in);
    // The selection is collapsed again, so only the read-only state can keep the caret away.
    cursor.setPosition(2);
    edit.setTextCursor(cursor);
    EXPECT_FALSE(edit.isCaretDrawn());
}

} // namespace

namespace {

// The results are read straight after each step, without running the event loop, so the signal has
// to arrive within the call.
TEST(MarkdownCodeBlocks, PlacementsFollowTheBlocksNotBeingEdited)
{
    QStringList lines{u"intro"_s, u"```json"_s, u"{\"a\": 1}"_s, u"```"_s};
    // Enough lines to overflow 200 pixels, so that the scroll by 30 really moves the view.
    for (int i = 0; i < 40; ++i) {
        lines << u"more %1"_s.arg(i);
    }
    MarkdownEditorInputs in;
    in.text = lines.join(u'\n');
    in.documentId = u"a"_s;
    MarkdownEditorWidget widget(in);
    widget.resize(400, 200);
    widget.show();
    std::vector<CodeBlockSelection> last;
    int reports = 0;
    QObject::connect(&widget, &MarkdownEditorWidget::codeBlockSelectionsChanged,
                     [&](const std::vector<CodeBlockSelection>& blocks) {
                         last = blocks;
                         ++reports;
                     });
    widget.refreshCodeBlockSelections();
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].language, std::optional<QString>(u"json"_s));
    EXPECT_EQ(last[0].code, u"{\"a\": 1}\n"_s);
    const double top = last[0].rect.top();

    widget.verticalScrollBar()->setValue(30);
    ASSERT_EQ(last.size(), 1u);
    // The rectangle follows the view: scrolling down by 30 moves it up by 30, give or take a pixel
    // of rounding.
    EXPECT_NEAR(last[0].rect.top(), top - 30, 1);

    // The block being edited shows its fences and gets no button.
    QTextCursor cursor(widget.textEdit().document());
    // 5 + 10 = 15: the code line starts at 14, after "intro" and the opening fence with their
    // breaks, so the cursor is one character inside it.
    cursor.setPosition(int(lines[0].size()) + 10);
    widget.textEdit().setTextCursor(cursor);
    EXPECT_TRUE(last.empty());
}

} // namespace
