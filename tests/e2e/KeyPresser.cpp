/*
 * Sends synthetic key, button and pointer events to an X server through XTest, over one connection
 * opened in the constructor. Keys pass through sendKeys(), which turns keysym names into keycodes,
 * and each event is followed by sync(), which waits for the server and notes the time. If the
 * display cannot be opened or lacks XTest, m_display stays null and sendKeys() and the pointer
 * calls return false. The grab check swaps Xlib's error handler, which is shared by the whole
 * process, so no other thread should use Xlib during it.
 */
#include "KeyPresser.h"

#include "SpeechEndpoint.h"

#include <QHash>

// Xlib last: its macros (Status, Bool) clash with Qt's headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace velm::test {

KeyPresser::KeyPresser(const QString& display)
{
    m_display = XOpenDisplay(display.toLocal8Bit().constData());
    int event = 0, error = 0, major = 0, minor = 0;
    // XTest is an extension the server may lack. Dropping the connection here lets a single null
    // check stand for both kinds of failure.
    if (m_display && !XTestQueryExtension(m_display, &event, &error, &major, &minor)) {
        XCloseDisplay(m_display);
        m_display = nullptr;
    }
}

KeyPresser::~KeyPresser()
{
    if (!m_display)
        return;
    // Keys pressed through XTest stay down on the server after the client has gone, so held ones
    // are let go while the connection is still open.
    release();
    XCloseDisplay(m_display);
}

bool KeyPresser::press(const QStringList& keys)
{
    if (!sendKeys(keys, true))
        return false;
    // Control_L, Alt_L, space go down in that order and come up as space, Alt_L, Control_L, so the
    // modifiers cover the last key for its whole press.
    QStringList reversed(keys.rbegin(), keys.rend());
    return sendKeys(reversed, false);
}

bool KeyPresser::hold(const QStringList& keys)
{
    if (!sendKeys(keys, true))
        return false;
    m_held = keys;
    return true;
}

void KeyPresser::release()
{
    // With nothing held the list is empty and no event is sent, so a second call, or the
    // destructor's after a release(), does nothing.
    QStringList reversed(m_held.rbegin(), m_held.rend());
    m_held.clear();
    sendKeys(reversed, false);
}

bool KeyPresser::type(const QString& text)
{
    // The punctuation of file paths and addresses, by keysym name (a US layout).
    static const QHash<QChar, QStringList> punctuation{
        {QLatin1Char(' '), {QStringLiteral("space")}},
        {QLatin1Char('/'), {QStringLiteral("slash")}},
        {QLatin1Char('.'), {QStringLiteral("period")}},
        {QLatin1Char(','), {QStringLiteral("comma")}},
        {QLatin1Char('-'), {QStringLiteral("minus")}},
        {QLatin1Char('_'), {QStringLiteral("Shift_L"), QStringLiteral("minus")}},
        {QLatin1Char(':'), {QStringLiteral("Shift_L"), QStringLiteral("semicolon")}},
        {QLatin1Char('>'), {QStringLiteral("Shift_L"), QStringLiteral("period")}},
        {QLatin1Char('<'), {QStringLiteral("Shift_L"), QStringLiteral("comma")}},
    };
    for (const QChar character : text) {
        QStringList keys = punctuation.value(character);
        if (keys.isEmpty()) {
            // Letters and digits are their own keysym names. A capital becomes Shift with the
            // small letter: "A" gives Shift_L, a. A character without a usable keysym name makes
            // press() fail, and typing stops there with the earlier ones already sent.
            const QString name(character);
            keys = character.isUpper() ? QStringList{QStringLiteral("Shift_L"), name.toLower()} : QStringList{name};
        }
        if (!press(keys))
            return false;
    }
    return true;
}

bool KeyPresser::click(const QPoint& screenPoint)
{
    if (!m_display)
        return false;
    XTestFakeMotionEvent(m_display, DefaultScreen(m_display), screenPoint.x(), screenPoint.y(), CurrentTime);
    // The pointer has to be in place before the button goes down, or the press would land where it
    // was before.
    sync();
    XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
    sync();
    XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
    sync();
    return true;
}

bool KeyPresser::moveTo(const QPoint& screenPoint)
{
    if (!m_display)
        return false;
    XTestFakeMotionEvent(m_display, DefaultScreen(m_display), screenPoint.x(), screenPoint.y(), CurrentTime);
    sync();
    return true;
}

bool KeyPresser::button(int number, bool down)
{
    if (!m_display)
        return false;
    XTestFakeButtonEvent(m_display, unsigned(number), down ? True : False, CurrentTime);
    sync();
    return true;
}

namespace {

// Xlib's error callback carries no user data, so the code is handed over through this variable.
int grabError = 0;

// Xlib's default handler ends the process on a protocol error; returning from this one lets the
// grab check go on.
int recordGrabError(Display*, XErrorEvent* event)
{
    grabError = event->error_code;
    return 0;
}

} // namespace

// Finds out by trying: the server answers XGrabKey with BadAccess when another client already
// holds the same key with the same modifiers.
bool KeyPresser::isGrabbedElsewhere(const QStringList& keys)
{
    if (!m_display || keys.isEmpty())
        return false;
    unsigned modifiers = 0;
    // All but the last key become the modifier mask: Control_L, Alt_L, space gives ControlMask |
    // Mod1Mask with space as the key, and a single key gives mask 0.
    for (qsizetype i = 0; i + 1 < keys.size(); ++i) {
        const QString& key = keys[i];
        if (key.startsWith(QLatin1String("Control")))
            modifiers |= ControlMask;
        else if (key.startsWith(QLatin1String("Alt")))
            modifiers |= Mod1Mask;
        else if (key.startsWith(QLatin1String("Shift")))
            modifiers |= ShiftMask;
        else if (key.startsWith(QLatin1String("Super")))
            modifiers |= Mod4Mask;
    }
    const KeySym symbol = XStringToKeysym(keys.last().toLatin1().constData());
    const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(m_display, symbol);
    if (code == 0)
        return false;
    const Window root = DefaultRootWindow(m_display);
    // X errors arrive asynchronously. This sync delivers those of earlier requests to the old
    // handler, and the one after XGrabKey brings in the server's verdict before grabError is read.
    XSync(m_display, False);
    grabError = 0;
    XErrorHandler previous = XSetErrorHandler(recordGrabError);
    XGrabKey(m_display, code, modifiers, root, False, GrabModeAsync, GrabModeAsync);
    XSync(m_display, False);
    const bool taken = grabError == BadAccess;
    if (grabError == 0) {
        // The grab was free and is now ours: give it back at once.
        XUngrabKey(m_display, code, modifiers, root);
        XSync(m_display, False);
    }
    XSetErrorHandler(previous);
    return taken;
}

bool KeyPresser::sendKeys(const QStringList& keys, bool down)
{
    if (!m_display)
        return false;
    for (const QString& key : keys) {
        const KeySym symbol = XStringToKeysym(key.toLatin1().constData());
        const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(m_display, symbol);
        // No key has keycode 0: it means that the name is unknown or that the current layout has
        // no key for it.
        if (code == 0)
            return false;
        XTestFakeKeyEvent(m_display, code, down ? True : False, CurrentTime);
        sync();
    }
    return true;
}

void KeyPresser::sync()
{
    // The server has each event before the next is sent: order and modifier
    // state are as a person's typing makes them.
    XSync(m_display, False);
    // Taken after the round trip, so it is never earlier than the server's handling of the event.
    // Pointer events set it too.
    m_lastEventNs = monotonicNs();
}

} // namespace velm::test
