#include "ui/motion/SeenAnimationGate.h"

#include "ui/kit/WindowCoverage.h"

#include <QAbstractAnimation>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace velm {

SeenAnimationGate::SeenAnimationGate(QAbstractAnimation& animation, QWidget& widget)
    : QObject(&animation), m_animation(animation), m_widget(&widget)
{
    widget.installEventFilter(this);
    connect(&WindowCoverage::shared(), &WindowCoverage::coverageChanged, this, [this](QWidget* covered) {
        if (m_widget && covered == m_widget->window())
            apply();
    });
    watchWindow();
    apply();
}

bool SeenAnimationGate::isSeen(const QWidget& widget)
{
    if (!widget.isVisible())
        return false;
    const QWidget* top = widget.window();
    const QWindow* handle = top->windowHandle();
    return handle && handle->isExposed() && !top->isMinimized() && !WindowCoverage::shared().isFullyCovered(*top);
}

void SeenAnimationGate::watchWindow()
{
    if (!m_widget)
        return;
    QWidget* top = m_widget->window();
    if (m_watchedWindow != top) {
        if (m_watchedWindow && m_watchedWindow != m_widget)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = top;
        if (top != m_widget)
            top->installEventFilter(this);
    }
    QWindow* handle = top->windowHandle();
    if (handle)
        WindowCoverage::shared().follow(*top);
    if (m_watchedHandle != handle) {
        if (m_watchedHandle)
            m_watchedHandle->removeEventFilter(this);
        m_watchedHandle = handle;
        if (handle)
            handle->installEventFilter(this);
    }
}

void SeenAnimationGate::apply()
{
    if (!m_widget)
        return;
    const bool seen = isSeen(*m_widget);
    if (seen && m_animation.state() == QAbstractAnimation::Paused)
        m_animation.resume();
    else if (seen && m_animation.state() == QAbstractAnimation::Stopped)
        m_animation.start();
    else if (!seen && m_animation.state() == QAbstractAnimation::Running)
        m_animation.pause();
}

bool SeenAnimationGate::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
    case QEvent::WindowStateChange:
    case QEvent::Expose:
    case QEvent::PlatformSurface: {
        // After the event has changed the window's state.
        QPointer<SeenAnimationGate> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (!self)
                    return;
                self->watchWindow();
                self->apply();
            },
            Qt::QueuedConnection);
        break;
    }
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace velm
