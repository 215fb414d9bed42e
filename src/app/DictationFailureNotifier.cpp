#include "app/DictationFailureNotifier.h"

#include "platform/DesktopNotifications.h"

#include <QCoreApplication>

namespace velm {

DictationFailureNotifier::DictationFailureNotifier(DesktopNotifications& notifications, Hooks hooks)
    : m_notifications(notifications), m_hooks(std::move(hooks))
{
}

void DictationFailureNotifier::tell(const DictationFailure& failure)
{
    const QString reason = failure.reason();
    DesktopNotice notice;
    notice.title = QCoreApplication::translate("DictationFailure", "Dictation failed");
    notice.body = reason;
    std::function<void()> action;
    if (failure.opensSettings() && m_hooks.openSettings) {
        notice.actionLabel = QCoreApplication::translate("DictationFailure", "Open Settings");
        action = m_hooks.openSettings;
    }
    m_notifications.show(notice, std::move(action));
    if (m_hooks.showInRecordingWindow)
        m_hooks.showInRecordingWindow(reason);
}

} // namespace velm
