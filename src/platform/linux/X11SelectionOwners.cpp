/*
 * Asks the server anew at each call which window owns PRIMARY or CLIPBOARD.
 */
#include "platform/linux/X11SelectionOwners.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace velm {

X11SelectionOwners::X11SelectionOwners(const QString& displayName) : m_display(displayName) {}

std::optional<quint64> X11SelectionOwners::owner(bool primary)
{
    if (!m_display.isOpen())
        return std::nullopt;
    Display* display = m_display.get();
    const Atom selection = primary ? XA_PRIMARY : XInternAtom(display, "CLIPBOARD", False);
    // An unowned selection gives 0 (None), which callers can tell from nullopt, the answer without
    // a connection.
    return quint64(XGetSelectionOwner(display, selection));
}

} // namespace velm
