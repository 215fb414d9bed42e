/*
 * Draws a segment of the pill as a button and lets one outline decide the fill, the clip of the
 * face and the area that takes the pointer. Mouse moves are tested against that outline and passed
 * to the hover fill, whose change signal schedules a repaint, and the paint reads the current
 * alpha back from it. Subclasses only supply the face.
 */
#include "ui/meeting/share/SharePillSegmentButton.h"

#include "ui/kit/ColorScheme.h"
#include "ui/meeting/share/ShareHoverFill.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>

namespace velm {

SharePillSegmentButton::SharePillSegmentButton(SharePillSegment shape, QWidget* parent)
    : ButtonBase(parent), m_shape(shape), m_hover(new ShareHoverFill(this))
{
    // Without tracking, moves arrive only while a button is held down, and the hover would not
    // follow the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    connect(m_hover, &ShareHoverFill::changed, this, qOverload<>(&QWidget::update));
}

void SharePillSegmentButton::setShape(SharePillSegment shape)
{
    if (shape == m_shape)
        return;
    m_shape = shape;
    update();
}

QPainterPath SharePillSegmentButton::outline() const
{
    return sharePillSegmentPath(QRectF(rect()), m_shape);
}

bool SharePillSegmentButton::hovering() const
{
    return m_hover->hovering();
}

bool SharePillSegmentButton::hitButton(const QPoint& pos) const
{
    // Tests the centre of the pixel rather than its top left corner: position (0, 0) is checked as
    // (0.5, 0.5).
    return outline().contains(QPointF(pos) + QPointF(0.5, 0.5));
}

void SharePillSegmentButton::mouseMoveEvent(QMouseEvent* event)
{
    // The pointer can be inside the widget's rectangle yet outside a rounded corner, so the hover
    // is decided on each move and not on entering.
    m_hover->setHovering(isEnabled() && hitButton(event->position().toPoint()));
    QAbstractButton::mouseMoveEvent(event);
}

void SharePillSegmentButton::leaveEvent(QEvent* event)
{
    m_hover->setHovering(false);
    QAbstractButton::leaveEvent(event);
}

void SharePillSegmentButton::changeEvent(QEvent* event)
{
    // A disabled widget gets no more mouse moves, so the hover has to be ended here.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        m_hover->setHovering(false);
    QAbstractButton::changeEvent(event);
}

void SharePillSegmentButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath path = outline();
    const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
    QColor fill = dark ? QColor(Qt::white) : QColor(Qt::black);
    fill.setAlphaF(float(m_hover->fillAlpha()));
    painter.fillPath(path, fill);
    if (hasFocus() && m_keyboardFocus) {
        QColor ring = palette().color(QPalette::Highlight);
        painter.setPen(QPen(ring, 2));
        // Inset by half the pen's width of 2, so the ring is not cut at the widget's edge.
        painter.drawPath(sharePillSegmentPath(QRectF(rect()).adjusted(1, 1, -1, -1), m_shape));
    }
    painter.save();
    painter.setClipPath(path);
    paintFace(painter);
    painter.restore();
}

void SharePillSegmentButton::focusInEvent(QFocusEvent* event)
{
    // The ring is for the keyboard, not for a click.
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason ||
                      event->reason() == Qt::ShortcutFocusReason;
    QAbstractButton::focusInEvent(event);
}

void SharePillSegmentButton::paintFace(QPainter&) {}

} // namespace velm
