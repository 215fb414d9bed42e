/*
 * Draws a scroll bar as a single rounded thumb and handles the mouse itself, while QScrollBar
 * keeps the range, the value and the signals. One rectangle, worked out from the current range,
 * serves painting, hit testing and dragging alike, so what is seen is what can be grabbed. A drag
 * runs from press to release, and the stored grip offset marks it as under way.
 */
#include "ui/kit/ThinScrollBar.h"

#include "ui/kit/ColorScheme.h"

#include <QMouseEvent>
#include <QPainter>

namespace velm {

namespace {
constexpr int kThumbInset = 2;
constexpr int kMinimumThumb = 24;
} // namespace

ThinScrollBar::ThinScrollBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent)
{
    // QScrollBar marks itself opaque, but only the thumb is painted here, so the parent has to
    // show through around it.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAutoFillBackground(false);
}

QSize ThinScrollBar::sizeHint() const
{
    return QSize(kWidth, QScrollBar::sizeHint().height());
}

QColor ThinScrollBar::thumbColor() const
{
    const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
    QColor color = dark ? QColor(Qt::white) : QColor(Qt::black);
    color.setAlphaF(dark ? (m_hovered ? 0.45f : 0.3f) : (m_hovered ? 0.4f : 0.25f));
    return color;
}

QRect ThinScrollBar::thumbRect() const
{
    if (maximum() <= minimum())
        return {};
    // The thumb's length and place by the proportion shown, over the whole
    // height: the bar draws no arrows.
    const int track = height();
    const qint64 span = qint64(maximum()) - minimum() + pageStep();
    // At height 200, range 0 to 900 and page step 100, the share is 200 * 100 / 1000 = 20, raised
    // to 24; travel is then 176 and value 450 puts the top at 88.
    const int length = qBound(kMinimumThumb, int(qint64(track) * pageStep() / qMax<qint64>(span, 1)), track);
    const int travel = track - length;
    const int top = int(qint64(travel) * (value() - minimum()) / qMax(maximum() - minimum(), 1));
    return QRect(kThumbInset, top, width() - 2 * kThumbInset, length);
}

void ThinScrollBar::paintEvent(QPaintEvent*)
{
    const QRect thumb = thumbRect();
    if (thumb.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(thumbColor());
    const qreal radius = thumb.width() / 2.0;
    painter.drawRoundedRect(QRectF(thumb), radius, radius);
}

void ThinScrollBar::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QScrollBar::enterEvent(event);
}

void ThinScrollBar::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QScrollBar::leaveEvent(event);
}

void ThinScrollBar::mousePressEvent(QMouseEvent* event)
{
    const QRect thumb = thumbRect();
    if (event->button() != Qt::LeftButton || thumb.isEmpty()) {
        event->ignore();
        return;
    }
    const int y = int(event->position().y());
    if (y >= thumb.top() && y <= thumb.bottom()) {
        // Keeps the grabbed point under the pointer, so the thumb doesn't jump; an offset of 0
        // still counts as a drag.
        m_dragOffset = y - thumb.top();
        setSliderDown(true);
    } else {
        triggerAction(y < thumb.top() ? SliderPageStepSub : SliderPageStepAdd);
    }
    event->accept();
}

void ThinScrollBar::mouseMoveEvent(QMouseEvent* event)
{
    const QRect thumb = thumbRect();
    if (!m_dragOffset || thumb.isEmpty()) {
        event->ignore();
        return;
    }
    const int travel = height() - thumb.height();
    const int top = qBound(0, int(event->position().y()) - *m_dragOffset, travel);
    const qint64 range = qint64(maximum()) - minimum();
    // The reverse of thumbRect(): top 88 of travel 176 over a range of 900 gives 450. A thumb as
    // long as the bar has no travel, and the test avoids dividing by zero.
    setSliderPosition(minimum() + int(travel > 0 ? range * top / travel : 0));
    event->accept();
}

void ThinScrollBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_dragOffset) {
        m_dragOffset.reset();
        setSliderDown(false);
    }
    event->accept();
}

} // namespace velm
