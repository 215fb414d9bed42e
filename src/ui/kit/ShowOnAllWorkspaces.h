#pragma once

class QWidget;

namespace velm {

/// Puts an X11 window on every workspace (_NET_WM_DESKTOP all) and keeps it
/// out of the taskbar and pager. Does nothing off X11. Main thread only.
void showOnAllWorkspaces(QWidget& window);

} // namespace velm
