#pragma once

#include "input/HIDEvent.h"
#include "input/ModifierKeyState.h"
#include "input/MonitoredEventTranslator.h"
#include "input/VLKeyboardShortcut.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace velm {

class CarbonKeyboardShortcuts;
class FnComboTap;
class GlobalHotKeys;
class GlobalKeyMonitor;
class KeyboardLayoutManager;
class SleepWatcher;
class UserDefaults;

/// Owns every global shortcut: loads them, hooks them into the desktop (hot
/// keys, the raw key monitor, the Fn-combination tap) and calls the closures
/// other parts registered by name on key down, key up and interrupt.
/// Main thread only.
class ShortcutManager : public QObject {
    Q_OBJECT
public:
    using Name = VLKeyboardShortcutName;
    using Callback = std::function<void(const Name&)>;

    struct Environment {
        UserDefaults& defaults;
        const KeyboardLayoutManager& keyboard;
        GlobalHotKeys& hotKeys;
        GlobalKeyMonitor& monitor;
        std::function<std::unique_ptr<FnComboTap>()> makeFnComboTap;
        /// Seconds of a monotonic clock.
        std::function<double()> uptime;
        /// False under a test host: nothing is loaded, grabbed or monitored.
        bool installsSystemHotKeys = true;
        /// Resume from sleep re-arms the Fn tap; may be null.
        SleepWatcher* sleepWatcher = nullptr;
        /// The raw key monitor sees keys whichever window has the focus;
        /// false where it sees only some windows' (X11 on XWayland).
        bool rawKeysReachEveryWindow = true;
    };

    explicit ShortcutManager(Environment environment, QObject* parent = nullptr);
    ~ShortcutManager() override;

    // Shortcuts and their storage.
    void loadShortcuts();
    void applyShortcut(VLKeyboardShortcut shortcut);
    /// Asynchronous: writes, applies and completes on a later turn of the event loop.
    void saveShortcut(VLKeyboardShortcut shortcut, std::function<void()> completion = {});
    void removeShortcut(const VLKeyboardShortcut& shortcut);
    void resetShortcut(const VLKeyboardShortcut& shortcut);
    void removeModeShortcut(const QString& modeKey);
    void removeAllModeShortcuts();
    /// Asynchronous like saveShortcut().
    void setShortcutsActive(const QList<Name>& names, bool active);

    // Callbacks.
    void setKeyDownCallback(Callback callback, const QList<Name>& names);
    void setKeyUpCallback(const Name& name, Callback callback) { m_keyUpCallbacks.insert(name, std::move(callback)); }
    void setInterruptCallback(const Name& name, Callback callback)
    {
        m_interruptCallbacks.insert(name, std::move(callback));
    }
    bool isDoubleTap(const Name& name, double windowSeconds, std::function<void()> singleTapAction = {});

    // State.
    const QList<VLKeyboardShortcut>& shortcuts() const { return m_shortcuts; }
    /// The shortcut as one line of text, its keys joined by "+": "Ctrl+Alt+Space".
    QString description(const Name& name) const { return m_descriptions.value(name); }
    QStringList displayString(const Name& name) const;
    /// The key caps the user can press for the shortcut now, for hints: the
    /// desktop's own keys where it chose them (the shortcuts portal), none
    /// where no key fires it whatever window has the focus (a refused grab,
    /// grabs that reach only XWayland windows, a desktop binding of the
    /// record link, keys the desktop has not bound yet).
    QStringList pressableKeys(const Name& name) const;
    /// The same as one line of text ("Ctrl+Alt+Space"); empty for none.
    QString pressableDescription(const Name& name) const;
    /// The key caps of any shortcut, stored or not.
    QStringList displayStringOf(const VLKeyboardShortcut& shortcut) const;
    bool isPushToTalkActive() const;
    bool pushToTalkSharesToggle() const;
    bool isHandingOverHold() const { return m_isHandingOverHold; }
    bool shiftIsDown() const { return m_shiftIsDown; }
    QSet<Name> doubleTapArmed() const { return m_doubleTapArmed; }
    bool isFnComboTapRunning() const { return m_fnComboTap != nullptr; }
    void setPushToTalkEnabled(bool enabled);

    // Monitored events and modifier-only shortcuts.
    bool handleMonitorEvent(const HIDEvent& event);
    void interruptHeldModifierShortcuts();
    void updateReleaseWatchdog();
    void resetModifierShortcutState();
    bool isReleaseWatchdogRunning() const { return m_releaseWatchdog != nullptr; }
    /// After a resume from sleep: the Fn tap releases what it held.
    void handleWake();

    // Capture and rehearsal.
    void beginShortcutCapture(const Name& name);
    void cancelShortcutCapture();
    void resetCaptureState();
    std::optional<Name> findConflict(int keyCode, int modifiers, const QList<int>& mouseButtons,
                                     const std::optional<Name>& excluding) const;
    bool setPushToTalkShortcut(int keyCode, int modifiers, std::function<void()> completion = {});
    void beginOnboardingRehearsal();
    void endOnboardingRehearsal();
    bool rehearsalMatches(const VLKeyboardShortcut& shortcut, const QSet<int>& pressedKeys) const;
    /// The onboarding's poll: keeps the keys `isStillDown` confirms, sorted.
    void refreshRehearsalKeys(const QSet<int>& pressed, const std::function<bool(int)>& isStillDown);
    /// For a plain key shortcut, left and right modifier keys count alike.
    QSet<int> addingRightSideModifiers(const QSet<int>& keys, const VLKeyboardShortcut* shortcut) const;
    QSet<int> leftSideNormalized(const QSet<int>& keys, const VLKeyboardShortcut* shortcut) const;
    std::optional<Name> recordingState() const { return m_recordingState; }
    std::optional<Name> recordingConflict() const { return m_recordingConflict; }
    bool recordingRejectedFnCombo() const { return m_recordingRejectedFnCombo; }
    int shortcutCaptureGeneration() const { return m_shortcutCaptureGeneration; }
    QList<int> keysDown() const { return m_keysDown; }
    QList<int> modifierKeysDown() const { return m_modifierKeysDown; }
    QList<int> mouseButtonNumbersDown() const { return m_mouseButtonNumbersDown; }
    QStringList keysDownDescription() const { return m_keysDownDescription; }

signals:
    void shortcutsChanged();
    /// What pressableKeys() answers may have changed.
    void pressableKeysChanged();
    void recordingChanged();
    void doubleTapArmedChanged();
    void shiftIsDownChanged();

private:
    int indexOf(const Name& name) const;
    void registerHotKey(const VLKeyboardShortcut& shortcut);
    bool wantsHotKey(const VLKeyboardShortcut& shortcut) const;
    void rebuildKeyMap();
    void updateFnComboTap();
    void handleFnCombo(const QString& name, bool isDown);
    void carbonKeyEvent(const VLKeyboardShortcut& shortcut, bool pressed);
    bool keyDown(int index);
    bool keyUp(int index);
    void invokeCallback(const QHash<Name, Callback>& table, const Name& name, const QString& eventWord);

    // Monitored events (ShortcutManagerEvents.cpp).
    bool dispatchMonitorEvent(const HIDEvent& event);
    bool modifierOnlyStep(bool pressedKey);
    bool pressModifierShortcut(int index);
    bool releaseModifierShortcut(int index);
    int otherModifiersHeld(int keyCode) const { return m_modifierKeyState.carbonModifiers(keyCode); }
    void releaseWatchdogTick();
    void onRawKey(quint16 keyCode, bool pressed);
    void onRawButton(int button, bool pressed);

    // Capture (ShortcutManagerCapture.cpp).
    void captureStep(const HIDEvent& event);
    void trackEvent(const HIDEvent& event);
    void rehearsalTrack(const VLKeyboardShortcut& shortcut, bool pressed);

    Environment m_env;
    std::unique_ptr<CarbonKeyboardShortcuts> m_carbon;
    MonitoredEventTranslator m_translator;
    bool m_isLoadingShortcuts = false;
    QList<VLKeyboardShortcut> m_shortcuts;
    bool m_isRehearsingOnboardingShortcut = false;
    QHash<Name, QString> m_descriptions;
    QHash<Name, Callback> m_callbacks;
    QHash<Name, Callback> m_keyUpCallbacks;
    QHash<Name, Callback> m_interruptCallbacks;
    QSet<int> m_shortcutKeyCodes;
    bool m_shiftIsDown = false;
    QHash<Name, QTimer*> m_doubleTapWorkItems;
    QSet<Name> m_doubleTapArmed;

    ModifierKeyState m_modifierKeyState;
    QHash<Name, double> m_modifierShortcutDownAt;
    QSet<Name> m_interruptedShortcuts;
    QTimer* m_releaseWatchdog = nullptr;
    int m_releaseWatchdogMisses = 0;
    bool m_modifierKeyWasPressed = false;
    QSet<Name> m_releaseFiredShortcuts;
    std::unique_ptr<FnComboTap> m_fnComboTap;
    bool m_fnComboTapFailed = false;
    bool m_isHandingOverHold = false;

    std::optional<Name> m_recordingState;
    QList<int> m_keysDown;
    int m_modifierFlags = 0;
    QSet<int> m_eventModifierKeysDown;
    QList<int> m_modifierKeysDown;
    QList<int> m_mouseButtonNumbersDown;
    int m_shortcutCaptureGeneration = 0;
    std::optional<Name> m_recordingConflict;
    QStringList m_keysDownDescription;
    QTimer* m_shortcutRecordingTimer = nullptr;
    bool m_shortcutCaptured = false;
    bool m_recordingAwaitingRelease = false;
    bool m_recordingRejectedFnCombo = false;
};

} // namespace velm
