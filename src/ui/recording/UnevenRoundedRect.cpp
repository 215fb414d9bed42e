/*
 * Builds a closed outline clockwise from the top edge, with one radius for the top corners and
 * another for the bottom ones.
 */
#include "ui/recording/UnevenRoundedRect.h"

#include <algorithm>

namespace velm {

QPainterPath unevenRoundedRect(const QRectF& r, qreal top, qreal bottom)
{
    // Half the shorter side is the most that two facing arcs can share: in a 100 by 20 rectangle a
    // radius of 18 becomes 10.
    top = std::min({top, r.width() / 2, r.height() / 2});
    bottom = std::min({bottom, r.width() / 2, r.height() / 2});
    QPainterPath path;
    path.moveTo(r.left() + top, r.top());
    path.lineTo(r.right() - top, r.top());
    path.arcTo(QRectF(r.right() - 2 * top, r.top(), 2 * top, 2 * top), 90, -90);
    path.lineTo(r.right(), r.bottom() - bottom);
    path.arcTo(QRectF(r.right() - 2 * bottom, r.bottom() - 2 * bottom, 2 * bottom, 2 * bottom), 0, -90);
    path.lineTo(r.left() + bottom, r.bottom());
    path.arcTo(QRectF(r.left(), r.bottom() - 2 * bottom, 2 * bottom, 2 * bottom), 270, -90);
    path.lineTo(r.left(), r.top() + top);
    path.arcTo(QRectF(r.left(), r.top(), 2 * top, 2 * top), 180, -90);
    path.closeSubpath();
    return path;
}

} // namespace velm
