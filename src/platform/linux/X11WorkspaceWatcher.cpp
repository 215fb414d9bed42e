/*
 * Turns property changes on the root window into workspaceChanged(). The first start() connects
 * and hooks the connection's socket into the Qt event loop; from then on, start() and stop() just
 * switch the event selection, and processPendingEvents() runs whenever the socket has data.
 */
#include "platform/linux/X11WorkspaceWatcher.h"

#include <QSocketNotifier>

#include <X11/Xlib.h>

namespace velm {

X11WorkspaceWatcher::X11WorkspaceWatcher(const QString& displayName, QObject* parent)
    : WorkspaceChangeWatcher(parent), m_display(displayName)
{
}

bool X11WorkspaceWatcher::connectOnce()
{
    // Later calls repeat the first outcome, so a failed connection is not tried again and a second
    // notifier is never made.
    if (m_connectTried)
        return m_notifier != nullptr && m_currentDesktopAtom != 0;
    m_connectTried = true;
    if (!m_display.isOpen())
        return false;
    m_currentDesktopAtom = XInternAtom(m_display.get(), "_NET_CURRENT_DESKTOP", False);
    m_notifier = new QSocketNotifier(ConnectionNumber(m_display.get()), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11WorkspaceWatcher::processPendingEvents);
    return m_currentDesktopAtom != 0;
}

bool X11WorkspaceWatcher::start()
{
    if (!connectOnce())
        return false;
    if (!m_running) {
        XSelectInput(m_display.get(), DefaultRootWindow(m_display.get()), PropertyChangeMask);
        XSync(m_display.get(), False);
    }
    m_running = true;
    return true;
}

void X11WorkspaceWatcher::stop()
{
    if (m_running) {
        // The connection and notifier stay, so a later start() needs only to select the events
        // again.
        XSelectInput(m_display.get(), DefaultRootWindow(m_display.get()), NoEventMask);
        XSync(m_display.get(), False);
    }
    m_running = false;
}

void X11WorkspaceWatcher::processPendingEvents()
{
    if (!m_notifier)
        return;
    Display* display = m_display.get();
    bool changed = false;
    // Drains the whole queue: events Xlib has already read from the socket would not wake the
    // notifier again.
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == PropertyNotify && event.xproperty.atom == m_currentDesktopAtom)
            changed = true;
    }
    // Several writes read in one go are one switch.
    if (changed && m_running)
        emit workspaceChanged();
}

} // namespace velm
