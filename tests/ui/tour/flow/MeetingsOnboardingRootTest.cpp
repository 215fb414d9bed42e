#include "ui/tour/flow/MeetingsOnboardingRoot.h"

#include "audio/SystemAudioPermission.h"
#include "cloud/CalendarService.h"
#include "cloud/CalendarServiceSource.h"
#include "meeting/detection/MeetingDetectionService.h"
#include "platform/fake/ScriptedCalendarStore.h"
#include "platform/fake/ScriptedSystemAudioPermissionProvider.h"
#include "shell/AppearanceService.h"
#include "support/AccessibilityAudit.h"
#include "support/EventLoop.h"
#include "ui/kit/ManualScheduler.h"
#include "ui/onboarding/kit/OnboardingContinueButton.h"
#include "ui/onboarding/kit/OnboardingKnobs.h"
#include "ui/onboarding/kit/OnboardingSecondaryButton.h"
#include "ui/onboarding/kit/OnboardingStepEntrance.h"
#include "ui/tour/flow/MeetingsCalendarConnection.h"
#include "ui/tour/flow/MeetingsDetectionPicker.h"
#include "ui/tour/flow/MeetingsOnboardingFlow.h"
#include "ui/tour/flow/MeetingsTourScenes.h"
#include "ui/tour/scenes/CalendarFilm.h"
#include "ui/tour/scenes/DetectionScene.h"
#include "ui/tour/scenes/EndScene.h"
#include "ui/tour/scenes/ProductSurface.h"
#include "ui/tour/scenes/TourWarmUp.h"
#include "util/UserDefaults.h"

#include <QAccessible>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace velm {
namespace {

using S = MeetingsOnboardingStep;

struct RootRig {
    explicit RootRig(PermissionStatus audio = PermissionStatus::granted, S start = S::detect,
                     MeetingsOnboardingRoot::SceneFactory scenes = {}, bool reduceMotion = true)
    {
        provider.status = audio;
        MeetingDetectionService::registerModeDefault(defaults);
        store.status = CalendarStore::AuthorizationStatus::notDetermined;
        store.grantOnRequest = false;
        service = std::make_unique<CalendarService>(CalendarService::Dependencies{store, defaults});
        source = std::make_unique<ExistingCalendarServiceSource>(*service, QStringLiteral("/tmp/calendars"));
        calendar = std::make_unique<MeetingsCalendarConnection>(*source, clock);
        flow = std::make_unique<MeetingsOnboardingFlow>(
            MeetingsOnboardingFlow::Environment{clock, permission, [] { return true; },
                                                [] { return QDateTime::currentDateTime(); }, "en"},
            start);
        root = std::make_unique<MeetingsOnboardingRoot>(
            MeetingsOnboardingRoot::Dependencies{*flow, knobs, defaults, calendar.get(), std::move(scenes), &clock,
                                                 reduceMotion},
            [this] { ++closes; });
    }

    test::ManualScheduler clock;
    ScriptedSystemAudioPermissionProvider provider;
    SystemAudioPermission permission{provider};
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    OnboardingKnobs knobs;
    ScriptedCalendarStore store;
    std::unique_ptr<CalendarService> service;
    std::unique_ptr<ExistingCalendarServiceSource> source;
    std::unique_ptr<MeetingsCalendarConnection> calendar;
    std::unique_ptr<MeetingsOnboardingFlow> flow;
    std::unique_ptr<MeetingsOnboardingRoot> root;
    int closes = 0;
};

TEST(MeetingsOnboardingRoot, TheControlsFollowTheStepAndThePermissions)
{
    struct Case {
        S step;
        PermissionStatus audio;
        const char* title;
        bool picker;
        bool note;
        bool notNow;
    };
    const Case cases[] = {
        {S::detect, PermissionStatus::granted, "Continue", true, false, false},
        {S::record, PermissionStatus::unknown, "Enable system audio", false, true, false},
        {S::record, PermissionStatus::denied, "Open Settings", false, true, false},
        {S::record, PermissionStatus::granted, "Continue", false, false, false},
        {S::calendar, PermissionStatus::granted, "Allow", false, false, true},
        {S::templates, PermissionStatus::granted, "Get started", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(rawValue(c.step).toStdString() + " " + c.title);
        RootRig rig(c.audio, c.step);
        rig.root->show();
        EXPECT_EQ(rig.root->mainButton()->title(), QString::fromUtf8(c.title));
        EXPECT_EQ(rig.root->picker()->isVisible(), c.picker);
        EXPECT_EQ(rig.root->note()->isVisible(), c.note);
        EXPECT_EQ(rig.root->notNowButton()->isVisible(), c.notNow);
        EXPECT_EQ(rig.root->captionLabel()->text(), caption(c.step));
    }
}

TEST(MeetingsOnboardingRoot, ControlReturnWalksToTheEndAndClosesThere)
{
    RootRig rig;
    rig.root->show();
    rig.root->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(rig.root.get()));
    std::vector<S> seen{rig.flow->step()};
    for (int i = 0; i < 10 && rig.closes == 0; ++i) {
        if (rig.flow->step() == S::calendar) {
            rig.root->pressNotNow(); // no calendar here
        } else {
            QTest::keyClick(rig.root.get(), Qt::Key_Return, Qt::ControlModifier);
        }
        if (seen.back() != rig.flow->step())
            seen.push_back(rig.flow->step());
    }
    EXPECT_EQ(seen, std::vector<S>(kMeetingsOnboardingSteps.begin(), kMeetingsOnboardingSteps.end()));
    EXPECT_EQ(rig.closes, 1);
    EXPECT_FALSE(rig.flow->isPolling());
}

TEST(MeetingsOnboardingRoot, EscapeClosesAndControlLeftGoesBack)
{
    RootRig rig(PermissionStatus::granted, S::notes);
    rig.root->show();
    rig.root->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(rig.root.get()));
    QTest::keyClick(rig.root.get(), Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(rig.flow->step(), S::record);
    EXPECT_EQ(rig.flow->direction(), -1.0);
    QTest::keyClick(rig.root.get(), Qt::Key_Escape);
    EXPECT_EQ(rig.closes, 1);
    EXPECT_FALSE(rig.flow->isPolling());
    EXPECT_FALSE(rig.flow->playback().hasRunningTasks());
}

TEST(MeetingsOnboardingRoot, TheSceneIsRebuiltOnlyWhenItsKeyOrTheJumpCountChanges)
{
    RootRig rig(PermissionStatus::granted, S::summary);
    rig.root->resize(480, 600);
    rig.root->show();
    const int builds = rig.root->sceneBuilds();
    rig.flow->advance();                         // calendar: another scene
    EXPECT_FALSE(rig.root->outgoing().isNull()); // the old column slides out as a picture
    // On screen, the new scene is built on the next turn, not in the step's frame.
    EXPECT_EQ(rig.root->scene(), nullptr);
    EXPECT_TRUE(test::waitUntil([&] { return !rig.root->isSceneBuildPending(); }));
    EXPECT_EQ(rig.root->sceneBuilds(), builds + 1);
    // It keeps time with the caption, which entered with the step.
    const auto* entrance = OnboardingStepEntrance::of(rig.root->scene());
    ASSERT_NE(entrance, nullptr);
    EXPECT_LT(entrance->delaySeconds(),
              OnboardingStepEntrance::durationScale(rig.root->scene()) * OnboardingStepEntrance::delayFor(1));
    rig.flow->jump(S::summary);
    rig.flow->advance();
    rig.flow->advance(); // templates shares summary's scene
    EXPECT_TRUE(test::waitUntil([&] { return !rig.root->isSceneBuildPending(); }));
    const int before = rig.root->sceneBuilds();
    rig.flow->jump(S::summary);
    EXPECT_TRUE(test::waitUntil([&] { return !rig.root->isSceneBuildPending(); }));
    // A jump always builds afresh, once (the count, as a new scene may reuse a deleted one's address).
    EXPECT_EQ(rig.root->sceneBuilds(), before + 1);
}

// Behind the step before the calendar, the calendar scene is built once out
// of sight, unless motion is reduced; leaving the step removes it.
TEST(MeetingsOnboardingRoot, TheCalendarSceneWarmsUpBehindTheStepBeforeIt)
{
    for (const bool reduceMotion : {false, true}) {
        SCOPED_TRACE(reduceMotion ? "reduced motion" : "full motion");
        int calendarScenes = 0;
        const MeetingsOnboardingRoot::SceneFactory scenes = [&](S step, MeetingsOnboardingFlow&, QWidget* parent) {
            calendarScenes += step == S::calendar ? 1 : 0;
            return MeetingsOnboardingRoot::placeholderScene(step, parent);
        };
        RootRig rig(PermissionStatus::granted, S::end, scenes, reduceMotion);
        rig.root->show();
        EXPECT_EQ(rig.root->warmUp(), nullptr) << "no warm-up two steps before the calendar";
        rig.flow->advance();
        ASSERT_EQ(rig.flow->nextStep(), S::calendar);
        if (reduceMotion) {
            EXPECT_EQ(rig.root->warmUp(), nullptr);
            continue;
        }
        QPointer<TourWarmUp> warmUp = rig.root->warmUp();
        ASSERT_NE(warmUp, nullptr);
        EXPECT_TRUE(warmUp->isVisible());
        rig.clock.advance(TourWarmUp::kWaitSeconds);
        EXPECT_EQ(warmUp->state(), TourWarmUp::State::running);
        EXPECT_EQ(calendarScenes, 1);
        EXPECT_NE(warmUp->scene(), nullptr);
        rig.clock.advance(TourWarmUp::kWaitSeconds);
        EXPECT_TRUE(warmUp->isDone());
        EXPECT_EQ(calendarScenes, 1) << "the warm-up builds the scene once";

        // Leaving the step before the warm-up is through removes it, its scene never built.
        rig.flow->jump(S::summary);
        warmUp = rig.root->warmUp();
        ASSERT_NE(warmUp, nullptr);
        rig.clock.advance(TourWarmUp::kWaitSeconds / 2);
        rig.flow->advance();
        EXPECT_TRUE(warmUp.isNull());
        EXPECT_EQ(rig.root->warmUp(), nullptr);
        rig.clock.advance(2 * TourWarmUp::kWaitSeconds);
        ASSERT_TRUE(test::waitUntil([&] { return !rig.root->isSceneBuildPending(); }));
        EXPECT_EQ(calendarScenes, 2) << "only the calendar step's own scene is built";
    }
}

TEST(MeetingsOnboardingRoot, ARefusedSoundServerSaysNoSettingsProgramWasFound)
{
    RootRig rig(PermissionStatus::denied, S::record);
    rig.root->show();
    rig.root->pressMain();
    EXPECT_EQ(rig.provider.settingsOpened, 1);
    EXPECT_TRUE(rig.root->note()->text().contains(QStringLiteral("No sound settings program")));
}

TEST(MeetingsOnboardingRoot, EachStepShowsItsScene)
{
    test::ManualScheduler sceneClock;
    MeetingsTourScenes scenes({&sceneClock, [] { return QDateTime::currentDateTime(); }, [] { return true; }});
    RootRig rig(PermissionStatus::granted, S::detect, scenes.factory());
    rig.root->show();
    const auto isScene = [&](S step) {
        QWidget* scene = rig.root->scene();
        switch (step) {
        case S::detect: return qobject_cast<DetectionScene*>(scene) != nullptr;
        case S::end: return qobject_cast<EndScene*>(scene) != nullptr;
        case S::calendar: return qobject_cast<CalendarFilm*>(scene) != nullptr;
        default: {
            auto* surface = qobject_cast<ProductSurface*>(scene);
            return surface && int(surface->step()) == int(step);
        }
        }
    };
    for (const S step : kMeetingsOnboardingSteps) {
        SCOPED_TRACE(rawValue(step).toStdString());
        ASSERT_EQ(rig.flow->step(), step);
        ASSERT_TRUE(test::waitUntil([&] { return !rig.root->isSceneBuildPending(); }));
        EXPECT_TRUE(isScene(step));
        if (step == S::calendar)
            rig.root->pressNotNow();
        else
            rig.root->pressMain();
    }
    EXPECT_EQ(rig.closes, 1);
}

// The meeting window laid out ahead of the tour's first picture leaves
// nothing behind: no widget, no step of the tour's own sample meeting.
TEST(MeetingsOnboardingRoot, TheMeetingWindowLaidOutAheadLeavesTheTourAsItWas)
{
    test::ManualScheduler sceneClock;
    MeetingsTourScenes scenes({&sceneClock, [] { return QDateTime::currentDateTime(); }, [] { return false; }});
    RootRig rig(PermissionStatus::granted, S::detect, scenes.factory());
    rig.root->show();
    EXPECT_TRUE(qobject_cast<DetectionScene*>(rig.root->scene()));
    EXPECT_TRUE(rig.root->findChildren<ProductSurface*>().isEmpty());
    EXPECT_EQ(rig.flow->playback().step(), S::detect);
    EXPECT_FALSE(rig.flow->playback().hasRunningTasks());
    sceneClock.advance(30);
    EXPECT_TRUE(rig.root->findChildren<ProductSurface*>().isEmpty());
    // The first meeting window of the tour is its own, on the tour's playback.
    rig.root->pressMain();
    ASSERT_TRUE(test::waitUntil([&] { return !rig.root->isSceneBuildPending(); }));
    auto* surface = qobject_cast<ProductSurface*>(rig.root->scene());
    ASSERT_TRUE(surface);
    EXPECT_EQ(rig.root->findChildren<ProductSurface*>().size(), 1);
    EXPECT_EQ(rig.flow->playback().step(), S::record);
}

// The tour's pictures (the toasts on the desktop, the calendar film with its
// likeness of the meeting window, the sample meeting window where it is only
// shown) are one image each, named and described, inside the tour window,
// with nothing inside that a screen reader walks into; where a step lets the
// user try the sample window, its controls are reachable, named and inside
// the tour window. Tab stops at nothing in any of them.
TEST(MeetingsOnboardingRoot, EachPictureIsOneDescribedImageAndEveryStepPassesTheAudit)
{
    test::ManualScheduler sceneClock;
    MeetingsTourScenes scenes({&sceneClock, [] { return QDateTime::currentDateTime(); }, [] { return true; }});
    RootRig rig(PermissionStatus::granted, S::detect, scenes.factory());
    rig.root->resize(900, 700);
    rig.root->show();
    const QStringList allowed = {
        // The meeting window's toolbar drags the window; tried in the tour as
        // it is in the meeting window itself.
        "acts on a click without a role (velm::(anonymous namespace)::ToolbarDragArea)",
    };
    for (const S step : kMeetingsOnboardingSteps) {
        SCOPED_TRACE(rawValue(step).toStdString());
        ASSERT_TRUE(test::waitUntil([&] { return !rig.root->isSceneBuildPending(); }));
        // Far enough in for the toasts to have come in and the film to play.
        sceneClock.advance(3);
        rig.clock.advance(3);
        QApplication::processEvents();
        QWidget* scene = rig.root->scene();
        ASSERT_NE(scene, nullptr);
        for (const bool dark : {false, true}) {
            QApplication::setPalette(dark ? AppearanceService::darkPalette() : AppearanceService::lightPalette());
            QApplication::processEvents(); // the widgets take the palette on a later turn
            const QStringList findings = test::auditAccessibleTree(rig.root->window(), allowed) +
                                         test::auditLabelContrast(rig.root->window());
            EXPECT_TRUE(findings.isEmpty()) << (dark ? "dark: " : "light: ") << findings.join(u'\n').toStdString();
        }
        QApplication::setPalette(AppearanceService::lightPalette());
        QApplication::processEvents();
        // Every scene is one named, described element inside the tour window.
        QAccessibleInterface* picture = QAccessible::queryAccessibleInterface(scene);
        ASSERT_NE(picture, nullptr);
        EXPECT_FALSE(picture->text(QAccessible::Name).isEmpty());
        EXPECT_FALSE(picture->text(QAccessible::Description).isEmpty());
        const QRect window(rig.root->window()->mapToGlobal(QPoint(0, 0)), rig.root->window()->size());
        EXPECT_TRUE(window.contains(picture->rect())) << "the picture reaches outside the tour window";
        if (step == S::summary || step == S::templates) {
            // The sample window the user may try: its controls are there to
            // walk into, named, and only as far as the tour window shows them.
            EXPECT_EQ(picture->role(), QAccessible::Grouping);
            QList<QAccessibleInterface*> pending{picture};
            int controls = 0;
            while (!pending.isEmpty()) {
                QAccessibleInterface* node = pending.takeLast();
                for (int i = 0; i < node->childCount(); ++i) {
                    QAccessibleInterface* inside = node->child(i);
                    ASSERT_NE(inside, nullptr);
                    const QString name = inside->text(QAccessible::Name);
                    EXPECT_TRUE(window.contains(inside->rect()))
                        << name.toStdString() << " lies outside the tour window";
                    if (inside->role() == QAccessible::PushButton) {
                        ++controls;
                        EXPECT_FALSE(name.isEmpty()) << "a button without a name";
                    }
                    pending << inside;
                }
            }
            EXPECT_GT(controls, 0) << "no control of the sample window is reachable";
        } else {
            // The others are pictures, the sample window in the record and
            // notes steps too: nothing inside to walk into.
            EXPECT_EQ(picture->role(), QAccessible::Graphic);
            EXPECT_EQ(picture->childCount(), 0);
        }
        // Tab stops at nothing in any picture, nor in the sample window.
        QStringList stops;
        const auto tabStops = [&] {
            stops.clear();
            for (QWidget* inside : scene->findChildren<QWidget*>())
                if (inside->isVisible() && inside->focusPolicy() != Qt::NoFocus)
                    stops << QString::fromLatin1(inside->metaObject()->className());
            return stops.isEmpty();
        };
        EXPECT_TRUE(test::waitUntil(tabStops)) << stops.join(u", ").toStdString();
        if (step == S::calendar)
            rig.root->pressNotNow();
        else
            rig.root->pressMain();
    }
}

TEST(MeetingsOnboardingRoot, TheFirstDetectToastWaitsForTheWordmark)
{
    RootRig rig;
    // Reduced motion in this rig: the toast comes after half a second.
    EXPECT_DOUBLE_EQ(rig.root->openingDelay(), 0.5);
    EXPECT_DOUBLE_EQ(MeetingsOnboardingRoot::openingDelayFor(true, false), 1.5); // "meetings": 8 letters
    EXPECT_DOUBLE_EQ(MeetingsOnboardingRoot::openingDelayFor(false, false), 0.5);
}

} // namespace
} // namespace velm
