#pragma once

#include <QPointF>
#include <QRectF>

namespace velm {

/// Where the calendar film's pieces stand for a scene width: the calendar
/// before the zoom and the anchor it zooms about (chosen so that the zoomed
/// event's centre lands at y 112 whatever the width), the app window and its
/// notes panel once the desktops have switched, the event popover, and how
/// far the desktops slide. Scene coordinates in points, 266 tall.
struct CalendarFilmLayout {
    static constexpr qreal kMenuBarHeight = 24;
    static constexpr qreal kCalendarInset = 16;
    static constexpr qreal kViewportHeight = 266;
    static constexpr qreal kZoomScale = 2.6;
    static constexpr qreal kZoomAnchorX = -0.03;
    /// The event block's vertical centre (267 + 21 / 2) over the calendar's
    /// reference height.
    static constexpr qreal kEventCenterY = 277.5 / 611.0;
    static constexpr qreal kZoomedEventY = 112;
    static constexpr qreal kPanelPadding = 16;
    static constexpr qreal kSpaceGap = 28;
    static constexpr qreal kPopoverWidth = 236;
    static constexpr qreal kPopoverHeight = 116;
    /// The app window's sidebar and transcript column widths.
    static constexpr qreal kSidebarWidth = 185;
    static constexpr qreal kTranscriptWidth = 380;

    qreal width = 0;
    QRectF calendarFrame;
    QPointF zoomAnchor; ///< Relative to calendarFrame.
    QRectF panelFrame;
    QRectF spaceFrame;
    QRectF popoverFrame;
    qreal zoomedCalendarMaxX = 0;
    qreal windowOverhang = 0;

    static CalendarFilmLayout forWidth(qreal width);

    /// The calendar's scale against its reference size.
    qreal calendarScale() const;
    /// The zoom anchor in scene coordinates.
    QPointF anchorPoint() const;
    /// How far the desktops slide: the zoomed calendar, the gap and the
    /// app window's part left of its resting frame.
    qreal switchDistance() const { return zoomedCalendarMaxX + kSpaceGap + windowOverhang; }
    /// Where a scene point of the unzoomed calendar goes at zoom `z` (0 to 1).
    QPointF zoomed(QPointF point, qreal z) const;
};

} // namespace velm
