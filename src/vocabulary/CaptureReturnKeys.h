#pragma once

#include <QObject>
#include <QSet>

namespace velm {

class GlobalKeyMonitor;

/// Return and keypad Enter as the capture needs them: from the desktop's raw
/// key events, and where those do not cover the application's own windows,
/// from its own key events. A press with Shift, Control, Alt or Super held
/// is "modified" (a newline, not a submit). Main thread only.
class CaptureReturnKeys : public QObject {
    Q_OBJECT
public:
    /// `watchOwnWindows`: also report presses in this application's windows
    /// (where the monitor does not see them, as off X11).
    CaptureReturnKeys(GlobalKeyMonitor& monitor, bool watchOwnWindows, QObject* parent = nullptr);
    ~CaptureReturnKeys() override;

signals:
    void returnPressed(bool modified);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rawKey(quint16 virtualKeyCode, bool pressed);

    bool m_watchingOwnWindows = false;
    QSet<quint16> m_heldModifiers;
};

} // namespace velm
