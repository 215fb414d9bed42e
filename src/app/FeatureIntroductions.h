#pragma once

#include "modes/FeatureAnnouncement.h"

#include <QList>
#include <QObject>

#include <memory>

namespace velm {

class ApplicationState;
class DelayScheduler;
class FeatureAnnouncementActions;
class FeatureAnnouncementWindowController;
class ModeManager;
class NotificationCenter;
class OnboardingToastManager;
class OnboardingToastStore;
class OrganizationPolicySource;
class UserDefaults;
class WindowActivationGuard;

/// The ways new features introduce themselves: the one-time feature
/// announcement of a release and the onboarding toasts of the modes and
/// vocabulary pages. Built by the composition root from the services they
/// need; the pages that show the toasts take the store and the manager from
/// here. Main thread only.
class FeatureIntroductions : public QObject {
    Q_OBJECT
public:
    static constexpr double kAnnouncementDelay = 1;

    struct Dependencies {
        UserDefaults& defaults;
        NotificationCenter& notifications;
        ModeManager& modes;
        ApplicationState& state;
        /// Null: no organisation policy is ever stored.
        const OrganizationPolicySource* organizationPolicy = nullptr;
        /// Null: Qt timers.
        DelayScheduler* scheduler = nullptr;
    };

    explicit FeatureIntroductions(Dependencies dependencies, QObject* parent = nullptr);
    ~FeatureIntroductions() override;

    /// The announcements take the focus only when this allows.
    void useActivationGuard(const WindowActivationGuard& guard);

    /// The announcements of this release; none ships yet.
    static QList<FeatureAnnouncement> currentAnnouncements() { return {}; }

    /// Starts the onboarding toasts; one second later offers `announcements`
    /// when onboarding has been completed, else only marks them seen so
    /// that a new user never meets them later.
    void launch(bool onboardingCompleted, const QList<FeatureAnnouncement>& announcements = currentAnnouncements());

    OnboardingToastStore& toastStore() const { return *m_toastStore; }
    OnboardingToastManager& toastManager() const { return *m_toastManager; }
    FeatureAnnouncementWindowController& announcements() const { return *m_announcements; }

private:
    Dependencies m_deps;
    std::unique_ptr<OnboardingToastStore> m_toastStore;
    std::unique_ptr<OnboardingToastManager> m_toastManager;
    std::unique_ptr<FeatureAnnouncementActions> m_actions;
    std::unique_ptr<FeatureAnnouncementWindowController> m_announcements;
};

} // namespace velm
