#include "platform/linux/X11KeyStateReader.h"

#include "platform/linux/X11Display.h"
#include "platform/linux/X11KeyTable.h"

#include <X11/Xlib.h>

namespace velm {

X11KeyStateReader::X11KeyStateReader(const QString& displayName)
    : m_display(std::make_unique<X11Display>(displayName))
{
}

X11KeyStateReader::~X11KeyStateReader() = default;

QSet<int> X11KeyStateReader::keysDown(const QSet<int>& keyCodes)
{
    QSet<int> down;
    if (!m_display->isOpen() || keyCodes.isEmpty())
        return down;
    char keys[32] = {};
    XQueryKeymap(m_display->get(), keys);
    for (const int code : keyCodes) {
        if (code < 0 || code > 0xFFFF)
            continue;
        const auto keycode = xKeycodeForVirtualKey(quint16(code));
        if (!keycode)
            continue; // no key of the server (fn)
        if (keys[*keycode / 8] & (1 << (*keycode % 8)))
            down.insert(code);
    }
    return down;
}

} // namespace velm
