// Shortcut capture and the onboarding rehearsal of the shortcut manager.
#include "input/KeyboardLayoutManager.h"
#include "input/ModifierFlags.h"
#include "input/ShortcutManager.h"
#include "util/Logger.h"

#include <QTimer>

#include <algorithm>

namespace velm {
namespace {

// Fn changes are handled under flagsChanged, but trackEvent() files this key in m_keysDown and not
// in m_modifierKeysDown, so captureStep() looks for it among the ordinary keys.
constexpr int kCaptureFnKeyCode = 63;
// Added to a captured shortcut when Fn is held with another key. dispatchMonitorEvent() skips
// entries that carry this bit unless their key code is 63.
constexpr int kCaptureFnBit = 0x20000;

// Both keys of a pair share one bit (56 and 60 both give 512), so a set bit doesn't tell which
// side is down. A result of 0 means the flags say nothing about the key, and trackEvent() then
// relies on its own record of it.
int familyBit(int keyCode)
{
    switch (keyCode) {
    case 54:
    case 55: return 256;
    case 56:
    case 60: return 512;
    case 58:
    case 61: return 2048;
    case 59:
    case 62: return 4096;
    default: return 0;
    }
}

// One direction only. leftSideNormalized() builds the inverse, which loses nothing as long as the
// values here stay unique.
const QHash<int, int>& leftToRight()
{
    static const QHash<int, int> table{{55, 54}, {56, 60}, {58, 61}, {59, 62}};
    return table;
}

// Holds 57, which has no family bit, and leaves out 63, so refreshRehearsalKeys() puts Fn with the
// ordinary keys just as trackEvent() does.
const QSet<int>& rehearsalModifiers()
{
    static const QSet<int> keys{54, 55, 56, 57, 58, 59, 60, 61, 62};
    return keys;
}

void removeAll(QList<int>& list, int value)
{
    list.removeAll(value);
}
void appendUnique(QList<int>& list, int value)
{
    if (!list.contains(value))
        list.append(value);
}

} // namespace

// Forgets what is held but leaves m_recordingState and m_shortcutCaptured to the callers. It emits
// recordingChanged() itself, so listeners hear of the cleared keys before a caller has finished
// its own changes.
void ShortcutManager::resetCaptureState()
{
    m_recordingAwaitingRelease = false;
    m_keysDown.clear();
    m_mouseButtonNumbersDown.clear();
    m_modifierKeysDown.clear();
    m_keysDownDescription.clear();
    m_modifierFlags = 0;
    m_eventModifierKeysDown.clear();
    emit recordingChanged();
}

// Clears everything left from an earlier capture first and sets the name last. From then on
// handleMonitorEvent() sends its events to captureStep() and dispatches no shortcuts.
void ShortcutManager::beginShortcutCapture(const Name& name)
{
    // A capture that just succeeded may still have its 500 ms timer running, and its timeout would
    // cancel the new capture. The stopped timer is kept for reuse.
    if (m_shortcutRecordingTimer)
        m_shortcutRecordingTimer->stop();
    m_shortcutCaptured = false;
    resetCaptureState();
    m_recordingConflict.reset();
    m_recordingRejectedFnCombo = false;
    resetModifierShortcutState();
    m_recordingState = name;
    updateFnComboTap();
    emit recordingChanged();
}

// Also the timeout slot of m_shortcutRecordingTimer, so a successful capture ends here too. The
// timer may be the sender of the running signal, hence deleteLater() and not delete.
void ShortcutManager::cancelShortcutCapture()
{
    if (m_shortcutRecordingTimer) {
        m_shortcutRecordingTimer->stop();
        m_shortcutRecordingTimer->deleteLater();
        m_shortcutRecordingTimer = nullptr;
    }
    m_shortcutCaptured = false;
    resetCaptureState();
    m_recordingConflict.reset();
    m_recordingRejectedFnCombo = false;
    resetModifierShortcutState();
    m_recordingState.reset();
    updateFnComboTap();
    emit recordingChanged();
}

// Presses only add to the held lists, and the first release tries to save what was held. With 55
// down (flags 256) and then 8, releasing either one gives key code 8, modifiers 256 and
// modifierKeyCodes {55}. The releasing event is tracked after the attempt, because tracking it
// earlier would remove the released key from the shortcut.
void ShortcutManager::captureStep(const HIDEvent& event)
{
    auto anythingHeld = [this] {
        return !m_keysDown.isEmpty() || !m_modifierKeysDown.isEmpty() || !m_mouseButtonNumbersDown.isEmpty();
    };
    // Until the timer ends the capture, the remaining releases only update the held keys and
    // cannot save a second shortcut.
    if (m_shortcutCaptured) {
        trackEvent(event);
        return;
    }
    // After a refused attempt the other keys of the same chord are still coming up. They must not
    // count as new attempts, so nothing is tried again until all of them are released.
    if (m_recordingAwaitingRelease) {
        trackEvent(event);
        m_recordingAwaitingRelease = anythingHeld();
        return;
    }
    switch (event.type) {
    case HIDEvent::Type::keyDown:
    case HIDEvent::Type::otherMouseDown: trackEvent(event); return;
    case HIDEvent::Type::flagsChanged:
        // A flags change has no direction of its own: a key not yet in either list is going down,
        // and a listed one is coming up. Both lists are needed because Fn sits in m_keysDown.
        if (!m_keysDown.contains(event.keyCode) && !m_modifierKeysDown.contains(event.keyCode)) {
            trackEvent(event);
            return;
        }
        break;
    case HIDEvent::Type::keyUp:
    case HIDEvent::Type::otherMouseUp: break;
    }

    // The first release makes an attempt with what was held.
    m_recordingConflict.reset();
    // Fn with another key takes the first such key in press order. Fn alone leaves fnKey empty and
    // goes on as an ordinary key with code 63.
    const bool fnHeld = m_keysDown.contains(kCaptureFnKeyCode);
    std::optional<int> fnKey;
    if (fnHeld)
        for (int key : std::as_const(m_keysDown))
            if (key != kCaptureFnKeyCode) {
                fnKey = key;
                break;
            }
    // Fn together with a mouse button is refused before any conflict is looked up.
    m_recordingRejectedFnCombo = fnHeld && !m_mouseButtonNumbersDown.isEmpty();
    bool refused = m_recordingRejectedFnCombo;
    if (!refused) {
        // Stays -1 when only mouse buttons are held, and the button list then identifies the
        // shortcut.
        int keyCode = -1;
        int modifiers = m_modifierFlags;
        if (fnHeld && fnKey) {
            keyCode = *fnKey;
            modifiers |= kCaptureFnBit;
        } else if (!m_keysDown.isEmpty()) {
            // The lists keep press order, so the key pressed first wins and further ordinary keys
            // are ignored.
            keyCode = m_keysDown.first();
        } else if (!m_modifierKeysDown.isEmpty()) {
            // For a modifier-only shortcut the first modifier becomes the key. Its own bit stays
            // in the modifiers, and requiredModifiers() takes it out when matching.
            keyCode = m_modifierKeysDown.first();
        }
        const Name name = *m_recordingState;
        if (const auto conflict = findConflict(keyCode, modifiers, m_mouseButtonNumbersDown, name)) {
            logDebug(QStringLiteral("Keyboard shortcut already set!"));
            m_recordingConflict = conflict;
            refused = true;
        } else {
            VLKeyboardShortcut shortcut = VLKeyboardShortcut::make(name, keyCode, modifiers);
            shortcut.mouseButtonNumbers = m_mouseButtonNumbersDown;
            shortcut.modifierKeyCodes = m_modifierKeysDown;
            const auto defaultShortcut = VLKeyboardShortcut::defaults().constFind(name);
            if (defaultShortcut != VLKeyboardShortcut::defaults().cend())
                shortcut.isActive = defaultShortcut->isActive;
            else
                shortcut.isActive = name == Name::pushToTalk || name == Name::clickToTalk ||
                                    name.rawValue.startsWith(QStringLiteral("modeShortcut_"));
            // Set before saving, so that any event from here on is only tracked.
            m_shortcutCaptured = true;
            saveShortcut(shortcut, [this] {
                ++m_shortcutCaptureGeneration;
                emit recordingChanged();
            });
            trackEvent(event);
            if (!m_shortcutRecordingTimer) {
                m_shortcutRecordingTimer = new QTimer(this);
                m_shortcutRecordingTimer->setSingleShot(true);
                connect(m_shortcutRecordingTimer, &QTimer::timeout, this, &ShortcutManager::cancelShortcutCapture);
            }
            // Keeps the capture open for half a second after success, then cancelShortcutCapture()
            // clears it.
            m_shortcutRecordingTimer->start(500);
            emit recordingChanged();
            return;
        }
    }
    // The release is applied first, so anythingHeld() sees only what remains. If 55 and 8 were
    // refused and 8 came up, 55 keeps the wait on; if a single key was refused, the next press
    // starts afresh.
    trackEvent(event);
    m_recordingAwaitingRelease = anythingHeld();
    emit recordingChanged();
}

// Keeps the held lists and their labels current, both for a capture and for the rehearsal. It
// emits recordingChanged() on each event, even if nothing changed.
void ShortcutManager::trackEvent(const HIDEvent& event)
{
    switch (event.type) {
    case HIDEvent::Type::flagsChanged:
        m_modifierFlags = event.modifierFlags;
        if (event.keyCode == kCaptureFnKeyCode) {
            // Relies on handleMonitorEvent() having updated m_modifierKeyState with this same
            // event; otherwise Fn would be read as its previous state.
            if (m_modifierKeyState.pressed.contains(kCaptureFnKeyCode))
                appendUnique(m_keysDown, kCaptureFnKeyCode);
            else
                removeAll(m_keysDown, kCaptureFnKeyCode);
        } else {
            // A cleared family bit means up, even when the press was not seen. While the other
            // side is held the bit stays set: with 54 and 55 down, releasing 55 still shows 256,
            // and only the recorded press reveals the release. Key 57 has no bit, so its events
            // simply alternate between down and up.
            const int bit = familyBit(event.keyCode);
            const bool goesUp =
                (bit && !(event.modifierFlags & bit)) || m_eventModifierKeysDown.contains(event.keyCode);
            if (goesUp) {
                m_eventModifierKeysDown.remove(event.keyCode);
                removeAll(m_modifierKeysDown, event.keyCode);
            } else {
                m_eventModifierKeysDown.insert(event.keyCode);
                appendUnique(m_modifierKeysDown, event.keyCode);
            }
        }
        break;
    case HIDEvent::Type::keyDown: appendUnique(m_keysDown, event.keyCode); break;
    case HIDEvent::Type::keyUp: removeAll(m_keysDown, event.keyCode); break;
    case HIDEvent::Type::otherMouseDown: appendUnique(m_mouseButtonNumbersDown, event.buttonNumber); break;
    case HIDEvent::Type::otherMouseUp: removeAll(m_mouseButtonNumbersDown, event.buttonNumber); break;
    }

    QStringList labels = modifierFlagLabels(eventFlagsFromCarbonFlags(event.modifierFlags));
    // The flags cannot tell the sides apart, so the right-hand label depends on this event coming
    // from key 54 with command as the sole modifier.
    if (labels == QStringList{KeyLabels::command} && event.keyCode == 54)
        labels = QStringList{KeyLabels::rightCommand};
    for (int key : std::as_const(m_keysDown))
        if (const auto label = VLKeyboardShortcut::keyLabel(m_env.keyboard, key))
            labels.append(*label);
    for (int button : std::as_const(m_mouseButtonNumbersDown))
        labels.append(VLKeyboardShortcut::mouseButtonName(button));
    m_keysDownDescription = labels;
    emit recordingChanged();
}

// Returns the first entry with equal key code, modifier bits and buttons; a missing button list
// counts as empty, and button order matters. Neither modifierKeyCodes nor isActive is compared, so
// left and right variants of a chord conflict, and so do inactive entries.
std::optional<ShortcutManager::Name> ShortcutManager::findConflict(int keyCode, int modifiers,
                                                                   const QList<int>& mouseButtons,
                                                                   const std::optional<Name>& excluding) const
{
    const QSet<Name> sharable{Name::toggleRecording, Name::pushToTalk};
    for (const VLKeyboardShortcut& entry : m_shortcuts) {
        if (entry.carbonKeyCode != keyCode || entry.carbonModifiers != modifiers ||
            entry.mouseButtonNumbers.value_or(QList<int>()) != mouseButtons)
            continue;
        // A shortcut doesn't conflict with its own old value, and toggleRecording and pushToTalk
        // may share one chord.
        if (excluding && (entry.name == *excluding || (sharable.contains(entry.name) && sharable.contains(*excluding))))
            continue;
        return entry.name;
    }
    return std::nullopt;
}

// Saves without a capture. On a conflict it returns false, saves nothing and doesn't run the
// completion; the conflict stays in m_recordingConflict, which a successful call clears.
bool ShortcutManager::setPushToTalkShortcut(int keyCode, int modifiers, std::function<void()> completion)
{
    m_recordingConflict = findConflict(keyCode, modifiers, {}, Name::pushToTalk);
    emit recordingChanged();
    if (m_recordingConflict)
        return false;
    VLKeyboardShortcut shortcut = VLKeyboardShortcut::make(Name::pushToTalk, keyCode, modifiers);
    shortcut.mouseButtonNumbers = QList<int>();
    shortcut.isActive = true;
    saveShortcut(shortcut, [this, completion] {
        ++m_shortcutCaptureGeneration;
        emit recordingChanged();
        if (completion)
            completion();
    });
    return true;
}

// While the flag is set, handleMonitorEvent() tracks events and still dispatches them, so
// shortcuts keep working during the rehearsal.
void ShortcutManager::beginOnboardingRehearsal()
{
    m_isRehearsingOnboardingShortcut = true;
    resetCaptureState();
    resetModifierShortcutState();
}

void ShortcutManager::endOnboardingRehearsal()
{
    if (!m_isRehearsingOnboardingShortcut)
        return;
    // Only a capture for pushToTalk is closed along with the rehearsal; one for another name stays
    // open.
    if (m_recordingState == Name::pushToTalk)
        cancelShortcutCapture();
    m_isRehearsingOnboardingShortcut = false;
    resetCaptureState();
    resetModifierShortcutState();
}

// Lets a shortcut's own key be recorded as held without going through trackEvent(). Codes 54 to 63
// are left to the flags events, and a negative code means there is no key.
void ShortcutManager::rehearsalTrack(const VLKeyboardShortcut& shortcut, bool pressed)
{
    if (!m_isRehearsingOnboardingShortcut || m_recordingState)
        return;
    const int key = shortcut.carbonKeyCode;
    if (key < 0 || (key >= 54 && key <= 63))
        return;
    if (pressed)
        appendUnique(m_keysDown, key);
    else
        removeAll(m_keysDown, key);
    emit recordingChanged();
}

// True when each of pressedKeys and each of the shortcut's buttons is among those tracked as held.
// Further tracked keys do no harm, and the shortcut's own key code isn't compared.
bool ShortcutManager::rehearsalMatches(const VLKeyboardShortcut& shortcut, const QSet<int>& pressedKeys) const
{
    if (m_recordingState)
        return false;
    QSet<int> expected(m_keysDown.cbegin(), m_keysDown.cend());
    for (int key : m_modifierKeysDown)
        expected.insert(key);
    const QList<int> buttons = shortcut.mouseButtonNumbers.value_or(QList<int>());
    // With nothing to check, the tests below would all succeed.
    if (pressedKeys.isEmpty() && buttons.isEmpty())
        return false;
    const bool plain = shortcut.modifierKeyCodes.value_or(QList<int>()).isEmpty() &&
                       !rehearsalModifiers().contains(shortcut.carbonKeyCode);
    for (int key : pressedKeys) {
        if (expected.contains(key))
            continue;
        // For a plain key shortcut the side of the modifier is unimportant: a passed 55 is
        // accepted when 54 is tracked.
        if (plain && leftToRight().contains(key) && expected.contains(leftToRight().value(key)))
            continue;
        return false;
    }
    return std::all_of(buttons.cbegin(), buttons.cend(),
                       [this](int button) { return m_mouseButtonNumbersDown.contains(button); });
}

} // namespace velm

namespace velm {
namespace {

bool isPlainKeyShortcut(const VLKeyboardShortcut* shortcut)
{
    return shortcut && shortcut->modifierKeyCodes.value_or(QList<int>()).isEmpty() &&
           !rehearsalModifiers().contains(shortcut->carbonKeyCode);
}

} // namespace

// Rebuilds the held lists by asking isStillDown about the passed keys and those already tracked,
// so a key whose release was missed drops out.
void ShortcutManager::refreshRehearsalKeys(const QSet<int>& pressed, const std::function<bool(int)>& isStillDown)
{
    if (!m_isRehearsingOnboardingShortcut || m_recordingState)
        return;
    QSet<int> candidates = pressed;
    for (int key : std::as_const(m_keysDown))
        if (key >= 0 && key <= 0xFFFF)
            candidates.insert(key);
    for (int key : std::as_const(m_modifierKeysDown))
        if (key >= 0 && key <= 0xFFFF)
            candidates.insert(key);
    QList<int> keys;
    QList<int> modifiers;
    for (int key : std::as_const(candidates)) {
        if (!isStillDown(key))
            continue;
        (rehearsalModifiers().contains(key) ? modifiers : keys).append(key);
    }
    // QSet has no stable order. Sorting lets equal contents compare equal, so that repeated calls
    // don't emit without a change.
    std::sort(keys.begin(), keys.end());
    std::sort(modifiers.begin(), modifiers.end());
    if (keys == m_keysDown && modifiers == m_modifierKeysDown)
        return;
    m_keysDown = keys;
    m_modifierKeysDown = modifiers;
    emit recordingChanged();
}

// For a plain key shortcut, {8, 55} becomes {8, 54, 55}. A null shortcut, or one tied to
// particular modifier keys, returns the set unchanged.
QSet<int> ShortcutManager::addingRightSideModifiers(const QSet<int>& keys, const VLKeyboardShortcut* shortcut) const
{
    if (!isPlainKeyShortcut(shortcut))
        return keys;
    QSet<int> result = keys;
    for (int key : keys)
        if (leftToRight().contains(key))
            result.insert(leftToRight().value(key));
    return result;
}

// The opposite mapping: {8, 54} becomes {8, 55}, and both sides held together collapse into one
// key.
QSet<int> ShortcutManager::leftSideNormalized(const QSet<int>& keys, const VLKeyboardShortcut* shortcut) const
{
    if (!isPlainKeyShortcut(shortcut))
        return keys;
    static const QHash<int, int> rightToLeft = [] {
        QHash<int, int> inverse;
        for (auto pair = leftToRight().cbegin(); pair != leftToRight().cend(); ++pair)
            inverse.insert(pair.value(), pair.key());
        return inverse;
    }();
    QSet<int> result;
    for (int key : keys)
        result.insert(rightToLeft.value(key, key));
    return result;
}

} // namespace velm
