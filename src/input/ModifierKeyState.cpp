/*
 * Tracks which modifier keys are held from each event's key code and flags. update() both adds and
 * removes keys, reconcile() only removes them, and carbonModifiers() combines the held keys with
 * families whose side is unknown. The table of sides also serves the comparison of shortcuts.
 */
#include "input/ModifierKeyState.h"

#include "input/VLKeyboardShortcut.h"

namespace velm {

// The two keys of a family share the first two masks and swap the last two.
const QMap<int, ModifierKeyState::Side>& ModifierKeyState::sides()
{
    static const QMap<int, Side> table{
        {55, {0x100, 0x100000, 0x8, 0x10}},   {54, {0x100, 0x100000, 0x10, 0x8}},   {56, {0x200, 0x20000, 0x2, 0x4}},
        {60, {0x200, 0x20000, 0x4, 0x2}},     {58, {0x800, 0x80000, 0x20, 0x40}},   {61, {0x800, 0x80000, 0x40, 0x20}},
        {59, {0x1000, 0x40000, 0x1, 0x2000}}, {62, {0x1000, 0x40000, 0x2000, 0x1}},
    };
    return table;
}

const QSet<int>& ModifierKeyState::modifierKeyCodes()
{
    static const QSet<int> codes{54, 55, 56, 58, 59, 60, 61, 62, 63};
    return codes;
}

void ModifierKeyState::update(int keyCode, quint64 flags)
{
    int sideless = 0;
    for (auto row = sides().cbegin(); row != sides().cend(); ++row) {
        const int key = row.key();
        const Side& side = row.value();
        // Either device bit tells which side is down; with neither, only the family is known.
        const bool sideKnown = flags & (side.deviceMask | side.siblingDeviceMask);
        if (!(flags & side.familyMask)) {
            pressed.remove(key);
        } else if (sideKnown) {
            if (flags & side.deviceMask)
                pressed.insert(key);
            else
                pressed.remove(key);
        } else if (keyCode == key) {
            // The family bit cannot tell a press from a release while the sibling is held, so the
            // key's own event flips its state.
            if (pressed.contains(key))
                pressed.remove(key);
            else
                pressed.insert(key);
        }
        if ((flags & side.familyMask) && !sideKnown)
            sideless |= side.carbonBit;
    }
    sidelessModifiers = sideless;
    // The Fn bit also rides on arrow and function keys: only Fn's own event may add it.
    if (keyCode == kFnKeyCode) {
        if (flags & kSecondaryFnFlag)
            pressed.insert(kFnKeyCode);
        else
            pressed.remove(kFnKeyCode);
    } else if (!(flags & kSecondaryFnFlag)) {
        pressed.remove(kFnKeyCode);
    }
}

// Keeps a key whose side the flags leave open. With 55 held, flags 0x100010 remove it, since only
// 54's device bit is set.
void ModifierKeyState::reconcile(quint64 flags)
{
    for (auto key = pressed.begin(); key != pressed.end();) {
        const auto row = sides().constFind(*key);
        bool up = false;
        if (row != sides().cend()) {
            const Side& side = *row;
            up = !(flags & side.familyMask) ||
                 ((flags & (side.deviceMask | side.siblingDeviceMask)) && !(flags & side.deviceMask));
        } else if (*key == kFnKeyCode) {
            up = !(flags & kSecondaryFnFlag);
        }
        key = up ? pressed.erase(key) : std::next(key);
    }
}

int ModifierKeyState::carbonModifiers(int excludingKeyCode) const
{
    int mask = sidelessModifiers;
    for (int key : pressed)
        if (const auto row = sides().constFind(key); row != sides().cend())
            mask |= row->carbonBit;
    // Clears the whole family's bit, even if the sibling key is still held.
    if (const auto row = sides().constFind(excludingKeyCode); row != sides().cend())
        mask &= ~row->carbonBit;
    return mask;
}

bool isSameCombination(const VLKeyboardShortcut& left, const VLKeyboardShortcut& right)
{
    if (left.carbonKeyCode != right.carbonKeyCode ||
        left.mouseButtonNumbers.value_or(QList<int>()) != right.mouseButtonNumbers.value_or(QList<int>()))
        return false;
    // For a modifier key its own bit may differ: with key 55, masks 0 and 256 match, but 0 and 512
    // do not.
    const int difference = left.carbonModifiers ^ right.carbonModifiers;
    const auto row = ModifierKeyState::sides().constFind(left.carbonKeyCode);
    const int allowed = row != ModifierKeyState::sides().cend() ? row->carbonBit : 0;
    return (difference & ~allowed) == 0;
}

} // namespace velm
