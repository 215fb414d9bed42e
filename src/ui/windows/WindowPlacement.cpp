/*
 * Works out window positions purely from the rectangles it is given; it neither queries screens
 * nor moves windows. Containment and overlap are judged on a screen's full frame, while
 * keepOnScreen clamps into its visibleFrame.
 */
#include "ui/windows/WindowPlacement.h"

#include <algorithm>
#include <cmath>

namespace velm::WindowPlacement {

// A frame straddling two screens counts as off screen, and so does every frame when the list is
// empty.
bool isFrameOffScreen(const QRect& frame, const QList<ScreenArea>& screens)
{
    return std::none_of(screens.begin(), screens.end(),
                        [&](const ScreenArea& screen) { return screen.frame.contains(frame); });
}

QPoint keepOnScreen(const QRect& frame, const QList<ScreenArea>& screens, int mainScreenIndex)
{
    if (screens.isEmpty())
        return frame.topLeft();
    qint64 bestArea = 0;
    qsizetype best = -1;
    for (qsizetype index = 0; index < screens.size(); ++index) {
        const QRect overlap = screens[index].frame.intersected(frame);
        // Disjoint rectangles intersect to an empty one with area 0, which never beats bestArea.
        const qint64 area = qint64(overlap.width()) * overlap.height();
        if (area > bestArea) { // ties keep the earlier screen
            bestArea = area;
            best = index;
        }
    }
    if (best < 0)
        best = std::clamp<qsizetype>(mainScreenIndex, 0, screens.size() - 1);
    const QRect visible = screens[best].visibleFrame;
    // QRect's right() is inclusive; work with the exclusive edge.
    const int maxX = visible.x() + visible.width();
    const int maxY = visible.y() + visible.height();
    // With a visible range of 0 to 1920, a 400-wide frame at 1700 moves to 1520. A frame wider
    // than the range keeps its left edge visible.
    const int x = std::max(visible.x(), std::min(frame.x(), maxX - frame.width()));
    const int y = std::max(visible.y(), std::min(frame.y(), maxY - frame.height()));
    return {x, y};
}

std::optional<QPoint> initialOrigin(std::optional<int> storedX, std::optional<int> storedY,
                                    std::optional<QRect> mainScreenFrame, QSize size, FirstPlace place)
{
    // A stored position is returned unchecked; one coordinate alone is ignored.
    if (storedX && storedY)
        return QPoint(*storedX, *storedY);
    if (!mainScreenFrame)
        return std::nullopt;
    const double centreX = mainScreenFrame->x() + mainScreenFrame->width() / 2.0;
    if (place == FirstPlace::bottomCentre) {
        const int y = mainScreenFrame->y() + mainScreenFrame->height() - kBottomMargin - size.height();
        // A window too tall for the space above the margin starts at the screen's top.
        return QPoint(int(std::round(centreX)) - size.width() / 2, std::max(mainScreenFrame->y(), y));
    }
    const double centreY = mainScreenFrame->y() + mainScreenFrame->height() / 2.0;
    // std::round rounds halves away from zero.
    return QPoint(int(std::round(centreX)) - size.width() / 2, int(std::round(centreY)) - size.height() / 2);
}

} // namespace velm::WindowPlacement
