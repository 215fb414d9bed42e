/*
 * Tells which followed windows are covered, and how far, over an X connection of its own. Two sets
 * of answers are kept for each window: one from the server's visibility reports, and one that
 * compose() works out from the kept window stack while a compositing manager runs; the getters
 * choose between them. Events enter through the socket's notifier into drainEvents(), which
 * empties the queue first, then reads what it needs from the server, and emits changed() last.
 * Code that waits for a reply has to schedule another drain afterwards.
 */
#include "ui/kit/X11CoverageWatch.h"

#include "ui/kit/CompositorStatus.h"
#include "ui/kit/X11WindowStack.h"
#include "ui/kit/XcbReply.h"

#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace velm {

namespace {

/// The window an event of the structure kind reports on, and the window it
/// was selected on (the root for its children's, the window for its own).
struct Reported {
    xcb_window_t window = XCB_NONE;
    xcb_window_t to = XCB_NONE;
};

// Which of the two windows matters depends on the caller: drainEvents() compares `to` with the
// root to feed the stack, and with the window itself to spot a move inside a frame. Kinds not
// listed give XCB_NONE for both.
Reported reportedOf(const xcb_generic_event_t& event)
{
    // The top bit marks an event sent by another client; it is masked off so that such an event is
    // still recognised by its kind.
    switch (event.response_type & 0x7f) {
    case XCB_CONFIGURE_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
        return {e.window, e.event};
    }
    case XCB_MAP_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_map_notify_event_t&>(event);
        return {e.window, e.event};
    }
    case XCB_UNMAP_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_unmap_notify_event_t&>(event);
        return {e.window, e.event};
    }
    case XCB_DESTROY_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_destroy_notify_event_t&>(event);
        return {e.window, e.event};
    }
    case XCB_CIRCULATE_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_circulate_notify_event_t&>(event);
        return {e.window, e.event};
    }
    case XCB_REPARENT_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_reparent_notify_event_t&>(event);
        return {e.window, e.event};
    }
    default: return {};
    }
}

} // namespace

X11CoverageWatch::X11CoverageWatch(CompositorStatus& compositor, QObject* parent)
    : CoverageWatch(parent), m_compositor(&compositor)
{
    int screenNumber = 0;
    m_connection = xcb_connect(nullptr, &screenNumber);
    m_screenNumber = screenNumber;
    // xcb_connect() hands back an object even when it fails, so the error is asked for separately
    // and the object still has to be freed. Leaving here keeps m_stack null; the m_connection
    // checks in follow(), setHidesBehind() and drainEvents() then stop before it is used.
    if (xcb_connection_has_error(m_connection)) {
        disconnectFromServer();
        return;
    }
    // Roots are listed in screen order, so screen 1 is reached by one step. Should the list end
    // too soon, m_root stays 0 and the reading methods answer that nothing is known.
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem > 0)
        m_root = screens.data->root;
    // Only created here: the stack is read from the server once a compositing manager makes it
    // necessary.
    m_stack = std::make_unique<X11WindowStack>(m_connection, m_root);
    connect(&compositor, &CompositorStatus::compositedChanged, this, &X11CoverageWatch::compositedChanged);
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11CoverageWatch::drainEvents);
}

X11CoverageWatch::~X11CoverageWatch()
{
    disconnectFromServer();
}

// Ignored without a connection, for a zero id and for a window already followed, so a second call
// neither resets the state nor announces anything.
void X11CoverageWatch::follow(quintptr id)
{
    if (!m_connection || !id || m_followed.contains(id))
        return;
    // The entry has to be there before selectOn(), which derives the event mask from membership in
    // m_followed. The real state replaces this blank one further down.
    m_followed.insert(id, Followed{});
    selectOn(id);
    if (!m_rootWatched && m_root) {
        // The top-level windows' maps, moves and restacking: what covers a
        // partly obscured window may change while its report does not.
        const quint32 rootMask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &rootMask);
        m_rootWatched = true;
    }
    xcb_flush(m_connection);
    // The server reports changes only: a window already covered when it is
    // first followed (the list behind a window opened before it) is told of
    // by its place in the stack.
    Followed followed = initialState(std::uint32_t(id));
    // The root's events were selected above, before the stack is read, so a change made after the
    // reading still arrives as an event and is applied to it.
    if (isComposited()) {
        if (!m_stack->isLoaded())
            m_stack->load();
        followed.placement = readPlacement(std::uint32_t(id));
        compose(followed);
    }
    // Both answers are looked at, whichever is in force: `composed` stays unobscured without a
    // compositing manager, and initialState() returns unobscured when it finds one.
    const bool covered = followed.visibility != Visibility::unobscured || followed.composed != Visibility::unobscured;
    m_followed.insert(id, followed);
    // Queued, so the signal comes only after follow() has returned to its caller. With `this` as
    // the context object, the call is dropped if the watch is destroyed first.
    if (covered)
        QMetaObject::invokeMethod(
            this, [this, id] { emit changed(id); }, Qt::QueuedConnection);
    drainQueuedLater();
}

void X11CoverageWatch::drainQueuedLater()
{
    // Waiting for replies reads the events that came first into the
    // connection's queue, where the socket's notifier no longer sees them.
    QMetaObject::invokeMethod(this, &X11CoverageWatch::drainEvents, Qt::QueuedConnection);
}

// Works out by hand what a visibility report would have said. An unobscured result also stands for
// "could not tell", so a failed request never makes a window count as covered.
X11CoverageWatch::Followed X11CoverageWatch::initialState(std::uint32_t window) const
{
    xcb_connection_t* c = m_connection;
    // Under a compositing manager every window is drawn off screen: none is
    // covered, as the server's reports say there.
    const QByteArray selection = "_NET_WM_CM_S" + QByteArray::number(m_screenNumber);
    const XcbReply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, std::uint16_t(selection.size()), selection.constData()), nullptr));
    const XcbReply<xcb_get_selection_owner_reply_t> owner(
        atom ? xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr) : nullptr);
    // A compositing manager owns the selection named after its screen, "_NET_WM_CM_S0" for screen
    // 0. An owner, or no answer at all, ends the search with nothing covered.
    if (!atom || !owner || owner->owner != XCB_NONE)
        return {};
    const XcbReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
        return {}; // the server reports its visibility once it is mapped
    const XcbReply<xcb_get_geometry_reply_t> size(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    std::optional<QRegion> uncovered = readUncovered(window);
    if (!size || !uncovered)
        return {};
    if (uncovered->isEmpty())
        return {Visibility::fullyObscured, std::nullopt};
    // Both sides are in the window's own pixels without its border, so an 800x600 window with
    // nothing above it compares equal to (0, 0, 800, 600) and counts as unobscured.
    if (*uncovered == QRegion(0, 0, size->width, size->height))
        return {};
    return {Visibility::partlyObscured, std::move(uncovered)};
}

// The entry is removed before selectOn() so that the new mask leaves it out. Reports still queued
// for the window find no entry in drainEvents() and are passed over.
void X11CoverageWatch::forget(quintptr id)
{
    if (!m_followed.remove(id) || !m_connection)
        return;
    selectOn(id);
}

void X11CoverageWatch::selectOn(quintptr window)
{
    // Event masks are kept per client: these select for this connection
    // only. A window's own structure's changes tell where it lies inside its frame.
    quint32 mask = XCB_EVENT_MASK_NO_EVENT;
    // The request replaces this client's whole mask on the window, so both roles are added up each
    // time: a window forgotten while it still hides others keeps its structure events, and one in
    // neither role ends with an empty mask.
    if (m_followed.contains(window))
        mask |= XCB_EVENT_MASK_VISIBILITY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    if (m_hiding.contains(window))
        mask |= XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_connection, xcb_window_t(window), XCB_CW_EVENT_MASK, &mask);
    // Requests are buffered by the library; without the flush the selection could wait there, and
    // no events would come.
    xcb_flush(m_connection);
}

// An empty area ends the hiding, a new id starts it, and an unchanged area does nothing. In the
// other cases passHiding() decides whether followed windows need working out again.
void X11CoverageWatch::setHidesBehind(quintptr id, const QRegion& area)
{
    if (!m_connection || !id)
        return;
    const auto it = m_hiding.find(id);
    if (area.isEmpty()) {
        if (it == m_hiding.end())
            return;
        m_hiding.erase(it);
        selectOn(id);
    } else if (it == m_hiding.end()) {
        m_hiding.insert(id, Hiding{area, std::nullopt});
        // Events are selected before the placement is read: a move that happens after the reading
        // is then reported and corrects it in drainEvents().
        selectOn(id);
        const std::optional<Placement> placement = readPlacement(std::uint32_t(id));
        m_hiding[id].placement = placement;
        drainQueuedLater();
    } else if (it->area == area) {
        return;
    } else {
        it->area = area;
    }
    if (!passHiding())
        return;
    // Without a compositing manager compose() keeps yielding unobscured, so the list stays empty
    // and nothing is emitted.
    QList<quintptr> changed;
    composeAll(changed);
    // `this->` is needed because the local list has the same name as the signal.
    for (quintptr each : changed)
        emit this->changed(each);
}

bool X11CoverageWatch::passHiding()
{
    // Built anew from every hiding window rather than patched, so areas of windows that stopped
    // hiding or moved drop out by themselves.
    QHash<xcb_window_t, QRegion> covers;
    for (const Hiding& hiding : std::as_const(m_hiding)) {
        // Areas are joined per top-level, as several hiding windows may share one. An area (0, 0,
        // 200, 100) of a window at offset (5, 25) in its frame becomes (5, 25, 200, 100) from the
        // frame's inside. A window whose place is unknown hides nothing.
        if (hiding.placement)
            covers[hiding.placement->top] += hiding.area.translated(hiding.placement->offset);
    }
    return m_stack && m_stack->setOwnCovers(std::move(covers));
}

void X11CoverageWatch::composeAll(QList<quintptr>& changed)
{
    for (auto it = m_followed.begin(); it != m_followed.end(); ++it) {
        // compose() stands first because it also stores the result; testing the list first would
        // leave a window already listed with its old coverage.
        if (compose(*it) && !changed.contains(it.key()))
            changed.append(it.key());
    }
}

bool X11CoverageWatch::isFullyCovered(quintptr id) const
{
    const auto it = m_followed.constFind(id);
    if (it == m_followed.constEnd())
        return false;
    return (isComposited() ? it->composed : it->visibility) == Visibility::fullyObscured;
}

// No region means one of several things: the window is not followed, is wholly uncovered, is
// wholly covered, or its free part could not be read. isFullyCovered() tells the covered case
// apart.
std::optional<QRegion> X11CoverageWatch::uncoveredRegion(quintptr id) const
{
    const auto it = m_followed.constFind(id);
    if (it == m_followed.constEnd())
        return std::nullopt;
    return isComposited() ? it->composedUncovered : it->uncovered;
}

bool X11CoverageWatch::isComposited() const
{
    // m_compositor turns null by itself when the status object is destroyed; the server's reports
    // are used from then on.
    return m_compositor && m_compositor->isComposited();
}

void X11CoverageWatch::compositedChanged()
{
    if (!m_connection)
        return;
    const bool composited = isComposited();
    // Read from the server once only: drainEvents() goes on applying events to a loaded stack
    // while no compositing manager runs, and just leaves the details of new windows to be fetched
    // here.
    if (composited && !m_stack->isLoaded())
        m_stack->load();
    else if (composited)
        m_stack->completeAdded(); // windows added while the server's reports held
    QList<quintptr> ids;
    for (auto it = m_followed.begin(); it != m_followed.end(); ++it) {
        // Where each lies may have changed meanwhile (reparented into its frame).
        if (composited)
            it->placement = readPlacement(std::uint32_t(it.key()));
        // Without a compositing manager this clears the composed answer. The result is not needed,
        // as every followed window is announced below.
        compose(*it);
        ids.append(it.key());
    }
    if (composited)
        drainQueuedLater();
    // Every answer may differ: the server's reports stand again, or the stack's.
    for (quintptr id : ids)
        emit changed(id);
}

// Finds the top-level by climbing parents until one is the root. The outcome is a snapshot, to be
// read again whenever the window is reparented or moved within its frame.
std::optional<X11CoverageWatch::Placement> X11CoverageWatch::readPlacement(std::uint32_t window) const
{
    if (!m_connection || !m_root)
        return std::nullopt;
    xcb_connection_t* c = m_connection;
    const xcb_get_geometry_cookie_t sizeCookie = xcb_get_geometry(c, window);
    // The child of the root the window lies in: the window manager's frame, or itself.
    xcb_window_t top = window;
    // The limit bounds the climb. A window nested deeper ends with a top that is not the root's
    // child; the stack does not know it, and the window counts as unobscured.
    for (int depth = 0; depth < 32; ++depth) {
        const XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, top), nullptr));
        if (!tree || tree->parent == XCB_NONE) {
            top = XCB_NONE;
            break;
        }
        if (tree->parent == m_root)
            break;
        top = tree->parent;
    }
    // Claimed before `top` is checked, so the reply to the request sent above is not left behind
    // in the connection when the climb fails.
    const XcbReply<xcb_get_geometry_reply_t> size(xcb_get_geometry_reply(c, sizeCookie, nullptr));
    if (!size || top == XCB_NONE)
        return std::nullopt;
    // Coordinates count from inside the top's border: a client below a 25 pixel title bar and
    // beside a 5 pixel edge gets (5, 25), and a window that is its own top gets (0, 0).
    const XcbReply<xcb_translate_coordinates_reply_t> place(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, top, 0, 0), nullptr));
    if (!place)
        return std::nullopt;
    return Placement{top, QPoint(place->dst_x, place->dst_y), QSize(size->width, size->height)};
}

// Starts from unobscured and departs from it only when everything needed is known, so a missing
// placement, an unloaded stack or an unmapped top-level all count as not covered.
bool X11CoverageWatch::compose(Followed& followed) const
{
    Visibility composed = Visibility::unobscured;
    std::optional<QRegion> left;
    const std::optional<Placement>& placement = followed.placement;
    const std::optional<QPoint> origin = isComposited() && m_stack && m_stack->isLoaded() && placement
                                             ? m_stack->insideOrigin(placement->top)
                                             : std::nullopt;
    if (origin && !placement->size.isEmpty()) {
        // The window in root coordinates. With the top's inside at (102, 102), an offset of (5,
        // 25) and a size of 800x600 this is (107, 127, 800, 600); the result is moved back by
        // (-107, -127) into the window's own pixels.
        const QRect own(*origin + placement->offset, placement->size);
        if (std::optional<QRegion> uncovered = m_stack->uncovered(placement->top, own)) {
            if (uncovered->isEmpty()) {
                composed = Visibility::fullyObscured;
            } else if (*uncovered != QRegion(own)) {
                composed = Visibility::partlyObscured;
                left = uncovered->translated(-own.topLeft());
            }
        }
    }
    // The region is compared too: a window may stay partly obscured while the part left free
    // changes.
    const bool changed = composed != followed.composed || left != followed.composedUncovered;
    followed.composed = composed;
    followed.composedUncovered = std::move(left);
    return changed;
}

// Works in three steps: collect what the queued events say, read again what they made stale, then
// emit. Nothing in the collecting loop waits for the server, so ten moves in one batch cost a
// single reading.
void X11CoverageWatch::drainEvents()
{
    if (!m_connection)
        return;
    QList<quintptr> changed;
    QList<quintptr> reported; // visibility reports, whose uncovered part is read again
    bool restacked = false;
    bool stackChanged = false;    // the kept stack, under a compositing manager
    QList<quintptr> placedAgain;  // followed windows moved or resized inside their frames
    QList<quintptr> hidingPlaced; // our hiding windows, likewise
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        // Errors (a window destroyed before the request reached the server) are dropped.
        switch (event->response_type & 0x7f) {
        case XCB_VISIBILITY_NOTIFY: {
            const auto* visibility = reinterpret_cast<const xcb_visibility_notify_event_t*>(event);
            const quintptr id = visibility->window;
            const Visibility now = visibility->state == XCB_VISIBILITY_FULLY_OBSCURED       ? Visibility::fullyObscured
                                   : visibility->state == XCB_VISIBILITY_PARTIALLY_OBSCURED ? Visibility::partlyObscured
                                                                                            : Visibility::unobscured;
            auto it = m_followed.find(id);
            // A report that repeats the known state is dropped here. One that differs lists the
            // window for good, even if a later report in the same batch reverts it.
            if (it != m_followed.end() && it->visibility != now) {
                it->visibility = now;
                if (!reported.contains(id))
                    reported.append(id);
            }
            break;
        }
        // apply() stands left of the || so that it runs for every event; the other way round, the
        // stack would miss all events after the first change.
        case XCB_CREATE_NOTIFY: stackChanged = m_stack->apply(*event) || stackChanged; break;
        case XCB_CONFIGURE_NOTIFY:
        case XCB_MAP_NOTIFY:
        case XCB_UNMAP_NOTIFY:
        case XCB_DESTROY_NOTIFY:
        case XCB_CIRCULATE_NOTIFY:
        case XCB_REPARENT_NOTIFY: {
            const Reported reported = reportedOf(*event);
            // A followed top-level is told of twice, once through the root and once through its
            // own selection. Only the root's copy may reach the stack, and only the window's own
            // copy counts as a placement change.
            if (reported.to == m_root) {
                restacked = true;
                stackChanged = m_stack->apply(*event) || stackChanged;
            }
            // A followed window's own: reparented into a frame, or moved or
            // resized inside it (a window manager's synthetic report moves nothing).
            const quintptr own = reported.window;
            const int type = event->response_type & 0x7f;
            const bool placed = reported.to == reported.window && !(event->response_type & 0x80) &&
                                (type == XCB_CONFIGURE_NOTIFY || type == XCB_REPARENT_NOTIFY || type == XCB_MAP_NOTIFY);
            if (placed && m_followed.contains(own) && !placedAgain.contains(own))
                placedAgain.append(own);
            if (placed && m_hiding.contains(own) && !hidingPlaced.contains(own))
                hidingPlaced.append(own);
            break;
        }
        default: break;
        }
        std::free(event);
    }
    // The poll returns null both for an empty queue and for a broken connection, so the two are
    // told apart here.
    if (xcb_connection_has_error(m_connection)) {
        // The server went away: nothing counts as covered any more.
        for (auto it = m_followed.begin(); it != m_followed.end(); ++it) {
            // Compared before the entry is reset, so that only windows that had something covered
            // are announced.
            if (it->visibility != Visibility::unobscured || it->uncovered || it->composed != Visibility::unobscured)
                changed.append(it.key());
            *it = Followed{};
        }
        disconnectFromServer();
    } else {
        bool read = false;
        for (auto it = m_followed.begin(); it != m_followed.end(); ++it) {
            const bool wasReported = reported.contains(it.key());
            // A partly obscured window is read again after any change on the root, as its free
            // part may differ without a new report. Unobscured and fully obscured ones need a
            // report of their own.
            if (!wasReported && !(restacked && it->visibility == Visibility::partlyObscured))
                continue;
            std::optional<QRegion> uncovered;
            if (it->visibility == Visibility::partlyObscured) {
                uncovered = readUncovered(std::uint32_t(it.key()));
                read = true;
            }
            if (wasReported || uncovered != it->uncovered)
                changed.append(it.key());
            it->uncovered = std::move(uncovered);
        }
        for (quintptr id : std::as_const(hidingPlaced)) {
            const auto it = m_hiding.find(id);
            if (it != m_hiding.end())
                it->placement = readPlacement(std::uint32_t(id));
            read = true;
        }
        // Runs after the placements of the hiding windows were read again, since it turns their
        // areas into the top's coordinates with them.
        stackChanged = passHiding() || stackChanged;
        if (isComposited() && m_stack->isLoaded()) {
            // hasAdded() is asked before completeAdded(), which marks every entry as known;
            // afterwards it would be false, and events that came along with the replies would wait
            // unnoticed.
            read = read || m_stack->hasAdded() || !placedAgain.isEmpty();
            stackChanged = m_stack->completeAdded() || stackChanged;
            for (auto it = m_followed.begin(); it != m_followed.end(); ++it) {
                const bool placed = placedAgain.contains(it.key());
                if (placed)
                    it->placement = readPlacement(std::uint32_t(it.key()));
                if ((stackChanged || placed) && compose(*it) && !changed.contains(it.key()))
                    changed.append(it.key());
            }
        }
        // A pass that asked the server nothing schedules no other, which is what ends the chain of
        // drains.
        if (read)
            drainQueuedLater();
    }
    // Emitted last, from a local list: the state is already complete, and a slot that calls
    // follow() or forget() disturbs no iteration over m_followed.
    for (quintptr id : changed)
        emit this->changed(id);
}

// Takes the window's rectangle on the screen and subtracts each mapped window stacked above its
// top-level. The order of the root's children is read anew each time, independent of the kept
// stack.
std::optional<QRegion> X11CoverageWatch::readUncovered(std::uint32_t window) const
{
    if (!m_connection || !m_root)
        return std::nullopt;
    xcb_connection_t* c = m_connection;
    const xcb_get_geometry_cookie_t sizeCookie = xcb_get_geometry(c, window);
    const xcb_translate_coordinates_cookie_t placeCookie = xcb_translate_coordinates(c, window, m_root, 0, 0);
    // The child of the root the window lies in: the window manager's frame.
    xcb_window_t top = window;
    for (int depth = 0; depth < 32; ++depth) {
        const XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, top), nullptr));
        if (!tree || tree->parent == XCB_NONE)
            break;
        if (tree->parent == m_root)
            break;
        top = tree->parent;
    }
    const XcbReply<xcb_get_geometry_reply_t> size(xcb_get_geometry_reply(c, sizeCookie, nullptr));
    const XcbReply<xcb_translate_coordinates_reply_t> place(xcb_translate_coordinates_reply(c, placeCookie, nullptr));
    const XcbReply<xcb_query_tree_reply_t> stack(xcb_query_tree_reply(c, xcb_query_tree(c, m_root), nullptr));
    if (!size || !place || !stack)
        return std::nullopt;
    const xcb_window_t* children = xcb_query_tree_children(stack.get());
    const int count = xcb_query_tree_children_length(stack.get());
    // The children are listed from the bottom of the stack up.
    int above = -1;
    // With children [A, top, B, C] the top is found at 1 and `above` becomes 2, leaving B and C to
    // be asked about. A topmost window gives `above` equal to count: no requests, and all of it
    // uncovered.
    for (int i = 0; i < count && above < 0; ++i) {
        if (children[i] == top)
            above = i + 1;
    }
    if (above < 0)
        return std::nullopt; // not on the root's stack (being reparented): nothing is known
    struct Request {
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_geometry_cookie_t geometry;
    };
    std::vector<Request> requests;
    // All requests go out before the first reply is awaited, which saves a round trip for each
    // window.
    requests.reserve(std::size_t(count - above));
    for (int i = above; i < count; ++i)
        requests.push_back({xcb_get_window_attributes(c, children[i]), xcb_get_geometry(c, children[i])});
    const QRect own(place->dst_x, place->dst_y, size->width, size->height);
    QRegion uncovered(own);
    for (const Request& request : requests) {
        // Both replies are claimed before either is judged, so that skipping a window leaves no
        // reply unclaimed.
        const XcbReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, request.attributes, nullptr));
        const XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, request.geometry, nullptr));
        if (!attributes || !geometry || attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
            attributes->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT)
            continue;
        // The position reported is the border's outer corner while the size leaves the border out:
        // 800 wide with a border of 2 covers 804 pixels.
        const int border = 2 * geometry->border_width;
        uncovered -= QRect(geometry->x, geometry->y, geometry->width + border, geometry->height + border);
    }
    return uncovered.translated(-own.topLeft());
}

void X11CoverageWatch::disconnectFromServer()
{
    // The notifier watches the connection's descriptor, so it has to go before xcb_disconnect()
    // closes it. The null m_connection afterwards makes a second call harmless, as when the
    // destructor follows a lost connection.
    delete m_notifier;
    m_notifier = nullptr;
    if (m_connection)
        xcb_disconnect(m_connection);
    m_connection = nullptr;
}

} // namespace velm
