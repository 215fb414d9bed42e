#pragma once

#include <QPointF>
#include <QRectF>
#include <QSize>

class QImage;
class QPainter;

namespace velm {

/// Whether `painter` puts `rect` (in its coordinates) on whole device
/// pixels: it only moves and scales by its device's pixel ratio, and the
/// rectangle's corners fall on the device's pixel grid. There a picture is
/// copied pixel for pixel, whatever part of it is drawn.
bool onDevicePixelGrid(const QPainter& painter, const QRectF& rect);

/// Draws `small` at `topLeft` as a picture of `size` device pixels, in nine
/// pieces: its corners, `slice` device pixels each way, as they are; its
/// middle row, column and pixel stretched without smoothing over the rest.
/// Along an axis where `size` is as long as `small`, that axis is copied as
/// it is. This gives the large picture's own pixels where that picture is the
/// same along each edge from `slice` in from its ends, and `onDevicePixelGrid`
/// holds at `topLeft`. Draws nothing and returns false where `size` is
/// shorter than `small`, or `small` too short for two slices and a middle
/// along an axis it would stretch.
bool drawNinePieces(QPainter& painter, QPointF topLeft, QSize size, const QImage& small, int slice);

} // namespace velm
