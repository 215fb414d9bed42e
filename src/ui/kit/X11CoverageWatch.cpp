#include "ui/kit/X11CoverageWatch.h"

#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <cstdlib>

namespace velm {

X11CoverageWatch::X11CoverageWatch(QObject* parent) : CoverageWatch(parent)
{
    m_connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(m_connection)) {
        disconnectFromServer();
        return;
    }
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11CoverageWatch::drainEvents);
}

X11CoverageWatch::~X11CoverageWatch()
{
    disconnectFromServer();
}

void X11CoverageWatch::follow(quintptr id)
{
    if (!m_connection || !id || m_covered.contains(id))
        return;
    m_covered.insert(id, false);
    // Event masks are kept per client: this selects for this connection only.
    const quint32 mask = XCB_EVENT_MASK_VISIBILITY_CHANGE;
    xcb_change_window_attributes(m_connection, xcb_window_t(id), XCB_CW_EVENT_MASK, &mask);
    xcb_flush(m_connection);
}

void X11CoverageWatch::forget(quintptr id)
{
    if (!m_covered.remove(id) || !m_connection)
        return;
    const quint32 none = XCB_EVENT_MASK_NO_EVENT;
    xcb_change_window_attributes(m_connection, xcb_window_t(id), XCB_CW_EVENT_MASK, &none);
    xcb_flush(m_connection);
}

void X11CoverageWatch::drainEvents()
{
    QList<quintptr> changed;
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        // Errors (a window destroyed before the request reached the server) are dropped.
        if ((event->response_type & 0x7f) == XCB_VISIBILITY_NOTIFY) {
            const auto* visibility = reinterpret_cast<const xcb_visibility_notify_event_t*>(event);
            const quintptr id = visibility->window;
            const bool covered = visibility->state == XCB_VISIBILITY_FULLY_OBSCURED;
            auto it = m_covered.find(id);
            if (it != m_covered.end() && *it != covered) {
                *it = covered;
                if (!changed.contains(id))
                    changed.append(id);
            }
        }
        std::free(event);
    }
    if (xcb_connection_has_error(m_connection)) {
        // The server went away: nothing counts as covered any more.
        for (auto it = m_covered.begin(); it != m_covered.end(); ++it) {
            if (*it && !changed.contains(it.key()))
                changed.append(it.key());
            *it = false;
        }
        disconnectFromServer();
    }
    for (quintptr id : changed)
        emit this->changed(id);
}

void X11CoverageWatch::disconnectFromServer()
{
    delete m_notifier;
    m_notifier = nullptr;
    if (m_connection)
        xcb_disconnect(m_connection);
    m_connection = nullptr;
}

} // namespace velm
