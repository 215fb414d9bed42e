/*
 * Turns key changes from the keyboard monitor into the sets of held keys and a stream of events
 * for F1 to F24. The constructor connects the monitor to handleKey once, so the sets follow each
 * recognised key whether or not a stream runs; m_streaming gates only hidEvent. Starting opens the
 * devices before it touches the stream, and stopping closes them before it ends the stream.
 */
#include "input/HIDManager.h"

#include "input/ModifierFlags.h"
#include "platform/KeyboardDeviceMonitor.h"
#include "util/Logger.h"

namespace velm {

namespace {

// Picks the same keys as isModifier in KeyCode.cpp. These are also the keys with a nonzero
// modifierFlag, so a key added here needs a bit there to show up in an event's flags.
bool isModifierKey(KeyCode key)
{
    return key == KeyCode::function || key == KeyCode::capsLock ||
           (quint64(key) >= quint64(KeyCode::leftControl) && quint64(key) <= quint64(KeyCode::rightCommand));
}

/// F1 to F24, the keys the stream carries (the rest only update the sets).
bool isDeliveredKey(KeyCode key)
{
    const auto raw = quint64(key);
    // Two ranges, because Print Screen, the arrows and the keypad sit between F12 and F13 in HID
    // usage order and must not be delivered.
    return (raw >= quint64(KeyCode::f1) && raw <= quint64(KeyCode::f12)) ||
           (raw >= quint64(KeyCode::f13) && raw <= quint64(KeyCode::f24));
}

constexpr quint32 kKeyboardUsagePage = 0x07;

} // namespace

QString HIDManagerError::description() const
{
    return QStringLiteral("Failed to open HID manager with code: %1").arg(status);
}

QString describe(const HIDEvent& event)
{
    // Indexed by the enum's value, so the names must keep the order of HIDEvent::Type.
    static const char* const types[] = {"keyDown", "keyUp", "flagsChanged", "otherMouseDown", "otherMouseUp"};
    return QStringLiteral("HIDEvent(keyCode: %1, isKeyDown: %2, type: %3, modifierFlags: 0x%4, usagePage: %5, "
                          "timestamp: %6)")
        .arg(event.keyCode)
        .arg(event.isKeyDown ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(QString::fromLatin1(types[int(event.type)]))
        .arg(event.modifierFlags, 0, 16)
        .arg(event.usagePage)
        .arg(event.timestamp);
}

HIDManager::HIDManager(KeyboardDeviceMonitor& keyboards, QObject* parent) : QObject(parent), m_keyboards(keyboards)
{
    connect(&m_keyboards, &KeyboardDeviceMonitor::keyChanged, this, &HIDManager::handleKey);
}

std::optional<HIDManagerError> HIDManager::startMonitoring()
{
    logDebug(QStringLiteral("Setting up event monitoring"));
    logDebug(QStringLiteral("Creating HID manager"));
    if (const int status = m_keyboards.open(); status != 0) {
        const HIDManagerError error{status};
        logErrorMessage(error.description());
        return error;
    }
    logDebug(QStringLiteral("HID manager created and opened successfully"));
    if (m_streaming)
        emit streamFinished(); // the earlier stream is replaced by the new one
    m_streaming = true;
    return std::nullopt;
}

void HIDManager::stopMonitoring()
{
    logDebug(QStringLiteral("Cleaning up event monitoring"));
    m_keyboards.close();
    if (m_streaming) {
        // Cleared before the signal, so a directly connected slot sees the stream as stopped and
        // may start a new one without it being switched off again here.
        m_streaming = false;
        emit streamFinished();
    }
}

void HIDManager::handleKey(std::optional<int> virtualKeyCode, quint32 nativeCode, bool pressed, quint64 timestamp)
{
    const std::optional<KeyCode> key =
        virtualKeyCode ? keyCodeFromVirtualKeyCode(quint16(*virtualKeyCode)) : std::nullopt;
    if (!key) {
        // Code 0 is the devices' "reserved" report, not a key.
        if (nativeCode != 0)
            logErrorMessage(QStringLiteral("Received HID event with unknown KeyCode: %1").arg(nativeCode));
        return;
    }
    const bool modifier = isModifierKey(*key);
    if (pressed) {
        // A set, so repeated presses leave one entry and a single release clears it.
        m_pressedKeys.insert(*key);
        if (modifier)
            m_modifiers.insert(*key);
    } else {
        m_pressedKeys.remove(*key);
        if (modifier)
            m_modifiers.remove(*key);
    }
    // Both sets are up to date by now. The signal also follows a repeated press that changed
    // neither of them.
    emit pressedKeysChanged();

    if (!isDeliveredKey(*key))
        return;
    quint64 flags = 0;
    // Rebuilt from the held keys instead of toggled, because left and right share a bit: with both
    // Shift keys down, releasing one still leaves 0x20000 set.
    for (KeyCode held : std::as_const(m_modifiers))
        flags |= modifierFlag(held);
    HIDEvent event;
    event.keyCode = virtualKeyCode.value();
    event.isKeyDown = pressed;
    event.type = modifier ? HIDEvent::Type::flagsChanged : pressed ? HIDEvent::Type::keyDown : HIDEvent::Type::keyUp;
    event.modifierFlags = carbonFlagsFromEventFlags(flags);
    event.usagePage = kKeyboardUsagePage;
    event.timestamp = timestamp;
    logMessage(QStringLiteral("YIELDING HIDEVENT ") + describe(event));
    if (m_streaming)
        emit hidEvent(event);
}

bool HIDManager::readFunctionKeyMode()
{
    const std::optional<bool> mode = m_keyboards.standardFunctionKeys();
    if (!mode)
        logErrorMessage(QStringLiteral("Failed to get the function key mode"));
    return mode.value_or(false);
}

// The remembered mode starts as false, so the first call logs only if standard function keys are
// on.
void HIDManager::handleKeyboardPreferencesChange()
{
    const bool mode = readFunctionKeyMode();
    if (mode == m_fnLastKnownState)
        return;
    m_fnLastKnownState = mode;
    logDebug(QStringLiteral("Function key mode changed. Standard function keys are now ") +
             (mode ? QStringLiteral("enabled") : QStringLiteral("disabled")));
}

} // namespace velm
