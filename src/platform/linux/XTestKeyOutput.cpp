#include "platform/linux/XTestKeyOutput.h"

#include "platform/linux/X11KeyTable.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <vector>

namespace velm {

XTestKeyOutput::XTestKeyOutput(const QString& displayName) : m_display(displayName) {}

bool XTestKeyOutput::isAvailable() const
{
    if (!m_hasXTest) {
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        m_hasXTest = m_display.isOpen() && XTestQueryExtension(m_display.get(), &eventBase, &errorBase, &major, &minor);
    }
    return *m_hasXTest;
}

bool XTestKeyOutput::postKeystroke(quint16 virtualKeyCode, int carbonModifiers)
{
    const auto keycode = xKeycodeForVirtualKey(virtualKeyCode);
    return keycode && postChord(*keycode, carbonModifiers);
}

bool XTestKeyOutput::postTypingKey(const TypingKey& key)
{
    return postChord(key.nativeKeyCode, key.carbonModifiers);
}

bool XTestKeyOutput::postChord(unsigned keycode, int carbonModifiers)
{
    if (keycode < 8 || keycode > 255 || !isAvailable())
        return false;
    Display* display = m_display.get();
    std::vector<KeyCode> modifiers;
    for (const ModifierKeysym& modifier : kModifierKeysyms) {
        if (!(carbonModifiers & modifier.carbonBit))
            continue;
        const KeyCode modifierKey = XKeysymToKeycode(display, modifier.keysym);
        if (modifierKey == 0)
            return false; // The chord cannot be made; send nothing rather than a bare key.
        modifiers.push_back(modifierKey);
    }
    for (KeyCode modifier : modifiers)
        XTestFakeKeyEvent(display, modifier, True, CurrentTime);
    XTestFakeKeyEvent(display, keycode, True, CurrentTime);
    XTestFakeKeyEvent(display, keycode, False, CurrentTime);
    for (auto modifier = modifiers.rbegin(); modifier != modifiers.rend(); ++modifier)
        XTestFakeKeyEvent(display, *modifier, False, CurrentTime);
    XFlush(display);
    return true;
}

} // namespace velm
