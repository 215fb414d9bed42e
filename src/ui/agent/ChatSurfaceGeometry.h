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
/// The least height the panel keeps when the screen leaves no room above
/// the tracked window: its content's smallest interactive height.
inline constexpr double kMinimumFittedHeight = 128;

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
/// The index of the screen `frame` overlaps most, else `fallback`.
int screenIndexFor(const QRectF& frame, const QList<QRectF>& screens, int fallback);
/// `frame` inside `area`. Reaching above it, the panel first gives up its
/// upper (transparent) part, its bottom edge staying above the tracked
/// window, and the content scrolls; below kMinimumFittedHeight it is moved
/// down instead. Then, no wider or taller than `area`, it is moved into it.
/// An empty `area` leaves the frame as it is.
QRectF fittedInto(const QRectF& frame, const QRectF& area);
/// The target frame of `width` fitted into the visible area of the screen
/// the tracked window overlaps most (else `fallback`); none when a frame
/// value is not finite. A `keepClear` frame above the tracked window that
/// the panel would cover (the recorder pill) lowers that area's top to
/// kGap below it.
std::optional<QRectF> placedFrame(const QRectF& tracked, double width, const QList<QRectF>& screens,
                                  const QList<QRectF>& availableAreas, int fallback,
                                  const std::optional<QRectF>& keepClear = std::nullopt);
/// Whether a point `fromBottom` points above the panel's bottom edge lies in
/// the top bar: the upper 86 points of the visible content.
bool isInTopBar(double fromBottom, double panelHeight, double interactiveHeight);

} // namespace ChatSurfaceGeometry

} // namespace velm
