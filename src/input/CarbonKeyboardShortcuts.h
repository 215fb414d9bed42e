#pragma once

#include "input/VLKeyboardShortcut.h"

#include <QMap>
#include <QSet>
#include <QObject>

#include <functional>

namespace velm {

class GlobalHotKeys;

/// The registry of system-wide hot keys: registers stored shortcuts with the
/// desktop's hot keys and calls their key-down and key-up callbacks with the
/// shortcut as it was when registered. Main thread only.
class CarbonKeyboardShortcuts : public QObject {
    Q_OBJECT
public:
    using Callback = std::function<void(const VLKeyboardShortcut&)>;

    explicit CarbonKeyboardShortcuts(GlobalHotKeys& hotKeys, QObject* parent = nullptr);

    /// Nothing for a negative key code or a name already registered; a
    /// refused grab logs "Error registering hotkey ..." once and is tried
    /// again a few times, since another program may hold the key only for a
    /// moment.
    void registerShortcut(const VLKeyboardShortcut& shortcut, Callback onKeyDown, Callback onKeyUp);
    void unregisterShortcut(const VLKeyboardShortcut& shortcut);
    bool isRegistered(const VLKeyboardShortcutName& name) const;
    int lastId() const { return m_counter; }

private:
    struct HotKey {
        VLKeyboardShortcut shortcut;
        Callback onKeyDown;
        Callback onKeyUp;
    };
    void dispatch(quint16 keyCode, int modifiers, bool pressed);
    void tryRegister(const VLKeyboardShortcut& shortcut, Callback onKeyDown, Callback onKeyUp, int attempt);

    GlobalHotKeys& m_hotKeys;
    QMap<int, HotKey> m_hotKeysById;
    int m_counter = 0;
    /// Names whose refused grab waits to be tried again.
    QSet<QString> m_retrying;
};

} // namespace velm
