/*
 * Draws a round button that, when clicked, folds the meeting window through the genie or minimises
 * its own top-level window. Hovering shows the minus and also tells the genie to arm or disarm its
 * collapse, so both follow the one hover flag. The colours are worked out anew at each paint, so a
 * change of activation or palette only needs a repaint.
 */
#include "ui/meeting/window/MeetingMinimizeButton.h"

#include "ui/kit/ColorScheme.h"
#include "ui/meeting/window/MeetingWindowGenie.h"
#include "ui/meeting/window/MeetingWindowSurface.h"

#include <QPainter>
#include <QPainterPath>

namespace velm {

MeetingMinimizeButton::MeetingMinimizeButton(MeetingWindowGenie* genie, MeetingWindowSurface* window, bool interactive,
                                             QWidget* parent)
    : ButtonBase(parent), m_genie(genie), m_window(window), m_interactive(interactive)
{
    setFixedSize(kDiameter, kDiameter);
    setAccessibleName(tr("Minimize"));
    // Neither a click nor Tab moves the keyboard focus here, so it stays where the user was
    // typing.
    setFocusPolicy(Qt::NoFocus);
    if (!interactive)
        setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(this, &QAbstractButton::clicked, this, &MeetingMinimizeButton::minimise);
}

bool MeetingMinimizeButton::isWindowActive() const
{
    return window() && window()->isActiveWindow();
}

QColor MeetingMinimizeButton::circleColor() const
{
    if (isWindowActive())
        return QColor(250, 200, 0);
    return colorSchemeOf(palette()) == ColorScheme::dark ? QColor(58, 58, 59) : QColor(210, 210, 210);
}

void MeetingMinimizeButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(0, 0, kDiameter, kDiameter);
    painter.setPen(Qt::NoPen);
    painter.setBrush(circleColor());
    painter.drawEllipse(circle);
    painter.setBrush(QColor(255, 255, 255, 13));
    painter.drawEllipse(circle.adjusted(1, 1, -1, -1));
    if (showsGlyph())
        painter.fillRect(QRectF(kDiameter / 2.0 - 3.5, kDiameter / 2.0 - 1, 7, 2), QColor(0, 0, 0, 128));
}

bool MeetingMinimizeButton::hitButton(const QPoint& pos) const
{
    // The corners of the square widget do not count: (0, 0) lies 7 off the centre both ways, and
    // 49 + 49 = 98 exceeds the squared radius of 49.
    const QPointF delta = QPointF(pos) - QRectF(rect()).center();
    return delta.x() * delta.x() + delta.y() * delta.y() <= (kDiameter / 2.0) * (kDiameter / 2.0);
}

void MeetingMinimizeButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    setHovered(true);
}

void MeetingMinimizeButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    setHovered(false);
}

void MeetingMinimizeButton::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::ActivationChange || event->type() == QEvent::PaletteChange)
        update();
}

void MeetingMinimizeButton::setHovered(bool hovered)
{
    // A button that is not interactive can never become hovered, so it neither shows the minus nor
    // arms the genie.
    hovered = hovered && m_interactive;
    // The genie hears of changes only, not of a repeated enter or leave.
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    update();
    if (m_genie)
        m_genie->armMeetingGenieCollapse(hovered, m_window);
}

void MeetingMinimizeButton::minimise()
{
    // The mouse attribute set in the constructor does not stop a click() made from code, so the
    // check is repeated here.
    if (!m_interactive)
        return;
    // The guarded pointer turns null once the genie is destroyed; a click then falls back to the
    // plain minimise.
    if (m_genie) {
        m_genie->collapseMeetingWindowIntoPill(m_window);
        return;
    }
    if (window())
        window()->showMinimized();
}

} // namespace velm
