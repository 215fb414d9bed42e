#pragma once

#include <QImage>

namespace velm {

/// A fast approximate Gaussian blur (three box passes each way) for small
/// images such as single glyphs; transparent edges blur into transparency.
/// `radius` is in pixels; 0 or less returns the image unchanged. The image
/// should leave room around its content for the blur to spread.
QImage glyphBlurred(const QImage& image, qreal radius);

} // namespace velm
