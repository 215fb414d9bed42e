/*
 * Maps between a stored shortcut and the single keys offered for push-to-talk. One table serves
 * every lookup: a whole shortcut is matched to a row for its name, and a modifier mask is turned
 * into key codes to draw. The functions are static and read the manager without changing it.
 */
#include "ui/onboarding/flow/OnboardingShortcutKey.h"

#include "input/ShortcutManager.h"

#include <QCoreApplication>

namespace velm {

const QList<OnboardingShortcutKey>& OnboardingShortcutKey::candidates()
{
    // The names are translated at the first call, so the translator must be installed by then.
    // Left and right keys of a kind share a mask bit; fn has none, so the mask tests below never
    // select it.
    static const QList<OnboardingShortcutKey> table{
        {54, 256, QCoreApplication::translate("OnboardingShortcutKey", "Right Super")},
        {55, 256, QCoreApplication::translate("OnboardingShortcutKey", "Left Super")},
        {58, 2048, QCoreApplication::translate("OnboardingShortcutKey", "Left Alt")},
        {61, 2048, QCoreApplication::translate("OnboardingShortcutKey", "Right Alt")},
        {59, 4096, QCoreApplication::translate("OnboardingShortcutKey", "Control")},
        {56, 512, QCoreApplication::translate("OnboardingShortcutKey", "Left Shift")},
        {60, 512, QCoreApplication::translate("OnboardingShortcutKey", "Right Shift")},
        {63, 0, QStringLiteral("fn")},
    };
    return table;
}

std::optional<OnboardingShortcutKey> OnboardingShortcutKey::matching(const VLKeyboardShortcut* shortcut)
{
    if (!shortcut || !shortcut->mouseButtonNumbers.value_or(QList<int>()).isEmpty())
        return std::nullopt;
    for (const OnboardingShortcutKey& key : candidates())
        if (key.code == shortcut->carbonKeyCode && key.modifiers == shortcut->carbonModifiers)
            return key;
    return std::nullopt;
}

QSet<int> OnboardingShortcutKey::keyboardKeyCodes(const VLKeyboardShortcut* shortcut, const QSet<int>& drawnKeys)
{
    QSet<int> keys;
    if (!shortcut)
        return keys;
    const int code = shortcut->carbonKeyCode;
    const int mask = shortcut->carbonModifiers;
    if (code >= 0 && code <= 0xFFFF && drawnKeys.contains(code))
        keys.insert(code);
    for (const int modifier : shortcut->modifierKeyCodes.value_or(QList<int>()))
        for (const OnboardingShortcutKey& key : candidates())
            if (key.code == modifier && (key.modifiers & mask))
                keys.insert(modifier);
    if ((mask & 0x20000) && code != 63)
        keys.insert(63);
    // A mask bit tells no side, so the left key stands in unless a key of that kind is already
    // there: a drawn 54 with mask 256 gives {54}, not 55 as well.
    static const QList<QPair<int, int>> leftKeys{{256, 55}, {512, 56}, {2048, 58}, {4096, 59}};
    for (const auto& [bit, left] : leftKeys) {
        if (!(mask & bit))
            continue;
        bool present = false;
        for (const OnboardingShortcutKey& key : candidates())
            if (key.modifiers == bit && keys.contains(key.code))
                present = true;
        if (!present)
            keys.insert(left);
    }
    return keys;
}

// The result points into the list, so callers look it up afresh instead of storing it.
const VLKeyboardShortcut* OnboardingShortcutKey::pushToTalk(const ShortcutManager& shortcuts)
{
    for (const VLKeyboardShortcut& shortcut : shortcuts.shortcuts())
        if (shortcut.name == VLKeyboardShortcutName::pushToTalk)
            return &shortcut;
    return nullptr;
}

QString OnboardingShortcutKey::pushToTalkDisplayName(const ShortcutManager& shortcuts)
{
    // A null from pushToTalk() is fine here: matching() answers it with none.
    if (const auto key = matching(pushToTalk(shortcuts)))
        return key->name;
    return shortcuts.description(VLKeyboardShortcutName::pushToTalk);
}

} // namespace velm
