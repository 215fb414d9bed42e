#include "app/ShortcutManagerModeRegistry.h"

#include "input/ShortcutManager.h"
#include "util/UserDefaults.h"

namespace velm {

namespace {

bool sameCodes(const VLKeyboardShortcut& shortcut, const ModeShortcutRegistration& registration)
{
    return shortcut.carbonKeyCode == registration.carbonKeyCode &&
           shortcut.carbonModifiers == registration.carbonModifiers;
}

} // namespace

void ShortcutManagerModeRegistry::applyShortcut(const ModeShortcutRegistration& registration)
{
    const VLKeyboardShortcutName name{registration.name};
    for (const VLKeyboardShortcut& held : m_manager.shortcuts())
        if (held.name == name && sameCodes(held, registration) && held.isActive)
            return;
    std::optional<VLKeyboardShortcut> kept;
    if (const auto removed = m_removed.constFind(name);
        removed != m_removed.constEnd() && sameCodes(*removed, registration))
        kept = *removed;
    else if (m_defaults.value(VLKeyboardShortcut::storageKey(name)).isValid())
        if (auto stored = VLKeyboardShortcut::stored(name, m_defaults); stored && sameCodes(*stored, registration))
            kept = stored;
    m_removed.remove(name);
    VLKeyboardShortcut shortcut =
        kept.value_or(VLKeyboardShortcut::make(name, registration.carbonKeyCode, registration.carbonModifiers));
    if (!registration.id.isEmpty())
        shortcut.id = registration.id;
    shortcut.userConfigurable = true;
    shortcut.isActive = true;
    shortcut.isDown = false;
    shortcut.store(m_defaults);
    m_manager.applyShortcut(shortcut);
}

void ShortcutManagerModeRegistry::removeModeShortcut(const QString& modeKey)
{
    m_removed.remove(VLKeyboardShortcutName::modeShortcut(modeKey));
    m_manager.removeModeShortcut(modeKey);
}

void ShortcutManagerModeRegistry::removeAllModeShortcuts()
{
    for (const VLKeyboardShortcut& held : m_manager.shortcuts())
        if (held.name.rawValue.startsWith(QStringLiteral("modeShortcut_")))
            m_removed.insert(held.name, held);
    m_manager.removeAllModeShortcuts();
}

} // namespace velm
