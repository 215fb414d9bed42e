#include "ui/meeting/window/MeetingModalBackdrop.h"

#include "ui/kit/CursorRegion.h"

#include <QMouseEvent>
#include <QPainter>

namespace velm {

MeetingModalBackdrop::MeetingModalBackdrop(std::shared_ptr<CursorExclusionZone> zone, QWidget* parent)
    : QWidget(parent), m_zone(std::move(zone)),
      m_region(new CursorRegion(this, QCursor(Qt::ArrowCursor),
                                m_zone ? CursorExclusionZone::feeding(m_zone) : std::function<void(QRectF)>{}))
{
    setAttribute(Qt::WA_NoMousePropagation);
}

void MeetingModalBackdrop::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor fade = palette().window().color();
    fade.setAlphaF(float(1 - kMeetingOpacity));
    painter.fillRect(rect(), fade);
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, float(kVeilOpacity)));
}

void MeetingModalBackdrop::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() == Qt::LeftButton)
        emit clicked();
}

void MeetingModalBackdrop::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Gone: the notes show their text cursor there again.
    if (m_zone)
        m_zone->setFrameInWindow({});
}

} // namespace velm
