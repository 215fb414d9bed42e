#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace velm {

/// Soft drop shadows of rounded rectangles, blurred once per (size, corner,
/// blur, pixel ratio) and kept, so a hovered or animating button repaints
/// without blurring again. Any thread.
namespace DropShadowCache {

/// Paints the shadow of the rounded rectangle `rect` (corner `cornerRadius`)
/// blurred by `radius` points, moved by `offset`, in `color`.
void paint(QPainter& painter, const QRectF& rect, qreal cornerRadius, qreal radius, QPointF offset,
           const QColor& color);

/// Shadows made so far (for tests of the cache).
int cachedCount();

} // namespace DropShadowCache

} // namespace velm
