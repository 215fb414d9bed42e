/*
 * Draws a large picture from a small one by cutting each axis on its own into one piece or three
 * and painting every column-row pair. Cuts are reckoned in device pixels and divided by the
 * device's ratio only when a target is handed to the painter. Both axes are checked before the
 * first draw, so a refusal leaves nothing half painted.
 */
#include "ui/kit/NinePieces.h"

#include <QImage>
#include <QPainter>

#include <cmath>
#include <optional>

namespace velm {

namespace {

bool whole(qreal value)
{
    // Multiplying by a fractional ratio leaves rounding noise, so an exact comparison would refuse
    // rectangles that are on the grid.
    return std::abs(value - std::round(value)) < 1e-6;
}

/// The pieces along one axis: where each lies in the drawn picture and in
/// the small one, and how long it is in each.
struct Cuts {
    int count = 0;
    int at[3] = {};
    int length[3] = {};
    int from[3] = {};
    int fromLength[3] = {};
};

std::optional<Cuts> cutsAlong(int length, int smallLength, int slice)
{
    if (length == smallLength)
        return Cuts{1, {0}, {length}, {0}, {length}};
    if (length < smallLength || slice < 0 || smallLength < 2 * slice + 1)
        return std::nullopt;
    // With length 100, smallLength 11 and slice 5 the targets start at 0, 5 and 95 and are 5, 90
    // and 5 long, read from 0, 5 and 6; the 90 all come from source pixel 5.
    return Cuts{3,
                {0, slice, length - slice},
                {slice, length - 2 * slice, slice},
                {0, slice, smallLength - slice},
                {slice, 1, slice}};
}

} // namespace

bool onDevicePixelGrid(const QPainter& painter, const QRectF& rect)
{
    const QPaintDevice* device = painter.device();
    if (!device)
        return false;
    const qreal ratio = device->devicePixelRatioF();
    const QTransform& toDevice = painter.deviceTransform();
    // A rotation, shear, mirroring or further zoom fails here, as m11 and m22 must equal the ratio
    // itself.
    if (toDevice.type() > QTransform::TxScale || !qFuzzyCompare(toDevice.m11(), ratio) ||
        !qFuzzyCompare(toDevice.m22(), ratio))
        return false;
    const QPointF origin = toDevice.map(rect.topLeft());
    return whole(origin.x()) && whole(origin.y()) && whole(rect.width() * ratio) && whole(rect.height() * ratio);
}

bool drawNinePieces(QPainter& painter, QPointF topLeft, QSize size, const QImage& small, int slice)
{
    const std::optional<Cuts> columns = cutsAlong(size.width(), small.width(), slice);
    const std::optional<Cuts> rows = cutsAlong(size.height(), small.height(), slice);
    if (!columns || !rows || !painter.device())
        return false;
    if (columns->count == 1 && rows->count == 1) {
        painter.drawImage(topLeft, small);
        return true;
    }
    const qreal ratio = painter.device()->devicePixelRatioF();
    // Source pixels as they are: a stretched middle is one pixel repeated.
    const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (int row = 0; row < rows->count; ++row)
        for (int column = 0; column < columns->count; ++column) {
            const QRect target(columns->at[column], rows->at[row], columns->length[column], rows->length[row]);
            // A slice of 0 leaves the corner and edge pieces without area.
            if (target.isEmpty())
                continue;
            painter.drawImage(
                QRectF(topLeft + QPointF(target.topLeft()) / ratio, QSizeF(target.size()) / ratio), small,
                QRectF(columns->from[column], rows->from[row], columns->fromLength[column], rows->fromLength[row]));
        }
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    return true;
}

} // namespace velm
