#pragma once

#include "genie/GenieRect.h"
#include "genie/GenieShadow.h"

namespace genie {

/// Where a genie overlay sits and how its geometry is oriented.
///
/// Everything is worked in one canonical frame in which the pill lies on the
/// +y side of the window, so one shape rule serves every direction: start
/// from overlay-local coordinates (origin at the overlay's top-left, y down),
/// swap x and y when `transposed`, then mirror y (y → M − y, M being the
/// extent along the new y axis) when `flipY`. The window's maxY edge in that
/// frame faces the pill (near edge), its minY edge is the far edge.
struct GenieLayout {
    Rect overlay; ///< screen coordinates, y down
    bool transposed = false;
    bool flipY = false;
    Rect windowLocal;    ///< window frame in overlay-local coordinates
    Rect pillLocal;      ///< pill rect in overlay-local coordinates
    UnitRect windowUnit; ///< window in the canonical frame scaled to the unit square
    UnitRect pillUnit;

    Size overlaySize() const { return overlay.size(); }
    /// Extent of the overlay along the canonical y axis.
    double canonicalExtent() const { return transposed ? overlay.width : overlay.height; }

    Rect toCanonical(const Rect& local) const;
    Point toCanonical(Point local) const;
    Point fromCanonical(Point canonical) const;
};

/// Margin around the window and the pill that leaves room for the shadow:
/// at least 40 points.
double overlayMargin(const GenieShadow& shadow);

/// `windowFrame` and `pillRect` in screen coordinates with y down.
GenieLayout makeGenieLayout(const Rect& windowFrame, const Rect& pillRect, const GenieShadow& shadow);

/// `r` relative to `overlay`, scaled to the unit square and oriented like the
/// canonical frame.
UnitRect unitRectInOverlay(const Rect& r, const Rect& overlay, bool transposed, bool flipY);

} // namespace genie
