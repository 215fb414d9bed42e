/*
 * Runs the configured health checks at two occasions and turns a broken result into a log line
 * and, the first time per occasion, a prompt. Launch and paste keep separate flags, so a prompt at
 * launch does not use up the one after a paste.
 */
#include "accessibility/AccessibilityHealthMonitor.h"

#include "util/Logger.h"

#include <QCoroTimer>

namespace velm {

AccessibilityHealthMonitor::AccessibilityHealthMonitor(Config config) : m_config(std::move(config)) {}

void AccessibilityHealthMonitor::report(const QString& context, const QString& reason)
{
    logErrorMessage(QStringLiteral("[AccessibilityHealth] permission not working at ") + context +
                    QStringLiteral(": ") + reason);
    if (m_config.showPrompt)
        m_config.showPrompt();
}

QCoro::Task<void> AccessibilityHealthMonitor::runLaunchCheck()
{
    // The members are used again after this wait, so the monitor must outlive it.
    co_await QCoro::sleepFor(m_config.launchDelay);
    if (m_config.isOnboardingPresented && m_config.isOnboardingPresented())
        co_return;
    if (m_promptedAtLaunch)
        co_return;
    const AccessibilityHealth::Status status = m_config.launchCheck();
    if (status.isOk())
        co_return;
    // Set only on a broken result, so a healthy launch check leaves the prompt available.
    m_promptedAtLaunch = true;
    report(QStringLiteral("launch"), *status.brokenReason);
}

bool AccessibilityHealthMonitor::checkAfterPaste()
{
    const AccessibilityHealth::Status status = m_config.liveCheck();
    if (status.isOk())
        return false;
    // Later broken pastes are logged without a prompt, but still return true.
    if (m_promptedAfterPaste) {
        logErrorMessage(QStringLiteral("[AccessibilityHealth] paste blocked: ") + *status.brokenReason);
        return true;
    }
    m_promptedAfterPaste = true;
    report(QStringLiteral("paste"), *status.brokenReason);
    return true;
}

} // namespace velm
