#pragma once

#include <QObject>
#include <QTimer>

namespace velm {

class DisplayList;
class NotificationCenter;
class SleepWatcher;

/// Whether a laptop runs with its lid closed on external displays. The audio
/// device manager avoids the built-in microphone then. Main thread only.
class LidStateManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLidClosed READ isLidClosed NOTIFY lidClosedChanged)
public:
    static constexpr int kDebounceMs = 500;

    /// Detects the state at once (announcing nothing) and follows display
    /// changes and, when `sleep` is given, wakes from sleep.
    LidStateManager(DisplayList& displays, NotificationCenter& notifications, SleepWatcher* sleep = nullptr,
                    QObject* parent = nullptr);
    ~LidStateManager() override;

    bool isLidClosed() const { return m_isLidClosed; }

    /// Reads the displays now. Touches no state.
    static bool detectLidClosed(const DisplayList& displays);

    /// Called on a display change: one detection follows 0.5 s after the last of a burst.
    void displayConfigurationChanged();

signals:
    void lidClosedChanged(bool closed);

private:
    void detect();

    DisplayList& m_displays;
    NotificationCenter& m_notifications;
    bool m_isLidClosed = false;
    QTimer m_debounce;
};

} // namespace velm
