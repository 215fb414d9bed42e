/*
 * An application-wide event filter looks at every event, picks out moves of top-level windows and
 * posts a notification, without ever consuming the event.
 */
#include "ui/panel/WindowMoveNotifier.h"

#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace velm {

WindowMoveNotifier::WindowMoveNotifier(NotificationCenter& center, QObject* parent) : QObject(parent), m_center(center)
{
    QCoreApplication::instance()->installEventFilter(this);
}

WindowMoveNotifier::~WindowMoveNotifier()
{
    // The application object can be gone first at shutdown.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool WindowMoveNotifier::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Move || !watched->isWidgetType())
        return false;
    const auto* widget = static_cast<QWidget*>(watched);
    const Qt::WindowType type = widget->windowType();
    // Equality on the window type leaves out tools, popups and tooltips; isWindow() leaves out
    // child widgets.
    if (widget->isWindow() && (type == Qt::Window || type == Qt::Dialog))
        m_center.post(QString(notifications::windowDidMove));
    return false;
}

} // namespace velm
