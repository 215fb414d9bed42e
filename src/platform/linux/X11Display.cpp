#include "platform/linux/X11Display.h"

#include <X11/Xlib.h>

namespace velm {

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
