/*
 * Checks placement arithmetic on plain rectangles, without opening a window. A start origin comes
 * from a saved position or from centring, a stray frame is pulled back into a screen's usable
 * area, and a frame counts as off screen when no single screen holds it whole. The two shared
 * areas sit side by side, meeting at x 1440.
 */
#include "ui/windows/WindowPlacement.h"

#include <gtest/gtest.h>

using namespace velm;

namespace {

const ScreenArea kLaptop{{0, 0, 1440, 900}, {0, 32, 1440, 868}};
const ScreenArea kMonitor{{1440, 0, 1920, 1080}, {1440, 0, 1920, 1080}};

} // namespace

TEST(WindowPlacement, FirstStartCentresTheRecordingWindow)
{
    // Half of 1440 - 429 is 505.5, expected as 506; (900 - 128) / 2 gives 386.
    EXPECT_EQ(WindowPlacement::initialOrigin({}, {}, QRect(0, 0, 1440, 900), {429, 128}), QPoint(506, 386));
    EXPECT_EQ(WindowPlacement::initialOrigin(12, 34, QRect(0, 0, 1440, 900), {429, 128}), QPoint(12, 34));
    // An x without a y is no saved position, and an empty screen leaves nothing to centre in.
    EXPECT_EQ(WindowPlacement::initialOrigin(12, {}, {}, {429, 128}), std::nullopt);
}

TEST(WindowPlacement, WhereTheDesktopOpensWindowsCentredTheRecordingWindowStartsAtTheBottomCentre)
{
    using WindowPlacement::FirstPlace;
    // The visible part of a screen with a 44-point panel at its bottom.
    const QRect visible(0, 0, 1280, 756);
    EXPECT_EQ(WindowPlacement::initialOrigin({}, {}, visible, {429, 128}, FirstPlace::bottomCentre),
              QPoint(426, 756 - WindowPlacement::kBottomMargin - 128));
    EXPECT_EQ(WindowPlacement::initialOrigin(12, 34, visible, {429, 128}, FirstPlace::bottomCentre), QPoint(12, 34))
        << "where the user moved it, it stays";
    EXPECT_EQ(WindowPlacement::initialOrigin({}, {}, QRect(0, 0, 400, 100), {429, 128}, FirstPlace::bottomCentre)->y(),
              0)
        << "never above the screen";
}

TEST(WindowPlacement, KeepOnScreenAcrossScreenChanges)
{
    struct Case {
        const char* what;
        QRect frame;
        QList<ScreenArea> screens;
        QPoint expected;
    };
    // The right limit is 1440 - 429 = 1011. The frame at x 1400 has 40 points on the laptop and
    // 389 on the monitor, so the monitor wins and x becomes 1440.
    const Case cases[] = {
        {"inside stays", {100, 100, 429, 128}, {kLaptop}, {100, 100}},
        {"under the top panel moves down", {100, 0, 429, 128}, {kLaptop}, {100, 32}},
        {"past the right edge comes back", {1300, 500, 429, 128}, {kLaptop}, {1011, 500}},
        {"mostly on the monitor stays there", {1400, 500, 429, 128}, {kLaptop, kMonitor}, {1440, 500}},
        {"monitor unplugged: onto the main screen", {2500, 500, 429, 128}, {kLaptop}, {1011, 500}},
        {"larger than the screen: left and top edges", {-50, -50, 2000, 1000}, {kLaptop}, {0, 32}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowPlacement::keepOnScreen(c.frame, c.screens), c.expected) << c.what;
    EXPECT_EQ(WindowPlacement::keepOnScreen({5, 6, 10, 10}, {}), QPoint(5, 6));
}

TEST(WindowPlacement, OffScreenMeansInsideNoScreen)
{
    // The top at y 10 lies in the 32-point strip above the usable area, yet the frame still counts
    // as on screen.
    EXPECT_FALSE(WindowPlacement::isFrameOffScreen({10, 10, 100, 100}, {kLaptop}));
    // This frame spans x 1400 to 1500 across the seam, so neither screen holds it whole.
    EXPECT_TRUE(WindowPlacement::isFrameOffScreen({1400, 10, 100, 100}, {kLaptop, kMonitor}));
    EXPECT_TRUE(WindowPlacement::isFrameOffScreen({3400, 10, 100, 100}, {kLaptop, kMonitor}));
}
