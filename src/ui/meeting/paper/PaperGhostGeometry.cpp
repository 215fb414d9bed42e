/*
 * Works out where a ghost's window goes and how round and shaded its card is, keeping no state
 * between calls. side() builds on margin(), and windowOrigin() needs that same pair, since they
 * set the band in which the window stays still. The two looks run opposite ways: draggedLook()
 * fades corners and shadow out with time, flyingLook() brings them back as the scale travels.
 */
#include "ui/meeting/paper/PaperGhostGeometry.h"

#include "ui/meeting/paper/PaperSheet.h"

#include <algorithm>
#include <cmath>

namespace velm {

namespace {

constexpr double kLiftSettle = 0.35;
constexpr double kVanishDuration = 0.2;
constexpr double kCardRadius = 9;

double smooth(double t) { return (3 - 2 * t) * t * t; }

} // namespace

// A 200 x 300 card sums to just over 395 because of the widened float, and ceil makes it 396.
double PaperGhostGeometry::margin(double width, double height)
{
    const double longer = std::max(width, height);
    // The sheet's lag reach is a float; widen that float, not 0.18 itself,
    // so the window matches the sheet's own limit.
    return std::ceil(longer * double(PaperSheet::kLagReach) + longer + 36 + 5);
}

// Margin 396 gives 1272, which leaves a 480-point band: from the centre the hand can go 240 points
// along either axis before the window moves.
double PaperGhostGeometry::side(double margin) { return std::ceil(2 * margin + 480); }

double PaperGhostGeometry::legacyGrow(double width, double height) { return std::hypot(width, height) + 24; }

QPointF PaperGhostGeometry::windowOrigin(QPointF current, QPointF hand, double margin, double side,
                                         double devicePixelRatio)
{
    const QRectF inner(current.x() + margin, current.y() + margin, side - 2 * margin, side - 2 * margin);
    if (inner.width() >= 0 && inner.height() >= 0 && hand.x() >= inner.left() && hand.x() <= inner.right()
        && hand.y() >= inner.top() && hand.y() <= inner.bottom())
        return current;
    const double s = devicePixelRatio > 0 ? devicePixelRatio : 1;
    // std::round takes halves away from zero.
    const auto snap = [s](double v) { return std::round(v * s) / s; };
    return {snap(hand.x() - side / 2), snap(hand.y() - side / 2)};
}

GhostFrameLook PaperGhostGeometry::draggedLook(double elapsed)
{
    const double t = std::clamp(elapsed / kLiftSettle, 0.0, 1.0);
    const double q = 1 - smooth(t);
    return {kCardRadius * q, 0.14 * q, 12, 5};
}

GhostFrameLook PaperGhostGeometry::flyingLook(float scale, float scaleTarget)
{
    const float u = 1 - scaleTarget;
    // A flight that barely changes the scale would divide by almost zero, so it takes the full
    // card look at once. Target 0.8 at scale 0.9 gives p 0.5 and a radius of 4.5.
    const double p = std::abs(u) < 0.0001f ? 1.0 : std::clamp(double((1 - scale) / u), 0.0, 1.0);
    const double q = smooth(p);
    return {kCardRadius * q, 0.08 * q, 4, 1.5};
}

double PaperGhostGeometry::vanishProgress(double elapsed)
{
    const double t = std::min(1.0, std::max(0.0, elapsed) / kVanishDuration);
    return t * t;
}

bool PaperGhostGeometry::hasLanded(const PaperSheet& sheet)
{
    if (!sheet.flightTarget)
        return false;
    // All five must hold at once, since a swinging sheet can pass through its target with speed
    // left.
    return (sheet.hand - *sheet.flightTarget).length() < 0.5f
        && std::abs(sheet.scale - sheet.flightScaleTarget) < 0.004f && sheet.settleError() < 0.002f
        && sheet.handSpringVelocity.length() < 15 && std::abs(sheet.tilt) < 0.006f;
}

double PaperGhostGeometry::legacyTiltTarget(QPointF velocity, QPointF grab)
{
    // Grabbed at the middle of the top edge and moved right at 600, the card gets 600 * -0.5 *
    // 0.01 = -3 degrees.
    const double degrees = std::clamp((velocity.x() * (0.5 - grab.y()) - velocity.y() * (0.5 - grab.x())) * 0.01,
                                      -10.0, 10.0);
    return degrees * M_PI / 180;
}

QPointF PaperGhostGeometry::handOf(const QRectF& card, QPointF grab)
{
    return {card.x() + card.width() * grab.x(), card.y() + card.height() * grab.y()};
}

} // namespace velm
