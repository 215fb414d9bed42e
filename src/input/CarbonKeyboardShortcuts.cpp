#include "input/CarbonKeyboardShortcuts.h"

#include "platform/GlobalHotKeys.h"
#include "util/Logger.h"

#include <QTimer>

namespace velm {

CarbonKeyboardShortcuts::CarbonKeyboardShortcuts(GlobalHotKeys& hotKeys, QObject* parent)
    : QObject(parent), m_hotKeys(hotKeys)
{
    connect(&hotKeys, &GlobalHotKeys::hotKeyPressed, this,
            [this](quint16 keyCode, int modifiers) { dispatch(keyCode, modifiers, true); });
    connect(&hotKeys, &GlobalHotKeys::hotKeyReleased, this,
            [this](quint16 keyCode, int modifiers) { dispatch(keyCode, modifiers, false); });
}

bool CarbonKeyboardShortcuts::isRegistered(const VLKeyboardShortcutName& name) const
{
    for (const HotKey& hotKey : m_hotKeysById)
        if (hotKey.shortcut.name == name)
            return true;
    return false;
}

HotKeyTrigger CarbonKeyboardShortcuts::trigger(const VLKeyboardShortcutName& name) const
{
    for (const HotKey& hotKey : m_hotKeysById)
        if (hotKey.shortcut.name == name)
            return m_hotKeys.trigger(quint16(hotKey.shortcut.carbonKeyCode), hotKey.shortcut.carbonModifiers);
    return {false, {}};
}

void CarbonKeyboardShortcuts::registerShortcut(const VLKeyboardShortcut& shortcut, Callback onKeyDown, Callback onKeyUp)
{
    m_retrying.remove(shortcut.name.rawValue);
    tryRegister(shortcut, std::move(onKeyDown), std::move(onKeyUp), 0);
}

void CarbonKeyboardShortcuts::tryRegister(const VLKeyboardShortcut& shortcut, Callback onKeyDown, Callback onKeyUp,
                                          int attempt)
{
    const int id = ++m_counter;
    if (shortcut.carbonKeyCode < 0 || isRegistered(shortcut.name))
        return;
    QString error;
    bool combinationInUse = false;
    for (const HotKey& hotKey : std::as_const(m_hotKeysById))
        combinationInUse |= hotKey.shortcut.carbonKeyCode == shortcut.carbonKeyCode &&
                            hotKey.shortcut.carbonModifiers == shortcut.carbonModifiers;
    bool grabRefused = false;
    if (combinationInUse)
        error = QStringLiteral("the combination is already registered");
    else if (shortcut.carbonKeyCode > 0xFFFF)
        error = QStringLiteral("no such key");
    else if (!m_hotKeys.grab(quint16(shortcut.carbonKeyCode), shortcut.carbonModifiers, &error)) {
        grabRefused = true;
        if (error.isEmpty())
            error = QStringLiteral("no such key");
    }
    const QPair<int, int> combination{shortcut.carbonKeyCode, shortcut.carbonModifiers};
    if (!error.isEmpty()) {
        // A key refused through every attempt before (Escape on a desktop
        // that keeps it, or one that refused all our shortcuts) is tried
        // once more, quietly: arming it at every recording would otherwise
        // fill the log.
        if (grabRefused && m_refused.contains(combination))
            return;
        // Once per key: a shortcut armed anew while its retries run starts over.
        if (attempt == 0 && !(grabRefused && m_refusalLogged.contains(combination)))
            logErrorMessage(QStringLiteral("Error registering hotkey %1 (key %2, modifiers %3): %4")
                                .arg(shortcut.name.rawValue)
                                .arg(shortcut.carbonKeyCode)
                                .arg(shortcut.carbonModifiers)
                                .arg(error));
        if (grabRefused)
            m_refusalLogged.insert(combination);
        // Another program may hold the key only for a moment (a test of
        // whether it is free takes it briefly): try again, unless the
        // shortcut is unregistered or registered anew meanwhile.
        constexpr int kAttempts = 5;
        if (grabRefused && !m_hotKeys.refusesEveryGrab() && attempt + 1 < kAttempts) {
            const QString name = shortcut.name.rawValue;
            // Only this retry goes on: one of an arming given up since
            // would start a second chain beside the new one.
            const quint64 ticket = ++m_retryTickets;
            m_retrying.insert(name, ticket);
            QTimer::singleShot(100 << attempt, this,
                               [this, name, ticket, shortcut, onKeyDown = std::move(onKeyDown),
                                onKeyUp = std::move(onKeyUp), attempt]() mutable {
                                   if (m_retrying.value(name) != ticket)
                                       return;
                                   m_retrying.remove(name);
                                   tryRegister(shortcut, std::move(onKeyDown), std::move(onKeyUp), attempt + 1);
                               });
        } else if (grabRefused) {
            m_refused.insert(combination);
        }
        return;
    }
    m_refused.remove(combination);
    m_refusalLogged.remove(combination);
    m_hotKeysById.insert(id, HotKey{shortcut, std::move(onKeyDown), std::move(onKeyUp)});
    if (attempt > 0) {
        logMessage(QStringLiteral("Registered hotkey %1 on attempt %2").arg(shortcut.name.rawValue).arg(attempt + 1));
        emit registeredLater(shortcut.name);
    }
}

void CarbonKeyboardShortcuts::unregisterShortcut(const VLKeyboardShortcut& shortcut)
{
    m_retrying.remove(shortcut.name.rawValue);
    for (auto hotKey = m_hotKeysById.begin(); hotKey != m_hotKeysById.end();) {
        if (hotKey->shortcut.name == shortcut.name) {
            m_hotKeys.ungrab(quint16(hotKey->shortcut.carbonKeyCode), hotKey->shortcut.carbonModifiers);
            hotKey = m_hotKeysById.erase(hotKey);
        } else {
            ++hotKey;
        }
    }
}

void CarbonKeyboardShortcuts::dispatch(quint16 keyCode, int modifiers, bool pressed)
{
    for (const HotKey& hotKey : std::as_const(m_hotKeysById)) {
        if (hotKey.shortcut.carbonKeyCode != keyCode || hotKey.shortcut.carbonModifiers != modifiers)
            continue;
        // Copies: a callback may unregister this very hot key.
        const VLKeyboardShortcut shortcut = hotKey.shortcut;
        const Callback callback = pressed ? hotKey.onKeyDown : hotKey.onKeyUp;
        if (callback)
            callback(shortcut);
        return;
    }
}

} // namespace velm
