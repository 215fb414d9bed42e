#include "platform/linux/X11KeyboardHandOff.h"

#include "util/Logger.h"

#include <QSocketNotifier>

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace velm {
namespace {

int recordedError = 0;

int recordError(Display*, XErrorEvent* event)
{
    recordedError = event->error_code;
    return 0;
}

/// The answering keys count with Caps Lock or Num Lock on as well.
constexpr unsigned kLockCombinations[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

} // namespace

X11KeyboardHandOff::X11KeyboardHandOff(const QString& displayName, QObject* parent)
    : QObject(parent), m_display(displayName)
{
}

X11KeyboardHandOff::~X11KeyboardHandOff()
{
    disarm();
}

std::vector<unsigned> X11KeyboardHandOff::answerKeycodes()
{
    std::vector<unsigned> codes;
    for (const KeySym symbol : {KeySym(XK_space), KeySym(XK_Return), KeySym(XK_KP_Enter)}) {
        if (const KeyCode code = XKeysymToKeycode(m_display.get(), symbol); code != 0)
            codes.push_back(code);
    }
    return codes;
}

bool X11KeyboardHandOff::arm(const QList<quint64>& windows, std::function<void(quint64 time)> pressed)
{
    disarm();
    Display* display = m_display.get();
    if (!display || windows.isEmpty() || windows.contains(0))
        return false;
    if (!m_notifier) {
        m_notifier = new QSocketNotifier(ConnectionNumber(display), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &X11KeyboardHandOff::processPendingEvents);
    }
    XSync(display, False);
    const XErrorHandler previous = XSetErrorHandler(recordError);
    recordedError = 0;
    const std::vector<unsigned> codes = answerKeycodes();
    for (const quint64 window : windows)
        for (const unsigned code : codes)
            for (const unsigned modifiers : kLockCombinations)
                XGrabKey(display, int(code), modifiers, Window(window), False, GrabModeAsync, GrabModeSync);
    XSync(display, False);
    XSetErrorHandler(previous);
    m_windows = windows;
    m_grabbed = codes;
    if (recordedError != 0) {
        // Another program holds one of the keys there, or the window went:
        // the keys then go their usual way.
        logMessage(QStringLiteral("The answering keys could not be held on the panel (X error %1)").arg(recordedError));
        disarm();
        return false;
    }
    m_pressed = std::move(pressed);
    readQueuedLater();
    return true;
}

void X11KeyboardHandOff::disarm()
{
    Display* display = !m_windows.isEmpty() ? m_display.get() : nullptr;
    if (!display) {
        m_pressed = nullptr;
        return;
    }
    // What the server sent before this call is read first.
    XSync(display, False);
    processPendingEvents();
    m_pressed = nullptr;
    XSync(display, False);
    const XErrorHandler previous = XSetErrorHandler(recordError);
    for (const quint64 window : m_windows)
        for (const unsigned code : m_grabbed)
            for (const unsigned modifiers : kLockCombinations)
                XUngrabKey(display, int(code), modifiers, Window(window));
    // A press that came before the grab went is still held: it goes on.
    XAllowEvents(display, ReplayKeyboard, CurrentTime);
    XSync(display, False);
    XSetErrorHandler(previous);
    m_grabbed.clear();
    m_windows.clear();
    m_holding = false;
    readQueuedLater();
}

void X11KeyboardHandOff::readQueuedLater()
{
    // A round trip may have read events off the socket into Xlib's queue,
    // which no notifier then announces.
    if (XEventsQueued(m_display.get(), QueuedAlready) > 0)
        QMetaObject::invokeMethod(this, &X11KeyboardHandOff::processPendingEvents, Qt::QueuedConnection);
}

void X11KeyboardHandOff::handTo(quint64 target, quint64 time)
{
    Display* display = m_display.get();
    if (!m_holding || !display)
        return;
    m_holding = false;
    const XErrorHandler previous = XSetErrorHandler(recordError);
    recordedError = 0;
    // The focus first, then the grab's end: the server sends what it queued
    // meanwhile to the new focus, in the order the user typed it.
    XSetInputFocus(display, Window(target), RevertToPointerRoot, Time(time));
    XUngrabKeyboard(display, CurrentTime);
    // The window manager is told too, so that it raises the window and
    // names it the active one.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = Window(target);
    event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;
    event.xclient.data.l[1] = long(time);
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(display, False);
    XSetErrorHandler(previous);
    if (recordedError != 0)
        logMessage(QStringLiteral("The keyboard could not be handed back (X error %1)").arg(recordedError));
}

void X11KeyboardHandOff::take(quint64)
{
    Display* display = m_display.get();
    if (!m_holding || !display)
        return;
    m_holding = false;
    // The grab ends at once, not at the key's release: a key typed before
    // that goes where the focus is, as the user meant it.
    XUngrabKeyboard(display, CurrentTime);
    XFlush(display);
}

void X11KeyboardHandOff::letThrough(quint64 time)
{
    Display* display = m_display.get();
    if (!m_holding || !display)
        return;
    m_holding = false;
    XAllowEvents(display, ReplayKeyboard, Time(time));
    XFlush(display);
}

void X11KeyboardHandOff::processPendingEvents()
{
    Display* display = m_display.get();
    if (!display || m_reading)
        return;
    m_reading = true;
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != KeyPress)
            continue;
        const quint64 time = event.xkey.time;
        m_holding = true;
        if (m_pressed && m_windows.contains(quint64(event.xkey.window)) &&
            (event.xkey.state & ~(LockMask | Mod2Mask)) == 0) {
            // A copy: the handler may disarm, which drops the one kept here.
            const std::function<void(quint64)> pressed = m_pressed;
            pressed(time);
        }
        // Undecided, or for a grab that has gone: never left frozen.
        letThrough(time);
    }
    m_reading = false;
}

} // namespace velm
