#pragma once

#include <QString>

namespace velm {

/// A mode's global shortcut as handed to the shortcut manager. The fields
/// not listed take fixed values: no mouse buttons, no modifier key codes,
/// modifier key 0, no push-to-talk, user configurable, not down, active.
struct ModeShortcutRegistration {
    QString name; ///< "modeShortcut_" + the mode's key
    QString id;   ///< a new UUID text
    int carbonKeyCode = 0;
    int carbonModifiers = 0;
};

/// The part of the shortcut manager the mode manager uses. Implemented by
/// the input services; tests use a fake. Main thread only.
class ModeShortcutRegistry {
public:
    virtual ~ModeShortcutRegistry() = default;
    /// Registers the shortcut in place of one with the same name.
    virtual void applyShortcut(const ModeShortcutRegistration& shortcut) = 0;
    /// Unregisters "modeShortcut_" + key; nothing when there is none.
    virtual void removeModeShortcut(const QString& modeKey) = 0;
    /// Unregisters every shortcut whose name starts with "modeShortcut_".
    virtual void removeAllModeShortcuts() = 0;
};

} // namespace velm
