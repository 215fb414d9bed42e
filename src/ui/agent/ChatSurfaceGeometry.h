#pragma once

#include <QList>
#include <QRectF>

#include <optional>

namespace velm {

/// The chat surface's placement rules in Qt's screen coordinates (y down):
/// the one place where "above the recording window" is turned into numbers.
namespace ChatSurfaceGeometry {

inline constexpr double kPanelHeight = 680;
inline constexpr double kGap = 8;
inline constexpr double kFrameTolerance = 0.25;
inline constexpr double kWidthTolerance = 0.5;

/// The panel's top-left corner: its bottom edge kGap above the tracked
/// window's top edge; none when a frame value is not finite.
std::optional<QPointF> targetOrigin(const QRectF& tracked, const QRectF& panel);
/// The panel's frame of `width` at the target origin.
std::optional<QRectF> targetFrame(const QRectF& tracked, const QRectF& panel, double width);
bool framesDiffer(const QRectF& a, const QRectF& b);
bool widthsDiffer(double a, double b);
/// `frame` at `width`, moved left so that it ends inside the visible area
/// of the screen it overlaps most (else `fallback`), then right so that it
/// starts inside it. Height and y are kept.
QRectF widthKeepingOnScreen(const QRectF& frame, double width, const QList<QRectF>& screens,
                            const QList<QRectF>& availableAreas, int fallback);
/// Whether a point `fromBottom` points above the panel's bottom edge lies in
/// the top bar: the upper 86 points of the visible content.
bool isInTopBar(double fromBottom, double panelHeight, double interactiveHeight);

} // namespace ChatSurfaceGeometry

} // namespace velm
