/*
 * Turns a burst of widget events and window-move notifications into at most one pending read of
 * the view's frame. Every trigger goes through scheduleRead(), whose zero-delay timer measures the
 * view, compares the result with the stored frame and emits only on a difference.
 */
#include "ui/pickers/GlobalFrameReader.h"

#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace velm {

GlobalFrameReader::GlobalFrameReader(QWidget* view, NotificationCenter& notifications) : QObject(view), m_view(view)
{
    view->installEventFilter(this);
    notifications.addObserver(QString(notifications::windowDidMove), this,
                              [this](const Notification&) { scheduleRead(); });
    scheduleRead();
}

QRectF GlobalFrameReader::read(const QWidget* view)
{
    if (!view)
        return {};
    const QWidget* window = view->window();
    // A view that is itself the window has its origin at zero, so no mapping is needed.
    const QPointF origin = window == view ? QPointF() : QPointF(view->mapTo(window, QPointF()));
    return QRectF(origin, QSizeF(view->size()));
}

bool GlobalFrameReader::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::ParentChange: scheduleRead(); break;
        default: break;
        }
    }
    return false;
}

void GlobalFrameReader::scheduleRead()
{
    if (m_readScheduled)
        return;
    m_readScheduled = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before reading, so a change caused by a frameChanged handler can schedule
        // another read.
        m_readScheduled = false;
        if (!m_view)
            return;
        const QRectF frame = read(m_view);
        if (frame == m_frame)
            return;
        m_frame = frame;
        emit frameChanged(frame);
    });
}

} // namespace velm
