#pragma once

#include "platform/KeyboardFocusPresence.h"
#include "platform/linux/X11Display.h"

namespace velm {

/// Whether a window of an X11 desktop has the keyboard focus, from the
/// window manager's _NET_ACTIVE_WINDOW: none, the root window or the
/// desktop (a window of type _NET_WM_WINDOW_TYPE_DESKTOP, as on an empty
/// workspace) take no text. Without a window manager that says, the X
/// input focus. Main thread only.
class X11KeyboardFocusPresence final : public KeyboardFocusPresence {
public:
    explicit X11KeyboardFocusPresence(const QString& displayName = {});
    std::optional<bool> anyWindowFocused() const override;

private:
    X11Display m_display;
};

} // namespace velm
