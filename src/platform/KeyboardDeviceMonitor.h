#pragma once

#include <QObject>

#include <optional>

namespace velm {

/// Key presses as every connected keyboard reports them, below the window
/// system (observing only). Main thread only; reports arrive there.
class KeyboardDeviceMonitor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// Opens the keyboards; 0 on success, else a non-zero status (a negative
    /// errno: -ENOENT when no keyboard is readable).
    virtual int open() = 0;
    virtual void close() = 0;
    /// Whether F1 to F12 act as standard function keys; none when the
    /// keyboards' setting cannot be read.
    virtual std::optional<bool> standardFunctionKeys() = 0;

signals:
    /// A key went down or up. `virtualKeyCode` names it in the data model's
    /// codes (none for a key outside the table); `nativeCode` is the device's
    /// own code; time in microseconds. Repeats are not reported.
    void keyChanged(std::optional<int> virtualKeyCode, quint32 nativeCode, bool pressed, quint64 timestamp);
};

} // namespace velm
