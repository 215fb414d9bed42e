#pragma once

#include <QPainterPath>
#include <QRectF>

namespace velm {

/// Where a segment of the share sheet's link row sits in its pill: the
/// access segment leads, the link button trails, or the link button takes
/// the whole pill when there is no access choice.
enum class SharePillSegment { leading, trailing, whole };

/// Corner radii in points, clockwise from the top left.
struct SharePillCornerRadii {
    qreal topLeft = 0;
    qreal topRight = 0;
    qreal bottomRight = 0;
    qreal bottomLeft = 0;
    bool operator==(const SharePillCornerRadii&) const = default;
};

/// 24-point outer ends (fully round at the pill's 48 points) and 6-point
/// corners where two segments meet.
SharePillCornerRadii sharePillRadii(SharePillSegment segment);

/// A rectangle whose four corners each have their own continuous
/// (curvature-easing) rounding; radii shrink to fit a small rectangle.
QPainterPath continuousUnevenRoundedRect(const QRectF& rect, const SharePillCornerRadii& radii);

/// The outline of a segment: its fill, its clip and its hit area.
inline QPainterPath sharePillSegmentPath(const QRectF& rect, SharePillSegment segment)
{
    return continuousUnevenRoundedRect(rect, sharePillRadii(segment));
}

} // namespace velm
