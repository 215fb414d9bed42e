// The tour window under a real window manager (Xvfb and openbox).
#include "ui/tour/flow/MeetingsOnboardingWindowController.h"

#include "audio/SystemAudioPermission.h"
#include "meeting/detection/MeetingDetectionService.h"
#include "platform/fake/ScriptedSystemAudioPermissionProvider.h"
#include "support/ActiveWindow.h"
#include "support/EventLoop.h"
#include "ui/onboarding/kit/OnboardingKnobs.h"
#include "util/UserDefaults.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>

namespace velm {
namespace {

// Opened while another of the application's windows has the focus (the
// settings window, whose Meetings page offers the tour), the tour comes up
// in front and takes the focus, not behind the focused window.
TEST(X11MeetingsOnboardingWindow, OpensInFrontOfTheFocusedWindowAndTakesTheFocus)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server with a window manager";
    ScriptedSystemAudioPermissionProvider provider;
    SystemAudioPermission permission{provider};
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    MeetingDetectionService::registerModeDefault(defaults);
    OnboardingKnobs knobs;
    QWidget settings;
    settings.setWindowTitle(QStringLiteral("Settings"));
    settings.setGeometry(100, 100, 900, 640);
    settings.show();
    // The Meetings page offers the tour as the settings window comes up: the
    // window manager's activation of the settings window may still be on its way.
    settings.activateWindow();

    MeetingsOnboardingWindowController controller(MeetingsOnboardingWindowController::Dependencies{
        defaults,
        knobs,
        permission,
        [&settings] { return &settings; },
        nullptr,
        nullptr,
        {},
        [] { return true; },
        nullptr,
        [] {
            return QList<ScreenArea>{{QRect(0, 0, 1280, 800), QRect(0, 0, 1280, 800)}};
        }});
    controller.show();
    ASSERT_TRUE(controller.isOpen());
    EXPECT_TRUE(test::waitUntil([&] { return QApplication::activeWindow() == controller.window(); }, 10000))
        << "the focus stayed with " << (QApplication::activeWindow() ? "another window" : "no window");
    controller.window()->close();
}

} // namespace
} // namespace velm
