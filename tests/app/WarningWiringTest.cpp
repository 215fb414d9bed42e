/*
 * Runs the warning flow on fakes: a scripted permission status goes in, and a warning window, a
 * beep count and a permission panel come out. Each test builds one `Wiring`, sets
 * `status.enabled`, calls the launch check or the check after a paste, then watches the window and
 * presses its buttons. The status must be set before the check runs, and the window appears later,
 * so the tests turn the event loop until it does.
 */
#include "app/WarningWiring.h"

#include "audio/AlertSound.h"
#include "platform/fake/ScriptedAccessibilityStatus.h"
#include "support/EventLoop.h"
#include "ui/accessibility/AccessibilityPermissionController.h"
#include "ui/dialogs/WarningCardButton.h"
#include "ui/dialogs/WarningModalView.h"
#include "ui/dialogs/WarningWindowController.h"
#include "ui/kit/CompositorStatus.h"
#include "ui/kit/SettableCompositorWatch.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

class CountingAlert final : public AlertSound {
public:
    explicit CountingAlert(int& plays) : m_plays(plays) {}
    void play() override { ++m_plays; }

private:
    // The count lives in the fixture because the alert itself is moved into the wiring.
    int& m_plays;
};

struct Wiring {
    explicit Wiring(bool onboarding = false)
    {
        auto events = std::make_unique<ScriptedEventPostingAccess>();
        // The raw pointer is taken before the move, which would leave `events` null; the object
        // now belongs to the wiring.
        eventPosting = events.get();
        wiring = std::make_unique<WarningWiring>(
            WarningWiring::Dependencies{status, std::move(events), std::make_unique<CountingAlert>(plays), &compositing,
                                        [onboarding] { return onboarding; }, std::chrono::milliseconds(10)});
    }
    CompositorStatus compositing{std::make_unique<SettableCompositorWatch>(true)};
    ScriptedAccessibilityStatus status;
    ScriptedEventPostingAccess* eventPosting = nullptr;
    int plays = 0;
    // Declared last, so it is destroyed first, before the status, compositing and counter it was
    // given.
    std::unique_ptr<WarningWiring> wiring;
};

} // namespace

TEST(WarningWiring, ABrokenPermissionAtLaunchWarnsWithABeepAndThePrimaryOpensThePanel)
{
    Wiring w;
    w.status.enabled = false;
    w.wiring->startLaunchCheck();
    WarningWindowController& window = w.wiring->warningWindow();
    ASSERT_TRUE(test::waitUntil([&] { return window.window() != nullptr; }, 3000));
    EXPECT_EQ(w.plays, 1);
    EXPECT_EQ(window.window()->card()->config(), WarningConfig::accessibilityRequired());
    EXPECT_FALSE(w.wiring->permissionPanel().isPresented());
    window.window()->card()->primaryButton()->click();
    EXPECT_TRUE(w.wiring->permissionPanel().isPresented());
    EXPECT_FALSE(window.window());
    w.wiring->permissionPanel().dismiss();
}

TEST(WarningWiring, NotNowOpensNothingAndTheCheckAfterPasteWarnsOncePerRun)
{
    Wiring w;
    w.status.enabled = true;
    EXPECT_FALSE(w.wiring->checkAfterPaste());
    w.status.enabled = false;
    // The passing check above did not use up the run's one warning.
    EXPECT_TRUE(w.wiring->checkAfterPaste());
    WarningWindowController& window = w.wiring->warningWindow();
    ASSERT_TRUE(test::waitUntil([&] { return window.window() != nullptr; }, 3000));
    window.window()->card()->secondaryButton()->click();
    EXPECT_FALSE(w.wiring->permissionPanel().isPresented());
    // Still broken on the next paste: blocked, but asked only once a run.
    EXPECT_TRUE(w.wiring->checkAfterPaste());
    test::spinFor(50);
    EXPECT_FALSE(window.window());
    EXPECT_EQ(w.plays, 1);
}

TEST(WarningWiring, NoLaunchWarningWhileTheOnboardingShows)
{
    Wiring w(true);
    w.status.enabled = false;
    w.wiring->startLaunchCheck();
    test::spinFor(100);
    EXPECT_FALSE(w.wiring->warningWindow().window());
    EXPECT_EQ(w.plays, 0);
}

} // namespace velm
