#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace velm {

class UserDefaults;

/// Looks for a newer version every three hours while the user wants it
/// ("automaticallyCheckForUpdates", on unless turned off). A check only
/// tells the user; it never downloads or runs anything. Main thread only.
class AutomaticUpdateChecks : public QObject {
    Q_OBJECT
public:
    static constexpr auto kEnabledKey = "automaticallyCheckForUpdates";
    static constexpr int kIntervalMs = 3 * 60 * 60 * 1000;

    /// `check` runs one check that shows only a newer version.
    AutomaticUpdateChecks(UserDefaults& defaults, std::function<void()> check, QObject* parent = nullptr);

    /// Starts or stops the checks; the stored preference is the caller's.
    void setEnabled(bool enabled);
    bool isEnabled() const { return m_timer.isActive(); }
    int intervalMs() const { return m_timer.interval(); }

private:
    std::function<void()> m_check;
    QTimer m_timer;
};

} // namespace velm
