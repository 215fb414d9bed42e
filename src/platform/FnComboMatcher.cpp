/*
 * Turns key events into press and release actions for Fn combinations. `fnDown` decides whether a
 * key press can match, and `held` remembers which key fired which name, so a release is found by
 * key code even after Fn, the modifiers or the combination list changed.
 */
#include "platform/FnComboMatcher.h"

namespace velm {
namespace {

// Other flag bits, Fn's included, are dropped, so they cannot spoil the exact comparison: 0x920000
// gives 0x100 | 0x200 = 0x300.
int carbonMaskOf(quint64 flags)
{
    int mask = 0;
    if (flags & 0x100000)
        mask |= 0x100;
    if (flags & 0x80000)
        mask |= 0x800;
    if (flags & 0x40000)
        mask |= 0x1000;
    if (flags & 0x20000)
        mask |= 0x200;
    return mask;
}

} // namespace

FnComboMatcher::Action FnComboMatcher::process(EventType type, int keyCode, quint64 flags, bool isRepeat)
{
    using Kind = Action::Kind;
    switch (type) {
    case EventType::flagsChanged:
        // Only the Fn key's own event sets `fnDown` here; other events can just clear it.
        if (keyCode == kFnKeyCode)
            fnDown = flags & kFnFlag;
        else if (!(flags & kFnFlag))
            fnDown = false;
        return {Kind::pass, {}};
    case EventType::keyDown: {
        if (!(flags & kFnFlag))
            fnDown = false;
        const Combo* match = nullptr;
        if (fnDown) {
            const int mask = carbonMaskOf(flags);
            for (const Combo& combo : std::as_const(combos))
                if (combo.keyCode == keyCode && combo.modifiers == mask) {
                    match = &combo;
                    break;
                }
        }
        if (const auto heldName = held.constFind(keyCode); heldName != held.cend()) {
            const QString name = *heldName;
            if (isRepeat)
                return {Kind::swallow, {}};
            if (match && match->name == name && !isPaused)
                return {Kind::repress, name};
            held.remove(keyCode);
            // A fresh press of a held key that no longer matches its combination, or comes while
            // paused, ends the old hold.
            return {Kind::releaseAndPass, name};
        }
        if (isPaused || !match)
            return {Kind::pass, {}};
        held.insert(keyCode, match->name);
        return {Kind::press, match->name};
    }
    case EventType::keyUp:
        if (const auto heldName = held.constFind(keyCode); heldName != held.cend()) {
            const QString name = *heldName;
            held.erase(heldName);
            return {Kind::release, name};
        }
        return {Kind::pass, {}};
    case EventType::other: break;
    }
    return {Kind::pass, {}};
}

QStringList FnComboMatcher::releaseAll()
{
    QStringList names = held.values();
    held.clear();
    return names;
}

} // namespace velm
