#pragma once

#include "platform/ApplicationActivation.h"
#include "platform/linux/X11Display.h"

namespace velm {

/// Asks the window manager to activate the application's window with a
/// _NET_ACTIVE_WINDOW message. The window keeps its own focused widget, which
/// toolkits give the focus back on activation. In a session without X11
/// windows nothing is activated, and the skip is logged.
class X11ApplicationActivation final : public ApplicationActivation {
public:
    explicit X11ApplicationActivation(const QString& displayName = {});
    bool activate(const RunningApplication& application) override;

private:
    X11Display m_display;
};

} // namespace velm
