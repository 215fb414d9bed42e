/*
 * Asks the X server for the pointer's position and left button, one XQueryPointer call per query,
 * over a connection this object owns.
 */
#include "platform/linux/X11PointerQuery.h"

#include "platform/linux/X11Display.h"

#include <QString>

#include <X11/Xlib.h>

namespace velm {

X11PointerQuery::X11PointerQuery(const QString& displayName)
    : m_display(std::make_unique<X11Display>(displayName))
{
}

// Defined here, where X11Display is complete: unique_ptr needs the full type to delete it.
X11PointerQuery::~X11PointerQuery() = default;

std::optional<PointerQuery::State> X11PointerQuery::query()
{
    if (!m_display->isOpen())
        return std::nullopt;
    Display* display = m_display->get();
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &windowX, &windowY,
                       &mask))
        return std::nullopt; // the pointer is on another screen of the display
    // The mask also carries modifiers and other buttons, so button 1 held together with Shift
    // still gives true.
    return State{QPoint(rootX, rootY), (mask & Button1Mask) != 0};
}

} // namespace velm
