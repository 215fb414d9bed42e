/*
 * Looks for a compositing manager over Qt's own X connection: first the selection's atom, then its
 * owner, each a blocking round trip.
 */
#include "platform/linux/X11WindowCompositing.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

namespace velm {

bool X11WindowCompositing::isComposited() const
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return true;
    static constexpr char kSelection[] = "_NET_WM_CM_S0";
    // The 1 asks for an existing atom without creating it, so a missing one comes back as
    // XCB_ATOM_NONE. The length, 13, leaves out the terminating null.
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof(kSelection) - 1, kSelection), nullptr);
    if (!atom)
        return false;
    const xcb_atom_t name = atom->atom;
    // The reply is the caller's to free, hence the copy of the atom taken first.
    std::free(atom);
    if (name == XCB_ATOM_NONE)
        return false; // nobody ever claimed it
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, name), nullptr);
    if (!owner)
        return false;
    const bool owned = owner->owner != XCB_NONE;
    std::free(owner);
    return owned;
}

} // namespace velm
