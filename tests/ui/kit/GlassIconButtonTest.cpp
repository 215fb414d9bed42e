/*
 * Checks a round glass button with an optional caption beside it. The inner circle takes the mouse
 * and hover events; the outer button passes on the click and shows or hides the caption. Hover
 * changes take time and are waited for, while the active and pressed states are read back at once.
 */
#include "ui/kit/GlassIconButton.h"
#include "ui/kit/GlassPress.h"

#include "support/EventLoop.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace velm;
using velm::test::waitUntil;

TEST(GlassIconButton, CircleOnlyWithoutCaptionAndRoundHitShape)
{
    GlassIconButton button("xmark", "Clear selection");
    button.resize(button.sizeHint());
    EXPECT_FALSE(button.caption());
    EXPECT_EQ(button.circle()->accessibleName(), "Clear selection");
    EXPECT_EQ(button.circle()->size(), QSize(28, 28));
    QSignalSpy clicked(&button, &GlassIconButton::clicked);
    QTest::mouseClick(button.circle(), Qt::LeftButton, {}, QPoint(14, 14));
    // The point (1, 1) is about 18.4 from the centre (14, 14), beyond the radius of 14, so it
    // misses the circle and the count stays at one.
    QTest::mouseClick(button.circle(), Qt::LeftButton, {}, QPoint(1, 1)); // a corner of the square
    EXPECT_EQ(clicked.count(), 1);
}

TEST(GlassIconButton, CaptionComesIntoFocusOnHoverAndKeepsItsRoom)
{
    GlassIconButton button("star", "Select all", GlassIconButton::LabelEdge::leading);
    button.resize(button.sizeHint());
    ASSERT_TRUE(button.caption());
    const int width = button.sizeHint().width();
    EXPECT_FALSE(button.isCaptionShown());
    EXPECT_TRUE(button.caption()->alignment() & Qt::AlignRight) << "hugs the circle";
    // Sent straight to the circle, so the result does not depend on where the real pointer is.
    QEnterEvent enter(QPointF(14, 14), QPointF(14, 14), QPointF(14, 14));
    QApplication::sendEvent(button.circle(), &enter);
    EXPECT_TRUE(waitUntil([&] { return button.isCaptionShown(); }, 2000));
    EXPECT_TRUE(waitUntil([&] { return button.circle()->emphasis() == 1.0; }, 2000));
    // The hidden caption already counts in the size hint, so revealing it does not push
    // neighbouring widgets aside.
    EXPECT_EQ(button.sizeHint().width(), width);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button.circle(), &leave);
    EXPECT_TRUE(waitUntil([&] { return !button.isCaptionShown(); }, 2000));
    button.setActive(true);
    EXPECT_TRUE(button.isCaptionShown()) << "active: shown without hover";
}

TEST(GlassIconButton, PressShowsThePressedLook)
{
    GlassIconButton button("xmark", "Close");
    button.resize(button.sizeHint());
    QTest::mousePress(button.circle(), Qt::LeftButton, {}, QPoint(14, 14));
    EXPECT_TRUE(button.circle()->press().isPressed());
    QTest::mouseRelease(button.circle(), Qt::LeftButton, {}, QPoint(14, 14));
    EXPECT_FALSE(button.circle()->press().isPressed());
}
