/*
 * Reads the user's idle time from the X server, after finding out once whether the extension is
 * there.
 */
#include "platform/linux/X11UserActivity.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace velm {

X11UserActivity::X11UserActivity(const QString& displayName) : m_display(displayName) {}

std::optional<std::chrono::milliseconds> X11UserActivity::timeSinceLastInput()
{
    // A negative answer is kept too: a display not open at the first call is not asked again.
    if (!m_hasExtension) {
        int eventBase = 0, errorBase = 0;
        m_hasExtension = m_display.isOpen() && XScreenSaverQueryExtension(m_display.get(), &eventBase, &errorBase);
    }
    if (!*m_hasExtension)
        return std::nullopt;
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    if (!info)
        return std::nullopt;
    std::optional<std::chrono::milliseconds> idle;
    // The server counts in milliseconds, so 1500 is 1.5 s; a failed query leaves idle empty.
    if (XScreenSaverQueryInfo(m_display.get(), DefaultRootWindow(m_display.get()), info))
        idle = std::chrono::milliseconds(info->idle);
    XFree(info);
    return idle;
}

} // namespace velm
