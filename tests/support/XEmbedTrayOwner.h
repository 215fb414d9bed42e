/*
 * Opens its own X connection, claims the tray selection for a 1x1 window and asks the server
 * whether the claim held. The selection goes when the connection closes. The constructor throws
 * nothing on failure, so callers learn the result from ownsTray().
 */
#pragma once

#include <QByteArray>
#include <QString>

#include <xcb/xcb.h>

#include <cstdlib>

namespace velm::test {

/// Stands in for a desktop panel with a system tray: owns the XEmbed tray
/// selection (_NET_SYSTEM_TRAY_S<screen>) on a display for its lifetime.
/// Qt then counts a tray as present; dock requests go unanswered.
class XEmbedTrayOwner {
public:
    explicit XEmbedTrayOwner(const QString& display)
    {
        int screenNumber = 0;
        // xcb_connect returns an object even when it fails, so the error check decides, and the
        // destructor disconnects in either case.
        m_connection = xcb_connect(display.toLocal8Bit().constData(), &screenNumber);
        if (xcb_connection_has_error(m_connection))
            return;
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        // Steps to the screen the display string names: ":5.1" gives 1, so one step and a
        // selection name ending in S1.
        for (int i = 0; i < screenNumber; ++i)
            xcb_screen_next(&screens);
        m_window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screens.data->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(screenNumber);
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(name.size()), name.constData()), nullptr);
        if (!atom)
            return;
        xcb_set_selection_owner(m_connection, m_window, atom->atom, XCB_CURRENT_TIME);
        // Setting an owner has no reply of its own, so reading it back is what proves the claim.
        xcb_get_selection_owner_reply_t* owner =
            xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, atom->atom), nullptr);
        m_owns = owner && owner->owner == m_window;
        std::free(owner);
        std::free(atom);
    }
    ~XEmbedTrayOwner() { xcb_disconnect(m_connection); }
    XEmbedTrayOwner(const XEmbedTrayOwner&) = delete;
    XEmbedTrayOwner& operator=(const XEmbedTrayOwner&) = delete;

    bool ownsTray() const { return m_owns; }

private:
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = 0;
    bool m_owns = false;
};

} // namespace velm::test
