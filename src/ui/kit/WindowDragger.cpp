/*
 * Drags a window in one of two ways, chosen at the press: the window system runs the move, or
 * m_window is set and pointer moves place the window until the left button is released. While
 * m_window is null, also after its window is destroyed, move and release decline.
 */
#include "ui/kit/WindowDragger.h"

#include "ui/kit/WindowMovabilityFreezer.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace velm {

bool WindowDragger::press(QWidget* source, QMouseEvent* event)
{
    if (!source || event->button() != Qt::LeftButton)
        return false;
    QWidget* window = source->window();
    // A picker's button under the pointer or pressed holds the window still.
    if (!WindowMovabilityFreezer::isMovable(window))
        return false;
    if (QWindow* handle = window->windowHandle(); handle && handle->startSystemMove()) {
        m_window.clear();
        return true;
    }
    m_window = window;
    // Pressed at (500, 300) with the window at (400, 250), the offset is (100, 50); a pointer at
    // (520, 310) then puts the window at (420, 260).
    m_pressOffset = event->globalPosition().toPoint() - window->pos();
    return true;
}

bool WindowDragger::move(QMouseEvent* event)
{
    if (!m_window || !(event->buttons() & Qt::LeftButton))
        return false;
    m_window->move(event->globalPosition().toPoint() - m_pressOffset);
    return true;
}

bool WindowDragger::release(QMouseEvent* event)
{
    if (!m_window || event->button() != Qt::LeftButton)
        return false;
    m_window.clear();
    return true;
}

} // namespace velm
