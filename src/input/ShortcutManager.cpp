/*
 * Keeps the list of shortcuts, one entry per name, and turns presses and releases into calls of
 * the registered callbacks. Loading and saving go through applyShortcut(), which replaces the
 * entry, registers a hot key where one is wanted and rebuilds what is derived from the list, the
 * Fn tap among it. Events come back through carbonKeyEvent() or handleFnCombo(), which find the
 * entry by name and pass it to keyDown() or keyUp(), and from there to invokeCallback().
 * saveShortcut() and setShortcutsActive() act on a later turn of the event loop, so a caller still
 * reads the old state right after the call.
 */
#include "input/ShortcutManager.h"

#include "input/CarbonKeyboardShortcuts.h"
#include "input/GlobeKeySetting.h"
#include "input/KeyboardLayoutManager.h"
#include "input/ModifierFlags.h"
#include "platform/FnComboTap.h"
#include "platform/GlobalKeyMonitor.h"
#include "platform/SleepWatcher.h"
#include "util/Logger.h"
#include "util/UserDefaults.h"

#include <QPointer>
#include <QTimer>

namespace velm {
namespace {

const QString kPushToTalkEnabled = QStringLiteral("pushToTalkEnabled");
const QString kPushToTalkMigrated = QStringLiteral("pushToTalkMigrated");
constexpr int kFnBit = 0x20000;
constexpr int kFnKeyCode = 63;

// The Fn key alone is not a combination, even when its own modifier bit is set. Combinations are
// kept from the hot keys by wantsHotKey() and handed to the tap by updateFnComboTap().
bool isFnCombination(const VLKeyboardShortcut& shortcut)
{
    return (shortcut.carbonModifiers & kFnBit) && shortcut.carbonKeyCode != kFnKeyCode;
}

} // namespace

ShortcutManager::ShortcutManager(Environment environment, QObject* parent)
    : QObject(parent), m_env(std::move(environment)), m_carbon(std::make_unique<CarbonKeyboardShortcuts>(m_env.hotKeys))
{
    if (!m_env.uptime)
        m_env.uptime = [] {
            // Ticks times the clock's period give seconds: with a nanosecond period, 2500000000
            // ticks become 2.5.
            return double(std::chrono::steady_clock::now().time_since_epoch().count()) *
                   std::chrono::steady_clock::period::num / std::chrono::steady_clock::period::den;
        };
    if (!m_env.installsSystemHotKeys)
        return;
    connect(&m_env.hotKeys, &GlobalHotKeys::triggersChanged, this, &ShortcutManager::pressableKeysChanged);
    connect(m_carbon.get(), &CarbonKeyboardShortcuts::registeredLater, this, &ShortcutManager::pressableKeysChanged);
    if (m_env.sleepWatcher)
        connect(m_env.sleepWatcher, &SleepWatcher::resumed, this, &ShortcutManager::handleWake);
    loadShortcuts();
    // The rebuilds made during the load leave the Globe key alone; this one runs with the loading
    // flag cleared and applies the override once, for the complete list.
    rebuildKeyMap();
    connect(&m_env.monitor, &GlobalKeyMonitor::keyEvent, this, &ShortcutManager::onRawKey);
    connect(&m_env.monitor, &GlobalKeyMonitor::buttonEvent, this, &ShortcutManager::onRawButton);
    if (!m_env.monitor.start())
        logErrorMessage(QStringLiteral("[ShortcutManager] The desktop offers no global key events; "
                                       "modifier-only and mouse-button shortcuts are unavailable"));
}

ShortcutManager::~ShortcutManager()
{
    if (m_fnComboTap)
        m_fnComboTap->stop();
}

// Gives -1 for a name without an entry. The index holds only until the list changes, since a
// removal shifts the entries behind it.
int ShortcutManager::indexOf(const Name& name) const
{
    for (qsizetype index = 0; index < m_shortcuts.size(); ++index)
        if (m_shortcuts.at(index).name == name)
            return int(index);
    return -1;
}

void ShortcutManager::setPushToTalkEnabled(bool enabled)
{
    m_env.defaults.setValue(kPushToTalkEnabled, enabled);
}

void ShortcutManager::loadShortcuts()
{
    m_isLoadingShortcuts = true;
    const auto& defaults = VLKeyboardShortcut::defaults();
    for (const Name& name : Name::loadOrder()) {
        const auto defaultShortcut = defaults.constFind(name);
        if (defaultShortcut != defaults.cend() && !defaultShortcut->userConfigurable) {
            // A shortcut the user cannot configure takes its built-in keys, so a stored value is
            // dropped instead of overriding them.
            m_env.defaults.remove(VLKeyboardShortcut::storageKey(name));
            applyShortcut(*defaultShortcut);
            continue;
        }
        if (auto stored = VLKeyboardShortcut::stored(name, m_env.defaults)) {
            // Whether a shortcut is armed is decided here and not by the stored value: these four
            // names start armed, and other stored ones wait for setShortcutsActive().
            stored->isActive = name == Name::changeMode || name == Name::toggleRecording || name == Name::pushToTalk ||
                               name == Name::clickToTalk;
            applyShortcut(*stored);
            // Runs once per set of defaults. A push-to-talk key stored while the feature was
            // switched off is removed again, from the list and from storage; with the feature on
            // it stays. Either way the flag is set, so the next load keeps whatever is stored.
            if (name == Name::pushToTalk && !m_env.defaults.boolValue(kPushToTalkMigrated)) {
                if (!m_env.defaults.boolValue(kPushToTalkEnabled))
                    removeShortcut(*stored);
                m_env.defaults.setValue(kPushToTalkMigrated, true);
            }
        } else {
            // Nothing stored: no older version's key is left to migrate, and
            // a key stored later is this version's.
            if (name == Name::pushToTalk)
                m_env.defaults.setValue(kPushToTalkMigrated, true);
            if (defaultShortcut != defaults.cend())
                applyShortcut(*defaultShortcut);
            else
                logDebug(QStringLiteral("No shortcut found for ") + name.rawValue);
        }
    }
    m_isLoadingShortcuts = false;
}

// pressableKeys() relies on this too: an entry that wants a hot key but is not registered counts
// as one that cannot be pressed.
bool ShortcutManager::wantsHotKey(const VLKeyboardShortcut& shortcut) const
{
    return shortcut.isActive && m_env.installsSystemHotKeys && !isFnCombination(shortcut);
}

void ShortcutManager::registerHotKey(const VLKeyboardShortcut& shortcut)
{
    // The closures hold a guarded pointer, so a hot key event that comes after the manager is
    // destroyed does nothing.
    QPointer<ShortcutManager> self(this);
    m_carbon->registerShortcut(
        shortcut,
        [self](const VLKeyboardShortcut& copy) {
            if (self)
                self->carbonKeyEvent(copy, true);
        },
        [self](const VLKeyboardShortcut& copy) {
            if (self)
                self->carbonKeyEvent(copy, false);
        });
}

// Replaces the entry of the same name or appends a new one, which keeps names unique in the list;
// indexOf() and the lookups by name depend on that.
void ShortcutManager::applyShortcut(VLKeyboardShortcut shortcut)
{
    const int index = indexOf(shortcut.name);
    if (index >= 0) {
        // Must come before the assignment, while the entry still holds the keys it was registered
        // with.
        m_carbon->unregisterShortcut(m_shortcuts.at(index));
        m_shortcuts[index] = shortcut;
    } else {
        m_shortcuts.append(shortcut);
    }
    if (wantsHotKey(shortcut))
        registerHotKey(shortcut);
    rebuildKeyMap();
    m_descriptions.insert(shortcut.name, shortcut.displayString(m_env.keyboard).join(KeyLabels::separator));
    updateReleaseWatchdog();
    emit shortcutsChanged();
}

void ShortcutManager::saveShortcut(VLKeyboardShortcut shortcut, std::function<void()> completion)
{
    // The manager is the timer's context, so nothing is stored and the completion is not called if
    // it is destroyed first. The completion runs last and sees the new shortcut both stored and
    // applied.
    QTimer::singleShot(0, this, [this, shortcut, completion] {
        shortcut.store(m_env.defaults);
        // A push-to-talk key stored by this version is the user's choice:
        // the one-time migration of older versions' data never touches it.
        if (shortcut.name == Name::pushToTalk)
            m_env.defaults.setValue(kPushToTalkMigrated, true);
        applyShortcut(shortcut);
        if (completion)
            completion();
    });
}

// The argument must not refer to an element of m_shortcuts: its name is still read after the entry
// has been erased. Callbacks stay registered, so a shortcut applied later under the same name
// calls them again.
void ShortcutManager::removeShortcut(const VLKeyboardShortcut& shortcut)
{
    m_env.defaults.remove(VLKeyboardShortcut::storageKey(shortcut.name));
    m_carbon->unregisterShortcut(shortcut);
    m_shortcuts.removeIf([&](const VLKeyboardShortcut& entry) { return entry.name == shortcut.name; });
    rebuildKeyMap();
    m_descriptions.remove(shortcut.name);
    updateReleaseWatchdog();
    emit shortcutsChanged();
}

void ShortcutManager::resetShortcut(const VLKeyboardShortcut& shortcut)
{
    const auto defaultShortcut = VLKeyboardShortcut::defaults().constFind(shortcut.name);
    // A name without a default is left as it is. Otherwise the default is written to storage like
    // a user's choice, on a later turn.
    if (defaultShortcut != VLKeyboardShortcut::defaults().cend())
        saveShortcut(*defaultShortcut);
}

void ShortcutManager::removeModeShortcut(const QString& modeKey)
{
    const int index = indexOf(Name::modeShortcut(modeKey));
    // The copy outlives the entry that removeShortcut() erases.
    if (index >= 0)
        removeShortcut(VLKeyboardShortcut(m_shortcuts.at(index)));
}

void ShortcutManager::removeAllModeShortcuts()
{
    // Loops over a copy because each removal changes the member list.
    const QList<VLKeyboardShortcut> all = m_shortcuts;
    for (const VLKeyboardShortcut& shortcut : all)
        if (shortcut.name.rawValue.startsWith(QStringLiteral("modeShortcut_")))
            removeShortcut(shortcut);
}

void ShortcutManager::setShortcutsActive(const QList<Name>& names, bool active)
{
    QTimer::singleShot(0, this, [this, names, active] {
        for (VLKeyboardShortcut& shortcut : m_shortcuts) {
            if (!names.contains(shortcut.name))
                continue;
            if (shortcut.isActive != active)
                logDebug(QStringLiteral("Shortcut ") + shortcut.name.rawValue +
                         (active ? QStringLiteral(" armed") : QStringLiteral(" disarmed")));
            shortcut.isActive = active;
            // Disarming gives up the hot key but keeps the entry and its stored keys, so arming it
            // again needs no reload.
            if (!active)
                m_carbon->unregisterShortcut(shortcut);
            else if (wantsHotKey(shortcut))
                registerHotKey(shortcut);
        }
        // Needed although no key code changed: the Fn tap receives armed combinations only, so it
        // has to be told about the new flags.
        rebuildKeyMap();
        emit shortcutsChanged();
    });
}

void ShortcutManager::setKeyDownCallback(Callback callback, const QList<Name>& names)
{
    for (const Name& name : names)
        m_callbacks.insert(name, callback);
}

QStringList ShortcutManager::displayString(const Name& name) const
{
    const int index = indexOf(name);
    return index >= 0 ? m_shortcuts.at(index).displayString(m_env.keyboard) : QStringList();
}

// Asks the registered hot key first, because the desktop may have bound other keys than the stored
// ones. A trigger that is bound but has no description falls back to the stored keys.
QStringList ShortcutManager::pressableKeys(const Name& name) const
{
    const int index = indexOf(name);
    if (index < 0)
        return {};
    const VLKeyboardShortcut& shortcut = m_shortcuts.at(index);
    if (m_carbon->isRegistered(name)) {
        const HotKeyTrigger trigger = m_carbon->trigger(name);
        if (!trigger.bound)
            return {};
        if (trigger.description.isEmpty())
            return shortcut.displayString(m_env.keyboard);
        // The desktop's words, one cap per key where it joins them with "+".
        QStringList caps;
        // "Ctrl + Alt+Space" gives the caps "Ctrl", "Alt" and "Space"; a description without the
        // separator stays one cap.
        for (const QString& part : trigger.description.split(KeyLabels::separator, Qt::SkipEmptyParts))
            if (!part.trimmed().isEmpty())
                caps << part.trimmed();
        return caps;
    }
    // An armed key whose grab the desktop refused fires nothing.
    if (wantsHotKey(shortcut) && shortcut.carbonKeyCode >= 0)
        return {};
    // Mouse buttons, Fn combinations and keys armed later come through the
    // raw key monitor or a grab of the same reach.
    return m_env.installsSystemHotKeys && m_env.rawKeysReachEveryWindow ? shortcut.displayString(m_env.keyboard)
                                                                        : QStringList();
}

// Returns the desktop's description unchanged, with its own spacing, instead of joining the
// trimmed caps again.
QString ShortcutManager::pressableDescription(const Name& name) const
{
    const int index = indexOf(name);
    if (index >= 0 && m_carbon->isRegistered(name)) {
        const HotKeyTrigger trigger = m_carbon->trigger(name);
        if (trigger.bound && !trigger.description.isEmpty())
            return trigger.description;
    }
    return pressableKeys(name).join(KeyLabels::separator);
}

QStringList ShortcutManager::displayStringOf(const VLKeyboardShortcut& shortcut) const
{
    return shortcut.displayString(m_env.keyboard);
}

bool ShortcutManager::isPushToTalkActive() const
{
    const int index = indexOf(Name::pushToTalk);
    return index >= 0 && m_shortcuts.at(index).isActive;
}

// Needs the stored setting as well as two equal combinations; invokeCallback() uses the answer to
// choose whose callback runs.
bool ShortcutManager::pushToTalkSharesToggle() const
{
    const int pushToTalk = indexOf(Name::pushToTalk);
    const int toggle = indexOf(Name::toggleRecording);
    return m_env.defaults.boolValue(kPushToTalkEnabled) && pushToTalk >= 0 && toggle >= 0 &&
           isSameCombination(m_shortcuts.at(pushToTalk), m_shortcuts.at(toggle));
}

void ShortcutManager::rebuildKeyMap()
{
    m_shortcutKeyCodes.clear();
    for (const VLKeyboardShortcut& shortcut : std::as_const(m_shortcuts))
        m_shortcutKeyCodes.insert(shortcut.carbonKeyCode);
    updateFnComboTap();
    // Disarmed shortcuts count as well, since the set is built from the whole list. During a load
    // the list is incomplete, and the override would follow each intermediate state.
    if (m_env.installsSystemHotKeys && !m_isLoadingShortcuts)
        applyGlobeKeyOverride(m_shortcutKeyCodes.contains(63));
}

void ShortcutManager::updateFnComboTap()
{
    if (!m_env.installsSystemHotKeys)
        return;
    QList<FnComboTap::Combo> combos;
    QSet<QString> comboNames;
    for (const VLKeyboardShortcut& shortcut : std::as_const(m_shortcuts)) {
        if (shortcut.isActive && isFnCombination(shortcut)) {
            // The Fn bit is taken out of the modifiers, so the tap gets only those held in
            // addition to Fn.
            combos.append({shortcut.name.rawValue, shortcut.carbonKeyCode, shortcut.carbonModifiers & ~kFnBit});
            comboNames.insert(shortcut.name.rawValue);
        }
    }
    // A held combination that is no longer watched is marked as up without calling its key-up
    // callback. A release reported late is then ignored by handleFnCombo().
    for (VLKeyboardShortcut& shortcut : m_shortcuts)
        if (shortcut.isDown && isFnCombination(shortcut) && !comboNames.contains(shortcut.name.rawValue))
            shortcut.isDown = false;
    if (combos.isEmpty()) {
        if (m_fnComboTap)
            m_fnComboTap->stop();
        m_fnComboTap.reset();
        return;
    }
    if (m_fnComboTap) {
        m_fnComboTap->update(combos, m_recordingState.has_value());
        return;
    }
    std::unique_ptr<FnComboTap> tap = m_env.makeFnComboTap ? m_env.makeFnComboTap() : nullptr;
    if (tap) {
        connect(tap.get(), &FnComboTap::comboChanged, this, [this](const QString& name, bool isDown) {
            // Reports leave the tap's own turn first, as they would from its thread.
            QTimer::singleShot(0, this, [this, name, isDown] { handleFnCombo(name, isDown); });
        });
        tap->update(combos, m_recordingState.has_value());
    }
    if (!tap || !tap->start()) {
        // Logs the first failure only; the flag is cleared by a successful start, so a later
        // failure is logged again. The next rebuild tries to create the tap once more.
        if (!m_fnComboTapFailed)
            logErrorMessage(
                QStringLiteral("[ShortcutManager] Could not create the Fn shortcut event tap; check Accessibility"));
        m_fnComboTapFailed = true;
        return;
    }
    m_fnComboTapFailed = false;
    // Stored only after a successful start, which lets isFnComboTapRunning() test the pointer
    // alone.
    m_fnComboTap = std::move(tap);
}

void ShortcutManager::handleWake()
{
    if (m_fnComboTap)
        m_fnComboTap->recover();
}

// A release is passed on only for a shortcut marked as down, and even while a capture is running;
// a press is ignored during a capture.
void ShortcutManager::handleFnCombo(const QString& rawName, bool isDown)
{
    const Name name{rawName};
    const int index = indexOf(name);
    if (index < 0)
        return;
    rehearsalTrack(m_shortcuts.at(index), isDown);
    if (!isDown) {
        if (m_shortcuts.at(index).isDown)
            keyUp(index);
        return;
    }
    if (m_recordingState)
        return;
    QList<Name> held;
    // Collects the held shortcuts that consist of a modifier key alone, without mouse buttons.
    for (const VLKeyboardShortcut& shortcut : std::as_const(m_shortcuts))
        if (shortcut.isDown && ModifierKeyState::modifierKeyCodes().contains(shortcut.carbonKeyCode) &&
            shortcut.mouseButtonNumbers.value_or(QList<int>()).isEmpty())
            held.append(shortcut.name);
    if (name == Name::toggleRecording && !held.isEmpty()) {
        for (const Name& heldName : held)
            m_interruptedShortcuts.insert(heldName);
        // When toggleRecording is pressed over a held modifier shortcut, the held ones are only
        // marked as interrupted. The flag is set just for the duration of the call, so the
        // callback can tell this case through isHandingOverHold().
        m_isHandingOverHold = true;
        keyDown(index);
        m_isHandingOverHold = false;
        return;
    }
    interruptHeldModifierShortcuts();
    keyDown(indexOf(name));
}

void ShortcutManager::carbonKeyEvent(const VLKeyboardShortcut& shortcut, bool pressed)
{
    // Only presses are dropped during a capture. The release of a key pressed before it still gets
    // through, so its entry does not stay down.
    if (pressed && m_recordingState)
        return;
    const int index = indexOf(shortcut.name);
    if (index < 0)
        return;
    logDebug(QStringLiteral("Carbon Keyboard shortcut ") + shortcut.name.rawValue +
             (pressed ? QStringLiteral(" pressed down") : QStringLiteral(" released")));
    rehearsalTrack(shortcut, pressed);
    if (pressed)
        keyDown(index);
    else
        keyUp(index);
}

// Marks the entry as down even when it is disarmed, but then calls nothing. The callback may
// change the list, so the answer is read again by index and not through the reference.
bool ShortcutManager::keyDown(int index)
{
    VLKeyboardShortcut& shortcut = m_shortcuts[index];
    shortcut.isDown = true;
    if (shortcut.isActive)
        invokeCallback(m_callbacks, shortcut.name, QStringLiteral("key down"));
    else
        logDebug(QStringLiteral("Shortcut ") + shortcut.name.rawValue + QStringLiteral(" pressed while inactive"));
    return index < m_shortcuts.size() && m_shortcuts.at(index).isActive;
}

bool ShortcutManager::keyUp(int index)
{
    VLKeyboardShortcut& shortcut = m_shortcuts[index];
    shortcut.isDown = false;
    // A shortcut disarmed while held gets no key-up call, though it is still marked as up.
    if (shortcut.isActive)
        invokeCallback(m_keyUpCallbacks, shortcut.name, QStringLiteral("key up"));
    return index < m_shortcuts.size() && m_shortcuts.at(index).isActive;
}

void ShortcutManager::invokeCallback(const QHash<Name, Callback>& table, const Name& name, const QString& eventWord)
{
    if (m_isRehearsingOnboardingShortcut)
        return;
    // A copy, because the argument refers to the name inside a list entry, and the callback may
    // change that list before the name is logged.
    Name target = name;
    // With a shared combination, an event of toggleRecording goes to push-to-talk's callback,
    // which also receives push-to-talk's name.
    if (name == Name::toggleRecording && isPushToTalkActive() && pushToTalkSharesToggle())
        target = Name::pushToTalk;
    const auto callback = table.constFind(target);
    if (callback == table.cend() || !*callback)
        return;
    const Callback copy = *callback; // it may replace itself
    copy(target);
    logMessage(QStringLiteral("[ShortcutManager] Shortcut ") + target.rawValue + u' ' + eventWord +
               QStringLiteral(" triggered"));
}

// The first tap starts a timer for the name and returns false; a second one before it fires
// returns true and drops both single-tap actions. With a window of 0.5 the timer runs 500 ms, and
// a third tap counts as a first one again.
bool ShortcutManager::isDoubleTap(const Name& name, double windowSeconds, std::function<void()> singleTapAction)
{
    if (QTimer* pending = m_doubleTapWorkItems.take(name)) {
        pending->stop();
        pending->deleteLater();
        m_doubleTapArmed.remove(name);
        emit doubleTapArmedChanged();
        return true;
    }
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, name, timer, singleTapAction] {
        // The state is cleared before the signal and the action, so a tap handled from either
        // starts a new window.
        m_doubleTapWorkItems.remove(name);
        m_doubleTapArmed.remove(name);
        // Deleted later because the timer is still emitting the signal that runs this closure.
        timer->deleteLater();
        emit doubleTapArmedChanged();
        if (singleTapAction)
            singleTapAction();
    });
    m_doubleTapWorkItems.insert(name, timer);
    m_doubleTapArmed.insert(name);
    emit doubleTapArmedChanged();
    timer->start(int(windowSeconds * 1000));
    return false;
}

} // namespace velm
