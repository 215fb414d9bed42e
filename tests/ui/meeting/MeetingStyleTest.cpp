/*
 * Compares MeetingStyle's colours, motions and fonts with literal values, without showing a
 * window. Colours are reached in two ways: by naming a ColorScheme, and by letting a token resolve
 * itself against a QPalette. A deliberate change to a style value has to be made here as well,
 * since nothing is computed from the style itself.
 */
#include "ui/meeting/MeetingStyle.h"

#include <QPalette>

#include <gtest/gtest.h>

namespace velm {
namespace {

TEST(MeetingStyleTest, ColoursResolveToTheirAppearancesValues)
{
    using C = MeetingStyle::Color;
    const struct {
        C token;
        QColor light;
        QColor dark;
    } cases[] = {
        {C::primaryText, QColor(60, 60, 67, 217), QColor(235, 235, 245, 204)},
        {C::tertiaryText, QColor(60, 60, 67, 217), QColor(235, 235, 245, 179)},
        {C::waveformPlayed, QColor(0, 0, 0, 217), QColor(255, 255, 255, 230)},
        {C::waveformUnplayed, QColor(0, 0, 0, 56), QColor(255, 255, 255, 66)},
        {C::liveAccent, QColor(4, 150, 214), QColor(15, 183, 250)},
        {C::pillTint, QColor(118, 118, 128, 46), QColor(118, 118, 128, 46)},
        {C::surface, QColor(255, 255, 255), QColor(21, 22, 23)},
    };
    for (const auto& c : cases) {
        const QColor light = MeetingStyle::color(c.token, ColorScheme::light);
        const QColor dark = MeetingStyle::color(c.token, ColorScheme::dark);
        // rgb() leaves alpha out, so opacity needs its own check. That one allows a step of
        // rounding: for an expected 217, 216 to 218 pass.
        EXPECT_EQ(light.rgb(), c.light.rgb()) << int(c.token);
        EXPECT_NEAR(light.alpha(), c.light.alpha(), 1) << int(c.token);
        EXPECT_EQ(dark.rgb(), c.dark.rgb()) << int(c.token);
        EXPECT_NEAR(dark.alpha(), c.dark.alpha(), 1) << int(c.token);
    }
    // A palette that is neither clearly dark nor given draws the light values.
    EXPECT_EQ(MeetingStyle::color(C::ink).resolved(QPalette(Qt::white)), QColor(Qt::black));
    // A palette built from one colour uses it for the window too, so 30, 30, 30 makes a dark
    // window and ink turns from black to white.
    EXPECT_EQ(MeetingStyle::color(C::ink).resolved(QPalette(QColor(30, 30, 30))), QColor(Qt::white));
}

TEST(MeetingStyleTest, MotionsHaveTheirDurationsAndCurves)
{
    EXPECT_EQ(MeetingStyle::hoverAnimation().durationMs, 160);
    EXPECT_EQ(MeetingStyle::pressAnimation().durationMs, 130);
    EXPECT_EQ(MeetingStyle::presentCurve().durationMs, 260);
    EXPECT_EQ(MeetingStyle::dismissCurve().durationMs, 180);
    EXPECT_EQ(MeetingStyle::collapseCurve().durationMs, 200);
    // An ease-out is ahead of linear at the middle, an ease-in-out on it.
    EXPECT_GT(MeetingStyle::stateChange(250).curve.valueForProgress(0.5), 0.7);
    EXPECT_NEAR(MeetingStyle::hoverAnimation().curve.valueForProgress(0.5), 0.5, 0.02);
    EXPECT_DOUBLE_EQ(MeetingStyle::revealSpring().response, 0.3);
    EXPECT_DOUBLE_EQ(MeetingStyle::expandSpring().dampingFraction, 0.86);
    // pixelSize() is -1 for a font sized in points, so this also requires the size to be set in
    // pixels.
    EXPECT_EQ(MeetingStyle::font(MeetingStyle::Font::speaker).pixelSize(), 11);
    EXPECT_EQ(MeetingStyle::font(MeetingStyle::Font::speaker).weight(), QFont::DemiBold);
}

} // namespace
} // namespace velm
