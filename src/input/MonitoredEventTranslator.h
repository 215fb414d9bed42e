#pragma once

#include "input/HIDEvent.h"

#include <QSet>

namespace velm {

/// Turns the desktop's raw key and button events into the shortcut layer's
/// events: modifier keys become flags-changed events carrying the family and
/// side bits of everything held, a key pressed again while down is a repeat.
class MonitoredEventTranslator {
public:
    HIDEvent keyEvent(int virtualKeyCode, bool pressed);
    HIDEvent buttonEvent(int buttonNumber, bool pressed);
    /// Event flags of the modifiers held now, with side bits.
    quint64 rawFlags() const;
    void reset();

private:
    QSet<int> m_keysDown;
    bool m_capsLock = false;
};

} // namespace velm
