#pragma once

#include <QString>

#include <functional>

namespace velm {

/// One message for the desktop's notification area.
struct DesktopNotice {
    QString title;
    QString body;
    /// The label of the one action the notice offers; empty: none.
    QString actionLabel;
};

/// The desktop's notifications: messages the user sees even when no window
/// of the application is open. Main thread only.
class DesktopNotifications {
public:
    virtual ~DesktopNotifications() = default;
    /// Shows `notice`; `onAction` runs on the main thread when the user picks
    /// its action. A desktop without a notification service shows nothing.
    virtual void show(const DesktopNotice& notice, std::function<void()> onAction = {}) = 0;
};

} // namespace velm
