/*
 * Sends the window manager a client message that asks it to bring an application's window to the
 * front, and flushes it at once. Success means only that the request was sent: the window manager
 * decides whether to follow it.
 */
#include "platform/linux/X11ApplicationActivation.h"

#include "util/Logger.h"

#include <X11/Xlib.h>

namespace velm {

X11ApplicationActivation::X11ApplicationActivation(const QString& displayName) : m_display(displayName) {}

bool X11ApplicationActivation::activate(const RunningApplication& application)
{
    if (!m_display.isOpen() || application.windowIdentifier == 0) {
        logMessage(QStringLiteral("[AgentFocusRestore] No X11 window to activate for \"%1\"; skipped")
                       .arg(application.localizedName));
        return false;
    }
    Display* display = m_display.get();
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = Window(application.windowIdentifier);
    // Creates the atom if it does not exist yet, so the message can be built even when no window
    // manager has used the name.
    event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    // Source 2 (a pager acting for the user): window managers do not hold it
    // back as focus stealing.
    event.xclient.data.l[0] = 2;
    event.xclient.data.l[1] = CurrentTime;
    // The message goes to the root window with the two substructure masks, because that is where a
    // window manager listens for such requests.
    const Status sent = XSendEvent(display, DefaultRootWindow(display), False,
                                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
    // Nothing here waits for a reply, so without the flush the request could stay in Xlib's output
    // buffer.
    XFlush(display);
    if (sent == 0) {
        logErrorMessage("[AgentFocusRestore] The activation request could not be sent");
        return false;
    }
    return true;
}

} // namespace velm
