#include "platform/linux/X11KeysReadProbe.h"

#include <QCoroTimer>
#include <QElapsedTimer>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

namespace velm {
namespace {

int ignoreKeysProbeErrors(Display*, XErrorEvent*)
{
    return 0;
}

bool answersPings(Display* display, Window window, Atom ping)
{
    Atom* protocols = nullptr;
    int count = 0;
    if (!XGetWMProtocols(display, window, &protocols, &count))
        return false;
    const bool answers = std::find(protocols, protocols + count, ping) != protocols + count;
    XFree(protocols);
    return answers;
}

/// The focus window or the nearest of its ancestors that answers pings; None
/// where none does.
Window pingableFocus(Display* display, Atom ping)
{
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    const Window root = DefaultRootWindow(display);
    for (Window window = focus; window != None && window != PointerRoot && window != root;) {
        if (answersPings(display, window, ping))
            return window;
        Window rootReturn = None, parent = None;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, window, &rootReturn, &parent, &children, &count))
            return None;
        if (children)
            XFree(children);
        window = parent;
    }
    return None;
}

} // namespace

X11KeysReadProbe::X11KeysReadProbe(const QString& displayName) : m_display(displayName) {}

QCoro::Task<bool> X11KeysReadProbe::untilRead(std::chrono::milliseconds timeout)
{
    Display* display = m_display.get();
    if (!display)
        co_return false;
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    const Window root = DefaultRootWindow(display);
    const unsigned long stamp = m_nextStamp++;

    const XErrorHandler previous = XSetErrorHandler(ignoreKeysProbeErrors);
    const Window target = pingableFocus(display, ping);
    if (target != None) {
        // The answer is sent to the root window for its substructure listeners.
        if (m_waiting++ == 0)
            XSelectInput(display, root, SubstructureNotifyMask);
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = target;
        event.xclient.message_type = protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(ping);
        event.xclient.data.l[1] = long(stamp);
        event.xclient.data.l[2] = long(target);
        XSendEvent(display, target, False, NoEventMask, &event);
    }
    XSync(display, False);
    XSetErrorHandler(previous);
    if (target == None)
        co_return false;

    const std::weak_ptr<char> alive = m_alive;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        while (!m_answered.contains(stamp) && XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == ClientMessage && event.xclient.message_type == protocols &&
                Atom(event.xclient.data.l[0]) == ping)
                m_answered.insert((unsigned long)event.xclient.data.l[1]);
        }
        if (m_answered.contains(stamp) || waited.elapsed() >= timeout.count())
            break;
        auto pause = QCoro::sleepFor(std::chrono::milliseconds(2));
        co_await pause;
        if (alive.expired())
            co_return false;
    }
    const bool answered = m_answered.remove(stamp);
    if (--m_waiting == 0) {
        XSelectInput(display, root, NoEventMask);
        // What came meanwhile (windows mapped and moved) is of no use here.
        XSync(display, True);
        m_answered.clear();
    }
    co_return answered;
}

} // namespace velm
