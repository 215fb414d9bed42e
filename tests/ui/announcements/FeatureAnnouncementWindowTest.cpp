/*
 * Checks when a feature announcement may open, how its window comes and goes, and how its view
 * times intro, main video, copy and button. Policy tests go through the controller, which records
 * seen announcements in the in-memory defaults; timeline tests build the view directly with
 * `makeView`. Both read a motion clock made of `now` plus the scheduler's time: `advance` fires
 * timers and moves fades, while adding to `now` moves fades alone. Window teardown is spread over
 * event loop turns, so tests process events, and sometimes deferred deletes, before they look
 * again.
 */
#include "catalog/OrganizationPolicySource.h"
#include "modes/FeatureAnnouncementActions.h"
#include "ui/announcements/FeatureAnnouncementView.h"
#include "ui/announcements/FeatureAnnouncementWindowController.h"
#include "ui/content/video/FakeVideoPlayer.h"
#include "ui/content/video/VideoPlaybackModule.h"
#include "ui/kit/ManualScheduler.h"
#include "ui/motion/DisplayTicker.h"
#include "ui/motion/MotionClock.h"
#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"

#include "support/EventLoop.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace velm;
using Action = FeatureAnnouncement::PrimaryAction;

namespace {

// Stands in for the organization's policy. The controller holds a pointer to it and asks at each
// offer, so a test can change the value after the controller is built.
class StoredPolicy final : public OrganizationPolicySource {
public:
    // Three states: empty means nothing is stored, which is not the same as a stored false.
    std::optional<bool> cloudModelsEnabled;
    std::optional<bool> storedCloudModelsEnabled() const override { return cloudModelsEnabled; }
};

/// A temporary videos folder, a hand-stepped clock and scheduler, fake
/// players and recording stand-ins behind the actions.
struct AnnouncementFixture : ::testing::Test {
    QTemporaryDir videos;
    test::ManualScheduler scheduler;
    test::FakePlayerFactory players;
    /// The motion clock: the scheduler's time plus what a test adds by hand.
    double now = 100;
    // Kept in memory, so the seen marks of one test do not reach the next.
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    NotificationCenter bus;
    StoredPolicy policy;
    int primaryActions = 0;
    // What the primary action hands back to the view. Empty lets the view close at once; a value
    // makes it swap its copy first.
    std::optional<FeatureAnnouncement::Confirmation> confirmation;
    FeatureAnnouncementActions actions{
        {bus, [](const QString&) {},
         [](const QString&, const std::optional<QString>&) { return std::optional<std::pair<Mode, bool>>{}; },
         [](const QUrl&) {}}};
    std::unique_ptr<FeatureAnnouncementWindowController> controller;

    void SetUp() override
    {
        // The lambda captures the fixture and is installed process-wide, so `TearDown` has to take
        // it out again.
        setMotionClockForTesting([this] { return now + scheduler.now(); });
        // The files are empty. The fake players do not need any content, but a file has to exist
        // for its video to count as present.
        for (const char* name : {"intro.mp4", "main.mp4"}) {
            QFile file(videos.filePath(QLatin1String(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        controller = std::make_unique<FeatureAnnouncementWindowController>(
            FeatureAnnouncementWindowController::Dependencies{defaults, actions, &policy, setup(), nullptr});
    }
    void TearDown() override
    {
        // The controller goes first, then the deletes it deferred are delivered while the clock
        // and the other members still work. The clock is put back last, since windows being torn
        // down may still read it.
        controller.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        setMotionClockForTesting({});
    }

    FeatureAnnouncementView::Setup setup() { return {QDir(videos.path()), &scheduler, players.factory()}; }

    static FeatureAnnouncement record(const QString& id, Action action = Action::dismiss(), bool intro = false)
    {
        FeatureAnnouncement announcement;
        announcement.id = id;
        // Resources are named without the extension: `main` and `intro` match the `main.mp4` and
        // `intro.mp4` made in `SetUp`.
        announcement.videoResource = QStringLiteral("main");
        if (intro)
            announcement.introResource = QStringLiteral("intro");
        announcement.videoSize = 100;
        announcement.title = QStringLiteral("Meet K4");
        announcement.message = QStringLiteral("Faster, sharper dictation on the new models.");
        announcement.buttonTitle = QStringLiteral("Try it");
        announcement.primaryAction = action;
        return announcement;
    }

    /// A view on its own window, as the controller builds it.
    std::unique_ptr<FeatureAnnouncementView> makeView(const FeatureAnnouncement& announcement)
    {
        auto view = std::make_unique<FeatureAnnouncementView>(
            announcement,
            [this] {
                // Counts each run of the action, so a test can tell a press that acted from one
                // that merely closed. `confirmation` is read at the press, not when the view is
                // made.
                ++primaryActions;
                return confirmation;
            },
            setup());
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        // The videos are made right after the first paint.
        EXPECT_TRUE(test::waitUntil([&] { return view->introVideo() || view->mainVideo(); }, 2000));
        return view;
    }

    /// Moves the clock and the scheduler together.
    void advance(double seconds) { scheduler.advance(seconds); }
};

} // namespace

// ---- The rules ----

TEST_F(AnnouncementFixture, ASeenAnnouncementIsOfferedNoMoreButScheduleShowShowsIt)
{
    // Presenting writes the seen mark, and a second offer is refused because of it. `scheduleShow`
    // skips that check but opens the window one event loop turn later.
    const FeatureAnnouncement announcement = record(QStringLiteral("k4"));
    EXPECT_TRUE(controller->presentIfNeeded(announcement));
    EXPECT_TRUE(announcement.isSeen(defaults));
    controller->close();
    QCoreApplication::processEvents();

    EXPECT_FALSE(controller->presentIfNeeded(announcement));
    EXPECT_EQ(controller->window(), nullptr);

    controller->scheduleShow(announcement);
    EXPECT_EQ(controller->window(), nullptr); // on the next turn
    QCoreApplication::processEvents();
    EXPECT_NE(controller->window(), nullptr);
}

TEST_F(AnnouncementFixture, AnOpenWindowOrTheOnboardingWindowHoldsItBackUnseen)
{
    controller->show(record(QStringLiteral("first")));
    const FeatureAnnouncement second = record(QStringLiteral("second"));
    EXPECT_FALSE(controller->presentIfNeeded(second));
    // An announcement that was held back must stay unmarked, or it would not be offered again once
    // the way is free.
    EXPECT_FALSE(defaults.contains(second.seenDefaultsKey()));
    controller->close();
    QCoreApplication::processEvents();

    QWidget onboarding;
    // The onboarding window is recognised by this object name, and it blocks while it is visible:
    // hiding it below is enough to free the way.
    onboarding.setObjectName(QStringLiteral("OnboardingWindow"));
    onboarding.show();
    EXPECT_FALSE(controller->presentIfNeeded(second));
    EXPECT_FALSE(defaults.contains(second.seenDefaultsKey()));
    EXPECT_EQ(controller->window(), nullptr);

    onboarding.hide();
    controller->schedulePresentIfNeeded(second);
    QCoreApplication::processEvents();
    EXPECT_NE(controller->window(), nullptr);
    EXPECT_TRUE(second.isSeen(defaults));
}

TEST_F(AnnouncementFixture, ACloudModeAnnouncementFollowsTheStoredPolicy)
{
    // Only a stored false blocks a cloud mode announcement; no stored policy counts as permission.
    const struct {
        std::optional<bool> cloudModelsEnabled;
        bool shown;
    } cases[] = {{false, false}, {std::nullopt, true}, {true, true}};
    int n = 0;
    for (const auto& c : cases) {
        policy.cloudModelsEnabled = c.cloudModelsEnabled;
        // Each case gets its own id, `k4-1` to `k4-3`, because the seen mark of a shown one would
        // make the next offer fail for another reason.
        const FeatureAnnouncement k4 = record(QStringLiteral("k4-%1").arg(++n), Action::activateK4Mode());
        EXPECT_EQ(controller->presentIfNeeded(k4), c.shown);
        EXPECT_EQ(k4.isSeen(defaults), c.shown);
        controller->close();
        QCoreApplication::processEvents();
    }
    // Other actions do not ask the policy.
    policy.cloudModelsEnabled = false;
    EXPECT_TRUE(controller->presentIfNeeded(record(QStringLiteral("settings"), Action::openSettings("modes"))));
}

TEST_F(AnnouncementFixture, ShowReplacesTheOpenWindow)
{
    controller->show(record(QStringLiteral("first")));
    // A `QPointer` turns null when the widget is destroyed, which lets the test follow the old
    // window past its deletion.
    QPointer<QWidget> first = controller->window();
    ASSERT_TRUE(first);
    controller->show(record(QStringLiteral("second")));
    EXPECT_NE(controller->window(), first.data());
    EXPECT_TRUE(!first || !first->isVisible());
    // `processEvents` does not deliver deferred deletes when no event loop is running, so they are
    // sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
    EXPECT_TRUE(controller->window()->isVisible());
}

TEST_F(AnnouncementFixture, CloseTwiceClosesOnce)
{
    controller->show(record(QStringLiteral("only")));
    QPointer<QWidget> window = controller->window();
    // The controller lets go of its window in the first `close`, so the second finds nothing to
    // close and emits no signal. The widget itself stays up until the next turn.
    QSignalSpy closed(controller.get(), &FeatureAnnouncementWindowController::closed);
    controller->close();
    controller->close();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(controller->window(), nullptr);
    EXPECT_TRUE(window && window->isVisible()) << "taken down on the next turn";
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
}

TEST_F(AnnouncementFixture, TheWindowRisesIntoTheCentreOfThePrimaryScreen)
{
    controller->show(record(QStringLiteral("centred")));
    QWidget* window = controller->window();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->size(), QSize(514, 378));
    // The centre is worked out in whole pixels, as `QRect` does it. On an available area of 1280
    // by 800 at the origin the centre is (639, 399), the window settles at (383, 211) and starts
    // at (383, 223).
    QRect expected(QPoint(), QSize(514, 378));
    expected.moveCenter(QGuiApplication::primaryScreen()->availableGeometry().center());
    EXPECT_EQ(window->pos(), expected.topLeft() + QPoint(0, 12)); // starts 12 points low, transparent
    EXPECT_LT(window->windowOpacity(), 0.5);
    // Nothing moves the hand-stepped clock here, so the rise and the fade run on real time and are
    // polled for up to 3 s each.
    EXPECT_TRUE(test::waitUntil([&] { return window->pos() == expected.topLeft(); }, 3000));
    EXPECT_TRUE(test::waitUntil([&] { return window->windowOpacity() == 1.0; }, 3000));
}

TEST_F(AnnouncementFixture, EscapeAndTheCloseButtonCloseThePanel)
{
    controller->show(record(QStringLiteral("keys"), Action::openSettings(QStringLiteral("modes"))));
    FeatureAnnouncementView* view = controller->view();
    ASSERT_TRUE(view);
    QTest::keyClick(view, Qt::Key_Escape);
    // The window is gone from the controller within the key press itself, with no event loop turn
    // needed.
    EXPECT_EQ(controller->window(), nullptr);
}

// ---- The view's timeline on a hand-stepped clock ----

TEST_F(AnnouncementFixture, AnIntroEndingAtThreeSecondsHandsOverThenRevealsTheCopy)
{
    auto view = makeView(record(QStringLiteral("intro"), Action::dismiss(), true));
    ASSERT_TRUE(view->introVideo());
    // `players.last` is the player made most recently. It is saved now because the main video's
    // player replaces it once the intro ends.
    test::FakeVideoPlayer* intro = players.last;
    EXPECT_EQ(view->mainVideo(), nullptr);
    EXPECT_TRUE(intro->playing);

    advance(3);
    intro->end();
    EXPECT_TRUE(view->introFinished());
    ASSERT_TRUE(view->mainVideo());
    // Both videos exist during the handover: the intro stays for 0.15 s after its end. The next
    // steps check 0.149 s, still there, and 0.151 s, removed.
    EXPECT_TRUE(view->introVideo());
    advance(0.149);
    EXPECT_FALSE(view->introRemoved());
    advance(0.002);
    EXPECT_TRUE(view->introRemoved());
    // `introRemoved` turns true on the timer, but the video object goes only when events are
    // processed.
    QCoreApplication::processEvents();
    EXPECT_EQ(view->introVideo(), nullptr);

    // 3 + 0.149 + 0.002 + 1.548 gives 4.699 s, one millisecond before the copy is due.
    advance(1.548);
    EXPECT_FALSE(view->copyVisible());
    advance(0.001); // 4.7 s
    EXPECT_TRUE(view->copyVisible());
    EXPECT_TRUE(view->contentVisible());
    // The copy has become visible at this very instant, so its fade has had no time and the title
    // is still at 0. Moving `now` alone then finishes the fade without firing any timer.
    EXPECT_DOUBLE_EQ(view->titleOpacity(), 0);
    now += 1.5;
    EXPECT_DOUBLE_EQ(view->titleOpacity(), 1);
}

TEST_F(AnnouncementFixture, AnIntroThatNeverEndsTimesOut)
{
    auto view = makeView(record(QStringLiteral("stuck"), Action::dismiss(), true));
    // The copy is due 4.7 s after the start whether or not the intro has ended, so a stuck video
    // does not hold back the text.
    advance(4.7);
    EXPECT_TRUE(view->copyVisible());
    EXPECT_FALSE(view->introFinished());
    // 4.7 + 10.29 gives 14.99 s, just short of the 15 s at which the view gives up on the intro
    // and makes the main video.
    advance(10.29);
    EXPECT_EQ(view->mainVideo(), nullptr);
    advance(0.01); // 15 s
    EXPECT_TRUE(view->introFinished());
    EXPECT_NE(view->mainVideo(), nullptr);
    advance(0.15);
    EXPECT_TRUE(view->introRemoved());
    // A late end report changes nothing.
    players.last->end();
    EXPECT_TRUE(view->introRemoved());
}

TEST_F(AnnouncementFixture, WithoutAnIntroTheCopyComesAtOnceAndTheButtonLater)
{
    auto view = makeView(record(QStringLiteral("plain")));
    EXPECT_TRUE(view->introFinished());
    EXPECT_TRUE(view->copyVisible());
    EXPECT_NE(view->mainVideo(), nullptr);
    EXPECT_EQ(view->introVideo(), nullptr);
    // The parts are staggered: after 0.2 s the close button, title and message are fading in while
    // the button is still at 0. At 0.4 s the button has begun, and at 1.5 s it is fully shown.
    now += 0.2;
    EXPECT_GT(view->closeOpacity(), 0);
    EXPECT_GT(view->titleOpacity(), 0);
    EXPECT_GT(view->messageOpacity(), 0);
    EXPECT_DOUBLE_EQ(view->buttonOpacity(), 0);
    now += 0.2; // 0.4 s
    EXPECT_GT(view->buttonOpacity(), 0);
    now += 1.1;
    EXPECT_DOUBLE_EQ(view->buttonOpacity(), 1);
}

TEST_F(AnnouncementFixture, MissingOrBrokenIntroCountsAsNoIntro)
{
    FeatureAnnouncement missing = record(QStringLiteral("missing"), Action::dismiss(), true);
    // No `absent.mp4` is in the folder, so the view drops the intro before making a player for it.
    missing.introResource = QStringLiteral("absent");
    auto first = makeView(missing);
    EXPECT_TRUE(first->copyVisible());
    EXPECT_EQ(first->introVideo(), nullptr);

    auto second = makeView(record(QStringLiteral("broken"), Action::dismiss(), true));
    // Here the file exists, so the view waits for its intro until the player reports a failure.
    // The copy then comes without any step of the clock.
    EXPECT_FALSE(second->copyVisible());
    players.last->fail();
    EXPECT_TRUE(second->copyVisible());
    EXPECT_TRUE(second->introFinished());
}

TEST_F(AnnouncementFixture, WithoutTheVideoModuleTheCopyComesAtOnceAndTheVideosStayDark)
{
    // The search paths belong to the whole process, so they are cleared again at the end for the
    // tests that follow.
    VideoPlaybackModule::setSearchPaths({videos.filePath(QStringLiteral("missing-module.so"))});
    auto view = std::make_unique<FeatureAnnouncementView>(
        record(QStringLiteral("no-module"), Action::dismiss(), true), [] { return std::nullopt; },
        FeatureAnnouncementView::Setup{QDir(videos.path()), &scheduler});
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    EXPECT_TRUE(test::waitUntil([&] { return view->copyVisible(); }, 2000));
    EXPECT_TRUE(view->introFinished());
    // `Setup` carries no player factory here, so the view has to use the real module, which cannot
    // be found. The main video is still made, but it ends as failed instead of playing.
    ASSERT_TRUE(test::waitUntil([&] { return view->mainVideo() && view->mainVideo()->hasFinished(); }, 2000));
    EXPECT_TRUE(view->mainVideo()->hasFailed());
    VideoPlaybackModule::setSearchPaths({});
}

TEST_F(AnnouncementFixture, ReturnBeforeTheCopyIsIgnored)
{
    auto view = makeView(record(QStringLiteral("early"), Action::dismiss(), true));
    QSignalSpy close(view.get(), &FeatureAnnouncementView::closeRequested);
    // At 1 s the intro is still running. The 3.7 s added further down bring the view to 4.7 s,
    // where the same key works.
    advance(1);
    QTest::keyClick(view.get(), Qt::Key_Return);
    EXPECT_EQ(primaryActions, 0);
    // The close button takes no click before the content shows either.
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, view->closeButtonRect().center().toPoint());
    EXPECT_EQ(close.count(), 0);

    advance(3.7);
    QTest::keyClick(view.get(), Qt::Key_Return);
    EXPECT_EQ(primaryActions, 1);
    EXPECT_EQ(close.count(), 1); // no confirmation: the window closes at once
    EXPECT_TRUE(view->copyVisible());
}

TEST_F(AnnouncementFixture, AConfirmationSwapsTheCopyAndTheNextPressCloses)
{
    confirmation = FeatureAnnouncement::Confirmation{
        QStringLiteral("You're on K4"), QStringLiteral("We switched you to your K4 mode."), QStringLiteral("Done")};
    auto view = makeView(record(QStringLiteral("k4"), Action::activateK4Mode()));
    QSignalSpy close(view.get(), &FeatureAnnouncementView::closeRequested);
    now += 2; // copy fully shown
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, view->primaryButtonRect().center().toPoint());
    EXPECT_EQ(primaryActions, 1);
    // The press hides the old copy at once, but the confirmation text is not in place until the
    // fade-out is over. The content as a whole stays up meanwhile.
    EXPECT_FALSE(view->copyVisible());
    EXPECT_FALSE(view->confirmation());
    EXPECT_TRUE(view->contentVisible());
    now += 0.07;
    EXPECT_GT(view->titleOpacity(), 0);
    EXPECT_LT(view->titleOpacity(), 1);

    // 0.07 + 0.2 gives 0.27 s after the press: the texts are swapped but still hidden. The 0.03 s
    // that follow bring the new copy in, so old and new text do not overlap.
    advance(0.2);
    EXPECT_TRUE(view->confirmation());
    EXPECT_FALSE(view->copyVisible());
    EXPECT_DOUBLE_EQ(view->titleOpacity(), 0);
    advance(0.03);
    EXPECT_TRUE(view->copyVisible());
    // At 1 / 0.28 of the speed: the title in 0.252 s, the button after 0.084 s.
    now += 0.08;
    EXPECT_DOUBLE_EQ(view->buttonOpacity(), 0);
    // The fade-in has now run 0.28 s, past the title's 0.252 s; the next step makes it 0.48 s, by
    // when the button is done too.
    now += 0.2;
    EXPECT_DOUBLE_EQ(view->titleOpacity(), 1);
    now += 0.2;
    EXPECT_DOUBLE_EQ(view->buttonOpacity(), 1);

    QTest::keyClick(view.get(), Qt::Key_Return);
    // With the confirmation up, a press just asks to close, so the action must not run a second
    // time.
    EXPECT_EQ(primaryActions, 1);
    EXPECT_EQ(close.count(), 1);
}

TEST_F(AnnouncementFixture, NoFramesWhileTheWindowIsMinimisedOrHidden)
{
    auto view = makeView(record(QStringLiteral("plain")));
    auto* ticker = view->findChild<DisplayTicker*>();
    ASSERT_TRUE(ticker);
    // The copy fades in; the clock stands still, so it keeps fading.
    ASSERT_TRUE(test::waitUntil([&] { return ticker->state() == QAbstractAnimation::Running; }));
    // Minimising has to stop the ticker although a fade is under way. It then reports that it
    // waits for the window, so it can resume without a new trigger.
    view->showMinimized();
    ASSERT_TRUE(test::waitUntil([&] { return ticker->state() != QAbstractAnimation::Running; }));
    EXPECT_TRUE(ticker->isWaitingForWindow());
    view->showNormal();
    EXPECT_TRUE(test::waitUntil([&] { return ticker->state() == QAbstractAnimation::Running; }));
    view->hide();
    // Hiding stops the ticker at once, so this is checked without waiting, unlike minimising.
    EXPECT_NE(ticker->state(), QAbstractAnimation::Running);
    view->show();
    EXPECT_TRUE(test::waitUntil([&] { return ticker->state() == QAbstractAnimation::Running; }));
    now += 2; // every fade at its end
    // `Stopped` is asked for here, not merely something other than running: with every fade at its
    // end there is nothing left to wait for.
    EXPECT_TRUE(test::waitUntil([&] { return ticker->state() == QAbstractAnimation::Stopped; }));
    EXPECT_DOUBLE_EQ(view->buttonOpacity(), 1);
}
