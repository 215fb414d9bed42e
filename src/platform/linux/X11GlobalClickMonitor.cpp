/*
 * Reports left and right presses anywhere on the desktop as points in the toolkit's coordinates.
 * The first start connects and hooks the socket to the event loop; from then on
 * processPendingEvents drains the connection, while start and stop only switch the selection of
 * raw presses on the root window.
 */
#include "platform/linux/X11GlobalClickMonitor.h"

#include <QGuiApplication>
#include <QSocketNotifier>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <cmath>

namespace velm {
namespace {

void selectRawPresses(Display* display, bool on)
{
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    if (on)
        XISetMask(bits, XI_RawButtonPress);
    // Selecting with an all-zero mask is how XInput2 ends a selection, so stopping uses the same
    // call with no bit set.
    XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
    XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
    // A press made through another connection right after start() is then seen.
    XSync(display, False);
}

} // namespace

X11GlobalClickMonitor::X11GlobalClickMonitor(const QString& displayName, QObject* parent)
    : GlobalClickMonitor(parent), m_display(displayName)
{
}

// Sets things up at most once: the notifier doubles as the sign of success, and a failed attempt
// is not repeated by later starts.
bool X11GlobalClickMonitor::connectOnce()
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
    connect(m_notifier, &QSocketNotifier::activated, this, &X11GlobalClickMonitor::processPendingEvents);
    return true;
}

bool X11GlobalClickMonitor::start()
{
    if (!connectOnce())
        return false;
    if (!m_running)
        selectRawPresses(m_display.get(), true);
    m_running = true;
    return true;
}

void X11GlobalClickMonitor::stop()
{
    if (m_running)
        selectRawPresses(m_display.get(), false);
    m_running = false;
}

void X11GlobalClickMonitor::processPendingEvents()
{
    if (!m_notifier)
        return;
    Display* display = m_display.get();
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        XGenericEventCookie* cookie = &event.xcookie;
        // XGetEventData comes last, so it is called only for XInput2 events; once it succeeds the
        // data must be freed, which is why type and detail are copied out first.
        if (cookie->type != GenericEvent || cookie->extension != m_xinputOpcode || !XGetEventData(display, cookie))
            continue;
        const int type = cookie->evtype;
        const int detail = static_cast<const XIRawEvent*>(cookie->data)->detail;
        XFreeEventData(display, cookie);
        // X numbers the left button 1 and the right button 3.
        if (!m_running || type != XI_RawButtonPress || (detail != 1 && detail != 3))
            continue;
        // Raw events carry no position: the pointer's, read now, stands for it.
        Window root = 0, child = 0;
        int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
        unsigned int buttons = 0;
        if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &windowX, &windowY,
                           &buttons))
            continue;
        // The toolkit's global coordinates are device pixels divided by its scale.
        const qreal scale = qApp ? qApp->devicePixelRatio() : 1.0;
        // At scale 2 a root x of 301 becomes 150.5 and is rounded to 151.
        emit pressed(QPoint(int(std::lround(rootX / scale)), int(std::lround(rootY / scale))));
    }
}

} // namespace velm
