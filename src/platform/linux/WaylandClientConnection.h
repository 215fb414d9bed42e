#pragma once

#include <QObject>
#include <QString>

#include <memory>

struct wl_display;
struct wl_proxy;
struct wl_registry;
class QSocketNotifier;

namespace velm {

/// The wlroots protocols a compositor offers to its clients.
struct WaylandGlobals {
    bool dataControl = false;
    bool virtualKeyboard = false;
    friend bool operator==(const WaylandGlobals&, const WaylandGlobals&) = default;
};

/// The application's own client connection to the compositor at
/// WAYLAND_DISPLAY, beside the toolkit's: the first seat and the wlroots
/// managers bound, and events dispatched from the event loop. Main thread.
class WaylandClientConnection final : public QObject {
    Q_OBJECT
public:
    /// Whether the compositor is asked for its list of toplevel windows,
    /// which it then keeps sending: only for the client that follows them.
    enum class Toplevels { ignored, followed };

    /// Connects and binds; check isConnected(). `socketName` empty means
    /// WAYLAND_DISPLAY.
    explicit WaylandClientConnection(const QString& socketName = {}, QObject* parent = nullptr);
    WaylandClientConnection(const QString& socketName, Toplevels toplevels, QObject* parent = nullptr);
    ~WaylandClientConnection() override;

    bool isConnected() const { return m_display != nullptr && !m_failed; }
    wl_display* display() const { return m_display; }
    wl_proxy* seat() const { return m_seat; }
    wl_proxy* dataControlManager() const { return m_dataControlManager; }
    wl_proxy* virtualKeyboardManager() const { return m_virtualKeyboardManager; }
    /// Bound only with Toplevels::followed.
    wl_proxy* toplevelManager() const { return m_toplevelManager; }
    WaylandGlobals globals() const { return {m_dataControlManager != nullptr, m_virtualKeyboardManager != nullptr}; }

    /// Sends every queued request, waiting while the socket is full for at
    /// most `timeoutMs`. False when the connection broke or stayed full.
    bool flush(int timeoutMs = 1000);
    /// Sends the queued requests and waits until the compositor has handled
    /// them, dispatching the events that came back. False when it broke.
    bool roundtrip();

    /// What the compositor at `socketName` (WAYLAND_DISPLAY when empty)
    /// offers; nothing when no compositor answers. Once, at launch.
    static WaylandGlobals probe(const QString& socketName = {});

signals:
    /// The compositor closed the connection or reported a protocol error.
    void disconnected();

private:
    static void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
    static void onGlobalRemove(void* data, wl_registry* registry, uint32_t name);
    void dispatchIncoming();
    void markFailed();

    wl_display* m_display = nullptr;
    wl_registry* m_registry = nullptr;
    wl_proxy* m_seat = nullptr;
    wl_proxy* m_dataControlManager = nullptr;
    wl_proxy* m_virtualKeyboardManager = nullptr;
    wl_proxy* m_toplevelManager = nullptr;
    Toplevels m_toplevels = Toplevels::ignored;
    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_failed = false;
};

} // namespace velm
