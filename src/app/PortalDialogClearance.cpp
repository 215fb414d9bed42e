/*
 * Takes the stay-on-top flag from our native windows while the key output awaits an answer, and
 * gives it back afterwards. update() acts only when the awaiting state differs from m_clearing; in
 * between, an application-wide event filter catches windows shown later. m_lowered remembers the
 * changed windows in guarded pointers, so one deleted meanwhile is skipped.
 */
#include "app/PortalDialogClearance.h"

#include "platform/KeyOutput.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace velm {

PortalDialogClearance::PortalDialogClearance(const KeyOutput& keys, QObject* parent) : QObject(parent), m_keys(keys)
{
    update();
}

PortalDialogClearance::~PortalDialogClearance()
{
    // Covers destruction while the question is still open.
    restoreAll();
}

void PortalDialogClearance::update()
{
    const bool asking = m_keys.awaitsPermission();
    if (asking == m_clearing)
        return;
    m_clearing = asking;
    if (!asking) {
        qApp->removeEventFilter(this);
        restoreAll();
        return;
    }
    // Windows shown while the dialog is up are lowered as they show.
    qApp->installEventFilter(this);
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible())
            lower(*window);
}

QList<QWidget*> PortalDialogClearance::lowered() const
{
    QList<QWidget*> windows;
    for (const QPointer<QWidget>& window : m_lowered)
        if (window)
            windows.append(window);
    return windows;
}

bool PortalDialogClearance::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow())
            lower(*widget);
    }
    // The event is only observed; the window must still receive it.
    return QObject::eventFilter(watched, event);
}

void PortalDialogClearance::lower(QWidget& window)
{
    QWindow* handle = window.windowHandle();
    // The widget keeps its flag, so only the list tells that a window was lowered already.
    if (!handle || !(window.windowFlags() & Qt::WindowStaysOnTopHint) || m_lowered.contains(&window))
        return;
    // The native window alone: the widget keeps its flags (changing those
    // would hide it), and gets them back on its native window afterwards.
    handle->setFlags(handle->flags() & ~Qt::WindowStaysOnTopHint);
    m_lowered.append(&window);
}

void PortalDialogClearance::restoreAll()
{
    // The exchange empties the list first, so a second call finds nothing to restore.
    for (const QPointer<QWidget>& window : std::exchange(m_lowered, {}))
        if (window && window->windowHandle() && (window->windowFlags() & Qt::WindowStaysOnTopHint))
            window->windowHandle()->setFlags(window->windowHandle()->flags() | Qt::WindowStaysOnTopHint);
}

} // namespace velm
