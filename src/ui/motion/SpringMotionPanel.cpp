/*
 * Sets up three widget kinds, each owning one spring mover; they differ in window flags and in
 * whether the mover moves the widget or only reports where it would be.
 */
#include "ui/motion/SpringMotionPanel.h"

namespace velm {

// The extra flags are or-ed onto the fixed set, so a caller can add window flags but not take one
// away.
SpringMotionPanel::SpringMotionPanel(QWidget* parent, Qt::WindowFlags extraFlags)
    : WidgetBase(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | extraFlags),
      m_mover(new SpringMotionMover(this, SpringMotionMover::Mode::moveWidget))
{
    setAttribute(Qt::WA_ShowWithoutActivating);
}

SpringMotionWindow::SpringMotionWindow(QWidget* parent, Qt::WindowFlags flags)
    : WidgetBase(parent, flags), m_mover(new SpringMotionMover(this, SpringMotionMover::Mode::moveWidget))
{
}

SpringMotionView::SpringMotionView(QWidget* parent)
    : WidgetBase(parent), m_mover(new SpringMotionMover(this, SpringMotionMover::Mode::reportOnly))
{
}

} // namespace velm
