/*
 * Counts the armed panels and keeps the desktop watchers running only while that count is above
 * zero. Panels call subscribe and unsubscribe in pairs, and setWatchers hands the running state
 * over to replacements.
 */
#include "ui/panel/PanelEnvironment.h"

#include "platform/GlobalClickMonitor.h"
#include "platform/WorkspaceChangeWatcher.h"
#include "ui/kit/DelayScheduler.h"

namespace velm {

PanelEnvironment::PanelEnvironment(DelayScheduler& scheduler, GlobalClickMonitor* clicks,
                                   WorkspaceChangeWatcher* workspaces)
    : m_scheduler(&scheduler), m_clicks(clicks), m_workspaces(workspaces)
{
}

PanelEnvironment& PanelEnvironment::shared()
{
    static PanelEnvironment environment(DelayScheduler::qtTimers());
    return environment;
}

void PanelEnvironment::setWatchers(GlobalClickMonitor* clicks, WorkspaceChangeWatcher* workspaces)
{
    // The old watchers are stopped before their pointers are lost; the new ones start at once if a
    // panel is armed.
    if (m_subscribers > 0) {
        if (m_clicks)
            m_clicks->stop();
        if (m_workspaces)
            m_workspaces->stop();
    }
    m_clicks = clicks;
    m_workspaces = workspaces;
    if (m_subscribers > 0) {
        if (m_clicks)
            m_clicks->start();
        if (m_workspaces)
            m_workspaces->start();
    }
}

void PanelEnvironment::subscribe()
{
    if (m_subscribers++ > 0)
        return;
    if (m_clicks)
        m_clicks->start();
    if (m_workspaces)
        m_workspaces->start();
}

void PanelEnvironment::unsubscribe()
{
    // A surplus call is ignored, so the count never goes negative. With two panels armed, the
    // first to leave only lowers it to 1.
    if (m_subscribers == 0 || --m_subscribers > 0)
        return;
    if (m_clicks)
        m_clicks->stop();
    if (m_workspaces)
        m_workspaces->stop();
}

} // namespace velm
