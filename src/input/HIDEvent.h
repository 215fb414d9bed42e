#pragma once

#include <QtGlobal>

namespace velm {

/// One key, flags-changed or extra-mouse-button event as the shortcut layer sees it.
struct HIDEvent {
    enum class Type { keyDown, keyUp, flagsChanged, otherMouseDown, otherMouseUp };

    int keyCode = -1; ///< Virtual key code; -1 for mouse events.
    bool isKeyDown = false;
    Type type = Type::keyDown;
    int modifierFlags = 0; ///< Carbon mask (no Fn); 0 for mouse events.
    quint32 usagePage = 0;
    quint64 timestamp = 0;
    int buttonNumber = -1;
    quint64 rawModifierFlags = 0; ///< Event flags with left/right device bits.
    bool isRepeat = false;
};

} // namespace velm
