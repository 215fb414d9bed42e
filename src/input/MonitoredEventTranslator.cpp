/*
 * Keeps the set of keys held down and the caps lock state, and derives from them the flags each
 * key event carries. A key event first updates that state and then reads the flags, so a
 * modifier's press includes its own bits and its release does not. Button events neither read nor
 * change the state.
 */
#include "input/MonitoredEventTranslator.h"

#include "input/ModifierFlags.h"
#include "input/ModifierKeyState.h"

namespace velm {

namespace {
constexpr int kCapsLockKey = 57;
}

quint64 MonitoredEventTranslator::rawFlags() const
{
    quint64 flags = m_capsLock ? EventFlags::capsLock : 0;
    // Each held side adds its family bit too: with both Command keys down, letting go of one
    // leaves the other's family bit set.
    for (int key : m_keysDown)
        if (const auto side = ModifierKeyState::sides().constFind(key); side != ModifierKeyState::sides().cend())
            flags |= side->familyMask | side->deviceMask;
    return flags;
}

HIDEvent MonitoredEventTranslator::keyEvent(int virtualKeyCode, bool pressed)
{
    HIDEvent event;
    event.keyCode = virtualKeyCode;
    event.isKeyDown = pressed;
    const bool modifier = ModifierKeyState::sides().contains(virtualKeyCode) || virtualKeyCode == kCapsLockKey;
    if (pressed) {
        // Asked before the insert below, or a first press would count as a repeat.
        event.isRepeat = m_keysDown.contains(virtualKeyCode);
        m_keysDown.insert(virtualKeyCode);
    } else {
        m_keysDown.remove(virtualKeyCode);
    }
    if (modifier) {
        if (virtualKeyCode == kCapsLockKey && pressed && !event.isRepeat)
            m_capsLock = !m_capsLock;
        event.type = HIDEvent::Type::flagsChanged;
        event.isRepeat = false;
        if (virtualKeyCode == kCapsLockKey && !pressed)
            event.type = HIDEvent::Type::keyUp; // the lock changes on the press only
    } else {
        event.type = pressed ? HIDEvent::Type::keyDown : HIDEvent::Type::keyUp;
    }
    event.rawModifierFlags = rawFlags();
    event.modifierFlags = carbonFlagsFromEventFlags(event.rawModifierFlags);
    return event;
}

HIDEvent MonitoredEventTranslator::buttonEvent(int buttonNumber, bool pressed)
{
    HIDEvent event;
    event.keyCode = -1;
    event.isKeyDown = pressed;
    event.type = pressed ? HIDEvent::Type::otherMouseDown : HIDEvent::Type::otherMouseUp;
    event.buttonNumber = buttonNumber;
    return event;
}

void MonitoredEventTranslator::reset()
{
    m_keysDown.clear();
    m_capsLock = false;
}

} // namespace velm
