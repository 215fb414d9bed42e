/*
 * Checks the geometry of a popover that turns into the calendar's details card as a progress value
 * runs from 0 to 1. The hand-off gives the card's rectangle, the places and scales of its lines,
 * the fades and the arrow's height for one progress value. The shape then draws the outline with
 * that arrow height. Without a card, title and names line to land on, there is no hand-off at all.
 */
#include "ui/tour/scenes/EventPopover.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace velm {
namespace {

// The popover's body is 116 high; the shape test's outline of 125 adds the 9 that the arrow stands
// in.
const QRectF kPopover(147.66, 141.77, 236, 116);

// The card differs from the popover in both position and both sizes, so a coordinate left out of
// the interpolation would show.
MeetingCalendarDetailsLines restingLines()
{
    MeetingCalendarDetailsLines lines;
    lines.card = QRectF(334, 74, 268, 120);
    lines.title = QRectF(350, 88, 80, 17);
    lines.names = QRectF(350, 139, 100, 17);
    return lines;
}

TEST(EventPopoverShape, TheArrowShrinksAwayAsTheHandOffGoes)
{
    struct Case {
        qreal progress;
        qreal arrowHeight;
    };
    for (const Case c : {Case{0, 9}, Case{0.5, 0}, Case{1, 0}}) {
        SCOPED_TRACE(c.progress);
        const auto handOff = EventPopoverHandOff::at(c.progress, kPopover, restingLines());
        ASSERT_TRUE(handOff);
        EXPECT_NEAR(handOff->arrowHeight, c.arrowHeight, 1e-12);
        EventPopoverShape shape;
        shape.arrowHeight = handOff->arrowHeight;
        const QRectF outline(0, 0, 236, 125);
        const QPainterPath path = shape.path(outline);
        // The body fills the outline below the arrow's room; the tip, when
        // there is one, stands at x 29, its height above the body.
        const QRectF bounds = path.boundingRect();
        EXPECT_NEAR(bounds.left(), 0, 1e-9);
        EXPECT_NEAR(bounds.right(), 236, 1e-9);
        EXPECT_NEAR(bounds.bottom(), 125, 1e-9);
        // The arrow's room stays reserved as the arrow shrinks: the top edge goes from 0 down to 9
        // while the body stays put.
        EXPECT_NEAR(bounds.top(), 9 - c.arrowHeight, 1e-6);
        EXPECT_TRUE(path.contains(QPointF(29, 9 - c.arrowHeight + 0.6)) || c.arrowHeight == 0);
        // Just above the body and 12.6 to the side of the tip, the point is clear of the arrow
        // even at its full height.
        EXPECT_FALSE(path.contains(QPointF(29 + 12.6, 8.5)));
        EXPECT_TRUE(path.contains(QPointF(118, 60)));
        // Rounded corners: the outline's corner point is outside.
        EXPECT_FALSE(path.contains(QPointF(0.5, 124.5)));
    }
    // Without room for an arrow the arrow has no width.
    EventPopoverShape flat;
    flat.arrowRoom = 0;
    flat.arrowHeight = 0;
    EXPECT_NEAR(flat.path(QRectF(0, 0, 100, 50)).boundingRect().top(), 0, 1e-9);
}

TEST(EventPopoverHandOff, StartsOnThePopoverAndLandsOnTheCard)
{
    const MeetingCalendarDetailsLines lines = restingLines();
    const auto start = EventPopoverHandOff::at(0, kPopover, lines);
    ASSERT_TRUE(start);
    EXPECT_EQ(start->card, kPopover);
    EXPECT_EQ(start->title, kPopover.topLeft() + QPointF(13, 11));
    EXPECT_EQ(start->names, kPopover.topLeft() + QPointF(13, 94));
    // The tip stands 29 from the left edge, the same x at which the shape test looks for it, and 9
    // above the body.
    EXPECT_EQ(EventPopoverHandOff::arrowTip(kPopover), kPopover.topLeft() + QPointF(29, -9));

    const auto end = EventPopoverHandOff::at(1, kPopover, lines);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->card, *lines.card);
    EXPECT_EQ(end->title, lines.title->topLeft());
    EXPECT_EQ(end->names, lines.names->topLeft());
    EXPECT_DOUBLE_EQ(end->titleScale, 1);
    EXPECT_DOUBLE_EQ(end->namesScale, 1);
    EXPECT_DOUBLE_EQ(end->surfaceFade, 0);

    const auto middle = EventPopoverHandOff::at(0.5, kPopover, lines);
    ASSERT_TRUE(middle);
    EXPECT_DOUBLE_EQ(middle->detailsOpacity, 0);
    EXPECT_DOUBLE_EQ(middle->surfaceFade, 1);
    EXPECT_DOUBLE_EQ(middle->arrowHeight, 0);
    // Half way, the title is still about 1.077 times its final size and the names about 0.962
    // times theirs; both reach 1 at the end.
    EXPECT_DOUBLE_EQ(middle->titleScale, 14.0 / 13);
    EXPECT_DOUBLE_EQ(middle->titleOpacity, 0.95);
    EXPECT_DOUBLE_EQ(middle->namesScale, 12.5 / 13);
    EXPECT_DOUBLE_EQ(middle->namesOpacity, 0.9);
    const QPointF halfway = (kPopover.topLeft() + lines.card->topLeft()) / 2;
    // The middle is x (147.66 + 334) / 2 = 240.83 and y (141.77 + 74) / 2 = 107.885, with a size
    // of 252 by 118.
    EXPECT_NEAR(middle->card.x(), halfway.x(), 1e-9);
    EXPECT_NEAR(middle->card.y(), halfway.y(), 1e-9);
    EXPECT_NEAR(middle->card.width(), (236 + 268) / 2.0, 1e-9);
    EXPECT_NEAR(middle->card.height(), (116 + 120) / 2.0, 1e-9);
    EXPECT_EQ(middle->title, (kPopover.topLeft() + QPointF(13, 11) + lines.title->topLeft()) / 2);

    // The thresholds of the fades.
    EXPECT_DOUBLE_EQ(EventPopoverHandOff::at(0.45, kPopover, lines)->detailsOpacity, 0);
    EXPECT_DOUBLE_EQ(EventPopoverHandOff::at(0.7, kPopover, lines)->surfaceFade, 1);
    // The surface holds at full strength up to 0.7 and has to start fading right after it, to be
    // gone at 1.
    EXPECT_LT(EventPopoverHandOff::at(0.71, kPopover, lines)->surfaceFade, 1);
    EXPECT_DOUBLE_EQ(EventPopoverHandOff::at(1.0 / 3, kPopover, lines)->arrowHeight, 0);
}

TEST(EventPopoverHandOff, NothingWithoutAllThreeLines)
{
    MeetingCalendarDetailsLines lines = restingLines();
    EXPECT_FALSE(EventPopoverHandOff::at(0.5, kPopover, {}));
    for (auto drop : {&MeetingCalendarDetailsLines::card, &MeetingCalendarDetailsLines::title,
                      &MeetingCalendarDetailsLines::names}) {
        // A fresh copy for each round leaves exactly one line missing.
        MeetingCalendarDetailsLines partial = lines;
        partial.*drop = std::nullopt;
        EXPECT_FALSE(EventPopoverHandOff::at(0.5, kPopover, partial));
    }
}

} // namespace
} // namespace velm
