/*
 * Finds the screen a rectangle overlaps most and works out where a window goes to sit centred over
 * another. The choosing and the arithmetic use plain rectangles; screenContaining() and
 * centerOver() feed them the toolkit's screens and window geometry.
 */
#include "input/ScreenPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace velm::ScreenPlacement {

std::optional<qsizetype> indexOfFrameContaining(const QRectF& rect, const QList<QRectF>& frames)
{
    if (frames.isEmpty())
        return std::nullopt;
    qsizetype best = 0;
    // Below any real area, so the first frame is taken even with an overlap of 0; the strict
    // comparison then leaves it in place on ties.
    double bestArea = -1.0;
    for (qsizetype i = 0; i < frames.size(); ++i) {
        const QRectF overlap = rect.intersected(frames[i]);
        const double area = overlap.isValid() ? overlap.width() * overlap.height() : 0.0;
        if (area > bestArea) {
            best = i;
            bestArea = area;
        }
    }
    return best;
}

QScreen* screenContaining(const QRectF& rect)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    QList<QRectF> frames;
    for (const QScreen* screen : screens)
        frames.append(QRectF(screen->geometry()));
    const auto index = indexOfFrameContaining(rect, frames);
    // The frames were appended in the order of the screens, so one index fits both lists.
    return index ? screens[*index] : nullptr;
}

QPointF centeredOrigin(const QRectF& window, const QRectF& target, const QRectF& visibleFrame)
{
    double x = target.center().x() - window.width() / 2.0;
    double y = target.center().y() - window.height() / 2.0;
    // Left edge first and then the right one, so a wide window keeps its
    // right side on screen; bottom first and then the top, so a tall one
    // keeps its title bar reachable.
    x = std::max(x, visibleFrame.left());
    // A window 500 wide in a frame from 0 to 400 gets x = min(0, 400 - 500) = -100 here, which
    // puts its right edge at 400.
    x = std::min(x, visibleFrame.left() + visibleFrame.width() - window.width());
    y = std::min(y, visibleFrame.top() + visibleFrame.height() - window.height());
    y = std::max(y, visibleFrame.top());
    return {x, y};
}

void centerOver(QWindow& window, const QWindow& target)
{
    QScreen* screen = target.screen() ? target.screen() : QGuiApplication::primaryScreen();
    const QRectF visible = screen ? QRectF(screen->availableGeometry()) : QRectF();
    const QPointF origin = centeredOrigin(QRectF(window.geometry()), QRectF(target.geometry()), visible);
    window.setPosition(origin.toPoint());
}

} // namespace velm::ScreenPlacement
