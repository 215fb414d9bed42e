/*
 * Drives a search field that rests as a 28-point circle and widens to hold a line edit. A click,
 * the Find shortcut, text set by the caller or focus given by the caller opens it; Escape or
 * losing focus closes it, but not while it holds text. Most tests share a window with a second
 * button, which gives focus somewhere else to go. Opening by click or by expand() brings focus
 * later, so those tests wait for it before typing.
 */
#include "ui/kit/ExpandingSearchField.h"
#include "platform/fake/ScriptedMotionPreference.h"
#include "ui/motion/ReducedMotion.h"

#include "support/EventLoop.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace velm;
using velm::test::waitUntil;

namespace {

class ExpandingSearchFieldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ReducedMotion::shared().setSource(&reduced);
        auto* layout = new QVBoxLayout(&window);
        field = new ExpandingSearchField("Search history", 220);
        other = new QPushButton("Other");
        layout->addWidget(field);
        layout->addWidget(other);
        window.show();
        window.activateWindow();
        // A widget reports focus only while its window is active, so without this wait the focus
        // checks would fail for the wrong reason. A fatal failure here skips the test body.
        ASSERT_TRUE(waitUntil([&] { return window.isActiveWindow(); }, 3000));
    }
    // Runs before the fixture's members are destroyed, so the shared object stops pointing at this
    // preference while it still exists.
    void TearDown() override { ReducedMotion::shared().setSource(nullptr); }

    bool editFocused() const { return field->lineEdit()->hasFocus(); }

    ScriptedMotionPreference reduced{false}; // springs jump: widths are final at once
    QWidget window;
    // Both widgets belong to the window once its layout takes them, so they are not deleted here.
    ExpandingSearchField* field = nullptr;
    QPushButton* other = nullptr;
};

} // namespace

TEST_F(ExpandingSearchFieldTest, ClickExpandsAndFocusesOnTheNextTurn)
{
    EXPECT_EQ(field->size(), QSize(28, 28));
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(14, 14));
    EXPECT_TRUE(field->isExpanded());
    EXPECT_EQ(field->size(), QSize(220, 28));
    EXPECT_FALSE(editFocused()) << "focus comes one turn later";
    EXPECT_TRUE(waitUntil([&] { return editFocused(); }, 2000));
}

TEST_F(ExpandingSearchFieldTest, EscapeClearsThenCollapses)
{
    field->expand();
    ASSERT_TRUE(waitUntil([&] { return editFocused(); }, 2000));
    QTest::keyClicks(field->lineEdit(), "meeting");
    EXPECT_FALSE(field->clearButtonRect().isEmpty());
    // With text present, Escape is spent on clearing it: the field stays open and focused. The
    // second press finds it empty and collapses it.
    QTest::keyClick(field->lineEdit(), Qt::Key_Escape);
    EXPECT_EQ(field->text(), "");
    EXPECT_TRUE(field->isExpanded());
    EXPECT_TRUE(editFocused());
    EXPECT_TRUE(field->clearButtonRect().isEmpty());
    QTest::keyClick(field->lineEdit(), Qt::Key_Escape);
    EXPECT_FALSE(field->isExpanded());
    EXPECT_FALSE(editFocused());
    EXPECT_EQ(field->width(), 28);
}

TEST_F(ExpandingSearchFieldTest, LosingFocusCollapsesOnlyWhenEmpty)
{
    field->expand();
    ASSERT_TRUE(waitUntil([&] { return editFocused(); }, 2000));
    QTest::keyClicks(field->lineEdit(), "abc");
    other->setFocus();
    EXPECT_TRUE(field->isExpanded());
    EXPECT_EQ(field->text(), "abc");

    field->setText(""); // emptied by the caller while unfocused: stays wide
    EXPECT_TRUE(field->isExpanded());
    // Collapsing is decided at the moment focus is lost, so the emptied field has to gain focus
    // and lose it again before it closes.
    field->lineEdit()->setFocus();
    other->setFocus();
    EXPECT_FALSE(field->isExpanded());
}

TEST_F(ExpandingSearchFieldTest, TextOrFocusFromOutsideExpands)
{
    field->setText("notes");
    EXPECT_TRUE(field->isExpanded());
    // An explicit collapse drops the text too, unlike losing focus, which keeps a field with text
    // open.
    field->collapse();
    EXPECT_EQ(field->text(), "");
    EXPECT_FALSE(field->isExpanded());
    field->setFocused(true);
    EXPECT_TRUE(field->isExpanded());
    // No wait here: setFocused moves the focus within the call, where a click leaves it for the
    // next turn.
    EXPECT_TRUE(editFocused());
    field->setFocused(false);
    EXPECT_FALSE(field->isExpanded()) << "unfocused with no text";
}

TEST_F(ExpandingSearchFieldTest, ClearButtonClearsAndKeepsFocus)
{
    field->expand();
    ASSERT_TRUE(waitUntil([&] { return editFocused(); }, 2000));
    QTest::keyClicks(field->lineEdit(), "x");
    const QRect clear = field->clearButtonRect();
    ASSERT_FALSE(clear.isEmpty());
    // The click goes to the field itself, in whose coordinates the rectangle is given. The
    // rectangle is empty without text, hence the assertion before its centre is used.
    QTest::mouseClick(field, Qt::LeftButton, {}, clear.center());
    EXPECT_EQ(field->text(), "");
    EXPECT_TRUE(field->isExpanded());
    EXPECT_TRUE(editFocused());
}

TEST_F(ExpandingSearchFieldTest, FindShortcutExpandsAndFocuses)
{
    // Focus starts on the button, so the shortcut has to work from elsewhere in the window while
    // the field is closed.
    other->setFocus();
    QTest::keySequence(&window, QKeySequence::Find);
    EXPECT_TRUE(field->isExpanded());
    EXPECT_TRUE(waitUntil([&] { return editFocused(); }, 2000));
}

TEST(ExpandingSearchField, ComesOnScreenExpandedWhenItHasText)
{
    ExpandingSearchField field("Search models", 240);
    // Set before the first show, so the field has its full width as soon as it appears, though
    // this test installs no motion preference.
    field.setText("whisper");
    field.show();
    EXPECT_TRUE(field.isExpanded());
    EXPECT_EQ(field.width(), 240);
}

TEST_F(ExpandingSearchFieldTest, ANewOpenWidthAppliesOpenOrClosed)
{
    // A crowded bar narrows the field: a closed field stays a circle and
    // opens to the new width; an open one takes it at once.
    field->setExpandedWidth(150);
    EXPECT_EQ(field->width(), ExpandingSearchField::kHeight);
    field->setText("notes");
    ASSERT_TRUE(waitUntil([&] { return field->width() == 150; }, 3000));
    field->setExpandedWidth(180);
    EXPECT_EQ(field->width(), 180);
    // The line edit has to be laid out again with the new width, or it would stick out past the
    // field's edge.
    EXPECT_LE(field->lineEdit()->geometry().right(), 180);
}
