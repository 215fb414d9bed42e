/*
 * Keeps an overlay ready ahead of a collapse or an expand and tells whether it can still be used.
 * Each prepared run remembers the window's geometry, the target rectangle and the time of its last
 * snapshot. isFresh() checks all three, while reprime() renews only the picture and its time. A
 * changed geometry or target makes both answer false, because the overlay's layout is fixed when
 * it is created.
 */
#include "ui/motion/GeniePrepared.h"

#include "ui/motion/GenieOverlay.h"
#include "ui/motion/MotionClock.h"
#include "ui/motion/WindowSnapshot.h"

#include <QWidget>

namespace velm {

namespace {

// primedAt moves only after both the capture and the upload succeeded, so a failed attempt does
// not make an old picture count as fresh.
bool reprimeOverlay(GenieOverlay& overlay, QWidget* window, std::optional<qreal> scale, double& primedAt)
{
    const QImage snapshot = WindowSnapshot::capture(window, scale);
    if (snapshot.isNull())
        return false;
    if (!overlay.renderer().loadTexture(snapshot))
        return false;
    primedAt = motionClockNow();
    return true;
}

void takeOffScreen(GenieOverlay& overlay)
{
    if (overlay.isAttached())
        overlay.detach();
}

} // namespace

PreparedCollapse::PreparedCollapse(std::shared_ptr<GenieOverlay> overlay, QRect windowFrame, QRectF landingRect,
                                   double primedAt)
    : m_overlay(std::move(overlay)), m_windowFrame(windowFrame), m_landingRect(landingRect), m_primedAt(primedAt)
{
}

// A snapshot exactly maxAge old is still fresh; a null window never is.
bool PreparedCollapse::isFresh(QWidget* window, QRectF landingRect, double now) const
{
    return window && window->geometry() == m_windowFrame && landingRect == m_landingRect && now - m_primedAt <= maxAge;
}

bool PreparedCollapse::reprime(QWidget* window, QRectF landingRect)
{
    if (!window || window->geometry() != m_windowFrame || landingRect != m_landingRect)
        return false;
    // Collapses capture at one pixel per point.
    return reprimeOverlay(*m_overlay, window, 1.0, m_primedAt);
}

void PreparedCollapse::cancel()
{
    takeOffScreen(*m_overlay);
}

PreparedExpand::PreparedExpand(std::shared_ptr<GenieOverlay> overlay, QWidget* window, QRect windowFrame,
                               QRectF launchRect, double primedAt)
    : m_overlay(std::move(overlay)), m_window(window), m_windowFrame(windowFrame), m_launchRect(launchRect),
      m_primedAt(primedAt)
{
}

bool PreparedExpand::isFresh(QWidget* window, QRectF launchRect, double now) const
{
    return window && window->geometry() == m_windowFrame && launchRect == m_launchRect && now - m_primedAt <= maxAge;
}

bool PreparedExpand::reprime(QWidget* window, QRectF launchRect)
{
    if (!window || window->geometry() != m_windowFrame || launchRect != m_launchRect)
        return false;
    // Unlike a collapse, an expand names no scale and leaves it to the capture.
    return reprimeOverlay(*m_overlay, window, std::nullopt, m_primedAt);
}

void PreparedExpand::cancel()
{
    takeOffScreen(*m_overlay);
    if (m_window) {
        // Hidden first, then made opaque again: the other order could flash the window at full
        // opacity.
        m_window->hide();
        m_window->setWindowOpacity(1);
    }
}

} // namespace velm
