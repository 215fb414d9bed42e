/*
 * Follows the compositor's window list and answers which window is focused from a local copy. Each
 * announced window gets a record that is also the data pointer of its own listener. Title, app id
 * and state events fill the record's pending half, and "done" copies that to the half the queries
 * read. Queries do not contact the compositor, so they are as current as the last events
 * dispatched.
 */
#include "platform/linux/WaylandToplevelFocus.h"

#include "platform/linux/WaylandClientConnection.h"
#include "platform/linux/WaylandProtocols.h"

#include <wayland-client-protocol.h>

#include <algorithm>

namespace velm {

/// One toplevel: what the compositor last confirmed with "done", and what
/// it is changing until then.
struct WaylandToplevelFocus::Toplevel {
    // Lets a handler, which receives just this record, reach the list that holds it.
    WaylandToplevelFocus* owner = nullptr;
    // The record does not release the proxy itself; forget() and the owner's destructor do.
    wl_proxy* handle = nullptr;
    QString title;
    QString appId;
    bool activated = false;
    // Pending values are not reset after "done", so a change of title alone leaves the app id and
    // activation as they were.
    QString pendingTitle;
    QString pendingAppId;
    bool pendingActivated = false;
};

// The listener goes on before the roundtrip, as libwayland drops events for a proxy that has none.
// Without a manager the object stays empty and reports itself unavailable.
WaylandToplevelFocus::WaylandToplevelFocus(const QString& socketName, QObject* parent)
    : QObject(parent),
      m_connection(std::make_unique<WaylandClientConnection>(socketName, WaylandClientConnection::Toplevels::followed))
{
    // Static because libwayland keeps the pointer and does not copy the table.
    static const wayland::ForeignToplevelManagerListener managerListener = {&onToplevel, &onFinished};
    if (wl_proxy* manager = m_connection->toplevelManager()) {
        wl_proxy_add_listener(
            manager,
            reinterpret_cast<void (**)(void)>(const_cast<wayland::ForeignToplevelManagerListener*>(&managerListener)),
            this);
        // The compositor lists the windows it has now; later changes come
        // from the event loop.
        m_connection->roundtrip();
    }
}

// The handles are proxies of m_connection, so they have to go while it still exists.
WaylandToplevelFocus::~WaylandToplevelFocus()
{
    for (const auto& toplevel : m_toplevels)
        wl_proxy_marshal_flags(toplevel->handle, wayland::ForeignToplevelHandle::destroy, nullptr,
                               wl_proxy_get_version(toplevel->handle), WL_MARSHAL_FLAG_DESTROY);
    m_toplevels.clear();
}

// Once the compositor has ended the list, the records no longer change, so they stop counting as
// an answer.
bool WaylandToplevelFocus::isAvailable() const
{
    return m_connection->isConnected() && m_connection->toplevelManager() != nullptr && !m_listFinished;
}

std::optional<ActiveWindowInfo> WaylandToplevelFocus::activeWindow()
{
    const Toplevel* toplevel = isAvailable() ? focused() : nullptr;
    if (!toplevel)
        return std::nullopt;
    ActiveWindowInfo info;
    info.windowClass = toplevel->appId;
    return info;
}

// None means unknown, while false means the list is live and no window in it is activated.
std::optional<bool> WaylandToplevelFocus::anyWindowFocused() const
{
    if (!isAvailable())
        return std::nullopt;
    return focused() != nullptr;
}

QString WaylandToplevelFocus::focusedTitle() const
{
    const Toplevel* toplevel = isAvailable() ? focused() : nullptr;
    return toplevel ? toplevel->title : QString();
}

QString WaylandToplevelFocus::focusedAppId() const
{
    const Toplevel* toplevel = isAvailable() ? focused() : nullptr;
    return toplevel ? toplevel->appId : QString();
}

// The pointer is good until events are next dispatched, since a closed window's record is freed
// there.
const WaylandToplevelFocus::Toplevel* WaylandToplevelFocus::focused() const
{
    const auto it =
        std::find_if(m_toplevels.begin(), m_toplevels.end(), [](const auto& toplevel) { return toplevel->activated; });
    return it == m_toplevels.end() ? nullptr : it->get();
}

// Destroys the proxy before freeing the record, which is its listener data, so that no later event
// can reach freed memory.
void WaylandToplevelFocus::forget(wl_proxy* handle)
{
    const auto it = std::find_if(m_toplevels.begin(), m_toplevels.end(),
                                 [handle](const auto& toplevel) { return toplevel->handle == handle; });
    if (it == m_toplevels.end())
        return;
    wl_proxy_marshal_flags(handle, wayland::ForeignToplevelHandle::destroy, nullptr, wl_proxy_get_version(handle),
                           WL_MARSHAL_FLAG_DESTROY);
    m_toplevels.erase(it);
}

// The listener is attached at once because the window's details follow as events on the new
// handle. The record sits behind a unique_ptr so that its address, held by libwayland, survives
// growth of the vector.
void WaylandToplevelFocus::onToplevel(void* data, wl_proxy*, wl_proxy* handle)
{
    // Output changes are of no interest here, but libwayland aborts on an event whose slot is
    // null, hence the empty handler.
    static const wayland::ForeignToplevelHandleListener handleListener = {
        &onTitle, &onAppId, &onOutput, &onOutput, &onState, &onDone, &onClosed,
    };
    auto* self = static_cast<WaylandToplevelFocus*>(data);
    auto toplevel = std::make_unique<Toplevel>();
    toplevel->owner = self;
    toplevel->handle = handle;
    wl_proxy_add_listener(
        handle, reinterpret_cast<void (**)(void)>(const_cast<wayland::ForeignToplevelHandleListener*>(&handleListener)),
        toplevel.get());
    self->m_toplevels.push_back(std::move(toplevel));
}

void WaylandToplevelFocus::onFinished(void* data, wl_proxy*)
{
    static_cast<WaylandToplevelFocus*>(data)->m_listFinished = true;
}

void WaylandToplevelFocus::onTitle(void* data, wl_proxy*, const char* title)
{
    static_cast<Toplevel*>(data)->pendingTitle = QString::fromUtf8(title);
}

void WaylandToplevelFocus::onAppId(void* data, wl_proxy*, const char* appId)
{
    static_cast<Toplevel*>(data)->pendingAppId = QString::fromUtf8(appId);
}

void WaylandToplevelFocus::onOutput(void*, wl_proxy*, wl_proxy*) {}

// The event carries the full set of states, so a missing value means it was lost and the flag
// starts from false. An 8-byte array holding 0 and 2 yields two values and sets it; one holding
// just 0 leaves it cleared.
void WaylandToplevelFocus::onState(void* data, wl_proxy*, wl_array* state)
{
    auto* toplevel = static_cast<Toplevel*>(data);
    toplevel->pendingActivated = false;
    const auto* values = static_cast<const uint32_t*>(state->data);
    for (size_t i = 0; i < state->size / sizeof(uint32_t); ++i)
        if (values[i] == wayland::ForeignToplevelHandle::stateActivated)
            toplevel->pendingActivated = true;
}

// Each window has its own "done", so while focus moves there may briefly be no activated window,
// or two, in which case focused() takes the earlier record.
void WaylandToplevelFocus::onDone(void* data, wl_proxy*)
{
    auto* toplevel = static_cast<Toplevel*>(data);
    toplevel->title = toplevel->pendingTitle;
    toplevel->appId = toplevel->pendingAppId;
    toplevel->activated = toplevel->pendingActivated;
}

// The record is freed inside forget(), so nothing may touch it after this call.
void WaylandToplevelFocus::onClosed(void* data, wl_proxy* handle)
{
    auto* toplevel = static_cast<Toplevel*>(data);
    toplevel->owner->forget(handle);
}

} // namespace velm
