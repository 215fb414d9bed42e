#include "ui/kit/X11CompositorWatch.h"
#include "ui/kit/XcbReply.h"

#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>
#include <memory>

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

X11CompositorWatch::X11CompositorWatch(const QByteArray& display, QObject* parent) : CompositorWatch(parent)
{
    int screenNumber = 0;
    m_connection = xcb_connect(display.isEmpty() ? nullptr : display.constData(), &screenNumber);
    if (xcb_connection_has_error(m_connection)) {
        disconnectFromServer();
        return;
    }
    xcb_screen_t* screen = screenNumbered(m_connection, screenNumber);
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(m_connection, &xcb_xfixes_id);
    if (!screen || !xfixes || !xfixes->present) {
        disconnectFromServer();
        return;
    }
    m_firstXFixesEvent = xfixes->first_event;
    // The version must be asked for before any other XFixes request.
    XcbReply<xcb_xfixes_query_version_reply_t> version(xcb_xfixes_query_version_reply(
        m_connection, xcb_xfixes_query_version(m_connection, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION),
        nullptr));
    m_selectionName = "_NET_WM_CM_S" + QByteArray::number(screenNumber);
    XcbReply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, quint16(m_selectionName.size()), m_selectionName.constData()),
        nullptr));
    if (!version || !atom) {
        disconnectFromServer();
        return;
    }
    m_selection = atom->atom;
    xcb_xfixes_select_selection_input(m_connection, screen->root, m_selection,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    xcb_flush(m_connection);
    // Read after subscribing, so a change in between is reported, not lost.
    readOwner();
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11CompositorWatch::drainEvents);
    drainEvents();
}

X11CompositorWatch::~X11CompositorWatch()
{
    disconnectFromServer();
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

void X11CompositorWatch::drainEvents()
{
    // Reading the owner waits for a reply and may queue further reports.
    for (;;) {
        bool ownerChanged = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            if ((event->response_type & 0x7f) == m_firstXFixesEvent + XCB_XFIXES_SELECTION_NOTIFY)
                ownerChanged = true;
            std::free(event);
        }
        if (xcb_connection_has_error(m_connection)) {
            // The server went away: keep the last answer, stop listening.
            disconnectFromServer();
            return;
        }
        if (!ownerChanged)
            return;
        readOwner();
    }
}

void X11CompositorWatch::disconnectFromServer()
{
    delete m_notifier;
    m_notifier = nullptr;
    if (m_connection)
        xcb_disconnect(m_connection);
    m_connection = nullptr;
}

} // namespace velm
