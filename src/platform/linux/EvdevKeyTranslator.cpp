/*
 * Maps Linux key codes to virtual key codes and attaches the flags of the modifiers held at that
 * moment. The held set lives in the translator and builds up from event to event, so events must
 * arrive in order and from one keyboard.
 */
#include "platform/linux/EvdevKeyTranslator.h"

#include "platform/linux/X11KeyTable.h"

#include <QHash>

namespace velm {
namespace {

// Modifier keys (virtual key codes) and their event-flag bits, sides included.
const QHash<int, quint64>& modifierFlags()
{
    static const QHash<int, quint64> flags{
        {55, 0x100000 | 0x8}, {54, 0x100000 | 0x10},  {56, 0x20000 | 0x2},
        {60, 0x20000 | 0x4},  {58, 0x80000 | 0x20},   {61, 0x80000 | 0x40},
        {59, 0x40000 | 0x1},  {62, 0x40000 | 0x2000}, {63, FnComboMatcher::kFnFlag},
    };
    return flags;
}

} // namespace

std::optional<EvdevKeyTranslator::KeyEvent> EvdevKeyTranslator::translate(quint32 linuxKeyCode, int value)
{
    const auto virtualKey = virtualKeyForLinuxKeyCode(linuxKeyCode);
    if (!virtualKey)
        return std::nullopt;
    const int key = *virtualKey;
    const bool modifier = modifierFlags().contains(key);
    if (modifier && value != 2) {
        if (value)
            m_modifiersDown.insert(key);
        else
            m_modifiersDown.remove(key);
    }
    // Computed after the set changes: a modifier's press carries its own bits, its release
    // doesn't. With 56 and 60 down the flags are 0x20006; releasing 56 leaves 0x20004, so the
    // shared bit 0x20000 stays.
    quint64 flags = 0;
    for (int down : std::as_const(m_modifiersDown))
        flags |= modifierFlags().value(down);
    if (modifier)
        return value == 2 ? std::nullopt
                          : std::optional(KeyEvent{FnComboMatcher::EventType::flagsChanged, key, flags, false});
    using Type = FnComboMatcher::EventType;
    return KeyEvent{value == 0 ? Type::keyUp : Type::keyDown, key, flags, value == 2};
}

} // namespace velm
