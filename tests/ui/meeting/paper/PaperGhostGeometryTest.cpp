/*
 * Checks the arithmetic behind a dragged card's ghost: how large its window is and where it sits,
 * how corners and shadow change, when a flight counts as landed, how screen coordinates are
 * mirrored and which kind of ghost a desktop gets. Inputs are plain numbers and flags, so no
 * window or clock is needed. The landing case is the exception to independent rows: it changes one
 * sheet step by step, and the order of its lines matters.
 */
#include "ui/meeting/paper/CardGhostChoice.h"
#include "ui/meeting/paper/PaperGhostGeometry.h"
#include "ui/meeting/paper/PaperScreenSpace.h"
#include "ui/meeting/paper/PaperSheet.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace velm;

TEST(PaperGhostGeometry, WindowSizesFollowTheCard)
{
    struct Case {
        double w, h, margin, side;
    };
    // 278 rather than 277: the lag reach is a float before the ceiling.
    for (const Case& c : {Case{200, 120, 278, 1036}, Case{300, 300, 396, 1272}}) {
        EXPECT_EQ(PaperGhostGeometry::margin(c.w, c.h), c.margin) << c.w;
        // Both rows fit twice the margin plus 480: 2 * 278 + 480 = 1036 and 2 * 396 + 480 = 1272.
        // The 480 points in the middle are where the hand can move without the window following.
        EXPECT_EQ(PaperGhostGeometry::side(c.margin), c.side) << c.w;
    }
    // The diagonal of a 200 by 120 card is 233.24, and the expected value is 24 more than that.
    EXPECT_NEAR(PaperGhostGeometry::legacyGrow(200, 120), 257.24, 0.005);
}

TEST(PaperGhostGeometry, WindowMovesOnlyWhenTheHandLeavesTheMarginBand)
{
    // With the origin at 100 the hand is free from 100 + 278 = 378 to 100 + 1036 - 278 = 858, both
    // ends included. Outside that range the window is centred again, at hand minus 518, and then
    // snapped to whole device pixels.
    const double margin = 278, side = 1036;
    const QPointF origin(100, 100);
    struct Case {
        QPointF hand;
        double ratio;
        QPointF expected;
    };
    const Case cases[] = {
        {{600, 600}, 1, origin},                           // well inside
        {{378, 858}, 1, origin},                           // on the band's inner edge
        {{377.5, 600}, 1, {-141, 82}},          // just outside: centred, -140.5 rounds away from zero
        {{377.75, 600.25}, 2, {-140.5, 82.5}},  // half points on a 2x screen, halves away from zero
        {{377.3, 600}, 2, {-140.5, 82}},        // -140.7 snaps to the nearer half point
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hand.x());
        const QPointF got = PaperGhostGeometry::windowOrigin(origin, c.hand, margin, side, c.ratio);
        EXPECT_DOUBLE_EQ(got.x(), c.expected.x());
        EXPECT_DOUBLE_EQ(got.y(), c.expected.y());
    }
}

TEST(PaperGhostGeometry, LooksOfLiftFlightAndVanish)
{
    EXPECT_EQ(PaperGhostGeometry::draggedLook(0).cornerRadius, 9);
    EXPECT_EQ(PaperGhostGeometry::draggedLook(0).shadowOpacity, 0.14);
    EXPECT_EQ(PaperGhostGeometry::draggedLook(0.35).cornerRadius, 0);
    EXPECT_EQ(PaperGhostGeometry::draggedLook(2).shadowOpacity, 0);
    // Halfway through the 0.35 s lift half of the radius of 9 is left; times past the end are
    // clamped, as the call with 2 shows.
    EXPECT_NEAR(PaperGhostGeometry::draggedLook(0.175).cornerRadius, 4.5, 1e-9);

    // Flying to half the width: the corners come back as the scale nears 0.5.
    EXPECT_EQ(PaperGhostGeometry::flyingLook(1, 0.5f).cornerRadius, 0);
    EXPECT_NEAR(PaperGhostGeometry::flyingLook(0.75f, 0.5f).cornerRadius, 4.5, 1e-6);
    EXPECT_EQ(PaperGhostGeometry::flyingLook(0.5f, 0.5f).cornerRadius, 9);
    EXPECT_EQ(PaperGhostGeometry::flyingLook(0.5f, 0.5f).shadowOpacity, 0.08);
    // Same size home: a card at once.
    EXPECT_EQ(PaperGhostGeometry::flyingLook(1, 1).cornerRadius, 9);

    EXPECT_EQ(PaperGhostGeometry::vanishProgress(0), 0);
    // 0.1 s is half of the 0.2 s vanish, and half squared is 0.25: the fade starts slowly and then
    // speeds up.
    EXPECT_NEAR(PaperGhostGeometry::vanishProgress(0.1), 0.25, 1e-12);
    EXPECT_EQ(PaperGhostGeometry::vanishProgress(0.5), 1);
}

TEST(PaperGhostGeometry, LegacyTiltTargets)
{
    struct Case {
        QPointF grab;
        QPointF velocity;
        double degrees;
    };
    // Each expected angle is (0.5 - grab.y) * velocity.x * 0.01 degrees, held within 10 either
    // way. A grab at the edge with y = 1 and 1000 points per second gives -5; 9000 would give -45
    // and stops at -10.
    const Case cases[] = {
        {{0.5, 1}, {1000, 0}, -5},
        {{0.5, 0}, {1000, 0}, 5},
        {{0.5, 0.5}, {1000, 0}, 0},
        {{0.5, 1}, {2000, 0}, -10},
        {{0.5, 1}, {9000, 0}, -10},
        {{0.5, 0}, {-9000, 0}, -10},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(PaperGhostGeometry::legacyTiltTarget(c.velocity, c.grab) * 180 / M_PI, c.degrees, 1e-9)
            << c.grab.y() << " " << c.velocity.x();
}

TEST(PaperGhostGeometry, LandingNeedsEveryCondition)
{
    PaperSheet sheet(25, 33, {200, 120}, {0.5f, 0.5f});
    EXPECT_FALSE(PaperGhostGeometry::hasLanded(sheet)); // not flying
    // The fresh sheet already rests at (0, 0) with scale 1, so a flight to that very place has
    // landed at once. Each later block spoils one condition and, before the next, puts it back, so
    // a failure points at a single condition.
    sheet.startFlight({0, 0}, 1);
    EXPECT_TRUE(PaperGhostGeometry::hasLanded(sheet));
    sheet.tilt = 0.01f;
    EXPECT_FALSE(PaperGhostGeometry::hasLanded(sheet));
    sheet.tilt = 0;
    sheet.handSpringVelocity = {20, 0};
    EXPECT_FALSE(PaperGhostGeometry::hasLanded(sheet));
    sheet.handSpringVelocity = {};
    sheet.hand = {0.6f, 0};
    EXPECT_FALSE(PaperGhostGeometry::hasLanded(sheet));
}

TEST(PaperScreenSpace, MirrorsAboutTheDesktopsBottom)
{
    const PaperScreenSpace space(QRectF(0, 0, 1920, 1080));
    EXPECT_EQ(space.flip(QPointF(10, 0)), QPointF(10, 1080));
    // A rectangle is mirrored by its far edge, so its height counts too: 1080 - 50 - 120 = 910.
    EXPECT_EQ(space.flip(QRectF(100, 50, 200, 120)), QRectF(100, 910, 200, 120));
    EXPECT_EQ(space.flip(space.flip(QRectF(3, 4, 5, 6))), QRectF(3, 4, 5, 6));
}

TEST(CardGhostChoice, PicksTheGhostTheDesktopCanShow)
{
    struct Case {
        bool x11, composited, openGl, paperLoaded;
        CardGhostKind kind;
    };
    using K = CardGhostKind;
    const Case cases[] = {
        {true, true, true, true, K::Paper},
        {true, true, true, false, K::Legacy},   // the snapshot did not load
        {true, true, false, true, K::Legacy},   // no OpenGL
        {true, false, true, true, K::DragPixmap}, // no compositor
        {true, false, false, false, K::DragPixmap},
        {false, true, true, true, K::DragPixmap}, // Wayland
        {false, false, true, true, K::DragPixmap},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chooseCardGhost({c.x11, c.composited, c.openGl, c.paperLoaded}), c.kind)
            << c.x11 << c.composited << c.openGl << c.paperLoaded;
}
