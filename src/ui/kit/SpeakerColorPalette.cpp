/*
 * Turns a speaker slot number into a light and dark colour pair. Low slots index a fixed table;
 * higher ones index a list of hues generated from that table. The list is built on first use and
 * then shared by later calls, so a slot keeps its colour while the program runs.
 */
#include "ui/kit/SpeakerColorPalette.h"

#include <QGuiApplication>
#include <QPalette>

#include <cmath>

namespace velm {

namespace {

struct Rgb {
    int r, g, b;
};

// Each entry holds the light colour, then the dark one, and its index is the slot: reordering
// entries recolours slots and can change the generated hues.
constexpr std::array<std::pair<Rgb, Rgb>, SpeakerColorPalette::kFixedCount> kFixed{{
    {{78, 158, 0}, {147, 233, 33}},    // green
    {{4, 150, 214}, {15, 183, 250}},   // blue
    {{106, 75, 214}, {157, 130, 255}}, // violet
    {{194, 106, 0}, {255, 169, 64}},   // orange
    {{194, 48, 143}, {255, 122, 198}}, // magenta
    {{10, 143, 130}, {57, 230, 204}},  // teal
    {{200, 55, 61}, {255, 107, 110}},  // red
    {{61, 91, 217}, {125, 155, 255}},  // indigo
    {{160, 124, 0}, {255, 212, 59}},   // ochre
    {{140, 98, 57}, {217, 179, 140}},  // brown
    {{28, 154, 82}, {79, 224, 138}},   // emerald
}};

QColor colorOf(const Rgb& rgb)
{
    return QColor::fromRgb(rgb.r, rgb.g, rgb.b);
}

} // namespace

ColorPair secondaryTextColor()
{
    return {QColor::fromRgbF(0, 0, 0, 0.5f), QColor::fromRgbF(1, 1, 1, 0.55f)};
}

SpeakerColorPalette::HueTable SpeakerColorPalette::computeHueTable(ColorScheme scheme)
{
    std::vector<double> taken;
    taken.reserve(kFixedCount + kHueCount);
    for (const auto& [light, dark] : kFixed) {
        // An achromatic colour has no hue (-1): it counts as red.
        const double hue = colorOf(scheme == ColorScheme::dark ? dark : light).hsvHueF();
        taken.push_back(hue < 0 ? 0.0 : hue);
    }
    HueTable table{};
    // Greedy choice: each round takes the whole degree whose nearest taken hue is farthest away,
    // then counts it as taken for later rounds.
    for (int round = 0; round < kHueCount; ++round) {
        int best = 0;
        double bestDistance = -1;
        for (int i = 0; i < 360; ++i) {
            const double candidate = i / 360.0;
            double nearest = 1.0;
            for (const double hue : taken) {
                const double d = std::fabs(candidate - hue);
                // Hue is a circle, so the shorter way round counts: 0.95 and 0.05 are 0.1 apart,
                // not 0.9.
                nearest = std::min(nearest, std::min(d, 1.0 - d));
            }
            // Strictly greater, so the lowest degree wins a tie and the table is reproducible.
            if (nearest > bestDistance) {
                bestDistance = nearest;
                best = i;
            }
        }
        table[std::size_t(round)] = best;
        taken.push_back(best / 360.0);
    }
    return table;
}

const SpeakerColorPalette::HueTable& SpeakerColorPalette::hueTable()
{
    static const HueTable table = computeHueTable(colorSchemeOf(QGuiApplication::palette()));
    return table;
}

ColorPair SpeakerColorPalette::color(qint64 slot)
{
    if (slot < 0)
        return secondaryTextColor();
    if (slot < kFixedCount) {
        const auto& [light, dark] = kFixed[std::size_t(slot)];
        return {colorOf(light), colorOf(dark)};
    }
    // Slot 11 takes entry 0 and slot 58 entry 47; slot 59 wraps to entry 0 and repeats slot 11's
    // colour.
    const int degrees = hueTable()[std::size_t((slot - kFixedCount) % kHueCount)];
    const float hue = float(degrees) / 360.0f;
    return {QColor::fromHsvF(hue, 0.82f, 0.65f), QColor::fromHsvF(hue, 0.65f, 0.95f)};
}

} // namespace velm
