#include "platform/linux/X11KeyboardFocusPresence.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <vector>

namespace velm {
namespace {

/// The 32-bit values of a property; none when the window does not carry it.
std::optional<std::vector<unsigned long>> longsProperty(Display* display, Window window, const char* name, Atom type)
{
    const Atom property = XInternAtom(display, name, True);
    if (property == None)
        return std::nullopt;
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 64, False, type, &actualType, &format, &count, &remaining,
                           &data) != Success)
        return std::nullopt;
    std::optional<std::vector<unsigned long>> values;
    if (actualType == type && format == 32) {
        const auto* longs = reinterpret_cast<const unsigned long*>(data);
        values = std::vector<unsigned long>(longs, longs + count);
    }
    if (data)
        XFree(data);
    return values;
}

bool isDesktopWindow(Display* display, Window window)
{
    const Atom desktop = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DESKTOP", True);
    if (desktop == None)
        return false;
    const auto types = longsProperty(display, window, "_NET_WM_WINDOW_TYPE", XA_ATOM);
    if (!types)
        return false;
    for (unsigned long type : *types)
        if (Atom(type) == desktop)
            return true;
    return false;
}

/// Ignores the BadWindow of a window that went away between two requests.
int ignoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

} // namespace

X11KeyboardFocusPresence::X11KeyboardFocusPresence(const QString& displayName) : m_display(displayName) {}

std::optional<bool> X11KeyboardFocusPresence::anyWindowFocused() const
{
    Display* display = m_display.get();
    if (!display)
        return std::nullopt;
    const Window root = DefaultRootWindow(display);
    XErrorHandler previous = XSetErrorHandler(ignoreErrors);
    std::optional<bool> focused;
    if (const auto active = longsProperty(display, root, "_NET_ACTIVE_WINDOW", XA_WINDOW); active) {
        const Window window = active->empty() ? None : Window(active->front());
        focused = window != None && window != root && !isDesktopWindow(display, window);
    } else {
        Window window = None;
        int revert = 0;
        XGetInputFocus(display, &window, &revert);
        // PointerRoot: keys go to whatever window is under the pointer.
        if (window != PointerRoot)
            focused = window != None && window != root && !isDesktopWindow(display, window);
    }
    XSync(display, False);
    XSetErrorHandler(previous);
    return focused;
}

} // namespace velm
