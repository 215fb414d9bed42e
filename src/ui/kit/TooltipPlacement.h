#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace velm {

/// Where a hover tooltip's card goes relative to the hovered view.
enum class HoverTooltipPlacement { above, trailing, leading };

/// The centre of a tooltip panel of `panelSize` for a view at `anchor`
/// (screen coordinates, y down). The panel's visible content is its frame
/// shrunk by `inset` on every side; `gap` separates it from the anchor.
/// Side placements flip to the other side when the preferred one does not
/// fit horizontally in `visibleFrame` and the other fits wholly (shrunk by
/// one point at top and bottom), then are pulled back inside the visible
/// frame. `above` is neither flipped nor clamped.
QPointF tooltipCentre(HoverTooltipPlacement placement, const QRectF& anchor, QSizeF panelSize, qreal gap, qreal inset,
                      const QRectF& visibleFrame);

} // namespace velm
