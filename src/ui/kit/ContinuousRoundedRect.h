#pragma once

#include <QPainterPath>
#include <QRectF>

namespace velm {

/// A rounded rectangle with continuous (squircle-like) corners: each corner
/// curve starts further along the edge than a circular arc would and eases
/// into it. The radius shrinks to fit small rectangles.
QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius);

} // namespace velm
