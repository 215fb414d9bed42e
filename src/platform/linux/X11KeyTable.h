#pragma once

#include <QtGlobal>

#include <optional>

namespace velm {

/// The data model's virtual key codes (US positions) against the Linux
/// input-event codes of the same physical keys. An X keycode is the
/// input-event code plus 8.
std::optional<quint32> linuxKeyCodeForVirtualKey(quint16 virtualKeyCode);
std::optional<quint16> virtualKeyForLinuxKeyCode(quint32 linuxKeyCode);

inline constexpr quint32 kXKeycodeOffset = 8;
inline std::optional<quint32> xKeycodeForVirtualKey(quint16 virtualKeyCode)
{
    const auto code = linuxKeyCodeForVirtualKey(virtualKeyCode);
    if (!code || *code + kXKeycodeOffset > 255)
        return std::nullopt; // X keycodes stop at 255 (the Fn key has none).
    return *code + kXKeycodeOffset;
}
inline std::optional<quint16> virtualKeyForXKeycode(quint32 xKeycode)
{
    return xKeycode < kXKeycodeOffset ? std::nullopt : virtualKeyForLinuxKeyCode(xKeycode - kXKeycodeOffset);
}

/// The keysyms of the modifier keys posted for a Carbon mask, in press order.
struct ModifierKeysym {
    int carbonBit;
    quint32 keysym;
};
inline constexpr ModifierKeysym kModifierKeysyms[] = {
    {4096, 0xffe3}, // Control_L
    {2048, 0xffe9}, // Alt_L
    {512, 0xffe1},  // Shift_L
    {256, 0xffeb},  // Super_L
};

} // namespace velm
