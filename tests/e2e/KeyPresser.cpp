#include "KeyPresser.h"

#include "SpeechEndpoint.h"

#include <QThread>

// Xlib last: its macros (Status, Bool) clash with Qt's headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace velm::test {

KeyPresser::KeyPresser(const QString& display)
{
    m_display = XOpenDisplay(display.toLocal8Bit().constData());
    int event = 0, error = 0, major = 0, minor = 0;
    if (m_display && !XTestQueryExtension(m_display, &event, &error, &major, &minor)) {
        XCloseDisplay(m_display);
        m_display = nullptr;
    }
}

KeyPresser::~KeyPresser()
{
    if (!m_display)
        return;
    release();
    XCloseDisplay(m_display);
}

bool KeyPresser::press(const QStringList& keys)
{
    if (!sendKeys(keys, true))
        return false;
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
    QStringList reversed(m_held.rbegin(), m_held.rend());
    m_held.clear();
    sendKeys(reversed, false);
}

bool KeyPresser::type(const QString& text)
{
    for (const QChar character : text) {
        const QString name = character == QLatin1Char(' ') ? QStringLiteral("space") : QString(character);
        const bool upper = character.isUpper();
        const QStringList keys = upper ? QStringList{QStringLiteral("Shift_L"), name.toLower()} : QStringList{name};
        if (!press(keys))
            return false;
    }
    return true;
}

bool KeyPresser::sendKeys(const QStringList& keys, bool down)
{
    if (!m_display)
        return false;
    for (const QString& key : keys) {
        const KeySym symbol = XStringToKeysym(key.toLatin1().constData());
        const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(m_display, symbol);
        if (code == 0)
            return false;
        XTestFakeKeyEvent(m_display, code, down ? True : False, CurrentTime);
        sync();
    }
    return true;
}

void KeyPresser::sync()
{
    XSync(m_display, False);
    m_lastEventNs = monotonicNs();
    // Clients read events in turns; a short gap keeps key order and the
    // modifier state as a person's typing would.
    QThread::msleep(15);
}

} // namespace velm::test
