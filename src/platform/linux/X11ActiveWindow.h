#pragma once

#include "platform/ActiveWindow.h"
#include "platform/linux/X11Display.h"

namespace velm {

/// The active window from the desktop's EWMH properties (_NET_ACTIVE_WINDOW,
/// _NET_WM_PID, WM_CLASS); without a window manager, the X input focus.
class X11ActiveWindow final : public ActiveWindow {
public:
    explicit X11ActiveWindow(const QString& displayName = {});
    std::optional<ActiveWindowInfo> activeWindow() override;

private:
    X11Display m_display;
};

} // namespace velm
