/*
 * Computes where the panel goes from plain rectangles, without touching a window. placedFrame()
 * joins the steps: it builds the ideal frame above the tracked window, picks a screen by overlap,
 * and fits the frame into that screen's available area. Screens and available areas are parallel
 * lists, so an index found in one is used in the other.
 */
#include "ui/agent/ChatSurfaceGeometry.h"

#include <algorithm>
#include <cmath>

namespace velm::ChatSurfaceGeometry {

namespace {

bool finite(const QRectF& r)
{
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

} // namespace

// A tracked top of 900 gives y = 900 - 8 - 680 = 212. The panel's present frame only has to be
// finite; its numbers don't enter the result.
std::optional<QPointF> targetOrigin(const QRectF& tracked, const QRectF& panel)
{
    if (!finite(tracked) || !finite(panel))
        return std::nullopt;
    // Bottom-up, the panel's origin is the tracked window's top plus the gap;
    // top-down, its top edge is a whole panel height and the gap higher.
    const QPointF origin(tracked.left(), tracked.top() - kGap - kPanelHeight);
    if (!std::isfinite(origin.x()) || !std::isfinite(origin.y()))
        return std::nullopt;
    return origin;
}

std::optional<QRectF> targetFrame(const QRectF& tracked, const QRectF& panel, double width)
{
    const auto origin = targetOrigin(tracked, panel);
    if (!origin)
        return std::nullopt;
    return QRectF(*origin, QSizeF(width, kPanelHeight));
}

bool framesDiffer(const QRectF& a, const QRectF& b)
{
    return std::abs(a.x() - b.x()) > kFrameTolerance || std::abs(a.y() - b.y()) > kFrameTolerance ||
           std::abs(a.width() - b.width()) > kFrameTolerance || std::abs(a.height() - b.height()) > kFrameTolerance;
}

bool widthsDiffer(double a, double b)
{
    return std::abs(a - b) > kWidthTolerance;
}

int screenIndexFor(const QRectF& frame, const QList<QRectF>& screens, int fallback)
{
    int best = -1;
    double bestArea = 0;
    for (int i = 0; i < screens.size(); ++i) {
        const QRectF overlap = screens.at(i).intersected(frame);
        const double area = overlap.width() * overlap.height();
        // Without any overlap the area stays 0 and the fallback is used. On a tie the earlier
        // screen wins.
        if (area > bestArea) {
            bestArea = area;
            best = i;
        }
    }
    return best < 0 ? fallback : best;
}

QRectF widthKeepingOnScreen(const QRectF& frame, double width, const QList<QRectF>& screens,
                            const QList<QRectF>& availableAreas, int fallback)
{
    QRectF result(frame.topLeft(), QSizeF(width, frame.height()));
    const int best = screenIndexFor(result, screens, fallback);
    if (best < 0 || best >= availableAreas.size())
        return result;
    const QRectF visible = availableAreas.at(best);
    // The left edge is corrected last and so has priority: a frame wider than the area starts at
    // its left and runs over on the right.
    if (result.right() > visible.right())
        result.moveLeft(visible.right() - result.width());
    if (result.left() < visible.left())
        result.moveLeft(visible.left());
    return result;
}

QRectF fittedInto(const QRectF& frame, const QRectF& area)
{
    if (area.isEmpty() || !finite(area) || !finite(frame))
        return frame;
    QRectF fitted = frame;
    if (fitted.top() < area.top()) {
        // setTop() moves the top edge alone: a frame from -100 to 580 in an area starting at 0
        // becomes 580 high. If the bottom were at 100, the height would be raised to 128, pushing
        // the bottom down to 128.
        fitted.setTop(area.top());
        if (fitted.height() < kMinimumFittedHeight)
            fitted.setHeight(kMinimumFittedHeight);
    }
    // The size is limited before the moves, so that aligning one edge can't push the opposite one
    // out again.
    fitted.setWidth(std::min(fitted.width(), area.width()));
    fitted.setHeight(std::min(fitted.height(), area.height()));
    if (fitted.right() > area.right())
        fitted.moveRight(area.right());
    if (fitted.left() < area.left())
        fitted.moveLeft(area.left());
    if (fitted.bottom() > area.bottom())
        fitted.moveBottom(area.bottom());
    if (fitted.top() < area.top())
        fitted.moveTop(area.top());
    return fitted;
}

std::optional<QRectF> placedFrame(const QRectF& tracked, double width, const QList<QRectF>& screens,
                                  const QList<QRectF>& availableAreas, int fallback,
                                  const std::optional<QRectF>& keepClear)
{
    const auto target = targetFrame(tracked, QRectF(), width);
    if (!target || !std::isfinite(width))
        return std::nullopt;
    const int screen = screenIndexFor(tracked, screens, fallback);
    if (screen < 0 || screen >= availableAreas.size())
        return target;
    QRectF area = availableAreas.at(screen);
    const QRectF fitted = fittedInto(*target, area);
    // The area shrinks only if the fitted panel would overlap and the kept frame ends at least the
    // gap above the tracked window. With its bottom at 300 and the tracked top at 900, the area
    // starts at 308 and the panel spans 308 to 892.
    if (keepClear && finite(*keepClear) && !keepClear->isEmpty() && fitted.intersects(*keepClear) &&
        keepClear->bottom() + kGap <= tracked.top()) {
        // The panel gives up its upper part rather than cover it.
        area.setTop(std::max(area.top(), keepClear->bottom() + kGap));
    }
    return fittedInto(*target, area);
}

bool isInTopBar(double fromBottom, double panelHeight, double interactiveHeight)
{
    if (interactiveHeight <= 0)
        return false;
    // With a panel of 680 and 300 interactive, the bar spans 214 to 300; content lower than 86 is
    // all bar.
    const double top = std::min(panelHeight, interactiveHeight);
    return fromBottom >= std::max(0.0, top - 86) && fromBottom <= top;
}

} // namespace velm::ChatSurfaceGeometry
