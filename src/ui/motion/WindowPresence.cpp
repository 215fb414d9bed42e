/*
 * Folds widget visibility, window state and surface exposure into one flag and signals when it
 * flips. One event filter sits on the widget, its top-level window and that window's native
 * handle. Events that may change the window or handle first renew what is watched and then
 * re-evaluate; a hide only re-evaluates.
 */
#include "ui/motion/WindowPresence.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace velm {

WindowPresence::WindowPresence(QWidget& widget, QObject* parent) : QObject(parent), m_widget(&widget)
{
    widget.installEventFilter(this);
    watchWindow();
    // This runs before a caller can connect to the signal, so the starting value has to be read
    // with isPresent().
    evaluate();
}

void WindowPresence::watchWindow()
{
    QWidget* window = m_widget ? m_widget->window() : nullptr;
    if (m_window != window) {
        // When the widget is itself the window, the filter from the constructor serves both roles
        // and must not be removed here.
        if (m_window && m_window != m_widget)
            m_window->removeEventFilter(this);
        m_window = window;
        if (window && window != m_widget)
            window->installEventFilter(this);
    }
    // The handle is null until the native window has been created; a later Show or PlatformSurface
    // event comes back here to pick it up.
    QWindow* handle = window ? window->windowHandle() : nullptr;
    if (m_handle != handle) {
        if (m_handle)
            m_handle->removeEventFilter(this);
        m_handle = handle;
        if (handle)
            handle->installEventFilter(this);
    }
}

void WindowPresence::evaluate(bool hiding)
{
    // A minimised window's widgets stay "visible" (their hide is spontaneous):
    // the window state and the exposure tell.
    const bool present = !hiding && m_widget && m_widget->isVisible() && m_window && !m_window->isMinimized() &&
                         m_handle && m_handle->isExposed();
    if (present == m_present)
        return;
    m_present = present;
    emit presentChanged(present);
}

bool WindowPresence::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Hide:
        // Sent before the widget counts as hidden; a hidden window's
        // children are hidden with it.
        if (watched == m_widget || watched == m_window)
            evaluate(true);
        break;
    case QEvent::Show:
    case QEvent::ParentChange:
    case QEvent::WindowStateChange:
    case QEvent::Expose:
    case QEvent::PlatformSurface:
        watchWindow();
        evaluate();
        break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace velm
