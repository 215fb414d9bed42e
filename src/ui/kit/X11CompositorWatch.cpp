#include "ui/kit/X11CompositorWatch.h"
#include "ui/kit/XcbReply.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>
#include <utility>

namespace velm {

namespace {

xcb_screen_t* screenNumbered(xcb_connection_t* connection, int number)
{
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; it.rem; ++i, xcb_screen_next(&it)) {
        if (i == number)
            return it.data;
    }
    return nullptr;
}

} // namespace

X11CompositorWatch::X11CompositorWatch(QObject* parent) : CompositorWatch(parent)
{
    // Qt's connection rather than one of our own: a connection holds some
    // 30 kB for as long as the program runs.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || xcb_connection_has_error(connection))
        return;
    // The screen the DISPLAY variable names, as Qt's connection took it.
    int screenNumber = 0;
    char* host = nullptr;
    int displayNumber = 0;
    if (xcb_parse_display(nullptr, &host, &displayNumber, &screenNumber) == 0)
        screenNumber = 0;
    std::free(host);
    xcb_screen_t* screen = screenNumbered(connection, screenNumber);
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
    if (!screen || !xfixes || !xfixes->present)
        return;
    m_firstXFixesEvent = xfixes->first_event;
    // The version must be asked for before any other XFixes request (Qt
    // asked already; asking again changes nothing).
    XcbReply<xcb_xfixes_query_version_reply_t> version(xcb_xfixes_query_version_reply(
        connection, xcb_xfixes_query_version(connection, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION),
        nullptr));
    m_selectionName = "_NET_WM_CM_S" + QByteArray::number(screenNumber);
    XcbReply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, quint16(m_selectionName.size()), m_selectionName.constData()),
        nullptr));
    if (!version || !atom)
        return;
    m_connection = connection;
    m_selection = atom->atom;
    // The same reports Qt asks for on this selection, for its own use.
    xcb_xfixes_select_selection_input(m_connection, screen->root, m_selection,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    xcb_flush(m_connection);
    QCoreApplication::instance()->installNativeEventFilter(this);
    // Read after subscribing, so a change in between is reported, not lost.
    readOwner();
}

// The filter takes itself out of the application as it goes; Qt's
// connection may be closed by then.
X11CompositorWatch::~X11CompositorWatch() = default;

bool X11CompositorWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != m_firstXFixesEvent + XCB_XFIXES_SELECTION_NOTIFY)
        return false;
    const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
    // Read once Qt's handling of the event is over; reports that come
    // meanwhile ask for the same read.
    if (notify->selection == m_selection && !std::exchange(m_readQueued, true)) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_readQueued = false;
                readOwner();
            },
            Qt::QueuedConnection);
    }
    return false;
}

void X11CompositorWatch::readOwner()
{
    XcbReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, m_selection), nullptr));
    const bool composited = owner && owner->owner != XCB_NONE;
    if (composited == m_composited)
        return;
    m_composited = composited;
    emit changed();
}

} // namespace velm
