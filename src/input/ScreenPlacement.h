#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>

#include <optional>

class QScreen;
class QWindow;

namespace velm {

/// Which screen a rectangle is on, and where a window goes to sit centred
/// over another. Main thread (screens and windows are the toolkit's).
namespace ScreenPlacement {

/// The index of the frame the rectangle overlaps most; on a tie the earlier
/// one, so a rectangle on no frame gives 0. None for no frames.
std::optional<qsizetype> indexOfFrameContaining(const QRectF& rect, const QList<QRectF>& frames);

/// The screen among the application's screens that holds most of `rect`.
QScreen* screenContaining(const QRectF& rect);

/// The top-left corner that centres `window` over `target` and then keeps it
/// inside `visibleFrame`; a window larger than the frame ends on its top and
/// right edges (y grows downwards here).
QPointF centeredOrigin(const QRectF& window, const QRectF& target, const QRectF& visibleFrame);

/// Moves `window` centred over `target`, inside the available area of the
/// target's screen (the primary screen when it has none).
void centerOver(QWindow& window, const QWindow& target);

} // namespace ScreenPlacement

} // namespace velm
