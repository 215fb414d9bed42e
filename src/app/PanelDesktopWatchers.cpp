/*
 * Creates the window-move notifier in every session, but the click and workspace watchers only
 * under Qt's xcb platform plugin.
 */
#include "app/PanelDesktopWatchers.h"

#include "platform/linux/X11GlobalClickMonitor.h"
#include "platform/linux/X11WorkspaceWatcher.h"
#include "ui/panel/PanelEnvironment.h"
#include "ui/panel/WindowMoveNotifier.h"

#include <QGuiApplication>

namespace velm {

void installPanelDesktopWatchers(NotificationCenter& bus, QObject* owner)
{
    new WindowMoveNotifier(bus, owner);
    // Tests Qt's plugin, not the session: under XWayland it is xcb too.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    PanelEnvironment::shared().setWatchers(new X11GlobalClickMonitor({}, owner), new X11WorkspaceWatcher({}, owner));
}

} // namespace velm
