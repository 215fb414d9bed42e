/*
 * Drives a multi-line text field through its line estimate, its placeholder and height, and its
 * focus ring. The first test never shows the widget, since the estimate works from the text and a
 * line width in characters. The other two show a real window and let events run before they read
 * heights or focus, because layout and focus changes may not be complete until then.
 */
#include "ui/settings/MultilineTextField.h"

#include "support/EventLoop.h"
#include "ui/kit/KitFocusRing.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace velm;

TEST(MultilineTextField, TheScrollBarShowsFromFortyOneEstimatedLines)
{
    // The expected counts fit a whole-number division of the length by 55, plus one for each lone
    // line feed. So 2200 / 55 gives 40 and 2255 / 55 gives 41, while 41 line feeds give 41 / 55 =
    // 0 plus 41. A CR LF pair adds nothing.
    const struct {
        QString text;
        int lines;
    } cases[] = {
        {QString(2200, QLatin1Char('a')), 40},
        {QString(2255, QLatin1Char('a')), 41},
        {QString(41, QLatin1Char('\n')), 41 + 0},
        {QStringLiteral("a\r\nb"), 0},
        {QString(), 0},
    };
    for (const auto& step : cases)
        EXPECT_EQ(MultilineTextField::estimatedLineCount(step.text, 55), step.lines) << step.text.size();

    MultilineTextField field(QStringLiteral("Write here"), {74, 500, 0, 55});
    // 40 estimated lines still show no indicator; one more row of 55 characters turns it on.
    field.setText(QString(2200, QLatin1Char('a')));
    EXPECT_FALSE(field.showsScrollIndicator());
    field.setText(QString(2255, QLatin1Char('a')));
    EXPECT_TRUE(field.showsScrollIndicator());
}

TEST(MultilineTextField, APlaceholderWhileEmptyAndAHeightBetweenItsBounds)
{
    QWidget page;
    auto* stack = new QVBoxLayout(&page);
    auto* field = new MultilineTextField(QStringLiteral("Describe the meeting"), {74, 200, 44, 55}, &page);
    stack->addWidget(field);
    // The stretch takes the spare height of the 800-pixel page, so the field can sit at its own
    // height.
    stack->addStretch(1);
    page.resize(400, 800);
    page.show();
    QCoreApplication::processEvents();

    EXPECT_TRUE(field->isPlaceholderShown());
    EXPECT_EQ(field->placeholderLabel()->text(), "Describe the meeting");
    EXPECT_EQ(field->height(), 74);
    // A single space already counts as text, so emptiness is judged without trimming.
    field->setText(QStringLiteral(" "));
    EXPECT_FALSE(field->isPlaceholderShown());

    // Grows with its text, never past its maximum.
    field->setText(QString(30, QLatin1Char('\n')));
    QCoreApplication::processEvents();
    EXPECT_GT(field->height(), 74);
    EXPECT_LE(field->height(), 200);
    field->setText(QString(300, QLatin1Char('\n')));
    QCoreApplication::processEvents();
    EXPECT_EQ(field->height(), 200);
    // The caller's strip at the bottom stays free of text.
    EXPECT_EQ(field->height() - field->editor()->geometry().bottom() - 1, MultilineTextField::kPadding + 44);
    field->setText(QString());
    EXPECT_TRUE(field->isPlaceholderShown());
}

// Reached by Tab, the field's frame shows the kit's focus ring, as a button
// does; clicked into, only the caret; left, no ring.
TEST(MultilineTextField, TabIntoTheFieldShowsTheFocusRingAClickDoesNot)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* before = new QPushButton(QStringLiteral("Before"), &window);
    auto* field = new MultilineTextField(QStringLiteral("Describe it"), {}, &window);
    layout->addWidget(before);
    layout->addWidget(field);
    window.show();
    window.activateWindow();
    // A widget has keyboard focus only in the active window, so the focus checks below depend on
    // this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    KitFocusRing* ring = KitFocusRing::of(field);
    ASSERT_NE(ring, nullptr);

    field->editor()->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(velm::test::waitUntil([&] { return field->editor()->hasFocus(); }, 2000));
    EXPECT_FALSE(ring->isShown()) << "a click shows a ring";
    // Focus returns to the button with a mouse reason, so the Tab press starts from there and is
    // what brings up the ring.
    before->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(velm::test::waitUntil([&] { return field->editor()->hasFocus(); }, 2000));
    EXPECT_TRUE(velm::test::waitUntil([&] { return ring->isShown(); }, 2000)) << "Tab shows no ring";
    QTest::keyClick(field->editor(), Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(velm::test::waitUntil([&] { return before->hasFocus(); }, 2000));
    EXPECT_TRUE(velm::test::waitUntil([&] { return !ring->isShown(); }, 2000)) << "the ring stayed";
}
