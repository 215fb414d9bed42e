#pragma once

class QObject;

namespace velm {

class NotificationCenter;

/// Gives the floating panels the desktop's click and workspace-switch
/// watchers (on X11; elsewhere panels go on deactivation and Escape only)
/// and posts "windowDidMove" on `bus` whenever an application window
/// moves. The watchers and the filter live as children of `owner`.
void installPanelDesktopWatchers(NotificationCenter& bus, QObject* owner);

} // namespace velm
