/*
 * Grabs key combinations on the root window and turns their X events into pressed and released
 * signals. A grab is registered with the server in four lock-key variants and remembered in
 * m_grabs, against which processPendingEvents matches each press; m_held links a release to its
 * press. Calls that wait for the server may pull key events into Xlib's queue, where the socket
 * notifier no longer sees them, so these paths end by scheduling a drain.
 */
#include "platform/linux/X11GlobalHotKeys.h"

#include "platform/linux/X11KeyTable.h"
#include "util/Logger.h"

#include <QMetaObject>
#include <QSocketNotifier>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>

namespace velm {
namespace {

// Set by the error handler while a grab is checked; the main thread is the only user.
bool g_grabFailed = false;

// Counts a combination held by another client and a value the server rejects as a failed grab;
// other errors are swallowed without failing it.
int recordGrabError(Display*, XErrorEvent* event)
{
    if (event->error_code == BadAccess || event->error_code == BadValue)
        g_grabFailed = true;
    return 0;
}

void logKeyEvent(const char* kind, unsigned keycode, unsigned state, const char* outcome)
{
    // Key codes and modifier masks only: never what the key would type.
    logDebug("[X11GlobalHotKeys] key", kind, "keycode", keycode, "state", state, outcome);
}

} // namespace

// Translates by testing single bits, so flags without a counterpart are dropped. 4608, which is
// 4096 plus 512, gives ControlMask | ShiftMask, or 5.
unsigned xModifiersForCarbon(int carbonModifiers)
{
    unsigned mask = 0;
    if (carbonModifiers & 4096)
        mask |= ControlMask;
    if (carbonModifiers & 512)
        mask |= ShiftMask;
    if (carbonModifiers & 2048)
        mask |= Mod1Mask;
    if (carbonModifiers & 256)
        mask |= Mod4Mask;
    return mask;
}

int carbonModifiersForX(unsigned xModifiers)
{
    int carbon = 0;
    if (xModifiers & ControlMask)
        carbon |= 4096;
    if (xModifiers & ShiftMask)
        carbon |= 512;
    if (xModifiers & Mod1Mask)
        carbon |= 2048;
    if (xModifiers & Mod4Mask)
        carbon |= 256;
    return carbon;
}

X11GlobalHotKeys::X11GlobalHotKeys(const QString& displayName, QObject* parent)
    : GlobalHotKeys(parent), m_display(displayName)
{
    if (!m_display.isOpen())
        return;
    Bool supported = False;
    // With detectable auto-repeat a held key sends repeated presses and one release at the end,
    // instead of a release before every repeat. The release signal relies on this to mean that the
    // key really went up.
    XkbSetDetectableAutoRepeat(m_display.get(), True, &supported);
    m_notifier = new QSocketNotifier(ConnectionNumber(m_display.get()), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11GlobalHotKeys::processPendingEvents);
    scheduleQueuedEvents(); // XkbSetDetectableAutoRepeat is a round trip
}

X11GlobalHotKeys::~X11GlobalHotKeys()
{
    // Makes scheduleQueuedEvents return early while the ungrabbing below runs.
    m_drainScheduled = true; // nobody is left to hear the keys still queued
    for (const Grab& grab : std::as_const(m_grabs))
        ungrabX(grab);
    if (m_display.isOpen())
        XSync(m_display.get(), False);
}

// X matches the modifiers of a grab exactly, so Caps Lock or Num Lock would otherwise disable a
// hot key. For a mask of 5 with Num Lock on Mod2, the grabs use 5, 7, 21 and 23.
QList<unsigned> X11GlobalHotKeys::lockVariants()
{
    unsigned numLock = XkbKeysymToModifiers(m_display.get(), XK_Num_Lock);
    if (numLock == 0)
        numLock = Mod2Mask;
    scheduleQueuedEvents(); // the keyboard map may have been fetched with a round trip
    return {0, LockMask, numLock, LockMask | numLock};
}

void X11GlobalHotKeys::scheduleQueuedEvents()
{
    // QueuedAlready looks only at events Xlib has read and does no input or output. The flag keeps
    // several calls in one turn down to a single drain.
    if (!m_display.isOpen() || m_drainScheduled || XEventsQueued(m_display.get(), QueuedAlready) == 0)
        return;
    // On the next turn of the event loop, never here: grab() and ungrab() are
    // called from signal handlers and from loops over the caller's hot keys, and
    // a press emitted in the middle of those would run callbacks against a
    // half-updated state.
    m_drainScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before draining, so that a grab or ungrab made from a signal handler can
            // schedule another turn.
            m_drainScheduled = false;
            processPendingEvents();
        },
        Qt::QueuedConnection);
}

// Remembers that the grabs of the held key changed while it was down, so that the next press with
// this keycode is taken as new and not as auto-repeat.
void X11GlobalHotKeys::grabChanged(unsigned keycode)
{
    if (m_held && m_held->keycode == keycode)
        m_heldAcrossGrabChange = true;
}

bool X11GlobalHotKeys::grab(quint16 virtualKeyCode, int carbonModifiers, QString* error)
{
    const auto keycode = xKeycodeForVirtualKey(virtualKeyCode);
    if (!m_display.isOpen() || !keycode) {
        if (error)
            *error =
                m_display.isOpen() ? QStringLiteral("no such key on this keyboard") : QStringLiteral("no X display");
        return false;
    }
    Display* display = m_display.get();
    const Grab grab{virtualKeyCode, carbonModifiers, *keycode, xModifiersForCarbon(carbonModifiers)};
    // Delivers errors of earlier requests to the handler still installed, so that they are not
    // taken for a failure of this grab.
    XSync(display, False);
    g_grabFailed = false;
    XErrorHandler previous = XSetErrorHandler(recordGrabError);
    for (unsigned variant : lockVariants())
        XGrabKey(display, int(grab.keycode), grab.xModifiers | variant, DefaultRootWindow(display), True, GrabModeAsync,
                 GrabModeAsync);
    // Grab requests have no reply; only this round trip ensures that their errors have reached
    // recordGrabError before the flag is read.
    XSync(display, False);
    XSetErrorHandler(previous);
    grabChanged(grab.keycode);
    if (g_grabFailed) {
        // Some of the variants may have been granted even though another was refused, so all four
        // are released and the combination is not left half taken.
        ungrabX(grab);
        XSync(display, False);
        scheduleQueuedEvents();
        if (error)
            *error = QStringLiteral("the key combination is taken by another program");
        return false;
    }
    m_grabs.append(grab);
    scheduleQueuedEvents();
    return true;
}

void X11GlobalHotKeys::ungrabX(const Grab& grab)
{
    Display* display = m_display.get();
    for (unsigned variant : lockVariants())
        XUngrabKey(display, int(grab.keycode), grab.xModifiers | variant, DefaultRootWindow(display));
}

HotKeyTrigger X11GlobalHotKeys::trigger(quint16 virtualKeyCode, int carbonModifiers) const
{
    const bool grabbed = std::any_of(m_grabs.begin(), m_grabs.end(), [&](const Grab& grab) {
        return grab.virtualKeyCode == virtualKeyCode && grab.carbonModifiers == carbonModifiers;
    });
    return {grabbed && m_reachesEveryWindow, {}};
}

void X11GlobalHotKeys::ungrab(quint16 virtualKeyCode, int carbonModifiers)
{
    // Runs from the end so that removing an entry does not shift those still to be visited;
    // duplicates of the combination are removed too.
    for (qsizetype index = m_grabs.size() - 1; index >= 0; --index) {
        const Grab& grab = m_grabs.at(index);
        if (grab.virtualKeyCode != virtualKeyCode || grab.carbonModifiers != carbonModifiers)
            continue;
        ungrabX(grab);
        grabChanged(grab.keycode);
        m_grabs.removeAt(index);
    }
    if (m_display.isOpen()) {
        XFlush(m_display.get()); // reads whatever the server sent meanwhile
        scheduleQueuedEvents();
    }
}

void X11GlobalHotKeys::processPendingEvents()
{
    if (!m_display.isOpen())
        return;
    Display* display = m_display.get();
    // Leaves out the lock keys when comparing: a state of 21, Control and Shift with Num Lock on
    // Mod2, is reduced to 5 and matches a grab with that mask.
    const unsigned relevant = ControlMask | ShiftMask | Mod1Mask | Mod4Mask;
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == KeyPress) {
            std::optional<Grab> pressed;
            const char* outcome = "skipped"; // no grab of ours has this key and these modifiers
            for (const Grab& grab : std::as_const(m_grabs)) {
                if (grab.keycode != event.xkey.keycode || (event.xkey.state & relevant) != grab.xModifiers)
                    continue;
                if (m_held && m_held->keycode == grab.keycode && !m_heldAcrossGrabChange) {
                    outcome = "held"; // auto-repeat of the held key
                } else {
                    outcome = "matched";
                    pressed = grab;
                }
                break;
            }
            logKeyEvent("press", event.xkey.keycode, event.xkey.state, outcome);
            if (pressed) {
                // State is updated before the signal, so a handler that calls grab or ungrab finds
                // the key already held.
                m_held = pressed;
                m_heldAcrossGrabChange = false;
                emit hotKeyPressed(pressed->virtualKeyCode, pressed->carbonModifiers);
            }
        } else if (event.type == KeyRelease) {
            // Compares the keycode alone, since the modifiers may be let go before the key and the
            // release would then carry another state.
            if (!m_held || m_held->keycode != event.xkey.keycode) {
                logKeyEvent("release", event.xkey.keycode, event.xkey.state, "skipped");
                continue;
            }
            // Copied because m_held is cleared before the signal is emitted.
            const Grab released = *m_held;
            m_held.reset();
            m_heldAcrossGrabChange = false;
            logKeyEvent("release", event.xkey.keycode, event.xkey.state, "matched");
            emit hotKeyReleased(released.virtualKeyCode, released.carbonModifiers);
        }
    }
}

} // namespace velm
