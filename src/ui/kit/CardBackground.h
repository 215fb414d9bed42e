#pragma once

#include "ui/kit/ColorScheme.h"

#include <QRectF>

class QPainter;

namespace velm {

class ShapeStamps;

/// The rounded, lightly shadowed background of a card with its hover
/// highlight. `hoverAmount` (0…1) is the highlight's opacity; owners fade it
/// over 0.1 s on the reveal curve.
struct CardBackground {
    qreal cornerRadius = 16;

    /// With `stamps`, the fills are stamped from pictures made once (many
    /// cards of one size); the pixels are the same.
    void paint(QPainter& painter, const QRectF& rect, ColorScheme scheme, qreal hoverAmount,
               ShapeStamps* stamps = nullptr) const;
};

} // namespace velm
