#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>
#include <span>

namespace velm {

/// Whether a key types or acts.
enum class KeyCategory { normalKey, specialKey };

/// One key of the USB HID keyboard page, by its usage. Declaration order is
/// ascending usage; `allKeyCodes()` lists them in that order.
enum class KeyCode : quint64 {
    function = 3,
    a = 4, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q, r, s, t, u, v, w, x, y, z,
    one, two, three, four, five, six, seven, eight, nine, zero,
    returnKey, escape, deleteKey, tab, space, minus, equals, leftBracket, rightBracket, backslash,
    semicolon = 51, apostrophe, grave, comma, period, forwardSlash, capsLock,
    f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
    printScreen, scrollLock, pause, insert, home, pageUp, deleteForward, end, pageDown,
    rightArrow, leftArrow, downArrow, upArrow,
    keypadNumLock, keypadDivide, keypadMultiply, keypadMinus, keypadPlus, keypadEnter,
    keypad1, keypad2, keypad3, keypad4, keypad5, keypad6, keypad7, keypad8, keypad9, keypad0, keypadDecimal,
    nonUSBackslash, application, power, keypadEquals,
    f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24,
    execute, help, menu, select, stop, again, undo, cut, copy, paste, find, mute, volumeUp, volumeDown,
    lockingCapsLock, lockingNumLock, lockingScrollLock, keypadComma, keypadEqualSign,
    international1, international2, international3, international4, international5, international6,
    international7, international8, international9,
    lang1, lang2, lang3, lang4, lang5, lang6, lang7, lang8, lang9,
    alternateErase, sysReqAttention, cancel, clear, prior, returnKey2, separator, out, oper, clearAgain,
    crSelProps, exSel,
    leftControl = 224, leftShift, leftOption, leftCommand, rightControl, rightShift, rightOption, rightCommand,
    unknown = 65535,
};

/// Every key code, in declaration order (170 keys).
std::span<const KeyCode> allKeyCodes();

/// The key of a HID usage; none for usages without a key (50, 165, ...).
std::optional<KeyCode> keyCodeFromRawValue(quint64 rawValue);
inline quint64 rawValueOf(KeyCode key) { return quint64(key); }

QString displayName(KeyCode key);
KeyCategory category(KeyCode key);
/// The platform virtual key code; keys without one log "HID Keycode not
/// mapped: <usage>" and answer their usage cut to 16 bits.
quint16 virtualKeyCode(KeyCode key);
/// The first key in declaration order whose `virtualKeyCode` is `code`.
std::optional<KeyCode> keyCodeFromVirtualKeyCode(quint16 code);
bool isModifier(KeyCode key);
/// The event-flag bit of a modifier key; 0 for other keys.
quint64 modifierFlag(KeyCode key);

} // namespace velm
