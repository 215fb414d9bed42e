#pragma once

#include "ui/windows/WindowPlacement.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

namespace velm {

/// Where a meeting window goes: the first frame on the screen under the
/// pointer, and a saved frame brought back onto the screens there are now.
/// Screens in top-left coordinates, main screen first. Pure functions, any thread.
namespace MeetingWindowPlacement {

/// The origin that centres a window of `size` on the visible area of the
/// first screen whose frame holds `pointer`, else of the main screen; none
/// without screens.
std::optional<QPoint> originOnPointerScreen(QPoint pointer, const QList<ScreenArea>& screens, QSize size);

/// The frame saved as "x y width height"; none when `stored` is not that.
std::optional<QRect> parseFrame(const QString& stored);
QString formatFrame(const QRect& frame);

/// `frame` made to fit: no smaller than `minimum`, no larger than the
/// visible area of the screen it overlaps most (the nearest one when it
/// overlaps none), and moved inside that area when any part lies outside
/// every screen. Unchanged without screens.
QRect fitOnScreens(QRect frame, const QList<ScreenArea>& screens, QSize minimum);

} // namespace MeetingWindowPlacement

} // namespace velm
