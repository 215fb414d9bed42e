/*
 * Keeps a copy of the root's children, ordered from the bottom up, and answers what the windows
 * above a given one leave of an area. load() takes the first picture, and until it succeeds
 * apply() ignores events. From then on apply() follows the stack from events alone, without asking
 * the server; what they do not tell about new windows is fetched by completeAdded(). The flags
 * returned let a caller skip work when no visible window changed.
 */
#include "ui/kit/X11WindowStack.h"

#include "ui/kit/XcbReply.h"

#include <algorithm>

namespace velm {

namespace {

// X gives the outer corner but the inner size, so a 100x50 window with a border of 3 takes up
// 106x56.
QRect outerRect(int x, int y, int width, int height, int border)
{
    return {x, y, width + 2 * border, height + 2 * border};
}

} // namespace

X11WindowStack::X11WindowStack(xcb_connection_t* connection, xcb_window_t root) : m_connection(connection), m_root(root)
{
    if (m_connection)
        m_clientIdMask = xcb_get_setup(m_connection)->resource_id_mask;
}

// The old entries are dropped first: a failed load leaves an empty stack that is marked as not
// loaded, never a half-filled one in use.
bool X11WindowStack::load()
{
    m_entries.clear();
    m_loaded = false;
    if (!m_connection || !m_root)
        return false;
    xcb_connection_t* c = m_connection;
    const XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, m_root), nullptr));
    if (!tree)
        return false;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    struct Request {
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_geometry_cookie_t geometry;
    };
    // Two requests per window are sent before any reply is read, so the waiting does not grow by a
    // round trip for each window.
    std::vector<Request> requests;
    requests.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        requests.push_back({xcb_get_window_attributes(c, children[i]), xcb_get_geometry(c, children[i])});
    m_entries.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        const XcbReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, requests[std::size_t(i)].attributes, nullptr));
        const XcbReply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(c, requests[std::size_t(i)].geometry, nullptr));
        if (!attributes || !geometry)
            continue; // destroyed since the tree was read; its DestroyNotify follows
        Entry entry;
        entry.window = children[i];
        entry.border = geometry->border_width;
        entry.outer = outerRect(geometry->x, geometry->y, geometry->width, geometry->height, entry.border);
        entry.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        // Depth 32 is taken as a window with an alpha channel, which may let what lies behind it
        // show through.
        entry.opaque = attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT && geometry->depth != 32;
        entry.depthKnown = true;
        m_entries.push_back(entry);
    }
    m_loaded = true;
    return true;
}

// The index holds only until the next insertion or removal; -1 stands for a window not on the
// stack.
int X11WindowStack::indexOf(xcb_window_t window) const
{
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].window == window)
            return int(i);
    }
    return -1;
}

// Ids made by a client carry its own base in the bits above the mask. With a mask of 0x1fffff,
// 0x2400007 keeps 0x2400000 and is a client's, while 0x2a keeps nothing and is the server's.
bool X11WindowStack::isServerOwned(xcb_window_t window) const
{
    return (window & ~m_clientIdMask) == 0;
}

void X11WindowStack::addOnTop(xcb_window_t window, const QRect& outer, int border)
{
    // A window created around the time of load() may be in the tree already when its event is
    // applied; the second test keeps it from being listed twice.
    if (isServerOwned(window) || indexOf(window) >= 0)
        return;
    Entry entry;
    entry.window = window;
    entry.outer = outer;
    entry.border = border;
    // depthKnown is not set here, which is how completeAdded() finds the entry later.
    m_entries.push_back(entry);
}

// Returns true only when a viewable window was changed. Changes to unmapped ones are recorded all
// the same, as they count once the window is mapped.
bool X11WindowStack::apply(const xcb_generic_event_t& event)
{
    if (!m_loaded)
        return false;
    switch (event.response_type & 0x7f) {
    case XCB_CREATE_NOTIFY: {
        const auto& created = reinterpret_cast<const xcb_create_notify_event_t&>(event);
        if (created.parent != m_root)
            return false;
        // New windows go on top of their siblings, unmapped.
        addOnTop(created.window, outerRect(created.x, created.y, created.width, created.height, created.border_width),
                 created.border_width);
        return false;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto& destroyed = reinterpret_cast<const xcb_destroy_notify_event_t&>(event);
        const int index = destroyed.event == m_root ? indexOf(destroyed.window) : -1;
        if (index < 0)
            return false;
        const bool viewable = m_entries[std::size_t(index)].viewable;
        m_entries.erase(m_entries.begin() + index);
        return viewable;
    }
    case XCB_REPARENT_NOTIFY: {
        const auto& reparented = reinterpret_cast<const xcb_reparent_notify_event_t&>(event);
        if (reparented.event != m_root)
            return false;
        if (reparented.parent == m_root) {
            // Back on the root (its window manager gone): on top, its size read with its depth.
            addOnTop(reparented.window, QRect(reparented.x, reparented.y, 0, 0), 0);
            return false;
        }
        // Moved into another window, typically a frame: it is no longer the root's child, and the
        // frame has an entry of its own.
        const int index = indexOf(reparented.window);
        if (index < 0)
            return false;
        const bool viewable = m_entries[std::size_t(index)].viewable;
        m_entries.erase(m_entries.begin() + index);
        return viewable;
    }
    case XCB_MAP_NOTIFY:
    case XCB_UNMAP_NOTIFY: {
        const bool mapped = (event.response_type & 0x7f) == XCB_MAP_NOTIFY;
        const auto& map = reinterpret_cast<const xcb_map_notify_event_t&>(event);
        const xcb_window_t window =
            mapped ? map.window : reinterpret_cast<const xcb_unmap_notify_event_t&>(event).window;
        const xcb_window_t to = mapped ? map.event : reinterpret_cast<const xcb_unmap_notify_event_t&>(event).event;
        const int index = to == m_root ? indexOf(window) : -1;
        // The root is mapped itself, so its child is viewable as soon as it is mapped. An event
        // that load() already took into account changes nothing here.
        if (index < 0 || m_entries[std::size_t(index)].viewable == mapped)
            return false;
        m_entries[std::size_t(index)].viewable = mapped;
        return true;
    }
    case XCB_CONFIGURE_NOTIFY: {
        const auto& configured = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
        // A synthetic one, from a window manager to its client, moves nothing.
        if ((event.response_type & 0x80) || configured.event != m_root)
            return false;
        const int index = indexOf(configured.window);
        if (index < 0)
            return false;
        Entry entry = m_entries[std::size_t(index)];
        const QRect outer =
            outerRect(configured.x, configured.y, configured.width, configured.height, configured.border_width);
        bool changed = entry.outer != outer;
        entry.outer = outer;
        entry.border = configured.border_width;
        // Taken out before the sibling is looked up, so that positions count without it. In [A, B,
        // C], B placed above C leaves [A, C], finds C at 1 and goes in at 2. B reported above A
        // comes back to 1, its old index, and so counts as not restacked.
        m_entries.erase(m_entries.begin() + index);
        // Restacked just above its sibling, or at the bottom; above one not
        // on the stack (the server's own): on top.
        int at = int(m_entries.size());
        if (configured.above_sibling == XCB_NONE) {
            at = 0;
        } else if (const int below = indexOf(configured.above_sibling); below >= 0) {
            at = below + 1;
        }
        changed = changed || at != index;
        m_entries.insert(m_entries.begin() + at, entry);
        // The new place is stored in any case; an unmapped window merely does not count as a
        // change.
        return changed && entry.viewable;
    }
    case XCB_CIRCULATE_NOTIFY: {
        const auto& circulated = reinterpret_cast<const xcb_circulate_notify_event_t&>(event);
        const int index = circulated.event == m_root ? indexOf(circulated.window) : -1;
        if (index < 0)
            return false;
        const Entry entry = m_entries[std::size_t(index)];
        m_entries.erase(m_entries.begin() + index);
        if (circulated.place == XCB_PLACE_ON_TOP)
            m_entries.push_back(entry);
        else
            m_entries.insert(m_entries.begin(), entry);
        return entry.viewable;
    }
    default: return false;
    }
}

// Fetches depth, border and size of the entries that came from events. True means that one of them
// now covers, so coverage must be worked out again.
bool X11WindowStack::completeAdded()
{
    std::vector<std::pair<xcb_window_t, xcb_get_geometry_cookie_t>> requests;
    for (const Entry& entry : m_entries) {
        if (!entry.depthKnown)
            requests.emplace_back(entry.window, xcb_get_geometry(m_connection, entry.window));
    }
    bool covers = false;
    for (const auto& [window, cookie] : requests) {
        const XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(m_connection, cookie, nullptr));
        const int index = indexOf(window);
        if (index < 0)
            continue;
        Entry& entry = m_entries[std::size_t(index)];
        // Set even when the reply failed, so each window is asked about once and hasAdded() turns
        // false after every call.
        entry.depthKnown = true;
        if (!geometry)
            continue; // destroyed already
        // Input-only windows have no depth.
        entry.opaque = geometry->depth != 0 && geometry->depth != 32;
        entry.border = geometry->border_width;
        entry.outer = outerRect(geometry->x, geometry->y, geometry->width, geometry->height, entry.border);
        covers = covers || (entry.viewable && entry.opaque);
    }
    return covers;
}

bool X11WindowStack::hasAdded() const
{
    return std::any_of(m_entries.begin(), m_entries.end(), [](const Entry& entry) { return !entry.depthKnown; });
}

// Placements are measured from inside the border, so a top whose outer corner is (100, 100) with a
// border of 2 gives (102, 102) as the point to add them to.
std::optional<QPoint> X11WindowStack::insideOrigin(xcb_window_t top) const
{
    const int index = indexOf(top);
    if (index < 0)
        return std::nullopt;
    const Entry& entry = m_entries[std::size_t(index)];
    return entry.outer.topLeft() + QPoint(entry.border, entry.border);
}

// No value means the top is unknown or unmapped, which is different from an empty region: that
// says the area is wholly covered. `area` is in root coordinates, and so is the result.
std::optional<QRegion> X11WindowStack::uncovered(xcb_window_t top, const QRect& area) const
{
    const int index = indexOf(top);
    if (index < 0 || !m_entries[std::size_t(index)].viewable)
        return std::nullopt;
    QRegion left(area);
    // Starts just above the top, since lower windows cannot cover it, and stops once nothing is
    // left.
    for (std::size_t i = std::size_t(index) + 1; i < m_entries.size() && !left.isEmpty(); ++i) {
        const Entry& entry = m_entries[i];
        if (!entry.viewable)
            continue;
        // An opaque window takes away its whole outer rectangle: one at (50, 0) of 100x100 leaves
        // (0, 0, 50, 100) of a 100x100 area at the origin.
        if (entry.opaque && entry.depthKnown) {
            left -= entry.outer;
        } else if (const auto own = m_ownCovers.constFind(entry.window); own != m_ownCovers.constEnd()) {
            // Own covers count from inside the border. For a window at (50, 50) with a border of
            // 1, a cover (5, 25, 200, 100) lands at (56, 76).
            left -= own->translated(entry.outer.topLeft() + QPoint(entry.border, entry.border));
        }
    }
    return left;
}

// Replaces the whole set. Equal covers give false, which spares the caller from working out every
// followed window again.
bool X11WindowStack::setOwnCovers(QHash<xcb_window_t, QRegion> covers)
{
    if (covers == m_ownCovers)
        return false;
    m_ownCovers = std::move(covers);
    return true;
}

} // namespace velm
