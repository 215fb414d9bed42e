#pragma once

#include "platform/GlobalHotKeys.h"
#include "platform/KeyStateReader.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace velm {

/// Hot keys through the desktop portal's GlobalShortcuts interface (KDE
/// Plasma 6, GNOME 48 and later): every grabbed key becomes one shortcut of
/// our session, with the key as its preferred trigger; the desktop may let
/// the user choose another. Activated and Deactivated are the press and the
/// release. Grabs made in one turn of the event loop are bound together, as
/// the portal binds a session's shortcuts in one request. The shortcuts known
/// when the session is made go with CreateSession too: some desktops bind
/// only those. Between Activated and Deactivated the shortcut's keys count as
/// held: the only keys a Wayland program may see. Main thread only.
class PortalGlobalHotKeys final : public GlobalHotKeys, public KeyStateReader {
    Q_OBJECT
public:
    enum class State { idle, starting, ready, refused };

    explicit PortalGlobalHotKeys(QDBusConnection bus, QObject* parent = nullptr);

    /// Creates the portal session in the next turn of the event loop, with
    /// the grabs made until then; later grabs are bound once it is ready.
    void start();
    State state() const { return m_state; }

    bool grab(quint16 virtualKeyCode, int carbonModifiers, QString* error = nullptr) override;
    void ungrab(quint16 virtualKeyCode, int carbonModifiers) override;
    /// The keys the desktop bound, in its own words; not bound until the
    /// desktop answered, or when it left the shortcut without keys.
    HotKeyTrigger trigger(quint16 virtualKeyCode, int carbonModifiers) const override;
    /// The held shortcut's key and modifiers, as the keys bound to it.
    QSet<int> keysDown(const QSet<int>& keyCodes) override;

    /// The portal's shortcut id of a key ("key-49-4352").
    static QString shortcutId(quint16 virtualKeyCode, int carbonModifiers);
    /// The trigger in the shortcut-trigger notation ("CTRL+ALT+space"),
    /// empty when the key has no name there.
    static QString preferredTrigger(quint16 virtualKeyCode, int carbonModifiers);

signals:
    void stateChanged(velm::PortalGlobalHotKeys::State state);
    /// The desktop would not bind our shortcuts.
    void bindingFailed();

private slots:
    void activated(const QDBusMessage& message);
    void deactivated(const QDBusMessage& message);
    void shortcutsChanged(const QDBusMessage& message);

private:
    struct Key {
        quint16 virtualKeyCode;
        int carbonModifiers;
        bool operator==(const Key&) const = default;
    };
    void setState(State state);
    void scheduleBind();
    void createSession();
    void bind();
    void listShortcuts();
    QVariant shortcutList() const;
    std::optional<Key> keyOf(const QDBusMessage& message) const;
    /// Takes the desktop's list of shortcuts (a(sa{sv})) as the keys that
    /// fire ours: all of them after a bind, those listed after a change.
    enum class TriggerList { whole, changes };
    void takeTriggers(const QVariant& shortcuts, TriggerList list);

    QDBusConnection m_bus;
    QString m_session;
    State m_state = State::idle;
    QList<Key> m_keys;
    /// The keys given with CreateSession, which some desktops bind alone.
    QList<Key> m_sessionKeys;
    bool m_bindScheduled = false;
    std::optional<Key> m_held;
    /// Shortcut id to the desktop's description of its keys, for the
    /// shortcuts the desktop bound.
    QHash<QString, QString> m_triggers;
};

} // namespace velm
