#pragma once

#include <QPoint>
#include <QPointer>

class QMouseEvent;
class QWidget;

namespace velm {

/// Moves a widget's window while the left button is held, through the window
/// system's own move where it offers one, else by following the pointer.
class WindowDragger {
public:
    /// Returns whether the press started a drag.
    bool press(QWidget* source, QMouseEvent* event);
    /// Returns whether the move belonged to a drag.
    bool move(QMouseEvent* event);
    /// Returns whether the release ended a drag.
    bool release(QMouseEvent* event);

private:
    QPointer<QWidget> m_window;
    QPoint m_pressOffset;
};

} // namespace velm
