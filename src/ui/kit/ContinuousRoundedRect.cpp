#include "ui/kit/ContinuousRoundedRect.h"

#include <algorithm>

namespace velm {

namespace {
// How far along each edge the corner curve begins, and where its control
// points sit, in multiples of the radius.
constexpr qreal kCurveStart = 1.28;
constexpr qreal kControl = 0.355; // puts the curve's middle where a circular arc's would be
} // namespace

QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    if (rect.isEmpty())
        return path;
    const qreal extent = std::min(radius * kCurveStart, std::min(rect.width(), rect.height()) / 2.0);
    if (extent <= 0.0) {
        path.addRect(rect);
        return path;
    }
    const qreal control = extent * (kControl / kCurveStart);
    const qreal left = rect.left();
    const qreal right = rect.right();
    const qreal top = rect.top();
    const qreal bottom = rect.bottom();

    path.moveTo(left + extent, top);
    path.lineTo(right - extent, top);
    path.cubicTo(right - control, top, right, top + control, right, top + extent);
    path.lineTo(right, bottom - extent);
    path.cubicTo(right, bottom - control, right - control, bottom, right - extent, bottom);
    path.lineTo(left + extent, bottom);
    path.cubicTo(left + control, bottom, left, bottom - control, left, bottom - extent);
    path.lineTo(left, top + extent);
    path.cubicTo(left, top + control, left + control, top, left + extent, top);
    path.closeSubpath();
    return path;
}

} // namespace velm
