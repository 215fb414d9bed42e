/*
 * Computes the overlay that holds window and pill, picks the orientation that puts the pill on the
 * +y side, and converts between local and canonical coordinates. makeGenieLayout fixes the overlay
 * and both flags first, because the unit rects and the later conversions all depend on them.
 */
#include "genie/GenieLayout.h"

#include <algorithm>
#include <cmath>

namespace genie {

Rect Rect::united(const Rect& other) const
{
    const double left = std::min(minX(), other.minX());
    const double top = std::min(minY(), other.minY());
    const double right = std::max(maxX(), other.maxX());
    const double bottom = std::max(maxY(), other.maxY());
    return {left, top, right - left, bottom - top};
}

double overlayMargin(const GenieShadow& shadow)
{
    // The larger of both ends' reach counts, as the overlay is sized once for the whole run. For
    // keyWindow it is 30 + 10, giving a margin of 48.
    const double reach = std::max(shadow.radius + shadow.yOffset, shadow.pillEnd.radius + shadow.pillEnd.yOffset);
    return std::max(40.0, reach + 8);
}

UnitRect unitRectInOverlay(const Rect& r, const Rect& overlay, bool transposed, bool flipY)
{
    const double nx = (r.minX() - overlay.minX()) / overlay.width;
    const double ny = (r.minY() - overlay.minY()) / overlay.height;
    const double nw = r.width / overlay.width;
    const double nh = r.height / overlay.height;
    double x = nx, y = ny, w = nw, h = nh;
    if (transposed) {
        x = ny;
        y = nx;
        w = nh;
        h = nw;
    }
    // Mirroring turns the rectangle's far side into its new origin, hence the extra h. It uses the
    // swapped values, so it must follow the transpose.
    if (flipY)
        y = 1 - y - h;
    return {float(x), float(y), float(w), float(h)};
}

GenieLayout makeGenieLayout(const Rect& windowFrame, const Rect& pillRect, const GenieShadow& shadow)
{
    GenieLayout layout;
    const double margin = overlayMargin(shadow);
    layout.overlay = windowFrame.united(pillRect).grown(margin);

    // With y down, a pill below the window (larger y) already lies on the +y side.
    const double dx = pillRect.midX() - windowFrame.midX();
    const double dy = pillRect.midY() - windowFrame.midY();
    // The larger centre distance decides, and a tie stays vertical. A pill 300 left and 100 below
    // gives dx = -300, so both flags are set.
    layout.transposed = std::abs(dx) > std::abs(dy);
    layout.flipY = layout.transposed ? dx < 0 : dy < 0;

    layout.windowUnit = unitRectInOverlay(windowFrame, layout.overlay, layout.transposed, layout.flipY);
    layout.pillUnit = unitRectInOverlay(pillRect, layout.overlay, layout.transposed, layout.flipY);
    layout.windowLocal = {windowFrame.x - layout.overlay.x, windowFrame.y - layout.overlay.y, windowFrame.width,
                          windowFrame.height};
    layout.pillLocal = {pillRect.x - layout.overlay.x, pillRect.y - layout.overlay.y, pillRect.width, pillRect.height};
    return layout;
}

Rect GenieLayout::toCanonical(const Rect& local) const
{
    Rect r = local;
    if (transposed)
        r = {local.y, local.x, local.height, local.width};
    if (flipY)
        r.y = canonicalExtent() - (r.y + r.height);
    return r;
}

Point GenieLayout::toCanonical(Point local) const
{
    Point p = transposed ? Point{local.y, local.x} : local;
    if (flipY)
        p.y = canonicalExtent() - p.y;
    return p;
}

Point GenieLayout::fromCanonical(Point canonical) const
{
    // Undoes toCanonical in reverse order, mirror before swap. With both flags and an overlay
    // width of 100, local (10, 30) becomes (30, 90) and returns as (10, 30).
    Point p = canonical;
    if (flipY)
        p.y = canonicalExtent() - p.y;
    return transposed ? Point{p.y, p.x} : p;
}

} // namespace genie
