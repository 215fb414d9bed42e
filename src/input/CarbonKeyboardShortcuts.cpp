#include "input/CarbonKeyboardShortcuts.h"

#include "platform/GlobalHotKeys.h"
#include "util/Logger.h"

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

void CarbonKeyboardShortcuts::registerShortcut(const VLKeyboardShortcut& shortcut, Callback onKeyDown, Callback onKeyUp)
{
    const int id = ++m_counter;
    if (shortcut.carbonKeyCode < 0 || isRegistered(shortcut.name))
        return;
    QString error;
    bool combinationInUse = false;
    for (const HotKey& hotKey : std::as_const(m_hotKeysById))
        combinationInUse |= hotKey.shortcut.carbonKeyCode == shortcut.carbonKeyCode &&
                            hotKey.shortcut.carbonModifiers == shortcut.carbonModifiers;
    if (combinationInUse)
        error = QStringLiteral("the combination is already registered");
    else if (shortcut.carbonKeyCode > 0xFFFF ||
             !m_hotKeys.grab(quint16(shortcut.carbonKeyCode), shortcut.carbonModifiers, &error)) {
        if (error.isEmpty())
            error = QStringLiteral("no such key");
    }
    if (!error.isEmpty()) {
        logErrorMessage(QStringLiteral("Error registering hotkey %1 (key %2, modifiers %3): %4")
                            .arg(shortcut.name.rawValue)
                            .arg(shortcut.carbonKeyCode)
                            .arg(shortcut.carbonModifiers)
                            .arg(error));
        return;
    }
    m_hotKeysById.insert(id, HotKey{shortcut, std::move(onKeyDown), std::move(onKeyUp)});
}

void CarbonKeyboardShortcuts::unregisterShortcut(const VLKeyboardShortcut& shortcut)
{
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
