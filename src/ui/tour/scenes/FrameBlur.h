#pragma once

#include <QImage>

namespace velm {

/// Box blurs of a frame image along one axis, in place, for the film's
/// motion blur and its soft shadows. Two passes of a box approach a
/// gaussian closely enough for a moving picture. Any thread.
namespace FrameBlur {

/// Blurs each row over `radius` device pixels on either side; a radius
/// under one pixel leaves the image as it is. The image is converted to
/// premultiplied ARGB first when it is in another format.
void horizontal(QImage& image, int radius);
void vertical(QImage& image, int radius);

/// The film's motion blur for a blur amount in points: radius 0.6 × amount,
/// applied twice (in one sweep of each row, within one step of a channel of
/// two separate passes); nothing at an amount of 0.5 or less.
void motionBlur(QImage& image, qreal amount, qreal devicePixelRatio);

} // namespace FrameBlur

} // namespace velm
