/*
 * Computes the places where a window of a given size can snap on a screen, and finds one by its id
 * or by its distance from a point. forScreen() derives all places from the visible area and the
 * size on each call, so the coordinates hold only for that pair. nearest() builds the list for
 * each screen in turn and keeps the best place across them; withId() searches a list the caller
 * already has.
 */
#include "util/SnapPoint.h"

#include <cmath>
#include <limits>

namespace velm::SnapPoints {

// Each x and y is the window's top left corner, in the coordinates of `visible`, whose origin need
// not be zero. Nothing is clamped: a window wider than the area gets a `right` that lies left of
// `left`.
QList<SnapPoint> forScreen(const QRectF& visible, QSizeF size)
{
    using X = SnapEdgeXPosition;
    using Y = SnapEdgeYPosition;
    const qreal w = size.width();
    const qreal h = size.height();
    const qreal left = visible.left();
    const qreal right = visible.left() + visible.width() - w;
    const qreal centreX = visible.left() + visible.width() / 2 - w / 2;
    const qreal top = visible.top();
    const qreal bottom = visible.top() + visible.height() - h;
    const qreal middleY = visible.top() + visible.height() / 2;
    const qreal centreY = middleY - h / 2;
    // For an area of 1000 by 800 at the origin and a window of 200 by 100, left, centre and right
    // are 0, 400 and 800, so the quarters are 200 and 600.
    const qreal leftQuarter = left + (centreX - left) / 2;
    const qreal rightQuarter = centreX + (right - centreX) / 2;
    // The two side points between the middle and an edge are placed by the
    // window's lower edge, halfway between the area's middle and the lower
    // edge of a window at that edge: both sit a quarter pill higher than
    // halfway between the centred and the edge position.
    const qreal upperQuarter = (middleY + top + h) / 2 - h;
    // With the same numbers the middle is 400 and the upper point is (400 + 0 + 100) / 2 - 100 =
    // 150, the lower one (400 + 800) / 2 - 100 = 500.
    const qreal lowerQuarter = (middleY + visible.top() + visible.height()) / 2 - h;
    return {
        {10, centreX, top, Y::top, X::center, AuxPin::bottom},
        {20, centreX, bottom, Y::bottom, X::center, AuxPin::top},
        {30, left, centreY, Y::center, X::left, AuxPin::top},
        {40, right, centreY, Y::center, X::right, AuxPin::top},
        {50, right, top, Y::top, X::right, AuxPin::bottom},
        {60, left, top, Y::top, X::left, AuxPin::bottom},
        {70, right, bottom, Y::bottom, X::right, AuxPin::top},
        {80, left, bottom, Y::bottom, X::left, AuxPin::top},
        {90, rightQuarter, top, Y::top, X::center, AuxPin::bottom},
        {100, leftQuarter, top, Y::top, X::center, AuxPin::bottom},
        {110, rightQuarter, bottom, Y::bottom, X::center, AuxPin::top},
        {120, leftQuarter, bottom, Y::bottom, X::center, AuxPin::top},
        {130, right, upperQuarter, Y::center, X::right, AuxPin::bottom},
        {150, right, lowerQuarter, Y::center, X::right, AuxPin::top},
        {140, left, upperQuarter, Y::center, X::left, AuxPin::bottom},
        {160, left, lowerQuarter, Y::center, X::left, AuxPin::top},
        {170, centreX, centreY, Y::center, X::center, AuxPin::top},
    };
}

// Returns a copy, so the result stays valid after the list is gone.
std::optional<SnapPoint> withId(const QList<SnapPoint>& points, qint64 id)
{
    for (const SnapPoint& point : points) {
        if (point.id == id)
            return point;
    }
    return std::nullopt;
}

std::optional<SnapPoint> nearest(const QList<QRectF>& screens, QPointF windowCentre, QSizeF size)
{
    std::optional<SnapPoint> best;
    qreal bestDistance = std::numeric_limits<qreal>::infinity();
    for (const QRectF& screen : screens) {
        for (const SnapPoint& point : forScreen(screen, size)) {
            const qreal distance = std::hypot(point.x - windowCentre.x(), point.y + size.height() - windowCentre.y());
            // The strict comparison keeps the earlier place on a tie, so the order of the screens
            // and of the list in forScreen() decides.
            if (!best || distance < bestDistance) {
                best = point;
                bestDistance = distance;
            }
        }
    }
    // Stays empty only when `screens` is empty, since each screen yields places.
    return best;
}

} // namespace velm::SnapPoints
