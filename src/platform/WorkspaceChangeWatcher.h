#pragma once

#include <QObject>

namespace velm {

/// Reports that the desktop switched to another workspace (virtual
/// desktop). Subscribed only between start() and stop(). Main thread only.
class WorkspaceChangeWatcher : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// False when the desktop offers no such signal (Wayland, no EWMH).
    virtual bool start() = 0;
    virtual void stop() = 0;

signals:
    void workspaceChanged();
};

} // namespace velm
