#pragma once

#include "ui/history/MeetingCalendarDetailsLines.h"
#include "ui/kit/ColorScheme.h"

#include <QPainterPath>
#include <QRectF>
#include <QString>

#include <optional>

class QPainter;

namespace velm {

/// The outline of the sample event's popover: a rounded body with an arrow
/// on top that points at the event. The arrow narrows as it shrinks. Shape
/// coordinates: the arrow's x is measured from the shape's own origin.
struct EventPopoverShape {
    qreal corner = 10;
    qreal arrowX = 29;
    qreal arrowWidth = 25.2;
    qreal arrowRoom = 9;
    qreal arrowHeight = 9;

    QPainterPath path(const QRectF& rect) const;
};

/// The popover on its way into the app window's calendar card at a hand-off
/// progress p (0 in the calendar, 1 on the card): the outline morphs into
/// the card's rectangle, the secondary lines fade, and the title and names
/// fly to the card's lines, taking their size. Scene coordinates.
struct EventPopoverHandOff {
    qreal progress = 0;
    QRectF card;   ///< The popover's body.
    QPointF title; ///< The title's top-left corner.
    QPointF names; ///< The names' top-left corner.
    qreal titleScale = 1;
    qreal titleOpacity = 1;
    qreal namesScale = 1;
    qreal namesOpacity = 1;
    qreal detailsOpacity = 1; ///< "Zoom", the time line, dividers, footer.
    qreal surfaceFade = 1;    ///< The solid fill, its shadow and the stroke.
    qreal arrowHeight = 9;

    /// From the popover's frame and the card's resting lines (scene
    /// coordinates); none unless the card, its title and its names are known.
    static std::optional<EventPopoverHandOff> at(qreal progress, const QRectF& popover,
                                                 const MeetingCalendarDetailsLines& targets);
    /// The arrow's tip of the popover framed at `popover`.
    static QPointF arrowTip(const QRectF& popover) { return {popover.left() + 29, popover.top() - 9}; }
};

/// The texts the popover shows.
struct EventPopoverText {
    QString title;
    QString names;
    QString timeLine;
};

namespace EventPopover {

/// Draws the hand-off popover in scene coordinates.
void paint(QPainter& painter, const EventPopoverHandOff& handOff, const EventPopoverText& text, ColorScheme scheme);

} // namespace EventPopover

} // namespace velm
