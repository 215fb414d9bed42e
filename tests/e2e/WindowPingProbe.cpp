/*
 * Sends _NET_WM_PING messages to one window of a process from a background thread and records when
 * each was sent and answered. start() picks the window over the constructor's connection, and
 * run() then pings over a second connection until stop() sets the flag and joins. Each ping's
 * serial is its position in m_pings plus one, which is how an answer finds its entry. The mutex
 * guards that list, so the query methods can be called while pinging goes on.
 */
#include "WindowPingProbe.h"

#include "SpeechEndpoint.h"

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace velm::test {

namespace {

// Waits for the server's reply, so callers look an atom up once and reuse it. A failed request
// gives XCB_ATOM_NONE.
xcb_atom_t internAtom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

/// A window property's bytes; empty when it has none.
QByteArray propertyBytes(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    // The limit of 1 << 20 counts 32-bit units, which makes 4 MiB.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, type, 0, 1 << 20), nullptr);
    if (!reply)
        return {};
    // QByteArray copies the bytes, since the value lies inside the reply that is freed next.
    const QByteArray bytes(static_cast<const char*>(xcb_get_property_value(reply)),
                           xcb_get_property_value_length(reply));
    std::free(reply);
    return bytes;
}

xcb_window_t rootOf(xcb_connection_t* connection)
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    return screen ? screen->root : 0;
}

} // namespace

WindowPingProbe::WindowPingProbe(QString display, qint64 processId)
    : m_display(std::move(display)), m_processId(processId)
{
    m_connection = xcb_connect(m_display.toLocal8Bit().constData(), nullptr);
    // xcb_connect hands back a connection object even on failure, and that object still has to be
    // released. The null pointer left afterwards is what start() and windowTitles() test for.
    if (xcb_connection_has_error(m_connection)) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
        return;
    }
    m_root = rootOf(m_connection);
}

WindowPingProbe::~WindowPingProbe()
{
    // The thread has to be joined before the members go: it uses m_pings and m_mutex, and
    // destroying a joinable std::thread terminates the program.
    stop();
    if (m_connection)
        xcb_disconnect(m_connection);
}

// Takes the window manager's list from the root window and keeps the windows whose _NET_WM_PID
// equals m_processId. A window without that property reads as process 0. With no window manager
// keeping the list, the result is empty.
std::vector<std::uint32_t> WindowPingProbe::clientWindows(xcb_connection_t* connection) const
{
    const xcb_atom_t list = internAtom(connection, "_NET_CLIENT_LIST");
    const xcb_atom_t pid = internAtom(connection, "_NET_WM_PID");
    const QByteArray windows = propertyBytes(connection, rootOf(connection), list, XCB_ATOM_WINDOW);
    std::vector<std::uint32_t> own;
    // Window ids are packed four bytes each, so 12 bytes give three windows; a trailing part
    // shorter than four bytes is ignored.
    for (qsizetype at = 0; at + 4 <= windows.size(); at += 4) {
        std::uint32_t window = 0;
        std::memcpy(&window, windows.constData() + at, 4);
        const QByteArray owner = propertyBytes(connection, window, pid, XCB_ATOM_CARDINAL);
        std::uint32_t ownerPid = 0;
        if (owner.size() >= 4)
            std::memcpy(&ownerPid, owner.constData(), 4);
        if (qint64(ownerPid) == m_processId)
            own.push_back(window);
    }
    return own;
}

// Each window found gives one entry, so a window without the property adds an empty string.
QStringList WindowPingProbe::windowTitles() const
{
    if (!m_connection)
        return {};
    const xcb_atom_t name = internAtom(m_connection, "_NET_WM_NAME");
    const xcb_atom_t utf8 = internAtom(m_connection, "UTF8_STRING");
    QStringList titles;
    for (const std::uint32_t window : clientWindows(m_connection))
        titles << QString::fromUtf8(propertyBytes(m_connection, window, name, utf8));
    return titles;
}

QString WindowPingProbe::start(int intervalMs)
{
    if (!m_connection)
        return QStringLiteral("no X connection to ") + m_display;
    // Calling start() again before stop() changes nothing and counts as success.
    if (m_thread.joinable())
        return {};
    const std::vector<std::uint32_t> windows = clientWindows(m_connection);
    if (windows.empty())
        return QStringLiteral("the process has no managed window to ping");
    // The flag is still true after an earlier stop(), and run() would leave at once without this
    // reset. Earlier pings are kept, so serials carry on from them.
    m_stopping = false;
    m_thread = std::thread([this, window = windows.front(), intervalMs] { run(window, intervalMs); });
    return {};
}

void WindowPingProbe::stop()
{
    // run() looks at the flag once per round, so the join can take about one ping interval.
    // Without a started thread this only sets the flag.
    m_stopping = true;
    if (m_thread.joinable())
        m_thread.join();
}

void WindowPingProbe::run(std::uint32_t window, int intervalMs)
{
    xcb_connection_t* connection = xcb_connect(m_display.toLocal8Bit().constData(), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    const xcb_window_t root = rootOf(connection);
    const xcb_atom_t protocols = internAtom(connection, "WM_PROTOCOLS");
    const xcb_atom_t ping = internAtom(connection, "_NET_WM_PING");
    // Qt sends its answer to the root window with these masks.
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
    const qint64 intervalNs = qint64(intervalMs) * 1'000'000;
    qint64 nextNs = monotonicNs();
    while (!m_stopping) {
        const qint64 now = monotonicNs();
        if (now >= nextNs) {
            std::uint32_t serial = 0;
            {
                const std::lock_guard lock(m_mutex);
                // The first ping gets serial 1 and sits at index 0, so 0 is never a valid serial.
                serial = std::uint32_t(m_pings.size() + 1);
                m_pings.push_back({now, 0});
            }
            xcb_client_message_event_t event{};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = window;
            event.type = protocols;
            event.data.data32[0] = ping;
            event.data.data32[1] = serial; // comes back unchanged in the answer
            event.data.data32[2] = window;
            // With an empty event mask the server delivers the event to the client that created
            // the window.
            xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
            xcb_flush(connection);
            // Counted from this round's time and not from the planned one, so a late round is not
            // followed by a burst of pings.
            nextNs = now + intervalNs;
        }
        pollfd descriptor{xcb_get_file_descriptor(connection), POLLIN, 0};
        ::poll(&descriptor, 1, std::max(1, int((nextNs - monotonicNs()) / 1'000'000)));
        while (xcb_generic_event_t* generic = xcb_poll_for_event(connection)) {
            // The top bit marks events made by SendEvent: the answer arrives as 161, and 161 &
            // 0x7f is 33, XCB_CLIENT_MESSAGE.
            if ((generic->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto* answer = reinterpret_cast<const xcb_client_message_event_t*>(generic);
                const std::uint32_t serial = answer->data.data32[1];
                // The answer is the ping with its window field changed to the root, which tells it
                // from other messages.
                if (answer->type == protocols && answer->data.data32[0] == ping && answer->window == root) {
                    const std::lock_guard lock(m_mutex);
                    // The serial comes from another process, so it is range-checked before it is
                    // used as an index. Only the first answer to a ping sets its time.
                    if (serial >= 1 && serial <= m_pings.size() && m_pings[serial - 1].answeredNs == 0)
                        m_pings[serial - 1].answeredNs = monotonicNs();
                }
            }
            std::free(generic);
        }
        // poll returns at once on a broken connection, so staying in the loop would only burn CPU.
        if (xcb_connection_has_error(connection))
            break;
    }
    xcb_disconnect(connection);
}

double WindowPingProbe::longestWaitMs(qint64 sinceNs) const
{
    // Read before the lock is taken, so a ping may be recorded just after it; its negative wait
    // loses against the starting 0. A ping sent at 1,000,000 ns and answered at 26,000,000 ns
    // gives 25.0. No matching ping gives 0.
    const qint64 now = monotonicNs();
    const std::lock_guard lock(m_mutex);
    qint64 longest = 0;
    for (const Ping& sent : m_pings)
        if (sent.sentNs >= sinceNs)
            longest = std::max(longest, (sent.answeredNs ? sent.answeredNs : now) - sent.sentNs);
    return double(longest) / 1e6;
}

// Pings are stored in sending order, so the first match decides. While it is unanswered the result
// is empty, even if later pings have been answered.
std::optional<qint64> WindowPingProbe::firstAnswerAfter(qint64 sentSinceNs) const
{
    const std::lock_guard lock(m_mutex);
    for (const Ping& sent : m_pings)
        if (sent.sentNs >= sentSinceNs)
            return sent.answeredNs ? std::optional<qint64>(sent.answeredNs) : std::nullopt;
    return std::nullopt;
}

// The sending time is what counts: a ping sent before sinceNs and answered after it is left out.
int WindowPingProbe::answeredSince(qint64 sinceNs) const
{
    const std::lock_guard lock(m_mutex);
    return int(std::count_if(m_pings.begin(), m_pings.end(),
                             [&](const Ping& sent) { return sent.sentNs >= sinceNs && sent.answeredNs != 0; }));
}

} // namespace velm::test
