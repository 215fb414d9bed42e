/*
 * Sets a cursor on a target widget and watches its events to report its frame in window
 * coordinates. The last reported frame is kept, so repeated events with the same result stay
 * silent. An exclusion zone can receive these reports through the callback it supplies.
 */
#include "ui/kit/CursorRegion.h"

#include <QEvent>
#include <QWidget>

namespace velm {

CursorRegion::CursorRegion(QWidget* target, const QCursor& cursor, std::function<void(QRectF)> onWindowFrameChange)
    : QObject(target), m_target(target), m_cursor(cursor), m_onWindowFrameChange(std::move(onWindowFrameChange))
{
    target->setCursor(cursor);
    target->installEventFilter(this);
    reportWindowFrame();
}

void CursorRegion::setCursor(const QCursor& cursor)
{
    // Bitmap cursors all share one shape value, so equal shapes do not prove equal pictures and
    // they are set again.
    if (cursor.shape() == m_cursor.shape() && cursor.shape() != Qt::BitmapCursor)
        return;
    m_cursor = cursor;
    if (m_target)
        m_target->setCursor(cursor);
}

void CursorRegion::reportWindowFrame()
{
    if (!m_target)
        return;
    QWidget* window = m_target->window();
    // A target that is itself the top-level window counts as being in no window.
    const bool inWindow = window && window != m_target.data();
    if (!inWindow) {
        // Left its window: the empty rectangle, once.
        if (!m_reported.isNull() && m_onWindowFrameChange) {
            m_reported = QRectF();
            m_onWindowFrameChange(m_reported);
        }
        m_reported = QRectF();
        return;
    }
    if (!m_onWindowFrameChange)
        return;
    const QRectF frame(QPointF(m_target->mapTo(window, QPoint(0, 0))), QSizeF(m_target->size()));
    if (frame == m_reported)
        return;
    // Stored before the call, so a callback that triggers another report compares against the new
    // frame.
    m_reported = frame;
    m_onWindowFrameChange(frame);
}

bool CursorRegion::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_target) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::ParentChange:
        case QEvent::Show: reportWindowFrame(); break;
        default: break;
        }
    }
    return QObject::eventFilter(watched, event);
}

std::function<void(QRectF)> CursorExclusionZone::feeding(const std::shared_ptr<CursorExclusionZone>& zone)
{
    // Held weakly, so the callback does not keep the zone alive; frames arriving after its end are
    // dropped.
    std::weak_ptr<CursorExclusionZone> weak = zone;
    return [weak](QRectF frame) {
        if (auto z = weak.lock())
            z->setFrameInWindow(frame);
    };
}

} // namespace velm
