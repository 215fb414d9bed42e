#pragma once

#include <QObject>
#include <QPoint>

namespace velm {

/// Reports left and right mouse presses anywhere on the desktop, with the
/// pointer position, without taking them from the window under the pointer.
/// Subscribed only between start() and stop(), so an idle monitor costs
/// nothing. Main thread only.
class GlobalClickMonitor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// False when the desktop offers no such observation (Wayland).
    virtual bool start() = 0;
    virtual void stop() = 0;

signals:
    /// A left or right button went down; `position` in the toolkit's global
    /// (logical, top-left origin) coordinates.
    void pressed(QPoint position);
};

} // namespace velm
