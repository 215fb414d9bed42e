/*
 * Opens a client socket to the compositor, collects the wanted globals during one roundtrip and
 * then lets a socket notifier drive event dispatch. onGlobal fills in the seat and manager proxies
 * while the constructor waits, so each is bound or null when it returns. Requests go out through
 * flush() or roundtrip(), and events that arrive in between come in through dispatchIncoming(). A
 * broken connection ends in markFailed(), after which isConnected() stays false.
 */
#include "platform/linux/WaylandClientConnection.h"

#include "platform/linux/WaylandProtocols.h"
#include "util/Logger.h"

#include <QSocketNotifier>

#include <wayland-client-protocol.h>

#include <cerrno>
#include <cstring>
#include <poll.h>

namespace velm {

namespace {

wl_proxy* bindGlobal(wl_registry* registry, uint32_t name, const wl_interface* interface, uint32_t version)
{
    return static_cast<wl_proxy*>(wl_registry_bind(registry, name, interface, version));
}

} // namespace

WaylandClientConnection::WaylandClientConnection(const QString& socketName, QObject* parent)
    : WaylandClientConnection(socketName, Toplevels::ignored, parent)
{
}

WaylandClientConnection::WaylandClientConnection(const QString& socketName, Toplevels toplevels, QObject* parent)
    : QObject(parent), m_toplevels(toplevels)
{
    const QByteArray name = socketName.toLocal8Bit();
    m_display = wl_display_connect(name.isEmpty() ? nullptr : name.constData());
    if (!m_display)
        return;
    // libwayland keeps a pointer to the listener, not a copy, so the struct has to outlive the
    // registry: hence static.
    static const wl_registry_listener registryListener = {&onGlobal, &onGlobalRemove};
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &registryListener, this);
    // The compositor sends its globals before it answers the roundtrip's sync, so one roundtrip is
    // enough to have run onGlobal for each of them.
    if (wl_display_roundtrip(m_display) < 0) {
        markFailed();
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(wl_display_get_fd(m_display), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &WaylandClientConnection::dispatchIncoming);
}

WaylandClientConnection::~WaylandClientConnection()
{
    // The notifier watches the display's descriptor, which wl_display_disconnect closes, so it
    // goes first.
    m_notifier.reset();
    if (!m_display)
        return;
    if (m_dataControlManager)
        wl_proxy_marshal_flags(m_dataControlManager, wayland::DataControlManager::destroy, nullptr,
                               wl_proxy_get_version(m_dataControlManager), WL_MARSHAL_FLAG_DESTROY);
    if (m_virtualKeyboardManager)
        wl_proxy_destroy(m_virtualKeyboardManager); // The protocol has no destructor request for it.
    if (m_toplevelManager) {
        // "stop" asks the compositor to end the list; the proxy goes at once.
        wl_proxy_marshal_flags(m_toplevelManager, wayland::ForeignToplevelManager::stop, nullptr,
                               wl_proxy_get_version(m_toplevelManager), 0);
        wl_proxy_destroy(m_toplevelManager);
    }
    if (m_seat)
        wl_proxy_destroy(m_seat);
    if (m_registry)
        wl_registry_destroy(m_registry);
    // The destroy and stop requests above may still be queued; this sends them before the socket
    // closes.
    wl_display_flush(m_display);
    wl_display_disconnect(m_display);
}

void WaylandClientConnection::onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                                       uint32_t version)
{
    auto* self = static_cast<WaylandClientConnection*>(data);
    // The first global of each kind wins: a second seat finds m_seat set, matches no other name
    // and is passed over. Version 1 is bound whatever the compositor advertises.
    if (!self->m_seat && std::strcmp(interface, wl_seat_interface.name) == 0)
        self->m_seat = bindGlobal(registry, name, &wl_seat_interface, 1);
    else if (!self->m_dataControlManager && std::strcmp(interface, wayland::kDataControlManagerName) == 0)
        // Version 1: the clipboard alone, no primary selection.
        self->m_dataControlManager = bindGlobal(registry, name, &zwlr_data_control_manager_v1_interface, 1);
    else if (!self->m_virtualKeyboardManager && std::strcmp(interface, wayland::kVirtualKeyboardManagerName) == 0)
        self->m_virtualKeyboardManager = bindGlobal(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1);
    else if (self->m_toplevels == Toplevels::followed && !self->m_toplevelManager &&
             std::strcmp(interface, wayland::kForeignToplevelManagerName) == 0)
        self->m_toplevelManager = bindGlobal(registry, name, &zwlr_foreign_toplevel_manager_v1_interface, 1);
    (void)version;
}

void WaylandClientConnection::onGlobalRemove(void*, wl_registry*, uint32_t) {}

bool WaylandClientConnection::flush(int timeoutMs)
{
    if (!isConnected())
        return false;
    while (wl_display_flush(m_display) < 0) {
        // EAGAIN means the socket is full and the rest stays queued. A wait that times out does
        // not mark the connection failed, so a later flush can still send what remains.
        if (errno != EAGAIN) {
            markFailed();
            return false;
        }
        pollfd writable{wl_display_get_fd(m_display), POLLOUT, 0};
        if (::poll(&writable, 1, timeoutMs) <= 0) {
            logErrorMessage(QStringLiteral("The Wayland compositor stopped reading our requests"));
            return false;
        }
    }
    return true;
}

bool WaylandClientConnection::roundtrip()
{
    if (!isConnected())
        return false;
    if (wl_display_roundtrip(m_display) < 0) {
        markFailed();
        return false;
    }
    return true;
}

void WaylandClientConnection::dispatchIncoming()
{
    if (!isConnected())
        return;
    // A non-zero result means events are already queued and must be dispatched before another
    // read; the socket stays readable, so the notifier fires again. After zero, the prepared read
    // has to be finished by wl_display_read_events.
    if (wl_display_prepare_read(m_display) == 0) {
        if (wl_display_read_events(m_display) < 0) {
            markFailed();
            return;
        }
    }
    if (wl_display_dispatch_pending(m_display) < 0)
        markFailed();
}

void WaylandClientConnection::markFailed()
{
    if (m_failed)
        return;
    // Set before the signal goes out, so slots already see isConnected() false and a repeated
    // failure returns above: disconnected() is emitted once at most.
    m_failed = true;
    if (m_notifier)
        m_notifier->setEnabled(false);
    const int error = m_display ? wl_display_get_error(m_display) : 0;
    logErrorMessage(
        QStringLiteral("The Wayland connection broke: %1").arg(QString::fromLocal8Bit(std::strerror(error))));
    emit disconnected();
}

WaylandGlobals WaylandClientConnection::probe(const QString& socketName)
{
    const WaylandClientConnection connection(socketName);
    return connection.isConnected() ? connection.globals() : WaylandGlobals{};
}

} // namespace velm
