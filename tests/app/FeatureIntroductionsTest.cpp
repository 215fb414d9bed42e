/*
 * Checks when a feature announcement appears after launch and that its button works through to the
 * application's state. The fixture builds real mode, settings and state services over a temporary
 * folder and hands them to the introductions together with a hand-stepped scheduler. A test
 * launches with or without onboarding done, advances the scheduler, lets Qt handle its events and
 * then looks at the window. The seen mark is read back from the same user defaults that the
 * services share.
 */
#include "app/FeatureIntroductions.h"
#include "catalog/ModelManager.h"
#include "dictation/ApplicationState.h"
#include "modes/ModeManager.h"
#include "modes/OnboardingToastManager.h"
#include "modes/SettingsManager.h"
#include "platform/fake/InMemorySecureStore.h"
#include "support/TempDir.h"
#include "ui/announcements/FeatureAnnouncementWindowController.h"
#include "ui/kit/ManualScheduler.h"
#include "util/AppFolders.h"
#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

using namespace velm;

namespace {

/// The introductions on real mode, settings and state services over a
/// temporary folder, with time stepped by hand.
struct IntroductionsFixture : ::testing::Test {
    // The members are built from top to bottom and take references to those above, so their order
    // must stay: folders needs temp and defaults, modes needs models and settings, and
    // introductions needs nearly all of them.
    test::TempDir temp;
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    AppFolders folders{defaults,
                       SystemFolders{temp.filePath(QStringLiteral("home")), temp.filePath(QStringLiteral("docs")),
                                     temp.filePath(QStringLiteral("data"))}};
    NotificationCenter notifications;
    InMemorySecureStore secureStore;
    QNetworkAccessManager network;
    ModelManager models{ModelManager::Dependencies{defaults, notifications, secureStore, folders, network}};
    SettingsManager settings{SettingsManager::Dependencies{notifications, folders}};
    ModeManager modes{ModeManager::Dependencies{defaults, notifications, folders, models, settings}};
    ApplicationState state{defaults, notifications};
    test::ManualScheduler scheduler;
    FeatureIntroductions introductions{{defaults, notifications, modes, state, nullptr, &scheduler}};

    // Builds an equal announcement at each call. A test launches with one copy and asks another
    // whether it was seen, so the mark must live in the defaults and not in the object.
    static FeatureAnnouncement k4Announcement()
    {
        FeatureAnnouncement announcement;
        announcement.id = QStringLiteral("k4-release");
        announcement.videoResource = QStringLiteral("k4");
        announcement.videoSize = 100;
        announcement.title = QStringLiteral("Meet K4");
        announcement.message = QStringLiteral("Try the new models.");
        announcement.buttonTitle = QStringLiteral("Switch to K4");
        announcement.primaryAction = FeatureAnnouncement::PrimaryAction::activateK4Mode();
        return announcement;
    }
};

} // namespace

TEST_F(IntroductionsFixture, AfterOnboardingTheAnnouncementComesASecondAfterLaunch)
{
    introductions.launch(true, {k4Announcement()});
    EXPECT_TRUE(defaults.contains(QLatin1String(OnboardingToastManager::kFirstLaunchKey)));
    // Just short of the one second delay. The further 0.01 brings the total to 1 and the window
    // must appear, so the two steps pin the delay from both sides.
    scheduler.advance(0.99);
    // Runs what is queued, so that a missing window means it was not asked for, rather than not
    // yet shown.
    QCoreApplication::processEvents();
    EXPECT_EQ(introductions.announcements().window(), nullptr);
    scheduler.advance(0.01);
    QCoreApplication::processEvents();
    ASSERT_NE(introductions.announcements().window(), nullptr);
    EXPECT_TRUE(k4Announcement().isSeen(defaults));

    // Its button reaches the real mode manager and the settings state.
    FeatureAnnouncementView* view = introductions.announcements().view();
    ASSERT_TRUE(view && view->copyVisible()); // no videos here: no intro
    view->handlePrimaryButton();
    ASSERT_TRUE(view->copyVisible() == false);
    EXPECT_EQ(state.pendingSettingsTab(), QStringLiteral("modes"));
    // The button hides the copy at once, and the confirmation is there after another 0.2 seconds
    // of scheduler time.
    scheduler.advance(0.2);
    ASSERT_TRUE(view->confirmation());
    EXPECT_EQ(view->confirmation()->title, QStringLiteral("Your new K4 mode is ready"));
}

TEST_F(IntroductionsFixture, BeforeOnboardingTheAnnouncementIsOnlyMarkedSeen)
{
    introductions.launch(false, {k4Announcement()});
    // The full delay passes, so the missing window is not a matter of waiting too little. The
    // announcement still counts as seen.
    scheduler.advance(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(introductions.announcements().window(), nullptr);
    EXPECT_TRUE(k4Announcement().isSeen(defaults));
}
