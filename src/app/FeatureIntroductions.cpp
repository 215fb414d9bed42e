/*
 * Introduces features to the user after launch, through onboarding toasts and announcement
 * windows. The constructor builds the stores, actions and controllers, and nothing is shown until
 * launch() is called. The toasts start at once, while the announcements wait for a delay and are
 * shown or just marked as seen, depending on the onboarding.
 */
#include "app/FeatureIntroductions.h"

#include "dictation/ApplicationState.h"
#include "modes/FeatureAnnouncementActions.h"
#include "modes/ModeManager.h"
#include "modes/OnboardingToastManager.h"
#include "modes/OnboardingToastStore.h"
#include "ui/announcements/FeatureAnnouncementWindowController.h"
#include "ui/kit/DelayScheduler.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QPointer>

namespace velm {

namespace {

/// The announcement videos ship beside the program's other data.
QDir announcementVideosFolder()
{
    // The path is relative to the executable: a program in /usr/bin looks in /usr/bin/../share,
    // which is /usr/share.
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/velmorandine/announcements"));
}

} // namespace

FeatureIntroductions::FeatureIntroductions(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(dependencies)
{
    ModeManager& modes = m_deps.modes;
    ApplicationState& state = m_deps.state;
    // Built before the toast manager, which takes a reference to it; the actions below likewise
    // come before the announcement controller.
    m_toastStore = std::make_unique<OnboardingToastStore>(m_deps.defaults);
    m_toastManager = std::make_unique<OnboardingToastManager>(OnboardingToastManager::Dependencies{
        m_deps.defaults, m_deps.notifications, *m_toastStore, [&modes] { return modes.modes(); }, {}});
    m_actions = std::make_unique<FeatureAnnouncementActions>(FeatureAnnouncementActions::Dependencies{
        m_deps.notifications, [&state](const QString& tab) { state.setPendingSettingsTab(tab); },
        [&modes](const QString& name, const std::optional<QString>& key) {
            return modes.ensureK4MessageMode(name, key);
        },
        [](const QUrl& url) { QDesktopServices::openUrl(url); }});
    FeatureAnnouncementView::Setup view;
    view.videoFolder = announcementVideosFolder();
    view.scheduler = m_deps.scheduler;
    m_announcements =
        std::make_unique<FeatureAnnouncementWindowController>(FeatureAnnouncementWindowController::Dependencies{
            m_deps.defaults, *m_actions, m_deps.organizationPolicy, view, {}});
}

FeatureIntroductions::~FeatureIntroductions() = default;

void FeatureIntroductions::useActivationGuard(const WindowActivationGuard& guard)
{
    // The controller gets a pointer, so the guard must outlive its use there.
    m_announcements->useActivationGuard(&guard);
}

void FeatureIntroductions::launch(bool onboardingCompleted, const QList<FeatureAnnouncement>& announcements)
{
    m_toastManager->start();
    DelayScheduler& scheduler = m_deps.scheduler ? *m_deps.scheduler : DelayScheduler::qtTimers();
    QPointer<FeatureIntroductions> self(this);
    // The list and the flag are copied, since the caller's list may be gone when the delay ends.
    // Onboarding finished during the delay does not change the flag.
    scheduler.schedule(kAnnouncementDelay, [self, onboardingCompleted, announcements] {
        if (!self)
            return;
        for (const FeatureAnnouncement& announcement : announcements) {
            // A user still in onboarding is not shown these announcements; marking them as seen
            // records them as dealt with in the defaults.
            if (onboardingCompleted)
                self->m_announcements->schedulePresentIfNeeded(announcement);
            else
                announcement.markSeen(self->m_deps.defaults);
        }
    });
}

} // namespace velm
