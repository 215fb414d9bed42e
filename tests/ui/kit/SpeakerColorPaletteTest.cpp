// The speaker colour palette: fixed slots, the generated hue table of each
// appearance, generated colours and negative slots.
#include "ui/kit/SpeakerColorPalette.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

TEST(SpeakerColorPaletteTest, FixedSlotsAndTheSecondaryColour)
{
    const struct {
        qint64 slot;
        QColor light;
        QColor dark;
    } cases[] = {
        {0, QColor(78, 158, 0), QColor(147, 233, 33)},
        {1, QColor(4, 150, 214), QColor(15, 183, 250)},
        {6, QColor(200, 55, 61), QColor(255, 107, 110)},
        {10, QColor(28, 154, 82), QColor(79, 224, 138)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SpeakerColorPalette::color(c.slot, ColorScheme::light), c.light) << c.slot;
        EXPECT_EQ(SpeakerColorPalette::color(c.slot, ColorScheme::dark), c.dark) << c.slot;
    }
    // The lowest number is included because subtracting from it before testing the sign would
    // overflow.
    for (const qint64 slot : {qint64(-1), qint64(-7), std::numeric_limits<qint64>::min()})
        EXPECT_EQ(SpeakerColorPalette::color(slot), secondaryTextColor()) << slot;
}

TEST(SpeakerColorPaletteTest, HueTablesBeginAsFarAsPossibleFromTheFixedHues)
{
    const auto light = SpeakerColorPalette::computeHueTable(ColorScheme::light);
    const auto dark = SpeakerColorPalette::computeHueTable(ColorScheme::dark);
    // Compared as exact hues in order, since the order decides which colour each generated slot
    // gets.
    EXPECT_EQ((std::vector<int>(light.begin(), light.begin() + 5)), (std::vector<int>{287, 118, 68, 339, 304}));
    EXPECT_EQ((std::vector<int>(dark.begin(), dark.begin() + 5)), (std::vector<int>{289, 115, 66, 271, 307}));
    for (const int hue : light) {
        EXPECT_GE(hue, 0);
        EXPECT_LT(hue, 360);
    }
}

TEST(SpeakerColorPaletteTest, GeneratedSlotsRepeatTheTableWithTheirOwnShades)
{
    const auto& table = SpeakerColorPalette::hueTable();
    // Slot 11 is the first generated one and takes entry 0 of the table, so slot n takes entry (n
    // - 11) % 48.
    const ColorPair eleven = SpeakerColorPalette::color(11);
    EXPECT_EQ(eleven.light.hsvHue(), table[0]);
    EXPECT_NEAR(eleven.light.hsvSaturationF(), 0.82, 0.01);
    EXPECT_NEAR(eleven.light.valueF(), 0.65, 0.01);
    EXPECT_NEAR(eleven.dark.hsvSaturationF(), 0.65, 0.01);
    EXPECT_NEAR(eleven.dark.valueF(), 0.95, 0.01);
    // 59 - 11 = 48 wraps to entry 0, and slot 60 to entry 1 like slot 12. The whole pair is
    // compared, so the shades must repeat along with the hue.
    EXPECT_EQ(SpeakerColorPalette::color(59), eleven);
    EXPECT_EQ(SpeakerColorPalette::color(60), SpeakerColorPalette::color(12));
    // The largest slot lands on entry 20. The index is worked out in 64 bits and narrowed only
    // after the remainder, so a palette that cut the slot to a smaller type first could pick
    // another hue.
    EXPECT_EQ(SpeakerColorPalette::color(std::numeric_limits<qint64>::max()).light.hsvHue(),
              table[std::size_t((std::numeric_limits<qint64>::max() - 11) % 48)]);
}

} // namespace
} // namespace velm
