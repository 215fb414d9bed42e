/*
 * Paints a round close control and turns a click into a close request on the window around it.
 * Hover and activation events schedule a repaint, and paintEvent then chooses colour, cross and
 * focus ring from the state at that moment. The size constants give an 18 by 26 button, in which
 * glyphRect centres the circle at (2, 6).
 */
#include "ui/meeting/toolbar/MeetingCloseButton.h"

#include "ui/kit/SymbolIcons.h"

#include <QKeyEvent>
#include <QPainter>

namespace velm {

MeetingCloseButton::MeetingCloseButton(QWidget* parent) : ButtonBase(parent)
{
    setAccessibleName(tr("Close"));
    setToolTip(tr("Close"));
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(sizeHint());
    // Closing asks the window, whose owner may still refuse.
    connect(this, &QAbstractButton::clicked, this, [this] {
        // window() returns the button itself when it has no parent, so the check keeps a
        // free-standing button from closing itself.
        if (QWidget* host = window(); host && host != this)
            host->close();
    });
}

QColor MeetingCloseButton::closeColour(bool windowActive, ColorScheme scheme)
{
    if (windowActive)
        return {255, 95, 87};
    return scheme == ColorScheme::dark ? QColor(58, 58, 59) : QColor(210, 210, 210);
}

QSize MeetingCloseButton::sizeHint() const
{
    return {kGlyph + 2 * kSideMargin, kGlyph + 2 * kVerticalMargin};
}

QRect MeetingCloseButton::glyphRect() const
{
    return {(width() - kGlyph) / 2, (height() - kGlyph) / 2, kGlyph, kGlyph};
}

bool MeetingCloseButton::isWindowActive() const
{
    return isActiveWindow();
}

void MeetingCloseButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF glyph = glyphRect();
    const bool active = isWindowActive();
    painter.setPen(Qt::NoPen);
    painter.setBrush(closeColour(active, colorSchemeOf(palette())));
    painter.drawEllipse(glyph);
    painter.setBrush(QColor(255, 255, 255, 13));
    painter.drawEllipse(glyph.adjusted(1, 1, -1, -1));
    if (m_hovering && active) {
        // In an 18 by 26 button the centre is (9, 13), so the 7-point cross starts at (5.5, 9.5).
        const QRectF cross(glyph.center() - QPointF(3.5, 3.5), QSizeF(7, 7));
        SymbolIcons::paint(painter, cross, QStringLiteral("xmark"), QColor(0, 0, 0, 128));
    }
    if (hasFocus()) {
        // Without this reset the ring would also be filled with the translucent white left from
        // the highlight.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(palette().highlight().color(), 1.5));
        painter.drawEllipse(glyph.adjusted(-1.5, -1.5, 1.5, 1.5));
    }
}

bool MeetingCloseButton::hitButton(const QPoint& pos) const
{
    return rect().contains(pos);
}

void MeetingCloseButton::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // animateClick ends in the clicked signal, so both keys reach the connection made in the
        // constructor.
        animateClick();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void MeetingCloseButton::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void MeetingCloseButton::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void MeetingCloseButton::changeEvent(QEvent* event)
{
    // The colour and the cross depend on activation, which can change without any pointer event.
    if (event->type() == QEvent::ActivationChange)
        update();
    QAbstractButton::changeEvent(event);
}

} // namespace velm
