/*
 * Works out, without keeping state, how large the share card may be and from which point and
 * direction it comes in.
 */
#include "ui/meeting/window/MeetingShareLaunch.h"

#include <algorithm>

namespace velm {

QSizeF MeetingShareLaunch::availableSize(QSizeF layer)
{
    return {std::max<qreal>(0, layer.width() - kInset), std::max<qreal>(0, layer.height() - kInset)};
}

// The result is not held to 0..1: in a 1000 by 800 layer at the origin the largest card starts at
// (308, 114), so a control centred at (900, 30) gives about (1.54, -0.15).
QPointF MeetingShareLaunch::anchor(const QRectF& layer, const QRectF& launchFrame)
{
    if (launchFrame == QRectF())
        return {0.5, 0};
    const qreal cw = std::clamp<qreal>(layer.width() - kInset, 0, kCardMaxWidth);
    const qreal ch = std::clamp<qreal>(layer.height() - kInset, 0, kCardMaxHeight);
    const QPointF origin(layer.x() + (layer.width() - cw) / 2, layer.y() + (layer.height() - ch) / 2);
    return {(launchFrame.center().x() - origin.x()) / std::max<qreal>(1, cw),
            (launchFrame.center().y() - origin.y()) / std::max<qreal>(1, ch)};
}

QPointF MeetingShareLaunch::offset(QPointF anchor)
{
    return {(anchor.x() - 0.5) * kTravel, (anchor.y() - 0.5) * kTravel};
}

} // namespace velm
