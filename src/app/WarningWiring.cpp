/*
 * Joins the accessibility checks to the warning window and the permission panel. The monitor runs
 * the checks, at launch after a delay or right after a paste, and calls back into
 * presentAccessibilityWarning() when the user should be told. From that warning the user can go on
 * to the permission panel, which reads the same live status as the monitor.
 */
#include "app/WarningWiring.h"

#include "accessibility/AccessibilityHealth.h"
#include "accessibility/AccessibilityHealthMonitor.h"
#include "audio/AlertSound.h"
#include "audio/SoundEffectManager.h"
#include "platform/AccessibilityStatus.h"
#include "ui/accessibility/AccessibilityPermissionController.h"
#include "ui/dialogs/WarningConfig.h"
#include "ui/dialogs/WarningWindowController.h"

#include <QPointer>
#include <QTimer>

namespace velm {

WarningWiring::WarningWiring(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_dependencies(std::move(dependencies))
{
    // Made first, as the panel and the monitor both query it through their callbacks. The event
    // posting access and the alert stay owned by m_dependencies, which is declared before these
    // parts and so is destroyed after them.
    m_health = std::make_unique<AccessibilityHealth>(m_dependencies.accessibilityStatus, *m_dependencies.eventPosting);
    m_window = std::make_unique<WarningWindowController>(*m_dependencies.alert, m_dependencies.compositing);
    m_permission = std::make_unique<AccessibilityPermissionController>([this] { return m_health->liveStatus(); },
                                                                       m_dependencies.accessibilityStatus);
    // The prompt may be called from outside this object's control, so it goes through a guarded
    // pointer and does nothing once this object has gone.
    QPointer<WarningWiring> self(this);
    AccessibilityHealthMonitor::Config config;
    config.launchCheck = [this] { return m_health->launchStatus(); };
    config.liveCheck = [this] { return m_health->liveStatus(); };
    config.isOnboardingPresented = m_dependencies.isOnboardingPresented;
    config.showPrompt = [self] {
        if (self)
            self->presentAccessibilityWarning();
    };
    // The delay is this object's own timer, so that nothing waits on a
    // monitor that has gone.
    config.launchDelay = std::chrono::milliseconds(0);
    m_monitor = std::make_unique<AccessibilityHealthMonitor>(std::move(config));
}

WarningWiring::~WarningWiring() = default;

std::unique_ptr<WarningWiring> WarningWiring::build(AudioPlayerEngine& engine,
                                                    AudioPlayerEngine::PlayerFactory makePlayer,
                                                    AccessibilityStatus& accessibilityStatus,
                                                    std::unique_ptr<EventPostingAccess> eventPosting,
                                                    std::function<bool()> isOnboardingPresented)
{
    // The null compositing entry selects the shared compositor status, and the launch delay keeps
    // its default because the initialiser stops before it.
    return std::make_unique<WarningWiring>(
        Dependencies{accessibilityStatus, std::move(eventPosting),
                     std::make_unique<SoundEffectAlertSound>(engine, SoundEffectManager::defaultSoundsFolder(),
                                                             std::move(makePlayer)),
                     nullptr, std::move(isOnboardingPresented)});
}

void WarningWiring::useActivationGuard(const WindowActivationGuard& guard)
{
    m_window->useActivationGuard(&guard);
}

void WarningWiring::startLaunchCheck()
{
    // With this object as the timer's context, a launch check still waiting is dropped when the
    // object is destroyed, so m_monitor is never reached through a dead pointer.
    QTimer::singleShot(m_dependencies.launchDelay, this, [this] { m_monitor->runLaunchCheck(); });
}

bool WarningWiring::checkAfterPaste()
{
    return m_monitor->checkAfterPaste();
}

void WarningWiring::presentAccessibilityWarning()
{
    // The handler runs when the user answers, which may be much later, hence the guarded pointer.
    // The second handler is empty: nothing here follows from it.
    QPointer<WarningWiring> self(this);
    m_window->presentWithBeep(
        WarningConfig::accessibilityRequired(),
        [self] {
            if (self)
                self->m_permission->present();
        },
        [] {});
}

} // namespace velm
