#pragma once

#include <QPoint>
#include <QtGlobal>

#include <functional>
#include <optional>

namespace velm {

/// What the aux panel needs of the desktop around it: presses of the left
/// and right buttons anywhere, the pointer's position, and the window in
/// front, to give the keyboard back to it. Main thread only.
class AuxPanelDesktop {
public:
    virtual ~AuxPanelDesktop() = default;

    /// Calls `handler` on every left or right button press on the desktop
    /// until stopWatchingPresses().
    virtual void watchPresses(std::function<void()> handler) = 0;
    virtual void stopWatchingPresses() = 0;
    /// The pointer in global coordinates.
    virtual QPoint pointerPosition() const = 0;

    /// The active window when it belongs to another application, else none.
    virtual std::optional<quint64> foreignActiveWindow() = 0;
    /// A window of this application is the active one.
    virtual bool isThisApplicationInFront() = 0;
    /// Makes `window` the active window again.
    virtual void activate(quint64 window) = 0;
};

} // namespace velm
