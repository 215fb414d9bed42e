#pragma once

#include "ui/motion/SpringMotionMover.h"

#include <QWidget>
#include "ui/kit/WidgetBase.h"

namespace velm {

/// A floating panel (tool window, no frame, above other windows, shown
/// without taking the focus) that glides on a spring: callers pass the point
/// its centre should reach. Base of the system's floating panels; each sets
/// its spring right after creation (springs::kPanelSpring for panels).
class SpringMotionPanel : public WidgetBase {
    Q_OBJECT
public:
    explicit SpringMotionPanel(QWidget* parent = nullptr, Qt::WindowFlags extraFlags = {});

    SpringMotionMover& mover() { return *m_mover; }

    springs::SpringConfiguration configuration() const { return m_mover->configuration(); }
    void setConfiguration(springs::SpringConfiguration configuration) { m_mover->setConfiguration(configuration); }
    void moveCenter(QPointF point) { m_mover->moveCenter(point); }
    void follow(QWidget* window, QPointF offset) { m_mover->follow(window, offset); }
    void stopFollowing() { m_mover->stopFollowing(); }

private:
    SpringMotionMover* m_mover;
};

/// An ordinary top-level window that glides like SpringMotionPanel.
class SpringMotionWindow : public WidgetBase {
    Q_OBJECT
public:
    explicit SpringMotionWindow(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::Window);

    SpringMotionMover& mover() { return *m_mover; }

    springs::SpringConfiguration configuration() const { return m_mover->configuration(); }
    void setConfiguration(springs::SpringConfiguration configuration) { m_mover->setConfiguration(configuration); }
    void moveCenter(QPointF point) { m_mover->moveCenter(point); }
    void follow(QWidget* window, QPointF offset) { m_mover->follow(window, offset); }
    void stopFollowing() { m_mover->stopFollowing(); }

private:
    SpringMotionMover* m_mover;
};

/// A view that runs the same motion but only reports each new centre (in
/// its parent's coordinates) to its owner, which decides what to do with it.
class SpringMotionView : public WidgetBase {
    Q_OBJECT
public:
    explicit SpringMotionView(QWidget* parent = nullptr);

    SpringMotionMover& mover() { return *m_mover; }

    springs::SpringConfiguration configuration() const { return m_mover->configuration(); }
    void setConfiguration(springs::SpringConfiguration configuration) { m_mover->setConfiguration(configuration); }
    void moveCenter(QPointF point) { m_mover->moveCenter(point); }
    void setOnPositionUpdate(std::function<void(QPointF)> callback) { m_mover->onPositionUpdate = std::move(callback); }

private:
    SpringMotionMover* m_mover;
};

} // namespace velm
