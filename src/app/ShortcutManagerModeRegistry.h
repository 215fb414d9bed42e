#pragma once

#include "input/VLKeyboardShortcut.h"
#include "modes/ModeShortcutRegistry.h"

#include <QHash>

namespace velm {

class ShortcutManager;
class UserDefaults;

/// The mode store's view of the shortcut manager. A mode file holds only a
/// key code and modifiers; a shortcut recorded with mouse buttons keeps
/// them while the mode's codes stay the same, so the shortcut that fires is
/// the one recorded and shown. Main thread only.
class ShortcutManagerModeRegistry final : public ModeShortcutRegistry {
public:
    ShortcutManagerModeRegistry(ShortcutManager& manager, UserDefaults& defaults)
        : m_manager(manager), m_defaults(defaults)
    {
    }

    void applyShortcut(const ModeShortcutRegistration& shortcut) override;
    void removeModeShortcut(const QString& modeKey) override;
    void removeAllModeShortcuts() override;

private:
    ShortcutManager& m_manager;
    UserDefaults& m_defaults;
    /// What the last removal of every mode shortcut took away, by name.
    QHash<VLKeyboardShortcutName, VLKeyboardShortcut> m_removed;
};

} // namespace velm
