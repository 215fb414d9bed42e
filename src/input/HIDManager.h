#pragma once

#include "input/HIDEvent.h"
#include "input/KeyCode.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

namespace velm {

class KeyboardDeviceMonitor;

/// Opening the keyboards failed with the backend's status.
struct HIDManagerError {
    int status = 0;
    QString description() const;
};

/// Watches every connected keyboard below the window system: keeps the keys
/// and modifier keys held, and delivers F1 to F24 as `HIDEvent`s between
/// `startMonitoring` and `stopMonitoring`. Main thread only.
class HIDManager final : public QObject {
    Q_OBJECT
public:
    explicit HIDManager(KeyboardDeviceMonitor& keyboards, QObject* parent = nullptr);

    /// Opens the keyboards and starts a fresh event stream; the error when
    /// they cannot be opened (the stream is left as it was).
    std::optional<HIDManagerError> startMonitoring();
    /// Closes the keyboards and finishes the stream.
    void stopMonitoring();
    bool isStreaming() const { return m_streaming; }

    const QSet<KeyCode>& pressedKeys() const { return m_pressedKeys; }
    const QSet<KeyCode>& modifiers() const { return m_modifiers; }

    /// Whether F1 to F12 act as standard function keys; false when unknown.
    bool readFunctionKeyMode();
    /// Re-reads the function-key mode and logs a change.
    void handleKeyboardPreferencesChange();

signals:
    void hidEvent(const HIDEvent& event);
    /// The stream ended; nothing more arrives until the next start.
    void streamFinished();
    void pressedKeysChanged();

private:
    void handleKey(std::optional<int> virtualKeyCode, quint32 nativeCode, bool pressed, quint64 timestamp);

    KeyboardDeviceMonitor& m_keyboards;
    bool m_streaming = false;
    QSet<KeyCode> m_pressedKeys;
    QSet<KeyCode> m_modifiers;
    bool m_fnLastKnownState = false;
};

/// "keyDown 96 down mods 0x300 ..." for the log.
QString describe(const HIDEvent& event);

} // namespace velm
