#include "ui/tour/scenes/DetectionScene.h"
#include "ui/tour/scenes/EndScene.h"
#include "ui/tour/scenes/ToastDesktop.h"

#include "platform/fake/ScriptedMotionPreference.h"
#include "ui/meetingtoasts/ManualClock.h"
#include "ui/meetingtoasts/MeetingToastModel.h"
#include "ui/meetingtoasts/MeetingToastPresenterView.h"
#include "ui/meetingtoasts/MeetingToastView.h"
#include "ui/motion/ReducedMotion.h"
#include "ui/onboarding/kit/OnboardingStepEntrance.h"

#include <QAccessible>
#include <QApplication>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

namespace velm {
namespace {

struct ToastScenes : ::testing::Test {
    test::ManualClock clock;
    ScriptedMotionPreference motion{true};

    void SetUp() override { ReducedMotion::shared().setSource(&motion); }
    void TearDown() override { ReducedMotion::shared().setSource(nullptr); }

    MeetingToastEnvironment environment()
    {
        MeetingToastEnvironment environment;
        environment.scheduler = &clock;
        environment.now = [this] { return clock.now(); };
        return environment;
    }

    std::unique_ptr<MeetingToastModel> detectedToast(std::function<void()> primary = [] {})
    {
        MeetingToastState state;
        state.source = QStringLiteral("Zoom");
        return std::make_unique<MeetingToastModel>(state, std::move(primary));
    }
};

TEST_F(ToastScenes, EntranceWaitsForItsDelayUnlessMotionIsReduced)
{
    struct Case {
        const char* name;
        bool animateEntrance;
        bool reducedMotion;
        bool visibleAtOnce;
    };
    for (const Case& c : {Case{"animated", true, false, false}, Case{"no entrance", false, false, true},
                          Case{"reduced motion", true, true, true}}) {
        SCOPED_TRACE(c.name);
        motion.setAnimationsEnabled(!c.reducedMotion);
        MeetingToastModel toast(MeetingToastState{}, [] {});
        toast.setVisible(true); // left over from an earlier showing
        ToastDesktop scene(toast, c.animateEntrance, 0.8, QStringLiteral("Preview"), environment());
        scene.resize(640, MockDesktop::kHeight);
        scene.show();
        EXPECT_EQ(toast.isVisible(), c.visibleAtOnce);
        clock.advance(0.79);
        EXPECT_EQ(toast.isVisible(), c.visibleAtOnce);
        clock.advance(0.02);
        EXPECT_TRUE(toast.isVisible());
        EXPECT_FALSE(scene.isEntrancePending());
    }
}

TEST_F(ToastScenes, EntranceDelayFollowsTheTourDurationScale)
{
    // As in the warm-up, which runs its scene four times as fast.
    QWidget warmUp;
    warmUp.setProperty(OnboardingStepEntrance::kDurationScaleProperty, 0.25);
    MeetingToastModel toast(MeetingToastState{}, [] {});
    auto* scene = new ToastDesktop(toast, true, 0.8, QStringLiteral("Preview"), environment(), &warmUp);
    scene->resize(640, MockDesktop::kHeight);
    warmUp.show();
    clock.advance(0.19);
    EXPECT_FALSE(toast.isVisible());
    clock.advance(0.02);
    EXPECT_TRUE(toast.isVisible());
}

TEST_F(ToastScenes, LeavingTheSceneHidesTheToastAndDropsAPendingEntrance)
{
    MeetingToastModel toast(MeetingToastState{}, [] {});
    auto scene = std::make_unique<ToastDesktop>(toast, true, 0.8, QStringLiteral("Preview"), environment());
    scene->resize(640, MockDesktop::kHeight);
    scene->show();
    clock.advance(0.4);
    scene->hide();
    EXPECT_FALSE(scene->isEntrancePending());
    clock.advance(1);
    EXPECT_FALSE(toast.isVisible()); // the late wake-up writes nothing

    // Shown again: hidden, then in after the delay; gone with the scene.
    scene->show();
    clock.advance(0.81);
    EXPECT_TRUE(toast.isVisible());
    scene.reset();
    EXPECT_FALSE(toast.isVisible());
}

TEST_F(ToastScenes, ReducedMotionTurnedOffRestartsTheEntrance)
{
    motion.setAnimationsEnabled(false);
    MeetingToastModel toast(MeetingToastState{}, [] {});
    ToastDesktop scene(toast, true, 0.8, QStringLiteral("Preview"), environment());
    scene.resize(640, MockDesktop::kHeight);
    scene.show();
    ASSERT_TRUE(toast.isVisible());
    motion.setAnimationsEnabled(true);
    EXPECT_FALSE(toast.isVisible()); // vanished at once
    clock.advance(0.81);
    EXPECT_TRUE(toast.isVisible());
}

TEST_F(ToastScenes, ToastSitsAtTheDrawnDesktopsTopRightAndTakesClicksOnlyWhileVisible)
{
    int records = 0;
    DetectionScene scene(detectedToast([&records] { ++records; }), true, 0.8, environment());
    scene.resize(640, MockDesktop::kHeight);
    scene.show();
    EXPECT_EQ(scene.accessibleName(), QStringLiteral("Meeting detection preview"));
    // The box overhangs the 1440-point desktop by 44 on each side and starts
    // 20 points above the frame (44 above the bottom of the 24-point bar).
    EXPECT_EQ(scene.presenterBox(), QRect(640 - 1440 - 44, -20, 1528, 900));
    const QRect card = scene.presenter().card().geometry().translated(
        scene.presenter().card().parentWidget()->mapTo(&scene, QPoint()));
    // The presenter keeps the card 52 points in from its box's right edge,
    // which overhangs the frame by 44.
    EXPECT_EQ(card.right() + 1,
              640 + 44 - MeetingToastPresenterView::kOuterPadding - MeetingToastPresenterView::kHoverPadding);
    EXPECT_GT(card.top(), 24); // below the top bar
    EXPECT_LT(card.bottom(), MockDesktop::kHeight);

    const QPoint onCard = card.center();
    const auto onToast = [&scene](QWidget* target) {
        return target && (target == &scene.presenter() || scene.presenter().isAncestorOf(target));
    };
    QAccessibleInterface* sceneInterface = QAccessible::queryAccessibleInterface(&scene);
    ASSERT_NE(sceneInterface, nullptr);
    EXPECT_EQ(sceneInterface->text(QAccessible::Name), QStringLiteral("Meeting detection preview"));
    // Hidden: its place belongs to the desktop, and nobody hears of it.
    EXPECT_FALSE(onToast(scene.childAt(onCard)));
    EXPECT_TRUE(sceneInterface->text(QAccessible::Description).isEmpty());

    clock.advance(0.81);
    scene.presenter().setEntranceProgress(1);
    EXPECT_TRUE(onToast(scene.childAt(onCard)));
    // Shown, it is a picture to screen readers and the keyboard: one image
    // told by what the toast says, with no control inside to stop at.
    EXPECT_EQ(sceneInterface->role(), QAccessible::Graphic);
    EXPECT_EQ(sceneInterface->childCount(), 0);
    EXPECT_TRUE(sceneInterface->text(QAccessible::Description).contains(QStringLiteral("Meeting detected")))
        << sceneInterface->text(QAccessible::Description).toStdString();
    for (QWidget* inside : scene.findChildren<QWidget*>())
        EXPECT_EQ(inside->focusPolicy(), Qt::NoFocus) << inside->metaObject()->className();

    // The toast's own button is the real one: it runs the tour's action.
    scene.presenter().card().primaryClick();
    EXPECT_EQ(records, 1);
}

// In the tour window the end scene is 424 points wide, narrower than the
// ended toast asks for: the card still fits inside the scene, the room it
// lacks taken from the gaps around its text, not from its words.
TEST_F(ToastScenes, TheEndedToastFitsTheTourWindowsNarrowScene)
{
    EndScene scene(
        EndScene::makeEndedToast([] {}, clock.now()), false, [] {}, environment());
    scene.resize(424, MockDesktop::kHeight);
    scene.show();
    ASSERT_TRUE(scene.toast().isVisible());
    scene.presenter().setEntranceProgress(1);
    MeetingToastView& view = scene.presenter().card();
    ASSERT_GT(view.sizeHint().width(), 424 - 12) << "the case this guards: a card wider than the scene";
    const QRect card = view.geometry().translated(view.parentWidget()->mapTo(&scene, QPoint()));
    EXPECT_GE(card.left(), ToastDesktop::kLeadingInset);
    EXPECT_LE(card.right(), scene.width() - 1);
    EXPECT_GE(card.width(), view.sizeHint().width() - (24 - 8) - (12 - 8)) << "only the gaps around the text give way";

    // Where the scene is wide enough the card keeps the width it asks for.
    scene.resize(640, MockDesktop::kHeight);
    const QRect wide = view.geometry();
    EXPECT_EQ(wide.width(), view.sizeHint().width());
}

TEST_F(ToastScenes, EndSceneCountdownEndsTheStepOnceAtItsDeadline)
{
    int ends = 0;
    EndScene scene(
        EndScene::makeEndedToast([] {}, clock.now()), true, [&ends] { ++ends; }, environment());
    scene.resize(640, MockDesktop::kHeight);
    EXPECT_EQ(scene.toast().state().title, QStringLiteral("Friday lunch"));
    EXPECT_EQ(scene.accessibleName(), QStringLiteral("Meeting ended preview"));
    scene.show();
    clock.advance(0.5);
    EXPECT_TRUE(scene.toast().isVisible()); // in after half a second
    clock.advance(14.49);
    EXPECT_EQ(ends, 0);
    clock.advance(0.02);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(scene.isCountingDown());
    clock.advance(30);
    EXPECT_EQ(ends, 1);
}

TEST_F(ToastScenes, KeepRecordingPushesTheEndFifteenSecondsOn)
{
    int ends = 0;
    EndScene scene(
        EndScene::makeEndedToast([] {}, clock.now()), true, [&ends] { ++ends; }, environment());
    scene.resize(640, MockDesktop::kHeight);
    scene.show();
    clock.advance(10);
    ASSERT_TRUE(scene.toast().onKeepRecording());
    scene.toast().onKeepRecording()();
    clock.advance(14.99);
    EXPECT_EQ(ends, 0); // 15 s after it came into view: not yet
    clock.advance(0.02);
    EXPECT_EQ(ends, 1); // 25 s
}

TEST_F(ToastScenes, EndSceneNeverEndsTheStepOnceHiddenAndEndsAtOnceWhenLate)
{
    int ends = 0;
    {
        EndScene scene(
            EndScene::makeEndedToast([] {}, clock.now()), true, [&ends] { ++ends; }, environment());
        scene.resize(640, MockDesktop::kHeight);
        scene.show();
        clock.advance(5);
        scene.hide();
        clock.advance(20);
        EXPECT_EQ(ends, 0);
    }
    clock.advance(20);
    EXPECT_EQ(ends, 0);

    // A deadline already past when the scene shows.
    EndScene late(
        EndScene::makeEndedToast([] {}, clock.now().addSecs(-20)), true, [&ends] { ++ends; }, environment());
    late.resize(640, MockDesktop::kHeight);
    late.show();
    EXPECT_EQ(ends, 1);

    // A toast no longer in the ended state leaves the countdown idle.
    auto detected = detectedToast();
    EndScene other(
        std::move(detected), true, [&ends] { ++ends; }, environment());
    other.resize(640, MockDesktop::kHeight);
    other.show();
    clock.advance(30);
    EXPECT_EQ(ends, 1);
}

} // namespace
} // namespace velm
