#pragma once

#include "app/DictationFailure.h"

#include <functional>

namespace velm {

class DesktopNotifications;

/// Tells the user why a dictation produced no text: a desktop notice with
/// the reason, whose action opens the settings where the user can mend it,
/// and the reason in the recording window. Main thread only.
class DictationFailureNotifier {
public:
    struct Hooks {
        /// Opens the settings window.
        std::function<void()> openSettings;
        /// Shows the reason in the recording window for a while.
        std::function<void(const QString& reason)> showInRecordingWindow;
    };

    DictationFailureNotifier(DesktopNotifications& notifications, Hooks hooks);

    void tell(const DictationFailure& failure);

private:
    DesktopNotifications& m_notifications;
    Hooks m_hooks;
};

} // namespace velm
