#pragma once

#include "ui/kit/WindowDragger.h"

#include <QWidget>
#include "ui/kit/WidgetBase.h"

namespace velm {

/// An area that drags its window: a press with the left button starts moving
/// the window, even while the window is inactive.
class WindowDragArea : public WidgetBase {
    Q_OBJECT
public:
    explicit WindowDragArea(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    WindowDragger m_dragger;
};

} // namespace velm
