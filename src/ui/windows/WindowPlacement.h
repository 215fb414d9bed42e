#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

#include <optional>

namespace velm {

/// One connected screen in top-left screen coordinates.
struct ScreenArea {
    QRect frame;
    QRect visibleFrame; ///< Without panels and docks.
};

/// Where windows go. Screens are listed in the platform's order; the main
/// screen is the primary one. Pure functions, any thread.
namespace WindowPlacement {

/// True when `frame` lies entirely inside none of the screens.
bool isFrameOffScreen(const QRect& frame, const QList<ScreenArea>& screens);

/// The origin that pulls `frame` into the visible area of the screen it
/// overlaps most (the main screen when it overlaps none); a frame larger
/// than that area is aligned to its left and top edges. Unchanged without screens.
QPoint keepOnScreen(const QRect& frame, const QList<ScreenArea>& screens, int mainScreenIndex = 0);

/// Where a window opens first.
enum class FirstPlace {
    centre,
    /// Bottom centre, clear of the screen's middle where the desktop opens
    /// new windows (KDE Plasma): the window would cover them.
    bottomCentre,
};
/// The distance of a window at the bottom centre from the bottom edge.
inline constexpr int kBottomMargin = 64;

/// The stored position when both coordinates are there; else at `place` on
/// the main screen (`mainScreenFrame`, its visible part) for a window of
/// `size`; none without a main screen.
std::optional<QPoint> initialOrigin(std::optional<int> storedX, std::optional<int> storedY,
                                    std::optional<QRect> mainScreenFrame, QSize size,
                                    FirstPlace place = FirstPlace::centre);

} // namespace WindowPlacement

} // namespace velm
