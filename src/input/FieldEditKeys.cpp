#include "input/FieldEditKeys.h"

#include "platform/GlobalKeyMonitor.h"

#include <algorithm>

namespace velm {

namespace {

/// Command (Super), Option (Alt) and Control, left and right.
bool isShortcutModifier(quint16 virtualKeyCode)
{
    switch (virtualKeyCode) {
    case 54:
    case 55:
    case 58:
    case 59:
    case 61:
    case 62: return true;
    default: return false;
    }
}

} // namespace

FieldEditKeys::FieldEditKeys(GlobalKeyMonitor& monitor, QObject* parent) : QObject(parent)
{
    connect(&monitor, &GlobalKeyMonitor::keyEvent, this, &FieldEditKeys::rawKey);
}

bool FieldEditKeys::editsField(quint16 virtualKeyCode)
{
    // 0-50: letters, digits, punctuation, Return (36), Tab (48), Space (49);
    // 51 Backspace.
    if (virtualKeyCode <= 51)
        return true;
    switch (virtualKeyCode) {
    // The keypad's digits, operators and Enter.
    case 65:
    case 67:
    case 69:
    case 71:
    case 75:
    case 76:
    case 78:
    case 81:
    case 82:
    case 83:
    case 84:
    case 85:
    case 86:
    case 87:
    case 88:
    case 89:
    case 91:
    case 92:
    // The Japanese keyboard's yen, underscore and keypad comma.
    case 93:
    case 94:
    case 95:
    // Home, Page Up, Delete, End, Page Down and the arrows.
    case 115:
    case 116:
    case 117:
    case 119:
    case 121:
    case 123:
    case 124:
    case 125:
    case 126: return true;
    default: return false;
    }
}

void FieldEditKeys::rawKey(quint16 virtualKeyCode, bool pressed)
{
    if (isShortcutModifier(virtualKeyCode)) {
        if (pressed)
            m_heldShortcutModifiers.insert(virtualKeyCode);
        else
            m_heldShortcutModifiers.remove(virtualKeyCode);
        return;
    }
    if (pressed && m_heldShortcutModifiers.isEmpty() && editsField(virtualKeyCode))
        Q_EMIT edited();
    const auto isControl = [](quint16 modifier) { return modifier == 59 || modifier == 62; };
    // Shift, Caps Lock and Fn (54-63 are the modifiers) are no key of their own.
    const bool modifier = virtualKeyCode >= 54 && virtualKeyCode <= 63;
    if (pressed && !modifier && !m_heldShortcutModifiers.isEmpty() &&
        std::all_of(m_heldShortcutModifiers.cbegin(), m_heldShortcutModifiers.cend(), isControl))
        Q_EMIT controlKey();
}

} // namespace velm
