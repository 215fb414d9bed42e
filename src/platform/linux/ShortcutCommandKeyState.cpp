/*
 * Reports which keys are held by joining the answers of up to two readers, and for a short while
 * after a command starts may add the modifiers as well. commandStarted() must run first for that,
 * as it sets the start time and probes the second reader.
 */
#include "platform/linux/ShortcutCommandKeyState.h"

#include <ctime>

namespace velm {

namespace {

/// Control, Option, Shift, Command in the data model's key codes, both sides.
const QSet<int>& modifierKeys()
{
    static const QSet<int> keys{59, 62, 58, 61, 56, 60, 55, 54};
    return keys;
}

QSet<int> everyKey()
{
    QSet<int> keys;
    for (int code = 0; code < 128; ++code)
        keys.insert(code);
    return keys;
}

} // namespace

ShortcutCommandKeyState::ShortcutCommandKeyState(KeyStateReader* shortcut, std::unique_ptr<KeyStateReader> xwayland,
                                                 OurKeys ourKeys, Clock now)
    : m_shortcut(shortcut), m_xwayland(std::move(xwayland)), m_ourKeys(ourKeys),
      m_now(now ? std::move(now) : Clock(&monotonicMs))
{
}

ShortcutCommandKeyState::~ShortcutCommandKeyState() = default;

qint64 ShortcutCommandKeyState::monotonicMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // Whole milliseconds: 12 s and 345678901 ns give 12345.
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void ShortcutCommandKeyState::commandStarted(qint64 startedAtMs)
{
    m_commandAt = startedAtMs;
    static const QSet<int> every = everyKey();
    // If any key shows as down at this moment, the keymap is taken to work and nothing is assumed
    // later.
    m_keymapSeesKeys = m_xwayland && !m_xwayland->keysDown(every).isEmpty();
}

QSet<int> ShortcutCommandKeyState::keysDown(const QSet<int>& keyCodes)
{
    QSet<int> held = m_shortcut ? m_shortcut->keysDown(keyCodes) : QSet<int>();
    if (m_xwayland)
        held.unite(m_xwayland->keysDown(keyCodes));
    // Only modifiers the caller asked about are added: a query for {55, 9} gains just 55.
    if (m_ourKeys == OurKeys::joinHeldKeys && m_commandAt && !m_keymapSeesKeys && m_now() < *m_commandAt + kHandHoldMs)
        held.unite(modifierKeys() & keyCodes);
    return held;
}

} // namespace velm
