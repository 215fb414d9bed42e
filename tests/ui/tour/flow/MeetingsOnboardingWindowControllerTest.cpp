/*
 * Opens and closes the tour's window through its controller, on in-memory defaults and scripted
 * services, and checks its corners, its place, what it stores and what closing tears down.
 * WindowRig owns what the controller is given by reference or pointer, so each test declares the
 * rig first and the controller after it. show() opens the window within the call, while
 * showIfNeeded() records that the tour was shown and opens on a later turn of the event loop.
 * Closing is also two-stage: the work stops within the call, and the window and the objects behind
 * it go later, which is why the tests wait.
 */
#include "ui/tour/flow/MeetingsOnboardingWindowController.h"

#include "audio/SystemAudioPermission.h"
#include "cloud/CalendarService.h"
#include "cloud/CalendarServiceSource.h"
#include "meeting/detection/MeetingDetectionService.h"
#include "platform/fake/ScriptedCalendarStore.h"
#include "platform/fake/ScriptedSystemAudioPermissionProvider.h"
#include "support/EventLoop.h"
#include "ui/kit/CompositorStatus.h"
#include "ui/kit/SettableCompositorWatch.h"
#include "ui/onboarding/kit/OnboardingKnobs.h"
#include "ui/tour/flow/MeetingsCalendarConnection.h"
#include "ui/tour/flow/MeetingsOnboardingFlow.h"
#include "util/UserDefaults.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>

namespace velm {
namespace {

const QString kModeKey = QString::fromLatin1(MeetingDetectionService::kModeKey);
const QString kShownKey = QString::fromLatin1(MeetingsOnboardingWindowController::kShownKey);

// Members are destroyed in reverse order, so permission goes before the provider it was built on.
// The rig has to stay where it was built, because make() hands out a lambda that captures this.
struct WindowRig {
    WindowRig()
    {
        // A registered default isn't a stored value: hasStoredMode() still says false after this,
        // which the stored-mode test relies on.
        MeetingDetectionService::registerModeDefault(defaults);
        // The centre is (650, 470), and the placement test's expected position is worked out from
        // these numbers. The widget is never shown; only its geometry matters.
        settings.setGeometry(200, 150, 900, 640);
    }
    // The dependencies are filled in by position, so a new field in the struct shifts everything
    // after it. Calendar and compositor are null unless a test passes its own, which must then
    // outlive the controller.
    std::unique_ptr<MeetingsOnboardingWindowController> make(CalendarServiceSource* calendar = nullptr,
                                                             CompositorStatus* compositor = nullptr)
    {
        return std::make_unique<MeetingsOnboardingWindowController>(MeetingsOnboardingWindowController::Dependencies{
            defaults,
            knobs,
            permission,
            [this] { return &settings; },
            calendar,
            nullptr,
            {},
            [] { return false; },
            compositor,
            [] {
                // The top 30 rows are left out of the second rectangle, so a test can tell
                // centring in it from centring on the whole screen.
                return QList<ScreenArea>{{QRect(0, 0, 1920, 1080), QRect(0, 30, 1920, 1050)}};
            }});
    }

    ScriptedSystemAudioPermissionProvider provider;
    SystemAudioPermission permission{provider};
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    OnboardingKnobs knobs;
    QWidget settings; ///< stands in for the settings window
};

// With a compositor the window's corners are round (see-through); without
// one a rounded outline could only be a stepped one-bit mask, so the window
// is square, and follows the compositor coming and going.
TEST(MeetingsOnboardingWindowController, TheCornersAreRoundOnlyWhereACompositorSmoothsThem)
{
    // The status object takes ownership of the watch; the raw pointer is kept only to switch
    // compositing by hand, and is good for as long as the status lives.
    auto* watch = new SettableCompositorWatch(false);
    CompositorStatus compositor{std::unique_ptr<CompositorWatch>(watch)};
    WindowRig rig;
    auto controller = rig.make(nullptr, &compositor);
    controller->show();
    ASSERT_TRUE(controller->isOpen());
    QWidget* window = controller->window();
    ASSERT_TRUE(test::waitUntil([&] { return window->isVisible(); }));
    // An empty region means no mask is set, so nothing is cut. Otherwise a corner pixel must
    // belong to the mask, which a rounded outline would leave out.
    const auto cornersShown = [&] {
        const QRegion mask = window->mask();
        return mask.isEmpty() || (mask.contains(QPoint(0, 0)) && mask.contains(QPoint(window->width() - 1, 0)) &&
                                  mask.contains(QPoint(0, window->height() - 1)));
    };
    EXPECT_TRUE(cornersShown()) << "without a compositor the corners are cut by a mask";
    watch->setComposited(true);
    EXPECT_TRUE(test::waitUntil([&] { return window->mask().isEmpty(); }));
    watch->setComposited(false);
    EXPECT_TRUE(test::waitUntil(cornersShown));
}

TEST(MeetingsOnboardingWindowController, PlacesTheWindowOverTheSettingsWindowAndOnItsScreen)
{
    const QList<ScreenArea> screens{{QRect(0, 0, 1920, 1080), QRect(0, 30, 1920, 1050)}};
    const QSize size(480, 600);
    struct Case {
        std::optional<QRect> anchor;
        QPoint origin;
    };
    // The first row centres on the anchor: 650 - 240 = 410 and 470 - 300 = 170. Centring the
    // second would give (1660, 750), past the right and bottom edges, so it is held at (1440,
    // 480). Without an anchor the available area is used, giving y = 255, where the full screen
    // would give 240.
    const Case cases[] = {
        {QRect(200, 150, 900, 640), QPoint(200 + 450 - 240, 150 + 320 - 300)},
        {QRect(1700, 900, 400, 300), QPoint(1920 - 480, 1080 - 600)}, // pulled back on screen
        {std::nullopt, QPoint(960 - 240, 30 + 525 - 300)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MeetingsOnboardingWindowController::placement(size, c.anchor, screens), c.origin);

    // The same sum through a real window: the rig's settings geometry equals the first row's
    // anchor.
    WindowRig rig;
    auto controller = rig.make();
    controller->show();
    ASSERT_TRUE(controller->isOpen());
    EXPECT_EQ(controller->window()->size(), size);
    EXPECT_EQ(controller->window()->pos(), QPoint(200 + 450 - 240, 150 + 320 - 300));
    EXPECT_TRUE(controller->window()->windowFlags().testFlag(Qt::FramelessWindowHint));
}

TEST(MeetingsOnboardingWindowController, StoresPromptOnlyWhenNoModeIsStored)
{
    struct Case {
        std::optional<QString> stored;
        QString after;
    };
    // An unknown string such as "bogus" counts as stored and is left alone; only a missing value
    // is replaced.
    for (const auto& c : {Case{std::nullopt, "prompt"}, Case{QStringLiteral("off"), "off"},
                          Case{QStringLiteral("autoStart"), "autoStart"}, Case{QStringLiteral("bogus"), "bogus"}}) {
        SCOPED_TRACE(c.after.toStdString());
        WindowRig rig;
        if (c.stored)
            rig.defaults.setValue(kModeKey, *c.stored);
        EXPECT_EQ(MeetingDetectionService::hasStoredMode(rig.defaults), c.stored.has_value());
        auto controller = rig.make();
        controller->show();
        EXPECT_EQ(rig.defaults.value(kModeKey).toString(), c.after);
    }
}

TEST(MeetingsOnboardingWindowController, OpensByItselfOnlyOnce)
{
    WindowRig rig;
    auto controller = rig.make();
    controller->showIfNeeded();
    // The flag is set within the call although the window is not open yet, so a second call before
    // the opening turn already finds it.
    EXPECT_TRUE(rig.defaults.boolValue(kShownKey)); // before the window is shown
    EXPECT_FALSE(controller->isOpen());
    ASSERT_TRUE(test::waitUntil([&] { return controller->isOpen() && controller->window()->isVisible(); }));
    controller->closeWindow();
    EXPECT_FALSE(controller->isOpen());

    controller->showIfNeeded();
    // Gives a queued opening the chance to run; without this turn the check below would pass even
    // if one were pending.
    QCoreApplication::processEvents();
    EXPECT_FALSE(controller->isOpen());
    controller->show(); // the info button still opens it
    EXPECT_TRUE(controller->isOpen());
}

TEST(MeetingsOnboardingWindowController, ClosingStopsTheWatchAndTheSampleMeeting)
{
    WindowRig rig;
    auto controller = rig.make();
    controller->show();
    auto* flow = controller->flow();
    ASSERT_TRUE(flow);
    flow->advance(); // record: the transcript is being revealed
    // Both must be running first, or the checks after closing would prove nothing.
    ASSERT_TRUE(flow->playback().hasRunningTasks());
    ASSERT_TRUE(flow->isPolling());
    QPointer<QWidget> window = controller->window();
    controller->closeWindow();
    // flow is a plain pointer, so it may be read only here, before the wait below lets the window
    // and then the flow be deleted.
    EXPECT_FALSE(flow->isPolling()); // still alive until its window is gone
    EXPECT_FALSE(flow->playback().hasRunningTasks());
    EXPECT_FALSE(flow->playback().isSpeaking());
    ASSERT_TRUE(test::waitUntil([&] { return window.isNull(); }));

    controller->show();
    EXPECT_EQ(controller->flow()->step(), MeetingsOnboardingStep::detect); // afresh
}

// What the window shows (the calendar row among it) goes before the flow and
// the calendar connection it uses, which then go too.
TEST(MeetingsOnboardingWindowController, ClosingKeepsTheFlowAndTheCalendarUntilTheContentHasGone)
{
    WindowRig rig;
    ScriptedCalendarStore store;
    CalendarService service({store, rig.defaults});
    ExistingCalendarServiceSource source(service, QStringLiteral("/tmp/calendars"));
    // Declared before the controller because the destroyed handlers below capture them by
    // reference, and those handlers can still run while the controller is torn down after a failed
    // assertion.
    QPointer<MeetingsOnboardingFlow> flow;
    QPointer<MeetingsCalendarConnection> calendar;
    int goneAfterThem = 0;
    auto controller = rig.make(&source);
    controller->show();
    ASSERT_TRUE(test::waitUntil([&] { return controller->window()->isVisible(); }));
    flow = controller->flow();
    calendar = controller->calendar();
    ASSERT_TRUE(flow && calendar);
    QPointer<QWidget> window = controller->window();
    const QList<QWidget*> content = window->findChildren<QWidget*>();
    ASSERT_FALSE(content.isEmpty());
    for (QWidget* widget : content)
        QObject::connect(widget, &QObject::destroyed, [&] {
            // A QPointer reads null once its object is destroyed, so a widget that outlives either
            // object adds one here.
            if (!flow || !calendar)
                ++goneAfterThem;
        });

    controller->closeWindow();
    ASSERT_TRUE(test::waitUntil([&] { return window.isNull(); }));
    // The pointers in content dangle by now; only the list's size is used.
    EXPECT_EQ(goneAfterThem, 0) << "of " << content.size() << " widgets";
    EXPECT_TRUE(flow.isNull());
    EXPECT_TRUE(calendar.isNull());
}

} // namespace
} // namespace velm
