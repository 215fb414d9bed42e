#pragma once

#include "modes/FeatureAnnouncement.h"
#include "ui/announcements/FeatureAnnouncementView.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace velm {

class FeatureAnnouncementActions;
class OrganizationPolicySource;
class UserDefaults;
class WindowActivationGuard;

/// Shows one feature announcement at a time in a frameless floating window
/// of 514 × 378 points centred on the primary screen, and decides whether
/// an announcement is offered at all: once per seen group, never over
/// another announcement or the onboarding window, and an announcement that
/// switches to a cloud mode not when the organisation forbids cloud models.
/// Main thread only.
class FeatureAnnouncementWindowController : public QObject {
    Q_OBJECT
public:
    static constexpr double kEntranceDuration = 0.24;
    static constexpr int kEntranceRise = 12;

    struct Dependencies {
        UserDefaults& defaults;
        FeatureAnnouncementActions& actions;
        /// Null: no organisation policy is ever stored.
        const OrganizationPolicySource* organizationPolicy = nullptr;
        /// What the view needs: the videos' folder, its scheduler, its player.
        FeatureAnnouncementView::Setup view;
        /// Null: a top-level window named "OnboardingWindow" is visible.
        std::function<bool()> isOnboardingWindowVisible;
    };

    explicit FeatureAnnouncementWindowController(Dependencies dependencies, QObject* parent = nullptr);
    ~FeatureAnnouncementWindowController() override;

    /// Whether an announcement may take the focus as it shows (never during
    /// a dictation); null: always. Must outlive this.
    void useActivationGuard(const WindowActivationGuard* guard) { m_activation = guard; }

    /// Shows `announcement` when the rules allow, marking it seen first;
    /// returns whether it was shown.
    bool presentIfNeeded(const FeatureAnnouncement& announcement);
    /// `presentIfNeeded` on the next turn of the main loop.
    void schedulePresentIfNeeded(const FeatureAnnouncement& announcement);
    /// Shows `announcement` on the next turn, with no rule and no seen flag.
    void scheduleShow(const FeatureAnnouncement& announcement);
    /// Builds and shows the window, replacing one already shown.
    void show(const FeatureAnnouncement& announcement);
    /// Closes the window now shown; nothing when none is.
    void close();

    /// The window now on screen; null when idle.
    QWidget* window() const { return m_window; }
    FeatureAnnouncementView* view() const { return m_view; }

    /// Whether one of the application's windows named "OnboardingWindow" is visible.
    static bool onboardingWindowVisible();

signals:
    void shown();
    void closed();

private:
    void animateEntrance(QWidget& window);

    Dependencies m_deps;
    const WindowActivationGuard* m_activation = nullptr;
    QPointer<QWidget> m_window;
    QPointer<FeatureAnnouncementView> m_view;
};

} // namespace velm
