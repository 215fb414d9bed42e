#include "ui/motion/SpringMotionPanel.h"

namespace velm {

SpringMotionPanel::SpringMotionPanel(QWidget* parent, Qt::WindowFlags extraFlags)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | extraFlags),
      m_mover(new SpringMotionMover(this, SpringMotionMover::Mode::moveWidget))
{
    setAttribute(Qt::WA_ShowWithoutActivating);
}

SpringMotionWindow::SpringMotionWindow(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), m_mover(new SpringMotionMover(this, SpringMotionMover::Mode::moveWidget))
{
}

SpringMotionView::SpringMotionView(QWidget* parent)
    : QWidget(parent), m_mover(new SpringMotionMover(this, SpringMotionMover::Mode::reportOnly))
{
}

} // namespace velm
