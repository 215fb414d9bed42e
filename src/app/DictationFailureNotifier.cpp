/*
 * Shows one failure in two places, a desktop notice and the recording window, with the same reason
 * text in both. Either callback in the dependencies may be empty; the part that needs it is then
 * left out.
 */
#include "app/DictationFailureNotifier.h"

#include "platform/DesktopNotifications.h"

#include <QCoreApplication>

namespace velm {

DictationFailureNotifier::DictationFailureNotifier(DesktopNotifications& notifications, Dependencies dependencies)
    : m_notifications(notifications), m_dependencies(std::move(dependencies))
{
}

void DictationFailureNotifier::tell(const DictationFailure& failure)
{
    const QString reason = failure.reason();
    DesktopNotice notice;
    // The title follows the flag and the button follows the kind, so an unreachable engine with
    // streamed text kept gives "Dictation may be incomplete" together with "Open Settings".
    notice.title = failure.streamedTextKept
                       ? QCoreApplication::translate("DictationFailure", "Dictation may be incomplete")
                       : QCoreApplication::translate("DictationFailure", "Dictation failed");
    notice.body = reason;
    std::function<void()> action;
    // The label and the action are set together, so a notice never has a button label without a
    // callback behind it. For engineFailed both stay empty.
    if (failure.opensSettings() && m_dependencies.openSettings) {
        notice.actionLabel = QCoreApplication::translate("DictationFailure", "Open Settings");
        action = m_dependencies.openSettings;
    }
    m_notifications.show(notice, std::move(action));
    if (m_dependencies.showInRecordingWindow)
        m_dependencies.showInRecordingWindow(reason);
}

} // namespace velm
