#include "platform/linux/X11Display.h"

#include <X11/Xlib.h>

namespace velm {

X11Display::X11Display(const QString& displayName)
{
    const QByteArray name = displayName.toLocal8Bit();
    m_display = XOpenDisplay(name.isEmpty() ? nullptr : name.constData());
}

X11Display::~X11Display()
{
    if (m_display)
        XCloseDisplay(m_display);
}

} // namespace velm
