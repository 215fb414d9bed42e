/*
 * Derives the film's whole geometry from the scene width alone. forWidth fills the frames in
 * order, each from those before it, and the other methods read them back. The popover is placed by
 * the same scaling about the anchor that zoomed applies at z 1.
 */
#include "ui/tour/scenes/CalendarFilmLayout.h"

#include "ui/tour/scenes/MockCalendarWindow.h"

#include <algorithm>

namespace velm {

CalendarFilmLayout CalendarFilmLayout::forWidth(qreal width)
{
    CalendarFilmLayout layout;
    layout.width = width;
    const qreal wc = width - 2 * kCalendarInset;
    const qreal hc = wc * MockCalendarWindow::kHeight / MockCalendarWindow::kWidth;
    layout.calendarFrame = QRectF(kCalendarInset, kMenuBarHeight + 12, wc, hc);
    const qreal s = kZoomScale;
    // The anchor's height g solves a + s (e − a) = 112 for the event centre e.
    const qreal g = (kZoomedEventY - layout.calendarFrame.top() - hc * kEventCenterY * s) / (1 - s);
    // At width 32 the calendar has no height, and the test avoids dividing by it.
    layout.zoomAnchor = QPointF(kZoomAnchorX, hc > 0 ? g / hc : 0);
    // At width 632 the calendar is 600 wide, so ax is 16 − 18 = −2, left of the scene.
    const qreal ax = layout.calendarFrame.left() + wc * kZoomAnchorX;
    const qreal ay = layout.calendarFrame.top() + g;
    layout.spaceFrame = QRectF(0, kMenuBarHeight + 8, width - 22, kViewportHeight - kMenuBarHeight - 8);
    layout.panelFrame =
        QRectF(layout.spaceFrame.right() - 300, layout.spaceFrame.top() + 26, 300, layout.spaceFrame.height() - 26);
    const qreal k = wc / MockCalendarWindow::kWidth;
    const QRectF event = MockCalendarWindow::eventRect();
    // The event's corner is taken at full zoom; the gaps of 6 and 12 and the popover's size stay
    // unscaled.
    layout.popoverFrame = QRectF(ax + (event.left() * k - wc * kZoomAnchorX) * s + 6,
                                 ay + (event.bottom() * k - g) * s + 12, kPopoverWidth, kPopoverHeight);
    layout.zoomedCalendarMaxX = ax + (wc - wc * kZoomAnchorX) * s;
    // At width 632 the panel starts at 310, giving 185 + 70 = 255; from width 702 on it is 185.
    layout.windowOverhang = kSidebarWidth + std::max<qreal>(0, kTranscriptWidth - layout.panelFrame.left());
    return layout;
}

qreal CalendarFilmLayout::calendarScale() const
{
    return calendarFrame.width() / MockCalendarWindow::kWidth;
}

QPointF CalendarFilmLayout::anchorPoint() const
{
    return {calendarFrame.left() + calendarFrame.width() * zoomAnchor.x(),
            calendarFrame.top() + calendarFrame.height() * zoomAnchor.y()};
}

QPointF CalendarFilmLayout::zoomed(QPointF point, qreal z) const
{
    const QPointF a = anchorPoint();
    const qreal scale = 1 + z * (kZoomScale - 1);
    return a + scale * (point - a);
}

} // namespace velm
