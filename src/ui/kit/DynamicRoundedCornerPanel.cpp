#include "ui/kit/DynamicRoundedCornerPanel.h"

#include "ui/kit/DynamicRoundedCornerView.h"
#include "ui/kit/RoundedWindowShape.h"

#include <QMouseEvent>
#include <QWindow>

namespace velm {

namespace {

bool isCursorEvent(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: return static_cast<const QMouseEvent*>(event)->button() == Qt::LeftButton;
    case QEvent::MouseMove: return static_cast<const QMouseEvent*>(event)->buttons() == Qt::NoButton;
    case QEvent::Enter: return true;
    default: return false;
    }
}

} // namespace

DynamicRoundedCornerPanel::DynamicRoundedCornerPanel(const QRect& contentRect, bool translucent, QWidget* parent)
    : KeyablePanel(parent)
{
    setGeometry(contentRect);
    m_containerView = new DynamicRoundedCornerView(QRect(QPoint(0, 0), contentRect.size()), this);
    setUpRoundedWindow(this, m_containerView, translucent);
}

bool DynamicRoundedCornerPanel::event(QEvent* event)
{
    // The native window comes and goes with show and with flag changes.
    if (event->type() == QEvent::Show || event->type() == QEvent::WinIdChange)
        watchWindowHandle();
    return KeyablePanel::event(event);
}

void DynamicRoundedCornerPanel::watchWindowHandle()
{
    QWindow* handle = windowHandle();
    if (handle == m_watchedWindow)
        return;
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = handle;
    if (handle)
        handle->installEventFilter(this);
}

bool DynamicRoundedCornerPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_watchedWindow || !m_updateCursorAfterEvent || !isCursorEvent(event))
        return KeyablePanel::eventFilter(watched, event);
    // Dispatch first, as usual, then let the owner fix the cursor; the event
    // is then consumed so that it is not dispatched a second time.
    watched->event(event);
    const CursorHook hook = m_updateCursorAfterEvent;
    hook(event);
    return true;
}

void DynamicRoundedCornerPanel::resizeEvent(QResizeEvent* event)
{
    KeyablePanel::resizeEvent(event);
    updateRoundedWindowShape(this, m_containerView);
}

} // namespace velm
