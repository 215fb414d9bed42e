#include "platform/linux/X11GlobalKeyMonitor.h"

#include "platform/linux/X11KeyTable.h"

#include <QSocketNotifier>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace velm {
namespace {

void selectRawEvents(Display* display, bool on)
{
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    if (on) {
        XISetMask(bits, XI_RawKeyPress);
        XISetMask(bits, XI_RawKeyRelease);
        XISetMask(bits, XI_RawButtonPress);
        XISetMask(bits, XI_RawButtonRelease);
    }
    XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
    XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
    // Wait until the server has the selection: a key pressed through another
    // connection right after start() would otherwise be missed.
    XSync(display, False);
}

// X numbers buttons 1 left, 2 middle, 3 right, 4 to 7 scrolling, 8 and up extras.
std::optional<int> buttonNumberForX(int xButton)
{
    switch (xButton) {
    case 1: return 0;
    case 2: return 2;
    case 3: return 1;
    default: return xButton >= 8 ? std::optional(xButton - 5) : std::nullopt;
    }
}

} // namespace

X11GlobalKeyMonitor::X11GlobalKeyMonitor(const QString& displayName, QObject* parent)
    : GlobalKeyMonitor(parent), m_display(displayName)
{
}

bool X11GlobalKeyMonitor::connectOnce()
{
    if (m_connectTried)
        return m_notifier != nullptr;
    m_connectTried = true;
    if (!m_display.isOpen())
        return false;
    int event = 0, error = 0, major = 2, minor = 2;
    if (!XQueryExtension(m_display.get(), "XInputExtension", &m_xinputOpcode, &event, &error) ||
        XIQueryVersion(m_display.get(), &major, &minor) != Success) {
        m_xinputOpcode = -1;
        return false;
    }
    m_notifier = new QSocketNotifier(ConnectionNumber(m_display.get()), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11GlobalKeyMonitor::processPendingEvents);
    return true;
}

bool X11GlobalKeyMonitor::start()
{
    if (!connectOnce())
        return false;
    if (!m_running) {
        selectRawEvents(m_display.get(), true);
        // The round trip may have queued events the socket notifier will not announce.
        if (XEventsQueued(m_display.get(), QueuedAlready) > 0)
            QMetaObject::invokeMethod(this, &X11GlobalKeyMonitor::processPendingEvents, Qt::QueuedConnection);
    }
    m_running = true;
    return true;
}

void X11GlobalKeyMonitor::stop()
{
    if (m_running)
        selectRawEvents(m_display.get(), false);
    m_running = false;
}

quint64 X11GlobalKeyMonitor::currentModifierFlags()
{
    if (!m_display.isOpen())
        return 0;
    XkbStateRec state{};
    if (XkbGetState(m_display.get(), XkbUseCoreKbd, &state) != Success)
        return 0;
    quint64 flags = 0;
    if (state.mods & ControlMask)
        flags |= 0x40000;
    if (state.mods & ShiftMask)
        flags |= 0x20000;
    if (state.mods & Mod1Mask)
        flags |= 0x80000;
    if (state.mods & Mod4Mask)
        flags |= 0x100000;
    return flags;
}

void X11GlobalKeyMonitor::processPendingEvents()
{
    if (!m_notifier)
        return;
    Display* display = m_display.get();
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        XGenericEventCookie* cookie = &event.xcookie;
        if (cookie->type != GenericEvent || cookie->extension != m_xinputOpcode || !XGetEventData(display, cookie))
            continue;
        const auto* raw = static_cast<const XIRawEvent*>(cookie->data);
        const int type = cookie->evtype;
        const int detail = raw->detail;
        XFreeEventData(display, cookie);
        if (!m_running)
            continue;
        if (type == XI_RawKeyPress || type == XI_RawKeyRelease) {
            if (const auto virtualKey = virtualKeyForXKeycode(quint32(detail)))
                emit keyEvent(*virtualKey, type == XI_RawKeyPress);
        } else if (type == XI_RawButtonPress || type == XI_RawButtonRelease) {
            if (const auto button = buttonNumberForX(detail))
                emit buttonEvent(*button, type == XI_RawButtonPress);
        }
    }
}

} // namespace velm
