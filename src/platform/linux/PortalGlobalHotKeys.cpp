/*
 * Hands grabbed chords to the desktop portal and turns its signals into presses and releases.
 * start leads to createSession, whose answer leads to listShortcuts and, where the desktop lacks
 * shortcuts, to bind; takeTriggers then keeps the desktop's descriptions of the keys. Once a
 * session has its answers, renewIfKeysAdded replaces it if m_keys holds a desktop chord that
 * m_sessionKeys lacks. Answers and signals are checked against m_session, so those of a closed
 * session are dropped. activated and deactivated keep the pressed chord in m_held, which keysDown
 * reads.
 */
#include "platform/linux/PortalGlobalHotKeys.h"

#include "platform/linux/PortalRequest.h"
#include "platform/linux/X11KeyTable.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QSet>
#include <QTimer>

#include <xkbcommon/xkbcommon.h>

#include <memory>

namespace velm {

namespace {
const QString kGlobalShortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

/// One entry of BindShortcuts' a(sa{sv}).
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

// The order of the fields and the structure around them make up the D-Bus type (sa{sv}); the
// reading operator below must keep the same order.
QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

QDBusMessage globalShortcutsCall(const QString& method)
{
    return QDBusMessage::createMethodCall(kDesktopPortalService, kDesktopPortalPath, kGlobalShortcutsInterface, method);
}

/// The key's name on a US keyboard, the names the trigger notation uses.
QString usKeyName(quint16 virtualKeyCode)
{
    struct Keymap {
        Keymap()
        {
            context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
            // Only the layout is named; libxkbcommon fills the null fields with its defaults.
            const xkb_rule_names names{nullptr, nullptr, "us", nullptr, nullptr};
            if (context)
                keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
        }
        ~Keymap()
        {
            // Both unref functions accept null, so a context or keymap that could not be made
            // needs no check.
            xkb_keymap_unref(keymap);
            xkb_context_unref(context);
        }
        xkb_context* context = nullptr;
        xkb_keymap* keymap = nullptr;
    };
    // Compiled at the first call and kept until the program ends, since each shortcut of each list
    // asks for a name.
    static const Keymap us;
    const auto keycode = xKeycodeForVirtualKey(virtualKeyCode);
    if (!us.keymap || !keycode)
        return {};
    const xkb_keysym_t* symbols = nullptr;
    // Layout 0 and level 0 give the symbol without Shift. The modifiers are written separately in
    // the trigger, so the key's name must not change with them.
    if (xkb_keymap_key_get_syms_by_level(us.keymap, *keycode, 0, 0, &symbols) < 1)
        return {};
    char name[64];
    if (xkb_keysym_get_name(symbols[0], name, sizeof name) <= 0)
        return {};
    return QString::fromLatin1(name);
}
} // namespace

} // namespace velm

// The macro specialises a Qt template and must stand in the global namespace, hence the break in
// velm. It must also come before the code below that puts the type into a QVariant.
Q_DECLARE_METATYPE(velm::PortalShortcut)

namespace velm {

PortalGlobalHotKeys::PortalGlobalHotKeys(QDBusConnection bus, QObject* parent)
    : GlobalHotKeys(parent), m_bus(std::move(bus))
{
    // QtDBus can marshal a custom type inside a QVariant only once it is registered. The list is
    // what the calls carry, the structure is its element.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
}

QString PortalGlobalHotKeys::shortcutId(quint16 virtualKeyCode, int carbonModifiers)
{
    // Built from the numbers alone, the id is the same in every run, which is how a shortcut the
    // desktop kept from an earlier run is recognised. Another format would make all of them look
    // new.
    return QStringLiteral("key-%1-%2").arg(virtualKeyCode).arg(carbonModifiers);
}

QString PortalGlobalHotKeys::preferredTrigger(quint16 virtualKeyCode, int carbonModifiers)
{
    const QString key = usKeyName(virtualKeyCode);
    if (key.isEmpty())
        return {};
    // The modifiers come in a fixed order with the key last: mask 4352 is 4096 + 256 and gives
    // CTRL, LOGO and then the key's name, joined by plus signs.
    QStringList parts;
    if (carbonModifiers & 4096)
        parts << QStringLiteral("CTRL");
    if (carbonModifiers & 2048)
        parts << QStringLiteral("ALT");
    if (carbonModifiers & 512)
        parts << QStringLiteral("SHIFT");
    if (carbonModifiers & 256)
        parts << QStringLiteral("LOGO");
    parts << key;
    return parts.join(QLatin1Char('+'));
}

void PortalGlobalHotKeys::start()
{
    // Works once: a later call does nothing, even after a refusal.
    if (m_state != State::idle)
        return;
    if (!m_bus.isConnected()) {
        setState(State::refused);
        return;
    }
    setState(State::starting);
    // These subscriptions are on the portal's object, not on one session, so they outlive a
    // renewal; the slots compare the session handle themselves.
    m_bus.connect(kDesktopPortalService, kDesktopPortalPath, kGlobalShortcutsInterface, QStringLiteral("Activated"),
                  this, SLOT(activated(QDBusMessage)));
    m_bus.connect(kDesktopPortalService, kDesktopPortalPath, kGlobalShortcutsInterface, QStringLiteral("Deactivated"),
                  this, SLOT(deactivated(QDBusMessage)));
    // The user may give our shortcuts other keys in the desktop's settings.
    m_bus.connect(kDesktopPortalService, kDesktopPortalPath, kGlobalShortcutsInterface,
                  QStringLiteral("ShortcutsChanged"), this, SLOT(shortcutsChanged(QDBusMessage)));
    // The shortcuts grabbed at launch, in the same turn, go with the session.
    QTimer::singleShot(0, this, &PortalGlobalHotKeys::createSession);
}

void PortalGlobalHotKeys::createSession()
{
    QVariantMap options{{QStringLiteral("session_handle_token"), PortalRequest::nextToken(QStringLiteral("velm"))}};
    // A new session keeps the shortcuts of the last, grabbed or not.
    for (const Key& key : std::as_const(m_keys))
        if (isDesktopShortcut(key.virtualKeyCode, key.carbonModifiers) && !m_sessionKeys.contains(key))
            m_sessionKeys.append(key);
    // Each session may bind once, so the flag starts afresh with it.
    m_bindSent = false;
    if (!m_sessionKeys.isEmpty())
        options.insert(QStringLiteral("shortcuts"), shortcutList(m_sessionKeys));
    auto* request = PortalRequest::send(m_bus, globalShortcutsCall(QStringLiteral("CreateSession")), options, this);
    connect(request, &PortalRequest::finished, this, [this](PortalResponse response, const QVariantMap& results) {
        // The handle comes as a string here, while the calls that use it send an object path.
        // Success without a handle counts as a refusal.
        m_session = results.value(QStringLiteral("session_handle")).toString();
        if (response != PortalResponse::success || m_session.isEmpty()) {
            setState(State::refused);
            return;
        }
        // Ready means that the session exists, not that its shortcuts are bound: the desktop's
        // list is asked for only after this.
        setState(State::ready);
        // With no shortcuts there is nothing to list, but chords grabbed while the session was
        // being made still have to be picked up.
        if (m_sessionKeys.isEmpty()) {
            renewIfKeysAdded();
            return;
        }
        listShortcuts(ListStage::created);
    });
}

bool PortalGlobalHotKeys::isDesktopShortcut(quint16 virtualKeyCode, int carbonModifiers)
{
    // Ctrl, Alt, Super.
    if (carbonModifiers & (4096 | 2048 | 256))
        return true;
    // Shift alone makes no chord: mask 512 has none of the bits tested above, so the key itself
    // decides. Code 122 with 512 passes, code 49 with 512 does not.
    static const QSet<quint16> functionKeys{122, 120, 99,  118, 96,  97,  98, 100, 101, 109,
                                            103, 111, 105, 107, 113, 106, 64, 79,  80,  90};
    return functionKeys.contains(virtualKeyCode);
}

// True means that the grab is noted, not that the desktop has bound it. That shows later, through
// trigger or bindingFailed.
bool PortalGlobalHotKeys::grab(quint16 virtualKeyCode, int carbonModifiers, QString* error)
{
    if (m_state == State::refused) {
        if (error)
            *error = QStringLiteral("The desktop does not let applications set global shortcuts.");
        return false;
    }
    const Key key{virtualKeyCode, carbonModifiers};
    if (!m_keys.contains(key))
        m_keys.append(key);
    // Only a ready session is renewed from here. Grabs made earlier are collected by
    // createSession, or by renewIfKeysAdded once the desktop has answered.
    if (m_state == State::ready && isDesktopShortcut(virtualKeyCode, carbonModifiers) && !m_sessionKeys.contains(key))
        scheduleRenewal();
    return true;
}

void PortalGlobalHotKeys::ungrab(quint16 virtualKeyCode, int carbonModifiers)
{
    // The desktop keeps the shortcut: a grab of it again asks nothing.
    m_keys.removeAll(Key{virtualKeyCode, carbonModifiers});
}

QVariant PortalGlobalHotKeys::shortcutList(const QList<Key>& keys) const
{
    QList<PortalShortcut> shortcuts;
    for (const Key& key : keys) {
        QVariantMap properties{{QStringLiteral("description"), QStringLiteral("Velmorandine")}};
        const QString trigger = preferredTrigger(key.virtualKeyCode, key.carbonModifiers);
        // A key without a name still becomes a shortcut, only without a proposed trigger.
        if (!trigger.isEmpty())
            properties.insert(QStringLiteral("preferred_trigger"), trigger);
        shortcuts.append({shortcutId(key.virtualKeyCode, key.carbonModifiers), properties});
    }
    return QVariant::fromValue(shortcuts);
}

void PortalGlobalHotKeys::listShortcuts(ListStage stage)
{
    QDBusMessage call = globalShortcutsCall(QStringLiteral("ListShortcuts"));
    call << QVariant::fromValue(QDBusObjectPath(m_session));
    auto* request = PortalRequest::send(m_bus, call, {}, this);
    // Kept by value, because m_session may name another session by the time the answer comes.
    const QString session = m_session;
    // While this is above 0 no renewal starts, so the session is not closed under a request still
    // waiting for its answer.
    ++m_asking;
    connect(request, &PortalRequest::finished, this,
            [this, stage, session](PortalResponse response, const QVariantMap& results) {
                // Counted down before the check for an old session: each request was counted, and
                // skipping one would hold off renewals for good.
                --m_asking;
                if (session != m_session)
                    return;
                // A failed answer leaves ids empty and so counts as a desktop that has none of the
                // shortcuts.
                const QVariant listed = results.value(QStringLiteral("shortcuts"));
                QSet<QString> ids;
                if (response == PortalResponse::success)
                    for (const PortalShortcut& shortcut : qdbus_cast<QList<PortalShortcut>>(listed))
                        ids.insert(shortcut.id);
                // With two session keys of which one is listed, hasAll is false and hasAny true.
                // Straight after CreateSession that leads to a bind; after a bind it is accepted,
                // since the desktop has then given what it would.
                bool hasAll = true;
                bool hasAny = false;
                for (const Key& key : std::as_const(m_sessionKeys)) {
                    const bool has = ids.contains(shortcutId(key.virtualKeyCode, key.carbonModifiers));
                    hasAll = hasAll && has;
                    hasAny = hasAny || has;
                }
                // The desktop has them (given with CreateSession, or kept
                // from an earlier run, with the user's keys): no bind.
                if (hasAll || (stage == ListStage::bound && hasAny)) {
                    takeTriggers(listed, TriggerList::whole);
                    renewIfKeysAdded();
                    return;
                }
                if (stage == ListStage::created && !m_bindSent) {
                    bind();
                    return;
                }
                // Reached when the list asked for after a bind still holds none of our shortcuts.
                // The state stays ready, so the signal is the only sign of it.
                emit bindingFailed();
                renewIfKeysAdded();
            });
}

void PortalGlobalHotKeys::bind()
{
    m_bindSent = true;
    QDBusMessage call = globalShortcutsCall(QStringLiteral("BindShortcuts"));
    // All of the session's keys are sent, not just those missing from the desktop's list.
    call << QVariant::fromValue(QDBusObjectPath(m_session)) << shortcutList(m_sessionKeys) << QString();
    auto* request = PortalRequest::send(m_bus, call, {}, this);
    const QString session = m_session;
    ++m_asking;
    connect(request, &PortalRequest::finished, this,
            [this, session](PortalResponse response, const QVariantMap& results) {
                --m_asking;
                if (session != m_session)
                    return;
                if (response != PortalResponse::success) {
                    emit bindingFailed();
                    renewIfKeysAdded();
                    return;
                }
                const QVariant bound = results.value(QStringLiteral("shortcuts"));
                // A desktop that binds only at CreateSession answers success
                // with an empty list: its own list tells what it bound.
                if (qdbus_cast<QList<PortalShortcut>>(bound).isEmpty()) {
                    listShortcuts(ListStage::bound);
                    return;
                }
                // This answer lists what was bound, so ids missing from it lose their old
                // description.
                takeTriggers(bound, TriggerList::whole);
                renewIfKeysAdded();
            });
}

bool PortalGlobalHotKeys::sessionLacksKeys() const
{
    // Plain keys must be left out here: createSession never gives them to a session, so counting
    // one as lacking would renew the session without end.
    for (const Key& key : m_keys)
        if (isDesktopShortcut(key.virtualKeyCode, key.carbonModifiers) && !m_sessionKeys.contains(key))
            return true;
    return false;
}

void PortalGlobalHotKeys::scheduleRenewal()
{
    if (m_renewalScheduled)
        return;
    m_renewalScheduled = true;
    // Grabs of one turn of the event loop go with one session.
    QTimer::singleShot(0, this, [this] {
        // Cleared first, so that a grab made during the renewal can schedule the next one.
        m_renewalScheduled = false;
        renewIfKeysAdded();
    });
}

void PortalGlobalHotKeys::renewIfKeysAdded()
{
    // A session still being set up looks again once the desktop answered.
    if (m_state != State::ready || m_asking > 0 || !sessionLacksKeys())
        return;
    // Keys a session lacks reach the desktop only with a new session.
    QDBusMessage close = QDBusMessage::createMethodCall(
        kDesktopPortalService, m_session, QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Close"));
    // Sent without waiting for a reply. Clearing the handle next makes answers and signals still
    // under way for the old session fail their comparison.
    m_bus.send(close);
    m_session.clear();
    // The old session's release will not be taken.
    if (const auto held = std::exchange(m_held, std::nullopt))
        emit hotKeyReleased(held->virtualKeyCode, held->carbonModifiers);
    // Set before the new request, so that grabs made from now on do not schedule a renewal of
    // their own.
    setState(State::starting);
    createSession();
}

HotKeyTrigger PortalGlobalHotKeys::trigger(quint16 virtualKeyCode, int carbonModifiers) const
{
    const QString description = m_triggers.value(shortcutId(virtualKeyCode, carbonModifiers));
    return {!description.isEmpty(), description};
}

void PortalGlobalHotKeys::takeTriggers(const QVariant& shortcuts, TriggerList list)
{
    // A whole list starts from nothing, so shortcuts it does not name are dropped. A list of
    // changes starts from the present ones, and those it does not name keep their description.
    QHash<QString, QString> triggers = list == TriggerList::whole ? QHash<QString, QString>() : m_triggers;
    for (const PortalShortcut& shortcut : qdbus_cast<QList<PortalShortcut>>(shortcuts)) {
        // A shortcut the user left without keys has no description, or an empty one.
        const QString description =
            shortcut.properties.value(QStringLiteral("trigger_description")).toString().trimmed();
        if (description.isEmpty())
            triggers.remove(shortcut.id);
        else
            triggers.insert(shortcut.id, description);
    }
    // The desktop may repeat what is known already; listeners hear only of real changes.
    if (triggers == m_triggers)
        return;
    m_triggers = triggers;
    emit triggersChanged();
}

void PortalGlobalHotKeys::shortcutsChanged(const QDBusMessage& message)
{
    const QVariantList arguments = message.arguments();
    if (arguments.size() < 2 || arguments[0].value<QDBusObjectPath>().path() != m_session)
        return;
    takeTriggers(arguments[1], TriggerList::changes);
}

std::optional<PortalGlobalHotKeys::Key> PortalGlobalHotKeys::keyOf(const QDBusMessage& message) const
{
    const QVariantList arguments = message.arguments();
    if (arguments.size() < 2 || arguments[0].value<QDBusObjectPath>().path() != m_session)
        return std::nullopt;
    const QString id = arguments[1].toString();
    // Only keys grabbed now are searched: the desktop still fires an ungrabbed shortcut that
    // stayed in the session, and that gives no key and so no press.
    for (const Key& key : m_keys)
        if (shortcutId(key.virtualKeyCode, key.carbonModifiers) == id)
            return key;
    return std::nullopt;
}

void PortalGlobalHotKeys::activated(const QDBusMessage& message)
{
    const auto key = keyOf(message);
    // Some desktops repeat Activated while the key is held.
    if (!key || m_held == key)
        return;
    m_held = key;
    emit hotKeyPressed(key->virtualKeyCode, key->carbonModifiers);
}

void PortalGlobalHotKeys::deactivated(const QDBusMessage& message)
{
    // The held key is released even when it was ungrabbed meanwhile, so that
    // every press has its release.
    const QVariantList arguments = message.arguments();
    if (!m_held || arguments.size() < 2 || arguments[0].value<QDBusObjectPath>().path() != m_session ||
        arguments[1].toString() != shortcutId(m_held->virtualKeyCode, m_held->carbonModifiers))
        return;
    // Copied out because m_held is cleared before the signal. A slot that calls keysDown then
    // finds the key up and its modifiers still counted as held.
    const Key key = *m_held;
    m_held.reset();
    m_released = key;
    m_modifiersUp.setRemainingTime(m_modifierReleaseMs);
    emit hotKeyReleased(key.virtualKeyCode, key.carbonModifiers);
}

QSet<int> PortalGlobalHotKeys::keysDown(const QSet<int>& keyCodes)
{
    // True for a short while after a release, when only the modifiers are reported. A new press
    // ends it, because m_held then takes over.
    const bool releasing = !m_held && m_released && !m_modifiersUp.hasExpired();
    if (!m_held && !releasing)
        return {};
    const Key key = m_held ? *m_held : *m_released;
    // The desktop's trigger may be other keys than ours; which ones it does
    // not say, and what counts is that they are held.
    QSet<int> held;
    if (m_held)
        held.insert(key.virtualKeyCode);
    struct Modifier {
        int carbonBit;
        int keyCode;
    };
    // For a chord with mask 4352 this adds 59 and 55. If the caller asked about 59 and 58, the
    // intersection leaves 59.
    for (const Modifier modifier : {Modifier{4096, 59}, Modifier{2048, 58}, Modifier{512, 56}, Modifier{256, 55}})
        if (key.carbonModifiers & modifier.carbonBit)
            held.insert(modifier.keyCode);
    return held.intersect(keyCodes);
}

void PortalGlobalHotKeys::setState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
}

} // namespace velm
