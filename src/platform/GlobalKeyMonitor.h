#pragma once

#include <QObject>

namespace velm {

/// Observes every key and extra mouse button of the desktop without taking
/// them from the focused window. Main thread only.
class GlobalKeyMonitor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// False when the desktop offers no such observation.
    virtual bool start() = 0;
    virtual void stop() = 0;
    /// The modifier families held now, as event flags without side bits.
    virtual quint64 currentModifierFlags() = 0;

signals:
    /// A physical key went down or up (virtual key code, US positions).
    void keyEvent(quint16 virtualKeyCode, bool pressed);
    /// An extra mouse button (0 left, 1 right, 2 wheel, 3 and up extras).
    void buttonEvent(int buttonNumber, bool pressed);
};

} // namespace velm
