#pragma once

#include <QImage>

namespace velm {

/// A fast approximate Gaussian blur (three box passes each way) of a
/// premultiplied image; `radius` is in pixels, about the Gaussian's sigma
/// times two, as the kit's gaussianBlurred takes it. Transparent edges
/// blur into transparency; the image keeps its size and pixel ratio.
/// Any thread.
QImage boxBlurred(const QImage& image, qreal radius);

} // namespace velm
