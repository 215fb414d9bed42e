#pragma once

#include <QPainterPath>
#include <QRectF>

namespace velm {

/// A rectangle with its own radius for the top corners and for the bottom ones,
/// each no larger than half the rectangle allows.
QPainterPath unevenRoundedRect(const QRectF& r, qreal top, qreal bottom);

} // namespace velm
