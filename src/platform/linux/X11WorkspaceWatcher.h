#pragma once

#include "platform/WorkspaceChangeWatcher.h"
#include "platform/linux/X11Display.h"

class QSocketNotifier;

namespace velm {

/// Workspace switches as changes of the root window's _NET_CURRENT_DESKTOP
/// property (EWMH), on a connection of its own that selects property changes
/// of the root only while started.
class X11WorkspaceWatcher final : public WorkspaceChangeWatcher {
    Q_OBJECT
public:
    explicit X11WorkspaceWatcher(const QString& displayName = {}, QObject* parent = nullptr);

    bool start() override;
    void stop() override;

    void processPendingEvents();

private:
    /// The connection and its atom, at the first start: no round trip at launch.
    bool connectOnce();

    X11Display m_display;
    QSocketNotifier* m_notifier = nullptr;
    unsigned long m_currentDesktopAtom = 0;
    bool m_connectTried = false;
    bool m_running = false;
};

} // namespace velm
