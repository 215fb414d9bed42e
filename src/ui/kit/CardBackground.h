#pragma once

#include "ui/kit/ColorScheme.h"

#include <QRectF>

class QPainter;

namespace velm {

/// The rounded, lightly shadowed background of a card with its hover
/// highlight. `hoverAmount` (0…1) is the highlight's opacity; owners fade it
/// over 0.1 s on the reveal curve.
struct CardBackground {
    qreal cornerRadius = 16;

    void paint(QPainter& painter, const QRectF& rect, ColorScheme scheme, qreal hoverAmount) const;
};

} // namespace velm
