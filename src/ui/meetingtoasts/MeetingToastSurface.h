#pragma once

#include "ui/kit/ColorScheme.h"

#include <QImage>
#include <QRectF>

class QPainter;

namespace velm {

/// The toast card's surface: a tinted translucent fill standing in for the
/// under-window material (opaque where nothing composes windows), darkened
/// by a multiply overlay in the dark appearance, two inner borders and two
/// shadows, all in the ink colours of the appearance.
namespace MeetingToastSurface {

constexpr qreal kCornerRadius = 22;
/// How far the shadows reach beyond the card: left/right, up, down.
constexpr qreal kShadowSide = 14;
constexpr qreal kShadowTop = 14;
constexpr qreal kShadowBottom = 20;

void paintBackground(QPainter& painter, const QRectF& card, ColorScheme scheme, bool opaque);
void paintBorders(QPainter& painter, const QRectF& card, ColorScheme scheme);
/// The two shadows for a card of `size`, with the card at (kShadowSide,
/// kShadowTop) in the image; made once per size, appearance and scale.
QImage shadowImage(const QSizeF& size, ColorScheme scheme, qreal scale);

} // namespace MeetingToastSurface

} // namespace velm
