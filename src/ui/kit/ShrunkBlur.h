#pragma once

#include <QImage>
#include <QRect>

class QPainter;

namespace velm {

/// A wide blur made on a copy shrunk by whole blocks of device pixels and
/// drawn back stretched: the copy and the stretch back, each in one pass
/// over rows with no picture of the full size in between. Any thread, one
/// picture per call.
namespace ShrunkBlur {

/// `image` (premultiplied) shrunk by `factor` (1 to 15): each pixel the
/// rounded mean of a factor-square block, where pixels past the image's
/// edge count as transparent.
QImage shrunk(const QImage& image, int factor);

/// `picture` with `margin` transparent pixels all round.
QImage withMargin(const QImage& picture, int margin);

/// Draws `picture` (premultiplied, `margin` pixels round what it shows) stretched by `factor`: each
/// device pixel (x, y) of `area` (device pixels of the painter's widget,
/// at `ratio` per point) shows it sampled bilinearly at
/// ((x + 0.5) / factor - 0.5 + margin, (y + 0.5) / factor - 0.5 + margin).
/// Row bands of `band` (reused) are drawn unscaled, so the painter must
/// map points to whole device pixels at `ratio`; false, drawing nothing,
/// when it does not.
bool drawStretched(QPainter& painter, const QImage& picture, int factor, int margin, qreal ratio, const QRect& area,
                   QImage& band);

} // namespace ShrunkBlur

} // namespace velm
