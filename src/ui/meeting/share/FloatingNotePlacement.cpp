/*
 * Computes the panel's frame by flipping the card's rectangle to y-up coordinates, applying the
 * placement rule there and flipping the result back. Both flips must use the same desktop
 * rectangle, or the panel would land shifted vertically.
 */
#include "ui/meeting/share/FloatingNotePlacement.h"

#include "ui/meeting/paper/PaperScreenSpace.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace velm::FloatingNotePlacement {

// The anchor wins when both are given. A card centred at x = 200 with its lowest y at 300 gives
// (88, 288); a usable area ending at x = 1920 and centred at y = 540 gives (1672, 420).
std::optional<QPoint> originYUp(const std::optional<QRectF>& anchorYUp, const std::optional<QRectF>& visibleFrameYUp)
{
    auto truncated = [](double value) { return int(std::trunc(value)); };
    if (anchorYUp) {
        // The anchor's bottom edge is its lowest y when y grows upwards.
        return QPoint(truncated(anchorYUp->center().x() - kWidth / 2.0), truncated(anchorYUp->top() - 12));
    }
    if (visibleFrameYUp) {
        return QPoint(truncated(visibleFrameYUp->right() - kWidth - 24),
                      truncated(visibleFrameYUp->center().y() - kHeight / 2.0));
    }
    return std::nullopt;
}

std::optional<QRect> frame(const std::optional<QRectF>& anchor, const QList<Screen>& screens)
{
    if (screens.isEmpty())
        return std::nullopt;
    QRect desktop;
    for (const Screen& screen : screens)
        desktop |= screen.frame;
    const PaperScreenSpace space(desktop);
    const std::optional<QRectF> anchorYUp = anchor ? std::optional<QRectF>(space.flip(*anchor)) : std::nullopt;
    const std::optional<QPoint> origin = originYUp(anchorYUp, space.flip(QRectF(screens.front().visibleFrame)));
    const QRect centred(screens.front().frame.center() - QPoint(kWidth / 2, kHeight / 2), QSize(kWidth, kHeight));
    if (!origin)
        return centred;
    const QRectF yUp(QPointF(*origin), QSizeF(kWidth, kHeight));
    const QRect placed = space.flip(yUp).toRect();
    for (const Screen& screen : screens) {
        // Tested against the full screen, not its usable area. A frame straddling two screens fits
        // in neither and is centred.
        if (screen.frame.contains(placed))
            return placed;
    }
    return centred;
}

QList<Screen> currentScreens()
{
    QList<Screen> screens;
    QScreen* primary = QGuiApplication::primaryScreen();
    // The primary screen goes first because frame() takes the first entry as the main one.
    if (primary)
        screens.append({primary->geometry(), primary->availableGeometry()});
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen != primary)
            screens.append({screen->geometry(), screen->availableGeometry()});
    }
    return screens;
}

} // namespace velm::FloatingNotePlacement
