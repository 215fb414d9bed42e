#pragma once

#include "audio/AudioPlayerEngine.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

namespace velm {

class AccessibilityHealth;
class AccessibilityHealthMonitor;
class AccessibilityPermissionController;
class AccessibilityStatus;
class AlertSound;
class EventPostingAccess;
class WarningWindowController;
class WindowActivationGuard;
class CompositorStatus;

/// The application's one warning window and the accessibility warning on it:
/// a broken accessibility permission, found at launch or right after a paste,
/// presents the accessibility-required warning with the alert; its primary
/// button opens the permission panel. Main thread only.
class WarningWiring : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        AccessibilityStatus& accessibilityStatus;
        std::unique_ptr<EventPostingAccess> eventPosting;
        std::unique_ptr<AlertSound> alert;
        /// Null: CompositorStatus::shared(); else it must outlive this.
        CompositorStatus* compositing = nullptr;
        std::function<bool()> isOnboardingPresented;
        std::chrono::milliseconds launchDelay{2000};
    };

    explicit WarningWiring(Dependencies dependencies, QObject* parent = nullptr);
    ~WarningWiring() override;

    /// The real parts: the generated alert through the sound-effect player
    /// (on `engine`, played by a player of `makePlayer`), `eventPosting` for
    /// the session's key route, and the shared compositor status. `engine`
    /// must outlive the result.
    static std::unique_ptr<WarningWiring> build(AudioPlayerEngine& engine, AudioPlayerEngine::PlayerFactory makePlayer,
                                                AccessibilityStatus& accessibilityStatus,
                                                std::unique_ptr<EventPostingAccess> eventPosting,
                                                std::function<bool()> isOnboardingPresented);

    WarningWindowController& warningWindow() { return *m_window; }
    /// A warning takes the focus as it shows only when `guard` allows.
    void useActivationGuard(const WindowActivationGuard& guard);
    AccessibilityPermissionController& permissionPanel() { return *m_permission; }

    /// Starts the launch check (after its delay).
    void startLaunchCheck();
    /// Probes right after a paste; true when pastes cannot work.
    bool checkAfterPaste();

private:
    void presentAccessibilityWarning();

    Dependencies m_dependencies;
    std::unique_ptr<AccessibilityHealth> m_health;
    std::unique_ptr<AccessibilityHealthMonitor> m_monitor;
    std::unique_ptr<WarningWindowController> m_window;
    std::unique_ptr<AccessibilityPermissionController> m_permission;
};

} // namespace velm
