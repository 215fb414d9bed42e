// Monitored events and modifier-only shortcuts of the shortcut manager.
#include "input/ShortcutManager.h"

#include "input/CarbonKeyboardShortcuts.h"
#include "platform/GlobalKeyMonitor.h"
#include "util/Logger.h"

#include <QTimer>

namespace velm {
namespace {

constexpr int kShiftMask = 512;
constexpr int kIgnoredKeyCode = 179;
// A key pressed sooner than this after a modifier-only shortcut went down interrupts it.
constexpr double kInterruptWindowSeconds = 1.0;
constexpr int kWatchdogIntervalMs = 150;

// These entries are handled by modifierOnlyStep() and skipped in the loop of
// dispatchMonitorEvent(). A modifier combined with a mouse button is not one of them.
bool isModifierOnly(const VLKeyboardShortcut& shortcut)
{
    return ModifierKeyState::modifierKeyCodes().contains(shortcut.carbonKeyCode) &&
           shortcut.mouseButtonNumbers.value_or(QList<int>()).isEmpty();
}

int ownBit(int keyCode)
{
    const auto side = ModifierKeyState::sides().constFind(keyCode);
    return side != ModifierKeyState::sides().cend() ? side->carbonBit : 0;
}

// The modifiers that must be held besides the shortcut's own key. If that key's bit is 256, stored
// modifiers of 768 leave 512.
int requiredModifiers(const VLKeyboardShortcut& shortcut)
{
    return shortcut.carbonModifiers & ~ownBit(shortcut.carbonKeyCode);
}

} // namespace

void ShortcutManager::onRawKey(quint16 keyCode, bool pressed)
{
    handleMonitorEvent(m_translator.keyEvent(keyCode, pressed));
}

void ShortcutManager::onRawButton(int button, bool pressed)
{
    handleMonitorEvent(m_translator.buttonEvent(button, pressed));
}

// Modifier state is updated first, because both capture and dispatch read it. An open capture
// takes the event and reports it as handled, so no shortcut fires while one is being recorded.
bool ShortcutManager::handleMonitorEvent(const HIDEvent& event)
{
    if (event.keyCode == kIgnoredKeyCode)
        return false;
    if (event.type == HIDEvent::Type::flagsChanged) {
        m_modifierKeyState.update(event.keyCode, event.rawModifierFlags);
        // Read after the update, so it tells whether this key is down now.
        m_modifierKeyWasPressed = m_modifierKeyState.pressed.contains(event.keyCode);
    }
    if (m_recordingState) {
        captureStep(event);
        return true;
    }
    if (m_isRehearsingOnboardingShortcut)
        trackEvent(event);
    return dispatchMonitorEvent(event);
}

// Runs the modifier-only shortcuts on flags changes, then looks for the first other entry that
// fits the event. A key press that is no repeat first interrupts held modifier-only shortcuts,
// even when the key belongs to no shortcut.
bool ShortcutManager::dispatchMonitorEvent(const HIDEvent& event)
{
    const bool shift = event.modifierFlags & kShiftMask;
    if (shift != m_shiftIsDown) {
        m_shiftIsDown = shift;
        emit shiftIsDownChanged();
    }
    bool result = false;
    if (event.type == HIDEvent::Type::flagsChanged)
        result = modifierOnlyStep(m_modifierKeyWasPressed);
    else if (event.type == HIDEvent::Type::keyDown && !event.isRepeat)
        interruptHeldModifierShortcuts();
    if (!m_shortcutKeyCodes.contains(event.keyCode))
        return result;

    for (qsizetype index = 0; index < m_shortcuts.size(); ++index) {
        const VLKeyboardShortcut& entry = m_shortcuts.at(index);
        const QList<int> buttons = entry.mouseButtonNumbers.value_or(QList<int>());
        if (isModifierOnly(entry) || ((entry.carbonModifiers & 0x20000) && entry.carbonKeyCode != 63))
            continue;
        // A grabbed hot key serves its own keystrokes; the raw monitor sees them as well.
        if (m_carbon->isRegistered(entry.name))
            continue;
        if (!buttons.isEmpty() && !buttons.contains(event.buttonNumber))
            continue;
        // A shortcut that is down matches on its key alone. If the modifier of 256 plus key 8 is
        // released first, the release of 8 arrives with flags 0 and must still end it.
        if (entry.carbonKeyCode != event.keyCode || (entry.carbonModifiers != event.modifierFlags && !entry.isDown))
            continue;
        switch (event.type) {
        case HIDEvent::Type::keyDown:
        // A press while already down is a repeat: it starts nothing new and only reports whether
        // the entry is active.
        case HIDEvent::Type::otherMouseDown: return entry.isDown ? entry.isActive : keyDown(int(index));
        case HIDEvent::Type::keyUp:
        case HIDEvent::Type::otherMouseUp: return entry.isDown ? keyUp(int(index)) : entry.isActive;
        case HIDEvent::Type::flagsChanged: return entry.isDown ? keyUp(int(index)) : keyDown(int(index));
        }
    }
    return result;
}

// The order matters: releases come first so that a finished shortcut doesn't block the next one,
// then toggles are marked as spoiled, and only then may one new shortcut go down.
bool ShortcutManager::modifierOnlyStep(bool pressedKey)
{
    bool result = false;
    // Releases.
    for (qsizetype index = 0; index < m_shortcuts.size(); ++index) {
        const VLKeyboardShortcut& entry = m_shortcuts.at(index);
        if (!entry.isDown || !isModifierOnly(entry))
            continue;
        const int required = requiredModifiers(entry);
        // Only a missing key or a missing required modifier releases; an extra modifier doesn't.
        // Going down is stricter and needs exactly the required ones.
        if (!m_modifierKeyState.pressed.contains(entry.carbonKeyCode) ||
            (otherModifiersHeld(entry.carbonKeyCode) & required) != required)
            result |= releaseModifierShortcut(int(index));
    }
    // An extra modifier spoils a toggle that fires on release.
    for (const VLKeyboardShortcut& entry : std::as_const(m_shortcuts)) {
        if (!entry.isDown || !m_releaseFiredShortcuts.contains(entry.name))
            continue;
        if (!m_modifierKeyState.pressed.contains(entry.carbonKeyCode) ||
            otherModifiersHeld(entry.carbonKeyCode) != requiredModifiers(entry))
            m_interruptedShortcuts.insert(entry.name);
    }
    // Nothing new goes down while another modifier-only shortcut is held.
    for (const VLKeyboardShortcut& entry : std::as_const(m_shortcuts)) {
        // A spoiled toggle no longer blocks, so adding a modifier can lead on to a shortcut that
        // needs both keys.
        if (entry.isDown && isModifierOnly(entry) &&
            !(m_releaseFiredShortcuts.contains(entry.name) && m_interruptedShortcuts.contains(entry.name))) {
            updateReleaseWatchdog();
            return result;
        }
    }
    // False when a key came up or the watchdog recovered a release, so that letting go of one
    // modifier doesn't start the shortcut formed by the rest.
    if (pressedKey) {
        for (qsizetype index = 0; index < m_shortcuts.size(); ++index) {
            const VLKeyboardShortcut& entry = m_shortcuts.at(index);
            if (entry.isDown || !isModifierOnly(entry))
                continue;
            if (m_modifierKeyState.pressed.contains(entry.carbonKeyCode) &&
                otherModifiersHeld(entry.carbonKeyCode) == requiredModifiers(entry)) {
                result |= pressModifierShortcut(int(index));
                break;
            }
        }
    }
    updateReleaseWatchdog();
    return result;
}

bool ShortcutManager::pressModifierShortcut(int index)
{
    const Name name = m_shortcuts.at(index).name;
    m_modifierShortcutDownAt.insert(name, m_env.uptime());
    m_interruptedShortcuts.remove(name);
    // The toggle waits for its release, since the modifier may turn out to be the start of another
    // chord. When an active push-to-talk shares the chord, it goes through keyDown() at once.
    if (name == Name::toggleRecording && !(isPushToTalkActive() && pushToTalkSharesToggle())) {
        m_releaseFiredShortcuts.insert(name);
        // keyDown() is not called on this path, so the state is set here.
        m_shortcuts[index].isDown = true;
        return m_shortcuts.at(index).isActive;
    }
    return keyDown(index);
}

// Takes the entry out of all three records before acting, so the next press starts clean. An
// interrupted shortcut goes up without keyUp(), and an interrupted toggle goes up without its
// callback.
bool ShortcutManager::releaseModifierShortcut(int index)
{
    const Name name = m_shortcuts.at(index).name;
    const bool interrupted = m_interruptedShortcuts.remove(name);
    m_modifierShortcutDownAt.remove(name);
    const bool releaseFired = m_releaseFiredShortcuts.remove(name);
    if (releaseFired) {
        m_shortcuts[index].isDown = false;
        if (!m_shortcuts.at(index).isActive)
            return false;
        // The "key down" callback of a toggle runs here, on release.
        if (!interrupted)
            invokeCallback(m_callbacks, name, QStringLiteral("key down"));
        return true;
    }
    if (interrupted) {
        m_shortcuts[index].isDown = false;
        return m_shortcuts.at(index).isActive;
    }
    return keyUp(index);
}

void ShortcutManager::interruptHeldModifierShortcuts()
{
    // Iterates over a copy, so a callback that changes m_shortcuts cannot disturb the loop.
    for (const VLKeyboardShortcut& entry : QList<VLKeyboardShortcut>(m_shortcuts)) {
        if (!entry.isDown || !isModifierOnly(entry) || m_interruptedShortcuts.contains(entry.name))
            continue;
        if (m_releaseFiredShortcuts.contains(entry.name)) {
            m_interruptedShortcuts.insert(entry.name);
            continue;
        }
        // Pressed at 10.0 s with another key at 10.4 s, the shortcut is interrupted. With the key
        // at 11.5 s it carries on and ends through keyUp().
        const double heldFor = m_env.uptime() - m_modifierShortcutDownAt.value(entry.name, 0.0);
        if (heldFor < kInterruptWindowSeconds) {
            m_interruptedShortcuts.insert(entry.name);
            if (entry.isActive)
                invokeCallback(m_interruptCallbacks, entry.name, QStringLiteral("interrupted"));
        }
    }
}

// The timer exists only while a modifier-only shortcut is down. It can be removed from within its
// own tick, through modifierOnlyStep(), hence deleteLater().
void ShortcutManager::updateReleaseWatchdog()
{
    const bool anyDown = std::any_of(m_shortcuts.cbegin(), m_shortcuts.cend(), [](const VLKeyboardShortcut& entry) {
        return entry.isDown && isModifierOnly(entry);
    });
    if (anyDown && !m_releaseWatchdog) {
        m_releaseWatchdogMisses = 0;
        m_releaseWatchdog = new QTimer(this);
        connect(m_releaseWatchdog, &QTimer::timeout, this, &ShortcutManager::releaseWatchdogTick);
        m_releaseWatchdog->start(kWatchdogIntervalMs);
    } else if (!anyDown && m_releaseWatchdog) {
        m_releaseWatchdog->stop();
        m_releaseWatchdog->deleteLater();
        m_releaseWatchdog = nullptr;
    }
}

void ShortcutManager::releaseWatchdogTick()
{
    if (m_recordingState)
        return;
    // The check works on a copy, so a single odd reading doesn't alter the tracked state.
    ModifierKeyState copy = m_modifierKeyState;
    copy.reconcile(m_env.monitor.currentModifierFlags());
    for (const VLKeyboardShortcut& entry : std::as_const(m_shortcuts)) {
        if (!entry.isDown || !isModifierOnly(entry))
            continue;
        const int required = requiredModifiers(entry);
        if (copy.pressed.contains(entry.carbonKeyCode) &&
            (copy.carbonModifiers(entry.carbonKeyCode) & required) == required)
            continue;
        // Acts on the second failing tick in a row, 150 ms after the first; a tick without a
        // mismatch resets the count. Returning after the first mismatch keeps it to one miss per
        // tick.
        if (++m_releaseWatchdogMisses > 1) {
            logErrorMessage(QStringLiteral("[ShortcutManager] Recovered a missed modifier release"));
            m_releaseWatchdogMisses = 0;
            // Must be adopted before the call below, which decides on releases from
            // m_modifierKeyState.
            m_modifierKeyState = copy;
            modifierOnlyStep(false);
        }
        return;
    }
    m_releaseWatchdogMisses = 0;
}

// Puts held modifier-only shortcuts up without running their callbacks. The watchdog is updated
// last, when nothing is down any more, and so stops.
void ShortcutManager::resetModifierShortcutState()
{
    for (VLKeyboardShortcut& entry : m_shortcuts)
        if (entry.isDown && isModifierOnly(entry))
            entry.isDown = false;
    m_interruptedShortcuts.clear();
    m_releaseFiredShortcuts.clear();
    m_modifierShortcutDownAt.clear();
    updateReleaseWatchdog();
}

} // namespace velm
