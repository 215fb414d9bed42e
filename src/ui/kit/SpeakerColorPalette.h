#pragma once

#include "ui/kit/ColorScheme.h"

#include <QColor>

#include <array>

namespace velm {

/// A colour with its light and its dark appearance, resolved when drawn.
struct ColorPair {
    QColor light;
    QColor dark;
    QColor resolved(ColorScheme scheme) const { return scheme == ColorScheme::dark ? dark : light; }
    bool operator==(const ColorPair&) const = default;
};

/// One colour per speaker colour slot, the same in every meeting view:
/// slots 0...10 are fixed colours, higher slots hues chosen as far as
/// possible from those already taken, a negative slot the secondary text
/// colour. Main thread.
class SpeakerColorPalette {
public:
    static constexpr int kFixedCount = 11;
    static constexpr int kHueCount = 48;
    using HueTable = std::array<int, kHueCount>; ///< In 1/360ths.

    static ColorPair color(qint64 slot);
    static QColor color(qint64 slot, ColorScheme scheme) { return color(slot).resolved(scheme); }

    /// The generated hues, computed once from the fixed colours in the
    /// appearance current at the first need, and kept after it changes.
    static const HueTable& hueTable();
    /// The table computed from the fixed colours of `scheme`.
    static HueTable computeHueTable(ColorScheme scheme);
};

/// The colour of secondary text: labels beside the main text.
ColorPair secondaryTextColor();

} // namespace velm
