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
    struct Dependencies {
        /// Opens the settings window.
        std::function<void()> openSettings;
        /// Shows the reason in the recording window for a while.
        std::function<void(const QString& reason)> showInRecordingWindow;
    };

    DictationFailureNotifier(DesktopNotifications& notifications, Dependencies dependencies);

    void tell(const DictationFailure& failure);

private:
    DesktopNotifications& m_notifications;
    Dependencies m_dependencies;
};

} // namespace velm
