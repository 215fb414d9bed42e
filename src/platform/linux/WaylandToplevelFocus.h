#pragma once

#include "platform/ActiveWindow.h"
#include "platform/KeyboardFocusPresence.h"

#include <QObject>

#include <memory>
#include <vector>

struct wl_array;
struct wl_proxy;

namespace velm {

class WaylandClientConnection;

/// Which window has the keyboard focus, from the list of toplevel windows a
/// wlroots compositor (sway) gives its clients: Wayland and XWayland windows
/// alike, and a plain "none" on an empty workspace, where the accessibility
/// bus knows only accessible programs. Our own connection, kept current from
/// the event loop. Main thread only.
class WaylandToplevelFocus final : public QObject, public ActiveWindow, public KeyboardFocusPresence {
    Q_OBJECT
public:
    /// `socketName` empty means WAYLAND_DISPLAY.
    explicit WaylandToplevelFocus(const QString& socketName = {}, QObject* parent = nullptr);
    ~WaylandToplevelFocus() override;

    /// The compositor lists its toplevel windows.
    bool isAvailable() const;
    /// The focused window's app id (its X11 class on XWayland) as its class;
    /// none when no window has the focus or the compositor does not say.
    std::optional<ActiveWindowInfo> activeWindow() override;
    /// Whether any window has the keyboard focus; none when the compositor
    /// does not say.
    std::optional<bool> anyWindowFocused() const override;
    /// The focused window's title; empty when none has the focus.
    QString focusedTitle() const;
    /// The focused window's app id (its X11 class on XWayland); empty when
    /// none has the focus.
    QString focusedAppId() const;

private:
    struct Toplevel;
    static void onToplevel(void* data, wl_proxy* manager, wl_proxy* handle);
    static void onFinished(void* data, wl_proxy* manager);
    static void onTitle(void* data, wl_proxy* handle, const char* title);
    static void onAppId(void* data, wl_proxy* handle, const char* appId);
    static void onOutput(void* data, wl_proxy* handle, wl_proxy* output);
    static void onState(void* data, wl_proxy* handle, wl_array* state);
    static void onDone(void* data, wl_proxy* handle);
    static void onClosed(void* data, wl_proxy* handle);
    const Toplevel* focused() const;
    void forget(wl_proxy* handle);

    std::unique_ptr<WaylandClientConnection> m_connection;
    std::vector<std::unique_ptr<Toplevel>> m_toplevels;
    bool m_listFinished = false;
};

} // namespace velm
