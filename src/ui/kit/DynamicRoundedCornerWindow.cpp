/*
 * Builds a window around one container view of the same size and hands the pair to the
 * rounded-window helpers, once at construction and again after each resize, so the shape keeps up
 * with the size.
 */
#include "ui/kit/DynamicRoundedCornerWindow.h"

#include "ui/kit/DynamicRoundedCornerView.h"
#include "ui/kit/RoundedWindowShape.h"

namespace velm {

DynamicRoundedCornerWindow::DynamicRoundedCornerWindow(const QRect& contentRect, bool translucent, QWidget* parent)
    : KeyableWindow(parent)
{
    // The view is still null here; Qt delivers a hidden widget's resize event on show, when
    // resizeEvent finds it set.
    setGeometry(contentRect);
    m_containerView = new DynamicRoundedCornerView(QRect(QPoint(0, 0), contentRect.size()), this);
    setUpRoundedWindow(this, m_containerView, translucent);
}

void DynamicRoundedCornerWindow::resizeEvent(QResizeEvent* event)
{
    KeyableWindow::resizeEvent(event);
    updateRoundedWindowShape(this, m_containerView);
}

} // namespace velm
