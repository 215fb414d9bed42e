#pragma once

#include "platform/linux/X11ApplicationActivation.h"
#include "ui/pill/AuxPanelDesktop.h"

#include <QMetaObject>

namespace velm {

class FrontmostApplicationSource;
class GlobalKeyMonitor;

/// The aux panel's view of the X11 desktop: button presses from the global
/// key monitor (XInput2), the pointer, and the active window read and set
/// through EWMH. Main thread only.
class AuxPanelDesktopLink final : public AuxPanelDesktop {
public:
    AuxPanelDesktopLink(GlobalKeyMonitor& monitor, FrontmostApplicationSource& frontmost);
    ~AuxPanelDesktopLink() override;

    void watchPresses(std::function<void()> handler) override;
    void stopWatchingPresses() override;
    QPoint pointerPosition() const override;
    std::optional<quint64> foreignActiveWindow() override;
    bool isThisApplicationInFront() override;
    void activate(quint64 window) override;

private:
    GlobalKeyMonitor& m_monitor;
    FrontmostApplicationSource& m_frontmost;
    X11ApplicationActivation m_activation;
    QMetaObject::Connection m_presses;
};

} // namespace velm
