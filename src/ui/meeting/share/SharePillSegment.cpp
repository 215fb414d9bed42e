/*
 * Turns the place of a segment in its pill into four corner radii, and four radii into a closed
 * outline of straight edges joined by one cubic curve per corner. Neither function keeps state, so
 * equal input gives the same shape whether it is filled, clipped to or hit-tested.
 */
#include "ui/meeting/share/SharePillSegment.h"

#include <algorithm>

namespace velm {

namespace {
// The same corner shape as the kit's continuous rounded rectangle: the curve
// starts 1.28 radii along each edge and its control points sit at 0.355.
constexpr qreal kCurveStart = 1.28;
constexpr qreal kControl = 0.355;
} // namespace

SharePillCornerRadii sharePillRadii(SharePillSegment segment)
{
    switch (segment) {
    case SharePillSegment::leading:
        return {24, 6, 6, 24};
    case SharePillSegment::trailing:
        return {6, 24, 24, 6};
    case SharePillSegment::whole:
        break;
    }
    return {24, 24, 24, 24};
}

QPainterPath continuousUnevenRoundedRect(const QRectF& rect, const SharePillCornerRadii& radii)
{
    QPainterPath path;
    if (rect.isEmpty())
        return path;
    // A corner may reach at most half the shorter side, so neighbouring curves cannot overlap. At
    // 48 points high the limit is 24: a radius of 24 asks for 30.72 and gets 24, while 6 gets its
    // 7.68.
    const qreal limit = std::min(rect.width(), rect.height()) / 2.0;
    const auto extentOf = [limit](qreal radius) { return std::clamp(radius * kCurveStart, 0.0, limit); };
    const qreal tl = extentOf(radii.topLeft);
    const qreal tr = extentOf(radii.topRight);
    const qreal br = extentOf(radii.bottomRight);
    const qreal bl = extentOf(radii.bottomLeft);
    // Control points scale with the clamped extent, so a corner cut by the limit keeps its
    // proportions.
    const qreal k = kControl / kCurveStart;
    const qreal left = rect.left();
    const qreal right = rect.right();
    const qreal top = rect.top();
    const qreal bottom = rect.bottom();

    path.moveTo(left + tl, top);
    path.lineTo(right - tr, top);
    path.cubicTo(right - tr * k, top, right, top + tr * k, right, top + tr);
    path.lineTo(right, bottom - br);
    path.cubicTo(right, bottom - br * k, right - br * k, bottom, right - br, bottom);
    path.lineTo(left + bl, bottom);
    path.cubicTo(left + bl * k, bottom, left, bottom - bl * k, left, bottom - bl);
    path.lineTo(left, top + tl);
    path.cubicTo(left, top + tl * k, left + tl * k, top, left + tl, top);
    path.closeSubpath();
    return path;
}

} // namespace velm
