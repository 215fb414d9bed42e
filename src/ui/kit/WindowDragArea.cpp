/*
 * Offers press, move and release to the WindowDragger first: an event it takes is accepted and
 * ends here, while one it declines goes on to QWidget's own handler.
 */
#include "ui/kit/WindowDragArea.h"

#include <QMouseEvent>

namespace velm {

WindowDragArea::WindowDragArea(QWidget* parent) : WidgetBase(parent) {}

void WindowDragArea::mousePressEvent(QMouseEvent* event)
{
    if (m_dragger.press(this, event))
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void WindowDragArea::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragger.move(event))
        event->accept();
    else
        QWidget::mouseMoveEvent(event);
}

void WindowDragArea::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_dragger.release(event))
        event->accept();
    else
        QWidget::mouseReleaseEvent(event);
}

} // namespace velm
