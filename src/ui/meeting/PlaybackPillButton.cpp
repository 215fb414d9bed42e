/*
 * Paints either a symbol or the button's text, with a non-empty symbol taking precedence, and
 * leaves click handling to the Qt button base. Colours are resolved from the palette at each
 * paint, so nothing needs refreshing when it changes. Return and Enter are added as keys that
 * click.
 */
#include "ui/meeting/PlaybackPillButton.h"

#include "ui/kit/SymbolIcons.h"
#include "ui/meeting/MeetingStyle.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

namespace velm {

PlaybackPillButton::PlaybackPillButton(QWidget* parent) : ButtonBase(parent)
{
    // Reached with Tab only: a mouse click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::ArrowCursor);
}

void PlaybackPillButton::setSymbol(const QString& symbol)
{
    m_symbol = symbol;
    update();
}

QSize PlaybackPillButton::sizeHint() const
{
    return {30, 30};
}

void PlaybackPillButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.35);
    if (!m_symbol.isEmpty()) {
        const QColor ink = MeetingStyle::color(MeetingStyle::Color::ink).resolved(palette());
        // The play triangle sits one point right, so it looks centred.
        const qreal shift = m_symbol == QLatin1String("play.fill") ? 1 : 0;
        // A 14 point square around the centre: in a 30 point button it starts at 8, or at 9 for
        // the play triangle.
        const QRectF glyph(width() / 2.0 - 7 + shift, height() / 2.0 - 7, 14, 14);
        SymbolIcons::paint(painter, glyph, m_symbol, ink);
    } else {
        painter.setFont(font());
        painter.setPen(MeetingStyle::color(MeetingStyle::Color::tertiaryText).resolved(palette()));
        painter.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter, text());
    }
    if (hasFocus() && focusPolicy() != Qt::NoFocus) {
        // The ring stays at full strength even if the dimming for a disabled button was set above.
        painter.setOpacity(1);
        // A two point pen straddles its path, so the rectangle is inset by one point to keep the
        // ring inside the widget.
        QPen ring(palette().highlight().color(), 2);
        painter.setPen(ring);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
}

void PlaybackPillButton::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && isEnabled()) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

} // namespace velm
