/*
 * Follows the events and window coverage that decide whether a widget can be seen. Event filters
 * sit on the widget, its ancestors up to the window and the native window; a relevant event queues
 * one round that renews the filters and then emits `mayHaveChanged`. Coverage changes emit
 * directly, without that queue. The signal carries no answer, so a listener asks `isOnScreen`
 * again.
 */
#include "ui/kit/OnScreenWatch.h"

#include "ui/kit/WindowCoverage.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace velm {

OnScreenWatch::OnScreenWatch(QWidget& widget, QObject* parent) : QObject(parent), m_widget(&widget)
{
    connect(&WindowCoverage::shared(), &WindowCoverage::coverageChanged, this, [this](QWidget* window) {
        if (m_widget && window == m_widget->window())
            emit mayHaveChanged();
    });
    watch();
}

bool OnScreenWatch::isOnScreen(const QWidget& widget)
{
    // A minimised window's widgets stay "visible": the window state and the
    // exposure tell.
    if (!widget.isVisible())
        return false;
    const QWidget* top = widget.window();
    const QWindow* handle = top->windowHandle();
    return handle && handle->isExposed() && !top->isMinimized() && !WindowCoverage::shared().isCovered(widget);
}

void OnScreenWatch::watch()
{
    QList<QPointer<QObject>> now;
    // Stops at the window, since a dialog's parent widget belongs to another window.
    for (QWidget* each = m_widget; each; each = each->isWindow() ? nullptr : each->parentWidget())
        now.append(each);
    QWidget* top = m_widget ? m_widget->window() : nullptr;
    if (top && top->windowHandle()) {
        WindowCoverage::shared().follow(*top);
        now.append(top->windowHandle());
    }
    if (now == m_watched)
        return;
    for (const QPointer<QObject>& was : std::as_const(m_watched)) {
        // A watched object may have been destroyed since, which leaves its pointer null.
        if (was && !now.contains(was))
            was->removeEventFilter(this);
    }
    for (const QPointer<QObject>& is : std::as_const(now)) {
        if (!m_watched.contains(is))
            is->installEventFilter(this);
    }
    m_watched = std::move(now);
}

void OnScreenWatch::tellLater()
{
    if (m_telling)
        return;
    m_telling = true;
    // After the event has changed the window's state.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the signal, so that an event set off by a listener queues a fresh
            // round instead of being lost.
            m_telling = false;
            // Renewed first, as a new parent or native window brings objects that have no filter
            // yet.
            watch();
            emit mayHaveChanged();
        },
        Qt::QueuedConnection);
}

bool OnScreenWatch::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
    case QEvent::WindowStateChange:
    case QEvent::Expose:
    case QEvent::PlatformSurface:
    case QEvent::WinIdChange: tellLater(); break;
    case QEvent::Move:
    case QEvent::Resize:
        // A move inside the window can take the widget under, or out from
        // under, a window covering part of it.
        if (m_widget && watched != m_widget->windowHandle() && !m_widget->isWindow())
            tellLater();
        break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace velm
