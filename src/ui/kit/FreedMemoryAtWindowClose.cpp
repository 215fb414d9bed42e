/*
 * Application-wide event filter that turns window hides into one delayed memory release, with a
 * pending flag joining the hides that come before the timer fires.
 */
#include "ui/kit/FreedMemoryAtWindowClose.h"

#include "util/FreedMemory.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace velm {

FreedMemoryAtWindowClose::FreedMemoryAtWindowClose(QObject* parent, std::function<void()> giveBack)
    : QObject(parent), m_giveBack(giveBack ? std::move(giveBack) : std::function<void()>(&FreedMemory::returnToSystem))
{
    qApp->installEventFilter(this);
}

FreedMemoryAtWindowClose::~FreedMemoryAtWindowClose()
{
    // The application object may already be gone when this one is destroyed.
    if (qApp)
        qApp->removeEventFilter(this);
}

bool FreedMemoryAtWindowClose::eventFilter(QObject* watched, QEvent* event)
{
    // The isWidgetType() check must pass before the static_cast below.
    if (event->type() != QEvent::Hide || m_pending || !watched->isWidgetType())
        return false;
    const auto* widget = static_cast<QWidget*>(watched);
    const Qt::WindowType type = widget->windowType();
    if (!widget->isWindow() || (type != Qt::Window && type != Qt::Dialog && type != Qt::Tool))
        return false;
    // Once the hide and what it frees (a closed window deleted later) are done.
    m_pending = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the call, so a window that hides while memory is being given back queues
        // another round.
        m_pending = false;
        m_giveBack();
    });
    return false;
}

} // namespace velm
