#pragma once

#include "platform/GlobalHotKeys.h"
#include "platform/KeyStateReader.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace velm {

/// Hot keys through the desktop portal's GlobalShortcuts interface (KDE
/// Plasma, GNOME 48 and later): every grabbed chord becomes one shortcut of
/// our session, with the key as its preferred trigger; the desktop may let
/// the user choose another. Activated and Deactivated are the press and the
/// release; the Activated a desktop repeats while the keys are held is no
/// new press. The shortcuts known when the session is made go with
/// CreateSession; ListShortcuts then tells whether the desktop has them, and
/// only where it lacks them are they bound, once per session (a desktop may
/// answer every BindShortcuts with its shortcut settings window). A shortcut
/// stays in the session once given: ungrabbing and grabbing it again (keys
/// armed for a recording) asks the desktop nothing. A plain key (Escape,
/// Return, a digit) is never given to the desktop, which would take it from
/// every program: its grab is kept here and never fires. A chord first
/// grabbed later makes a new session. Between Activated and Deactivated the
/// shortcut's keys count as held: the only keys a Wayland program may see.
/// Main thread only.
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
    /// Once the desktop refused the session.
    bool refusesEveryGrab() const override { return m_state == State::refused; }
    /// The keys the desktop bound, in its own words; not bound until the
    /// desktop answered, or when it left the shortcut without keys.
    HotKeyTrigger trigger(quint16 virtualKeyCode, int carbonModifiers) const override;
    /// The held shortcut's key and modifiers, as the keys bound to it; its
    /// modifiers for kModifierReleaseMs after its release too.
    QSet<int> keysDown(const QSet<int>& keyCodes) override;
    /// The desktop tells the release when the shortcut's key goes up; a hand
    /// lets go of the modifiers a little later, and keys sent meanwhile
    /// would join them (Ctrl+Alt+V pastes nothing).
    static constexpr int kModifierReleaseMs = 150;
    void setModifierReleaseMs(int ms) { m_modifierReleaseMs = ms; }

    /// The portal's shortcut id of a key ("key-49-4352").
    static QString shortcutId(quint16 virtualKeyCode, int carbonModifiers);
    /// The trigger in the shortcut-trigger notation ("CTRL+ALT+space"),
    /// empty when the key has no name there.
    static QString preferredTrigger(quint16 virtualKeyCode, int carbonModifiers);
    /// Whether the key may be a shortcut of the whole desktop: a chord with
    /// Ctrl, Alt or Super, or a function key.
    static bool isDesktopShortcut(quint16 virtualKeyCode, int carbonModifiers);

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
    void createSession();
    /// Asks the desktop for the session's shortcuts: after CreateSession,
    /// or after a bind that answered none.
    enum class ListStage { created, bound };
    void listShortcuts(ListStage stage);
    void bind();
    /// A new session where chords were grabbed that the session lacks.
    void scheduleRenewal();
    void renewIfKeysAdded();
    bool sessionLacksKeys() const;
    QVariant shortcutList(const QList<Key>& keys) const;
    std::optional<Key> keyOf(const QDBusMessage& message) const;
    /// Takes the desktop's list of shortcuts (a(sa{sv})) as the keys that
    /// fire ours: all of them after a bind, those listed after a change.
    enum class TriggerList { whole, changes };
    void takeTriggers(const QVariant& shortcuts, TriggerList list);

    QDBusConnection m_bus;
    QString m_session;
    State m_state = State::idle;
    /// The keys grabbed now.
    QList<Key> m_keys;
    /// The shortcuts of the session: given with CreateSession, kept when
    /// ungrabbed.
    QList<Key> m_sessionKeys;
    /// BindShortcuts went out in this session.
    bool m_bindSent = false;
    bool m_renewalScheduled = false;
    /// ListShortcuts or BindShortcuts requests not answered yet.
    int m_asking = 0;
    std::optional<Key> m_held;
    /// The last shortcut released, and until when its modifiers count as held.
    std::optional<Key> m_released;
    QDeadlineTimer m_modifiersUp;
    int m_modifierReleaseMs = kModifierReleaseMs;
    /// Shortcut id to the desktop's description of its keys, for the
    /// shortcuts the desktop bound.
    QHash<QString, QString> m_triggers;
};

} // namespace velm
