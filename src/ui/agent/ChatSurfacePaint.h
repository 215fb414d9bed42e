#pragma once

#include <QRectF>

class QPainter;
class QPainterPath;

namespace velm {

/// The drawn surfaces of the chat surface's pill and bubble.
namespace ChatSurfacePaint {

/// The under-window material: a tinted fill, darkened (multiply) in dark.
void material(QPainter& painter, const QPainterPath& shape, bool dark);
/// A 1-point outer stroke in black and a 1-point inner stroke in white
/// inside it, on a rounded rectangle of `radius`.
void doubleBorder(QPainter& painter, const QRectF& rect, qreal radius, bool dark);

} // namespace ChatSurfacePaint

} // namespace velm
