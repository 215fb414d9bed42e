/*
 * Draws an icon button from a few flags and reports when the pointer enters or leaves it. The
 * setters store flags and ask for a repaint; paintEvent() derives the plate and the glyph's ink
 * from them. Being revealed also decides whether the button receives the mouse at all, so that
 * flag and the widget attribute have to change together.
 */
#include "ui/pill/PillButton.h"

#include <QPainter>
#include <QPainterPath>

namespace velm {

PillButton::PillButton(Glyph glyph, const QString& accessibleName, QWidget* parent)
    : ButtonBase(parent), m_glyph(glyph)
{
    setAccessibleName(accessibleName);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(40, 32);
    setCursor(Qt::ArrowCursor);
    // Must agree with m_revealed, which starts false: setRevealed(false) returns early on a new
    // button and would not set it.
    setAttribute(Qt::WA_TransparentForMouseEvents, true); // hidden until revealed
}

void PillButton::setPlate(bool active, bool recording, bool suppressHover)
{
    // The pill passes these flags on each of its refreshes, so unchanged values must not cost a
    // repaint.
    if (m_active == active && m_recording == recording && m_suppressHover == suppressHover)
        return;
    m_active = active;
    m_recording = recording;
    m_suppressHover = suppressHover;
    update();
}

void PillButton::setRevealed(bool revealed)
{
    if (m_revealed == revealed)
        return;
    m_revealed = revealed;
    // A hidden button is not there for the pointer: the pill under it sees
    // the hover and a click on the bar starts nothing.
    setAttribute(Qt::WA_TransparentForMouseEvents, !revealed);
    // Closes the open hover here, so that a listener that was told true also hears false without
    // depending on a later leave event.
    if (!revealed && m_hovered) {
        m_hovered = false;
        emit hoverChanged(false);
    }
    update();
}

// Emits no hoverChanged, so listeners do not take the picture for a real pointer. The next enter
// or leave overwrites the flag.
void PillButton::setHoveredForPicture(bool hovered)
{
    m_hovered = hovered;
    update();
}

void PillButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    m_hovered = true;
    update();
    emit hoverChanged(true);
}

void PillButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    m_hovered = false;
    update();
    emit hoverChanged(false);
}

void PillButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    // Hidden buttons shrink to 0.6 around their centre and fade out.
    if (!m_revealed) {
        painter.translate(box.center());
        painter.scale(0.6, 0.6);
        painter.translate(-box.center());
        painter.setOpacity(0);
    }
    qreal plateOpacity = 0;
    // Suppression wins over every other flag: even a recording button has no plate then.
    if (!m_suppressHover)
        plateOpacity = (m_active || m_recording || m_hovered) ? 1 : 0;
    if (plateOpacity > 0) {
        painter.save();
        painter.setOpacity(painter.opacity() * plateOpacity);
        painter.setPen(Qt::NoPen);
        // The alphas are about 30 % for the red and 20 % for the white. Radius 16 is half the
        // height of 32, which makes the ends full half circles.
        painter.setBrush(m_recording ? QColor(255, 59, 48, 77) : QColor(255, 255, 255, 51));
        painter.drawRoundedRect(box, 16, 16);
        painter.restore();
    }
    paintGlyph(painter, box);
}

void PillButton::paintGlyph(QPainter& painter, const QRectF& box) const
{
    const QPointF c = box.center();
    painter.setPen(Qt::NoPen);
    // Only the record glyph turns red; the others stay white even on a red plate.
    const QColor ink = (m_glyph == Glyph::record && m_recording) ? QColor(255, 59, 48) : QColor(Qt::white);
    switch (m_glyph) {
    case Glyph::sparkle: {
        // A four-pointed star with curved flanks.
        const qreal r = 8;
        QPainterPath star;
        star.moveTo(c.x(), c.y() - r);
        // The centre is the control point of all four curves, which pulls the flanks inwards
        // between the tips.
        star.quadTo(c, QPointF(c.x() + r, c.y()));
        star.quadTo(c, QPointF(c.x(), c.y() + r));
        star.quadTo(c, QPointF(c.x() - r, c.y()));
        star.quadTo(c, QPointF(c.x(), c.y() - r));
        painter.setBrush(ink);
        painter.drawPath(star);
        break;
    }
    case Glyph::record: {
        // The application's mark: a ring around a dot.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(ink, 2));
        painter.drawEllipse(c, 8, 8);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        painter.drawEllipse(c, 3.5, 3.5);
        break;
    }
    case Glyph::expand: {
        // Two arrows pointing out to the top-left and bottom-right corners.
        QPen pen(ink, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const qreal r = 6.5;
        const qreal head = 4;
        const QPointF tl(c.x() - r, c.y() - r);
        const QPointF br(c.x() + r, c.y() + r);
        // Each shaft stops 1.5 short of the centre on both axes, which keeps the two arrows apart.
        painter.drawLine(tl, QPointF(c.x() - 1.5, c.y() - 1.5));
        painter.drawLine(br, QPointF(c.x() + 1.5, c.y() + 1.5));
        painter.drawPolyline(QPolygonF{{tl.x(), tl.y() + head}, tl, {tl.x() + head, tl.y()}});
        painter.drawPolyline(QPolygonF{{br.x(), br.y() - head}, br, {br.x() - head, br.y()}});
        break;
    }
    }
}

} // namespace velm
