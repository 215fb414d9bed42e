/*
 * Tests whether a frame lies fully within one screen, against a given list or the connected
 * screens.
 */
#include "ui/kit/ScreenFrames.h"

#include <QGuiApplication>
#include <QScreen>

namespace velm {

bool isFrameOffScreen(const QRectF& frame, const QList<QRectF>& screenFrames)
{
    if (screenFrames.isEmpty())
        return false;
    for (const QRectF& screen : screenFrames) {
        if (screen.left() <= frame.left() && screen.right() >= frame.right() && screen.top() <= frame.top() &&
            screen.bottom() >= frame.bottom())
            return false;
    }
    return true;
}

bool isFrameOffScreen(const QRectF& frame)
{
    QList<QRectF> screenFrames;
    // As a QRectF, a 1920-wide screen at 0 has its right edge at 1920, not 1919, so a frame ending
    // there still counts as inside.
    for (const QScreen* screen : QGuiApplication::screens())
        screenFrames.append(QRectF(screen->geometry()));
    return isFrameOffScreen(frame, screenFrames);
}

} // namespace velm
