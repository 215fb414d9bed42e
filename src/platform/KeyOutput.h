#pragma once

#include "platform/KeyboardLayout.h"

namespace velm {

/// Posts synthetic key presses to the focused window. Modifiers are Carbon
/// masks (256 Command/Super, 512 Shift, 2048 Option/Alt, 4096 Control).
class KeyOutput {
public:
    virtual ~KeyOutput() = default;

    /// Presses the modifiers, the key down and up, then releases the
    /// modifiers. False when the key cannot be posted (nothing is sent).
    virtual bool postKeystroke(quint16 virtualKeyCode, int carbonModifiers) = 0;
    /// The same for a key of the current layout found by typingKey().
    virtual bool postTypingKey(const TypingKey& key) = 0;
    /// False where the desktop offers no route to other windows at all.
    virtual bool reachesOtherWindows() const { return true; }
};

} // namespace velm
