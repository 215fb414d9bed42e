#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace velm::PanelGeometry {

// The placement rules of floating panels, in the toolkit's global
// coordinates (top-left origin, y grows downwards). A panel of size `size`
// keeps a transparent margin `inset` around its visible content; every rule
// works on that visible content. Anchors are global rectangles (an owner's
// window-space rectangle moved by the window's origin).

/// The smallest panel: 100 × 50.
inline constexpr QSizeF kMinimumSize{100, 50};

/// The panel size for content of `fitting` size: at least the minimum; a
/// size that is not finite or not positive gives the minimum.
QSizeF panelSize(QSizeF fitting);

/// The visible content of a panel of `size` centred at `centre`.
QRectF visibleRect(QPointF centre, QSizeF size, qreal inset);

/// Moves `centre` so that the visible content lies inside `screen` where it
/// can; each correction is measured from the unmoved visible rectangle, so
/// content wider (or taller) than the screen receives both.
QPointF clampToScreen(QPointF centre, QSizeF size, qreal inset, std::optional<QRectF> screen);

/// The centre beside `anchor`: the visible content `gap` right of it
/// (trailing) or left of it (leading), centred vertically on it. When the
/// preferred side leaves the screen horizontally and the other side fits
/// (1 point of vertical overflow tolerated) the other side is taken; the
/// result is clamped to the screen. Without a screen: the preferred side.
QPointF originBeside(bool preferTrailing, QRectF anchor, qreal gap, QSizeF size, qreal inset,
                     std::optional<QRectF> screen);

/// The centre that puts the visible content `gap` above `anchor`, centred on it.
QPointF centreAbove(QRectF anchor, qreal gap, QSizeF size, qreal inset);

/// The centre that puts the visible right edge `gap` left of `rect` and the
/// visible top edge `topOffset` above rect's top (not yet clamped).
QPointF centreLeftOf(QRectF rect, qreal gap, qreal topOffset, QSizeF size, qreal inset);

/// The top-left corner for a panel whose frame (not its visible content)
/// begins `gap` right of `anchor` (a negative gap overlaps it), centred
/// vertically on the anchor and moved up by `verticalOffset`.
QPointF topLeftRightOf(QRectF anchor, qreal gap, qreal verticalOffset, QSizeF size);

/// The top-left corner of a picker panel under its button: the frame's right
/// edge `trailingOffset` right of the button's right edge, the visible top
/// `gap` below the button's bottom with `shadowMargin` of transparent frame
/// above it. Pickers pass 2 × shadow radius as `trailingOffset` (visible
/// right edges aligned), or more to align left edges.
QPointF pickerPanelTopLeft(QRectF button, QSizeF size, qreal trailingOffset, qreal shadowMargin, qreal gap);

/// The button grown by 5 points on every side: the area whose clicks a
/// picker's panel leaves to the button, which toggles it.
QRectF pickerExcludeFrame(QRectF button);

} // namespace velm::PanelGeometry
