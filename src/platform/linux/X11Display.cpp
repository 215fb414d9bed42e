/*
 * Opens an Xlib connection on first use and closes it with its owner, and lets one process-wide
 * callback run when a connection breaks, before the replaced handler gets its turn.
 */
#include "platform/linux/X11Display.h"

#include <X11/Xlib.h>

#include <atomic>

namespace velm {

namespace {

std::atomic<X11Display::ConnectionLostHandler> g_connectionLost{nullptr};
XIOErrorHandler g_xlibHandler = nullptr; ///< The one ours replaced (the toolkit's).

int onConnectionLost(Display* display)
{
    if (const auto handler = g_connectionLost.load())
        handler();
    return g_xlibHandler ? g_xlibHandler(display) : 0;
}

} // namespace

X11Display::ConnectionLostHandler X11Display::setConnectionLostHandler(ConnectionLostHandler handler)
{
    const ConnectionLostHandler previous = g_connectionLost.exchange(handler);
    // The Xlib handler changes only between "none" and "some". Swapping one callback for another
    // must not install it again, or g_xlibHandler would point at onConnectionLost itself, which
    // would then call itself without end.
    if (handler && !previous) {
        g_xlibHandler = XSetIOErrorHandler(&onConnectionLost);
    } else if (!handler && previous) {
        XSetIOErrorHandler(g_xlibHandler);
        g_xlibHandler = nullptr;
    }
    return previous;
}

X11Display::X11Display(const QString& displayName) : m_name(displayName.toLocal8Bit()) {}

X11Display::~X11Display()
{
    if (m_display)
        XCloseDisplay(m_display);
}

Display* X11Display::get() const
{
    if (!m_openTried) {
        m_openTried = true;
        m_display = XOpenDisplay(m_name.isEmpty() ? nullptr : m_name.constData());
    }
    return m_display;
}

} // namespace velm
