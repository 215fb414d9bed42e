#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velm {

class KeyboardLayoutManager;
class UserDefaults;

/// The name of one global shortcut ("toggleRecording", "modeShortcut_<key>").
struct VLKeyboardShortcutName {
    QString rawValue;

    static const VLKeyboardShortcutName toggleRecording, clickToTalk, pushToTalk, changeMode, cancelRecording,
        navigateUp, navigateDown, actionSubmit, firstMode, secondMode, thirdMode, fourthMode, fifthMode, sixthMode,
        seventhMode, eighthMode, ninthMode, tenthMode;
    static VLKeyboardShortcutName modeShortcut(const QString& modeKey);
    /// The eighteen names loaded at start, in load order (no mode shortcuts).
    static const QList<VLKeyboardShortcutName>& loadOrder();

    friend bool operator==(const VLKeyboardShortcutName&, const VLKeyboardShortcutName&) = default;
};
inline size_t qHash(const VLKeyboardShortcutName& name, size_t seed = 0)
{
    return qHash(name.rawValue, seed);
}

/// One global shortcut: a virtual key code (US positions, -1 for mouse
/// buttons alone) with a Carbon modifier mask, as stored and synced.
struct VLKeyboardShortcut {
    QString id; ///< Fresh for every value built; never stored.
    VLKeyboardShortcutName name;
    int carbonKeyCode = 0;
    int carbonModifiers = 0;
    std::optional<QList<int>> mouseButtonNumbers;
    std::optional<QList<int>> modifierKeyCodes;
    int carbonModifierKey = 0;
    bool enablePushToTalk = false;
    bool userConfigurable = false;
    bool isDown = false;
    bool isActive = false;

    /// A value with a fresh id and everything else at its zero state.
    static VLKeyboardShortcut make(VLKeyboardShortcutName name, int keyCode, int modifiers);

    /// The built-in shortcuts by name, made once per process.
    static const QHash<VLKeyboardShortcutName, VLKeyboardShortcut>& defaults();
    /// The user-defaults key of a name: "KeyboardShortcuts_" + name.
    static QString storageKey(const VLKeyboardShortcutName& name);
    /// The saved shortcut of a name; none (with two log lines) when absent or not JSON.
    static std::optional<VLKeyboardShortcut> stored(const VLKeyboardShortcutName& name, const UserDefaults& defaults);
    /// Writes the compact JSON form under storageKey(name).
    void store(UserDefaults& defaults) const;
    /// {"carbonKeyCode", "carbonModifiers", "mouseButtonNumbers", "modifierKeyCodes"}.
    QJsonObject storedObject() const;
    static VLKeyboardShortcut fromStoredObject(const VLKeyboardShortcutName& name, const QJsonObject& object);

    /// One key-cap label per modifier, key and mouse button, as the Linux
    /// desktops name them, modifiers first: {"Ctrl", "Alt", "Space"}.
    QStringList displayString(const KeyboardLayoutManager& keyboard) const;
    /// The cap label of one key: its name with each word capitalised ("K",
    /// "Page Up"); none for a key that has no name in the current layout.
    static std::optional<QString> keyLabel(const KeyboardLayoutManager& keyboard, int keyCode);
    static QString mouseButtonName(int button);
};

/// The shortcut of one mode, kept in the mode's file as its "shortcut" member.
struct ModeShortcutBinding {
    int carbonKeyCode = 0;
    int carbonModifiers = 0;

    QJsonObject toJson() const;
    /// Both members are required.
    static std::optional<ModeShortcutBinding> fromJson(const QJsonObject& object);
    /// The active, user-configurable shortcut "modeShortcut_<modeKey>".
    VLKeyboardShortcut shortcut(const QString& modeKey) const;

    friend bool operator==(const ModeShortcutBinding&, const ModeShortcutBinding&) = default;
};

/// A virtual key code as a value (the special key labels are keyed by it).
struct VLKey {
    int rawValue = 0;
    friend bool operator==(const VLKey&, const VLKey&) = default;
};

} // namespace velm
