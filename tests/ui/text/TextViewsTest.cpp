/*
 * Drives the text widgets with Qt key, wheel, focus and clipboard events and checks the resulting
 * text, sizes and focus state. Each test builds its own widgets, and expected heights come from
 * font metrics, not fixed pixel counts, wherever lines are counted. Tests that follow the focus
 * from one widget to another first wait for an active window, because Qt gives the keyboard focus
 * to widgets of the active window. Changes that arrive later are awaited by running the event
 * loop, while those that must be immediate are checked without it.
 */
#include "ui/text/AutoGrowingTextField.h"
#include "ui/text/HighlightedText.h"
#include "ui/text/ResizingTextView.h"
#include "ui/text/SearchableTopBar.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace velm;

namespace {

// Uses the font of the inner editor, which is the one that lays out the text, so the expectations
// hold with whatever font the platform supplies.
int lineHeight(const ResizingTextView& view)
{
    return QFontMetrics(view.editor()->font()).lineSpacing();
}

} // namespace

TEST(ResizingTextViewTest, HeightFollowsTheTextUpToTheLineLimit)
{
    ResizingTextView view;
    const int width = 240;
    const int empty = view.heightForWidth(width);
    // At a width of 240 these 400 letters would wrap over several lines if the placeholder were
    // measured.
    view.setPlaceholder(QString(400, QLatin1Char('p')));
    EXPECT_EQ(view.heightForWidth(width), empty) << "an empty editor is one line, whatever its placeholder";
    view.setText(QStringLiteral("one"));
    EXPECT_EQ(view.heightForWidth(width), empty);
    // The room for the next line is there before it is typed.
    const QMargins pad(8, 6, 8, 6);
    const int outset = ResizingTextView::kRingOutset;
    // With a line spacing of 16, for example, this expects 16 + 12 + 20 = 48 plus the outset on
    // both sides. The tolerance of 1 allows for rounding.
    EXPECT_NEAR(empty, lineHeight(view) + pad.top() + pad.bottom() + 20 + 2 * outset, 1);

    view.setText(QStringLiteral("one\ntwo"));
    const int two = view.heightForWidth(width);
    // Padding, spare room and outset cancel out in the difference, which leaves one line spacing.
    EXPECT_NEAR(two - empty, lineHeight(view), 1) << "Return grows the editor by one line";

    view.setLineLimit(3);
    view.setText(QStringLiteral("1\n2\n3"));
    const int three = view.heightForWidth(width);
    view.setText(QStringLiteral("1\n2\n3\n4\n5"));
    EXPECT_EQ(view.heightForWidth(width), three) << "a fourth line does not make it taller";
    // Truncation depends on the real size, so the view gets the height of three lines while it
    // holds five.
    view.resize(width, three);
    view.show();
    EXPECT_TRUE(view.isTruncated());

    // Long text wraps within the limit as well.
    view.setText(QString(2000, QLatin1Char('w')));
    EXPECT_EQ(view.heightForWidth(width), three);

    // Read-only text has no padding and no room for a new line.
    ResizingTextView readOnly;
    readOnly.setEditable(false);
    readOnly.setText(QStringLiteral("x"));
    EXPECT_NEAR(readOnly.heightForWidth(width), lineHeight(readOnly), 1);
}

TEST(ResizingTextViewTest, LineFeedsAreRefusedAndFilteredWhenNotAllowed)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* view = new ResizingTextView;
    layout->addWidget(view);
    window.show();
    view->setCanHaveNewLineCharacters(false);
    view->editor()->setFocus();
    QTest::keyClicks(view->editor(), QStringLiteral("ab"));
    QTest::keyClick(view->editor(), Qt::Key_Return);
    EXPECT_EQ(view->text(), QStringLiteral("ab"));

    // Starts from empty text so that the paste result is exact: the line feed is dropped and the
    // letters on both sides of it are kept.
    view->setText(QString());
    QApplication::clipboard()->setText(QStringLiteral("a\nb"));
    view->editor()->paste();
    EXPECT_EQ(view->text(), QStringLiteral("ab"));

    // A newline action takes Return whatever the rule.
    int submits = 0;
    // Line feeds are still forbidden here, so a count of 1 shows that the action is asked before
    // the rule applies.
    view->setOnInsertNewline([&] {
        ++submits;
        return true;
    });
    QTest::keyClick(view->editor(), Qt::Key_Return);
    EXPECT_EQ(submits, 1);
    view->setCanHaveNewLineCharacters(true);
    // The action has to be removed as well as the rule lifted, or Return would go to it again
    // instead of adding a line.
    view->setOnInsertNewline(nullptr);
    QTest::keyClick(view->editor(), Qt::Key_Return);
    EXPECT_TRUE(view->text().contains(QLatin1Char('\n')));
}

TEST(ResizingTextViewTest, TabMovesTheFocusOrTypesATab)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* view = new ResizingTextView;
    auto* next = new QLineEdit;
    layout->addWidget(view);
    layout->addWidget(next);
    window.show();
    window.activateWindow();
    // Without an active window hasFocus() stays false, so the test stops here instead of reporting
    // a misleading failure.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    view->editor()->setFocus();
    QTest::keyClick(view->editor(), Qt::Key_Tab);
    EXPECT_TRUE(next->hasFocus());
    EXPECT_TRUE(view->text().isEmpty());

    view->setFocusesNextByTab(false);
    view->editor()->setFocus();
    QTest::keyClick(view->editor(), Qt::Key_Tab);
    EXPECT_EQ(view->text(), QStringLiteral("\t"));

    bool handled = false;
    // The assignment both records the call and returns true, which tells the view that Tab is
    // dealt with. The text keeps its single tab from before.
    view->setOnTab([&] { return handled = true; });
    QTest::keyClick(view->editor(), Qt::Key_Tab);
    EXPECT_TRUE(handled);
    EXPECT_EQ(view->text(), QStringLiteral("\t"));
}

TEST(ResizingTextViewTest, WheelGoesToTheEnclosingScrollAreaWhenTheEditorDoesNotScroll)
{
    QScrollArea area;
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* view = new ResizingTextView;
    view->setText(QStringLiteral("short"));
    layout->addWidget(view);
    // Makes the page far taller than the 200 of the area, so the area has something to scroll.
    layout->addSpacing(2000);
    area.setWidget(page);
    area.setWidgetResizable(true);
    area.resize(300, 200);
    area.show();
    QApplication::processEvents();
    // An ignored wheel event is what Qt hands on to the parents (the scroll
    // area around the page) for real input.
    auto turn = [&] {
        // A scroll area gets its wheel events through its viewport, so the event is sent there. An
        // angle of -120 is one notch downwards.
        QWidget* target = view->editor()->viewport();
        const QPointF at(10, 5);
        QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &wheel);
        return wheel.isAccepted();
    };
    EXPECT_FALSE(turn()) << "a box that hugs its text passes the wheel on";

    // Scrollable, but the text fits: still passed on.
    view->setScrollable(true);
    view->setFixedHeight(120);
    QApplication::processEvents();
    EXPECT_FALSE(turn());

    // Scrollable with more text than room: the editor scrolls itself.
    view->setText(QString(40, QLatin1Char('\n')));
    QApplication::processEvents();
    ASSERT_GT(view->editor()->verticalScrollBar()->maximum(), 0) << view->editor()->height();
    // The return value is not checked here; the moved scroll bar is the evidence.
    turn();
    EXPECT_GT(view->editor()->verticalScrollBar()->value(), 0);
    EXPECT_FALSE(view->editor()->verticalScrollBar()->isVisible()) << "no visible scroller";
}

TEST(ResizingTextViewTest, FocusRingFadesInAndVanishesAtOnce)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* view = new ResizingTextView;
    auto* other = new QLineEdit;
    layout->addWidget(view);
    layout->addWidget(other);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    view->setText(QStringLiteral("selected text"));
    // Puts the focus elsewhere first, so that giving it to the editor is a real change with a Tab
    // reason.
    other->setFocus();
    QApplication::processEvents();
    view->editor()->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(view->editor()->textCursor().position(), 0) << "the caret starts at the beginning";
    EXPECT_FALSE(view->editor()->textCursor().hasSelection());
    EXPECT_FALSE(view->isFocused()) << "reported on a later turn";
    // Waiting runs the event loop, which lets both the delayed focus report and the fade proceed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->focusRing() >= 1.0; }, 2000));
    EXPECT_TRUE(view->isFocused());
    view->editor()->selectAll();
    other->setFocus();
    // No events are processed between the focus change and this check, so the ring has to drop to
    // 0 within the change itself. The selection is checked after a turn of the event loop.
    EXPECT_EQ(view->focusRing(), 0.0);
    EXPECT_FALSE(view->isFocused());
    QApplication::processEvents();
    EXPECT_FALSE(view->editor()->textCursor().hasSelection()) << "leaving removes the selection";

    // Read-only: no chrome is painted at all.
    view->setEditable(false);
    view->setText(QString());
    QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Drawing the children without the window background leaves untouched pixels transparent. The
    // sampled pixel, near the top edge in the middle, would show a border or fill.
    view->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(qAlpha(image.pixel(image.width() / 2, 1)), 0);
}

TEST(HighlightedTextTest, HeightsComeFromTheWidth)
{
    HighlightedText text;
    // QWidget uses -1 for a height that does not depend on the width, and widths of zero or less
    // answer the same.
    EXPECT_EQ(text.heightForWidth(0), -1);
    EXPECT_EQ(text.heightForWidth(-5), -1);
    EXPECT_GE(text.heightForWidth(200), 20) << "no pieces: never below 20";
    text.setPieces({{QStringLiteral("Hello "), {}, {}, {}, {}},
                    {QStringLiteral("world"), QColor(Qt::red), QColor(255, 200, 0, 120), {}, {}}});
    const int oneLine = text.heightForWidth(400);
    text.setPieces(
        {{QStringLiteral("Intro "), {}, {}, {}, {}},
         {QStringLiteral("a highlighted piece that is long enough to wrap"), {}, QColor(0, 120, 255, 90), {}, {}}});
    // Leaves room for the start of the text plus 20, so the highlighted piece has to wrap partway
    // through.
    const int narrow = QFontMetrics(text.font()).horizontalAdvance(QStringLiteral("Intro a highlighted piece")) + 20;
    // backgroundRects() takes no width, so the widget itself gets the width that is measured.
    text.resize(narrow, 100);
    const int wrapped = text.heightForWidth(narrow);
    EXPECT_GT(wrapped, oneLine);
    const QList<QRectF> rects = text.backgroundRects();
    // This has to be an assertion that stops the test, because the lines below index the first two
    // rectangles.
    ASSERT_GE(rects.size(), 2) << "one rounded rectangle per line";
    EXPECT_LT(rects[0].top(), rects[1].top());
    // The rectangle reaches 4 to the left of the text, which is the default left padding.
    EXPECT_NEAR(rects[1].left(), HighlightedText::kLinePadding - 4, 0.5) << "the second line starts at its edge";
    // Default padding 4, 2, 4, 2: two points taller than the trimmed line each way.
    EXPECT_GT(rects[0].width(), 8);
}

TEST(HighlightedTextTest, SelectionSurvivesARecolouringOnly)
{
    HighlightedText text;
    text.resize(300, 40);
    const QList<TextPiece> plain{{QStringLiteral("alpha beta"), {}, {}, {}, {}}};
    text.setPieces(plain);
    text.setSelection(0, 5);
    text.setPieces(plain);
    EXPECT_EQ(text.selectedText(), QStringLiteral("alpha"));
    // The pieces are cut differently but join to the same "alpha beta", so the selection has to
    // depend on the joined text and not on the pieces.
    text.setPieces(
        {{QStringLiteral("alpha "), QColor(Qt::blue), {}, {}, {}}, {QStringLiteral("beta"), {}, {}, {}, {}}});
    EXPECT_EQ(text.selectedText(), QStringLiteral("alpha")) << "same text, new colours";
    // The new text also has five characters, so the old range would still fit; it is the changed
    // text that clears the selection.
    text.setPieces({{QStringLiteral("gamma"), {}, {}, {}, {}}});
    EXPECT_TRUE(text.selectedText().isEmpty());
}

TEST(AutoGrowingTextFieldTest, SizeFollowsTheTextUpTo175)
{
    AutoGrowingTextField field;
    field.resize(200, 30);
    const int one = field.sizeHint().height();
    field.setPlainText(QStringLiteral("1\n2\n3"));
    const int three = field.sizeHint().height();
    EXPECT_NEAR(three - one, 2 * field.fontMetrics().lineSpacing(), 2);
    // Sixty line feeds make 61 lines, far past the limit, so the hint must equal the maximum
    // exactly.
    field.setPlainText(QString(60, QLatin1Char('\n')));
    EXPECT_EQ(field.sizeHint().height(), AutoGrowingTextField::kMaximumHeight);
}

TEST(SearchableTopBarTest, IsFortyEightTallAndAnimatesItsInset)
{
    SearchableTopBar bar;
    bar.setContent(new QLineEdit);
    // Asks for a height of 10 on purpose: the bar has to hold its 48 against it.
    bar.resize(600, 10);
    bar.show();
    EXPECT_EQ(bar.height(), 48);
    EXPECT_EQ(bar.contentInset(), 185);
    bar.setSidebarCollapsed(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar.contentInset() < 185; }, 2000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar.contentInset() == 60; }, 2000));
    // The second argument turns the animation off, so the inset is checked at once without running
    // the event loop.
    bar.setSidebarCollapsed(false, false);
    EXPECT_EQ(bar.contentInset(), 185);
}
