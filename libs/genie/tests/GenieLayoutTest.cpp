/*
 * Checks how a layout picks its orientation, sizes the overlay around window and pill, and
 * converts between local and canonical coordinates. The pill is placed on different sides of a
 * fixed window so that each combination of transposing and flipping is exercised.
 */
#include "genie/GenieLayout.h"

#include <gtest/gtest.h>

using namespace genie;

TEST(GenieLayout, OrientationFollowsTheSideOfThePill)
{
    const Rect window{400, 300, 400, 300}; // centre (600, 450)
    struct Case {
        const char* name;
        Point pillCentre;
        bool transposed, flipY;
    };
    // The larger of |dx| and |dy| between the centres decides on transposing, and the direction
    // along that axis decides the flip. To the right, dx = 600 beats dy = 10. The diagonal case
    // has 200 for both, and a tie counts as vertical.
    const Case cases[] = {
        {"straight below", {600, 900}, false, false},        {"straight above", {600, 50}, false, true},
        {"to the right", {1200, 460}, true, false},          {"to the left", {50, 440}, true, true},
        {"diagonal, |dx| = |dy|", {800, 650}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Rect pill{c.pillCentre.x - 20, c.pillCentre.y - 10, 40, 20};
        const GenieLayout layout = makeGenieLayout(window, pill, GenieShadow::none);
        EXPECT_EQ(layout.transposed, c.transposed);
        EXPECT_EQ(layout.flipY, c.flipY);
        // In the canonical frame the pill always lies beyond the window's near (maxY) edge.
        const Rect w = layout.toCanonical(layout.windowLocal);
        const Rect p = layout.toCanonical(layout.pillLocal);
        EXPECT_GT(p.midY(), w.midY());
        // And the unit rects are the canonical rects scaled to the overlay.
        const double mw = layout.transposed ? layout.overlay.height : layout.overlay.width;
        const double mh = layout.canonicalExtent();
        EXPECT_NEAR(layout.windowUnit.x, w.x / mw, 1e-6);
        EXPECT_NEAR(layout.windowUnit.y, w.y / mh, 1e-6);
        EXPECT_NEAR(layout.pillUnit.w, p.width / mw, 1e-6);
        EXPECT_NEAR(layout.pillUnit.h, p.height / mh, 1e-6);
    }
}

TEST(GenieLayout, MarginLeavesRoomForTheLargerShadow)
{
    EXPECT_EQ(overlayMargin(GenieShadow::none), 40);
    EXPECT_EQ(overlayMargin(GenieShadow::inactiveWindow), 40);
    // 48 is 8 more than the preset's 30 + 10, just as 68 below is 8 more than 50 + 10. The smaller
    // shadows stay at 40.
    EXPECT_EQ(overlayMargin(GenieShadow::keyWindow), 48);
    GenieShadow big = GenieShadow::none;
    big.pillEnd = {50, 10, 1};
    // The shadow at the pill end alone can set the margin.
    EXPECT_EQ(overlayMargin(big), 68);
}

TEST(GenieLayout, OverlayCoversWindowAndPillWithTheMargin)
{
    const Rect window{100, 100, 300, 200}, pill{500, 600, 40, 20};
    const GenieLayout layout = makeGenieLayout(window, pill, GenieShadow::none);
    // The union spans 100 to 540 across and 100 to 620 down. With 40 added on each side it starts
    // at 60, 60 and measures 520 by 600. Local rects are the originals minus that origin.
    EXPECT_EQ(layout.overlay, (Rect{60, 60, 520, 600}));
    EXPECT_EQ(layout.windowLocal, (Rect{40, 40, 300, 200}));
    EXPECT_EQ(layout.pillLocal, (Rect{440, 540, 40, 20}));
}

TEST(GenieLayout, CanonicalMappingRoundTrips)
{
    // Pill below, above, right and left of the window, one for each orientation.
    for (Point pillCentre : {Point{600, 900}, Point{600, 10}, Point{1300, 450}, Point{10, 450}}) {
        const GenieLayout layout =
            makeGenieLayout({400, 300, 400, 300}, {pillCentre.x - 20, pillCentre.y - 10, 40, 20}, GenieShadow::none);
        // Unequal coordinates, so a lost axis swap would show.
        const Point local{123.5, 45.25};
        const Point back = layout.fromCanonical(layout.toCanonical(local));
        EXPECT_DOUBLE_EQ(back.x, local.x);
        EXPECT_DOUBLE_EQ(back.y, local.y);
    }
}
