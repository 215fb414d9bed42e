#pragma once

#include "genie/GenieLayout.h"

#include <optional>
#include <vector>

namespace genie {

/// Clamped smoothstep: x limited to 0…1, then x²(3 − 2x).
double smooth(double x);

/// One row of the genie shape in the canonical frame.
struct OutlineRow {
    double y = 0;
    double centre = 0;
    double half = 0;     ///< half-width after the corner inset, never negative
    double fullHalf = 0; ///< half-width before the corner inset
    double left() const { return centre - half; }
    double right() const { return centre + half; }
};

/// The shape's parameters at one progress value.
struct OutlineInputs {
    Rect window;                      ///< canonical frame
    Rect pill;                        ///< canonical frame
    double progress = 0;              ///< 0 = window, 1 = pill
    double windowRadius = 0;          ///< points
    std::optional<double> pillRadius; ///< absent: half the pill's shorter side
    bool pillHold = false;            ///< the far rows narrow early (0.2…0.75 instead of 0.5…1)
};

inline constexpr int kOutlineRows = 161;

/// The shape at a progress value as 161 rows from the far edge (row 0) to the
/// near edge (row 160). The near edge moves first and lands at progress 0.8;
/// the far edge starts slowly; rows near the pill narrow first.
std::vector<OutlineRow> genieRows(const OutlineInputs& inputs);

/// The closed outline in the canonical frame: the left points of rows 0…160,
/// then the right points of rows 160…0.
std::vector<Point> genieOutline(const std::vector<OutlineRow>& rows);

/// Outline inputs of `layout` at `progress`: its rects taken into the canonical frame.
OutlineInputs outlineInputs(const GenieLayout& layout, double progress, double windowRadius,
                            std::optional<double> pillRadius, bool pillHold);

/// The outline mapped back to overlay-local coordinates.
std::vector<Point> genieOutlineLocal(const GenieLayout& layout, const std::vector<OutlineRow>& rows);

} // namespace genie
