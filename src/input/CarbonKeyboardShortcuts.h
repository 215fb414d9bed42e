#pragma once

#include "input/VLKeyboardShortcut.h"
#include "platform/GlobalHotKeys.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>

#include <functional>

namespace velm {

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
    /// moment; once refused on every try, a later registration of the same
    /// keys tries once and logs nothing.
    void registerShortcut(const VLKeyboardShortcut& shortcut, Callback onKeyDown, Callback onKeyUp);
    void unregisterShortcut(const VLKeyboardShortcut& shortcut);
    bool isRegistered(const VLKeyboardShortcutName& name) const;
    int lastId() const { return m_counter; }
    /// The keys that fire a registered shortcut, as the desktop tells.
    HotKeyTrigger trigger(const VLKeyboardShortcutName& name) const;

signals:
    /// A grab refused at first was taken on a later attempt.
    void registeredLater(const velm::VLKeyboardShortcutName& name);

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
    /// Names whose refused grab waits to be tried again, with the ticket of
    /// the one retry that may run.
    QHash<QString, quint64> m_retrying;
    quint64 m_retryTickets = 0;
    /// Key and modifiers refused on every attempt: tried again once, unlogged.
    QSet<QPair<int, int>> m_refused;
    /// Key and modifiers whose refusal was logged.
    QSet<QPair<int, int>> m_refusalLogged;
};

} // namespace velm
