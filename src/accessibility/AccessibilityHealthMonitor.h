#pragma once

#include "accessibility/AccessibilityHealth.h"

#include <QCoroTask>

#include <chrono>
#include <functional>

namespace velm {

/// Checks that accessibility really works, shortly after launch and after
/// every paste, and asks the user to repair it at most once per occasion and
/// run. Main thread only.
class AccessibilityHealthMonitor {
public:
    struct Config {
        std::function<AccessibilityHealth::Status()> launchCheck;
        std::function<AccessibilityHealth::Status()> liveCheck;
        std::function<bool()> isOnboardingPresented;
        /// Shows the accessibility warning, whose primary action opens the
        /// permission panel.
        std::function<void()> showPrompt;
        std::chrono::milliseconds launchDelay{2000};
    };

    explicit AccessibilityHealthMonitor(Config config);

    /// Waits the launch delay, then probes unless the onboarding is showing.
    QCoro::Task<void> runLaunchCheck();
    /// Probes right after a paste; true when accessibility is broken (the
    /// caller then sends no automatic Return).
    bool checkAfterPaste();

    bool promptedAtLaunch() const { return m_promptedAtLaunch; }
    bool promptedAfterPaste() const { return m_promptedAfterPaste; }

private:
    void report(const QString& context, const QString& reason);

    Config m_config;
    bool m_promptedAtLaunch = false;
    bool m_promptedAfterPaste = false;
};

} // namespace velm
