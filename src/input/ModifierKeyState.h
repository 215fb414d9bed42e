#pragma once

#include <QMap>
#include <QSet>
#include <QtGlobal>

#include <optional>

namespace velm {

struct VLKeyboardShortcut;

/// The modifier keys held, left and right told apart, followed from the
/// flags-changed events of the event monitors. Plain value; its owner uses it
/// on the main thread.
struct ModifierKeyState {
    /// One side of a modifier family and its bits in the event flags.
    struct Side {
        int carbonBit;
        quint64 familyMask;
        quint64 deviceMask;
        quint64 siblingDeviceMask;
    };

    QSet<int> pressed;         ///< Virtual key codes of the modifier keys held.
    int sidelessModifiers = 0; ///< Carbon bits of families down without a side in the flags.

    /// The eight side-specific modifier keys by virtual key code.
    static const QMap<int, Side>& sides();
    /// {54, 55, 56, 58, 59, 60, 61, 62, 63}: the table's keys plus Fn.
    static const QSet<int>& modifierKeyCodes();
    static constexpr quint64 kSecondaryFnFlag = 0x800000;
    static constexpr int kFnKeyCode = 63;

    /// Takes one flags-changed event: its key code and raw flags.
    void update(int keyCode, quint64 flags);
    /// Drops keys the current flags say are up; adds nothing.
    void reconcile(quint64 flags);
    /// The Carbon mask of what is held, without `keyCode`'s own family bit.
    int carbonModifiers(int excludingKeyCode) const;

    friend bool operator==(const ModifierKeyState&, const ModifierKeyState&) = default;
};

/// Same key, same mouse buttons, and modifiers that differ at most in the
/// key's own family bit (Right Command alone equals Right Command with Command).
bool isSameCombination(const VLKeyboardShortcut& left, const VLKeyboardShortcut& right);

} // namespace velm
