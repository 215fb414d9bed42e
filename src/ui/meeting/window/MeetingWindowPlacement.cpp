/*
 * Chooses positions for a window and converts its frame to and from a line of four integers. A
 * stored frame goes through parseFrame and then fitOnScreens, which picks one screen, limits the
 * size and only then corrects the position. Nothing is kept between calls, so the caller passes
 * the current screen list each time.
 */
#include "ui/meeting/window/MeetingWindowPlacement.h"

#include <QStringList>

#include <algorithm>
#include <limits>

namespace velm::MeetingWindowPlacement {

namespace {

/// Squared distance between the centres of two rectangles.
qint64 centreDistance(const QRect& a, const QRect& b)
{
    const QPoint delta = a.center() - b.center();
    // Widened before multiplying, since the square of a large int offset would not fit in 32 bits.
    return qint64(delta.x()) * delta.x() + qint64(delta.y()) * delta.y();
}

// Returns -1 only for an empty list, which fitOnScreens rules out before indexing with the result.
qsizetype screenIndexFor(const QRect& frame, const QList<ScreenArea>& screens)
{
    qint64 bestArea = 0;
    qsizetype best = -1;
    for (qsizetype index = 0; index < screens.size(); ++index) {
        const QRect overlap = screens[index].frame.intersected(frame);
        const qint64 area = qint64(overlap.width()) * overlap.height();
        // Strictly greater: on a tie the earlier screen wins, and a frame that overlaps nothing
        // leaves best at -1 for the distance pass.
        if (area > bestArea) {
            bestArea = area;
            best = index;
        }
    }
    if (best >= 0)
        return best;
    qint64 nearest = std::numeric_limits<qint64>::max();
    for (qsizetype index = 0; index < screens.size(); ++index) {
        const qint64 distance = centreDistance(screens[index].frame, frame);
        if (distance < nearest) {
            nearest = distance;
            best = index;
        }
    }
    return best;
}

} // namespace

std::optional<QPoint> originOnPointerScreen(QPoint pointer, const QList<ScreenArea>& screens, QSize size)
{
    if (screens.isEmpty())
        return std::nullopt;
    const auto under = std::find_if(screens.begin(), screens.end(),
                                    [&](const ScreenArea& screen) { return screen.frame.contains(pointer); });
    const QRect visible = (under != screens.end() ? *under : screens.first()).visibleFrame;
    // A visible area at 0,25 of 1440x875 and a size of 800x600 give 320,162.
    return QPoint(visible.x() + visible.width() / 2 - size.width() / 2,
                  visible.y() + visible.height() / 2 - size.height() / 2);
}

std::optional<QRect> parseFrame(const QString& stored)
{
    const QStringList parts = stored.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 4)
        return std::nullopt;
    int numbers[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        numbers[i] = parts[i].toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    // Only the size must be positive; x and y may be negative, as on a screen left of the main
    // one.
    if (numbers[2] <= 0 || numbers[3] <= 0)
        return std::nullopt;
    return QRect(numbers[0], numbers[1], numbers[2], numbers[3]);
}

QString formatFrame(const QRect& frame)
{
    return QStringLiteral("%1 %2 %3 %4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
}

QRect fitOnScreens(QRect frame, const QList<ScreenArea>& screens, QSize minimum)
{
    if (screens.isEmpty())
        return frame;
    const QRect visible = screens[screenIndexFor(frame, screens)].visibleFrame;
    // A frame from a larger screen shrinks to this one, never below the
    // window's minimum.
    frame.setWidth(std::max(minimum.width(), std::min(frame.width(), visible.width())));
    // The minimum is applied last and so wins: with a minimum of 400, a height of 1200 becomes 900
    // on a 900 high area, but 400 on a 300 high one.
    frame.setHeight(std::max(minimum.height(), std::min(frame.height(), visible.height())));
    if (!WindowPlacement::isFrameOffScreen(frame, screens))
        return frame;
    // The chosen visible area is passed as the sole screen, so the move cannot settle on another
    // one.
    frame.moveTopLeft(WindowPlacement::keepOnScreen(frame, {ScreenArea{visible, visible}}));
    return frame;
}

} // namespace velm::MeetingWindowPlacement
