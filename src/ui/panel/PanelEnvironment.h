#pragma once

#include "platform/GlobalClickMonitor.h"
#include "platform/WorkspaceChangeWatcher.h"

#include <QPointer>

namespace velm {

class DelayScheduler;

/// What floating panels need from outside: the scheduler of their timed
/// steps and the desktop's click and workspace signals. The composition
/// root installs the platform's watchers into `shared()`; tests build their
/// own with fakes and a manual scheduler. The watchers are subscribed only
/// while at least one panel is armed. Main thread only.
class PanelEnvironment {
public:
    explicit PanelEnvironment(DelayScheduler& scheduler, GlobalClickMonitor* clicks = nullptr,
                              WorkspaceChangeWatcher* workspaces = nullptr);

    /// Qt timers and, until the root installs them, no desktop watchers
    /// (deactivation and Escape still dismiss).
    static PanelEnvironment& shared();

    DelayScheduler& scheduler() const { return *m_scheduler; }
    GlobalClickMonitor* clicks() const { return m_clicks; }
    WorkspaceChangeWatcher* workspaces() const { return m_workspaces; }
    void setWatchers(GlobalClickMonitor* clicks, WorkspaceChangeWatcher* workspaces);

    /// An armed panel holds one subscription from arming to disarming.
    void subscribe();
    void unsubscribe();
    int subscribers() const { return m_subscribers; }

private:
    DelayScheduler* m_scheduler;
    QPointer<GlobalClickMonitor> m_clicks;
    QPointer<WorkspaceChangeWatcher> m_workspaces;
    int m_subscribers = 0;
};

} // namespace velm
