// The live window's minimise into the recorder pill and its restore, with a
// fake warp and a fake pill on a manual clock: a pill ready in time, one
// that never comes, a warp that cannot run, and the arming while hovered.
#include "ui/meeting/window/MeetingWindowGenie.h"

#include "ui/meeting/MeetingViewModel.h"
#include "ui/meeting/window/MeetingGeniePill.h"
#include "ui/meeting/window/MeetingMinimizeButton.h"
#include "ui/meeting/window/MeetingWindowController.h"
#include "ui/meeting/window/MotionGenieTransition.h"

#include "../../kit/ManualScheduler.h"
#include "MeetingWindowFakes.h"
#include "support/ActiveWindow.h"
#include "support/EventLoop.h"
#include "support/LogCapture.h"
#include "util/NotificationCenter.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QPalette>

#include <gtest/gtest.h>

namespace velm {
namespace {

using State = MeetingLiveSource::State;

// A snapshot without pixels: it counts re-primes and cancels, and reprimeSucceeds chooses whether
// it can still be used.
class FakePrepared final : public MeetingGenieTransition::Prepared {
public:
    bool reprime(QWidget*, const QRectF&) override
    {
        ++reprimes;
        return reprimeSucceeds;
    }
    void cancel() override { ++cancels; }
    bool reprimeSucceeds = true;
    int reprimes = 0;
    int cancels = 0;
};

// A warp that animates nothing. It keeps the snapshots it handed out and the last run, so the test
// can compare them and fire the callbacks itself.
class FakeTransition final : public MeetingGenieTransition {
public:
    bool isRunning() const override { return running; }
    std::shared_ptr<Prepared> prepareCollapse(QWidget*, const Geometry& geometry) override
    {
        lastGeometry = geometry;
        // Each call makes a new object, so the vector's size tells how often a snapshot was taken.
        // The fake keeps its own share, and the counters can be read after the genie has let go.
        collapsePrepared.push_back(std::make_shared<FakePrepared>());
        return collapsePrepared.back();
    }
    std::shared_ptr<Prepared> prepareExpand(QWidget*, const Geometry& geometry) override
    {
        lastGeometry = geometry;
        expandPrepared.push_back(std::make_shared<FakePrepared>());
        return expandPrepared.back();
    }
    bool collapse(QWidget*, Run run) override
    {
        ++collapses;
        // The run is stored even when the call is about to be refused, and its callbacks are not
        // called. nearEnd and completion happen when the test calls them.
        lastRun = std::move(run);
        return runs;
    }
    bool expand(QWidget*, Run run) override
    {
        ++expands;
        lastRun = std::move(run);
        return runs;
    }

    // Set by the test; collapse() and expand() leave it alone.
    bool running = false;
    // The answer of collapse() and expand(). False plays a warp that could not start.
    bool runs = true;
    int collapses = 0;
    int expands = 0;
    Geometry lastGeometry;
    Run lastRun;
    std::vector<std::shared_ptr<FakePrepared>> collapsePrepared;
    std::vector<std::shared_ptr<FakePrepared>> expandPrepared;
};

// A pill whose readiness and place the test sets; it starts out ready.
class FakePill final : public MeetingGeniePill {
public:
    bool isReady() const override { return ready; }
    QRectF anchorRect() const override { return rect; }
    void bringForward() override { ++broughtForward; }
    void pulseEntrance() override { ++pulses; }
    bool ready = true;
    QRectF rect{600, 20, 120, 40};
    int broughtForward = 0;
    int pulses = 0;
};

// Puts a real controller and a real genie on top of the fakes, with a recording under way and the
// window shown. The fakes are declared before the controller and the genie, so members are
// destroyed in the safe order: the users first, then what they refer to.
class MeetingWindowGenieTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Logger::shared().setSinks({m_log});
        MeetingWindowController::Dependencies deps{m_session, m_bus};
        deps.frontmost = &m_frontmost;
        deps.activation = &m_activation;
        deps.isApplicationActive = [] { return true; };
        // The view model gets the same manual clock as the genie, so one advance() moves both.
        deps.makeViewModel = [this] {
            return std::make_unique<MeetingViewModel>(true, false, timing(),
                                                      MeetingViewModelServices{nullptr, nullptr, &m_controls});
        };
        deps.makeWindow = [this](MeetingViewModel&, MeetingWindowDelegate& delegate) {
            auto window = std::make_unique<test::FakeMeetingWindow>(delegate);
            // The controller takes ownership; this raw pointer is for looking at the fake and is
            // valid while the controller keeps the window.
            m_window = window.get();
            return window;
        };
        m_controller = std::make_unique<MeetingWindowController>(deps);
        m_genie = std::make_unique<MeetingWindowGenie>(
            MeetingWindowGenie::Dependencies{*m_controller, m_transition, m_pill, timing()});
        // In front before the window is shown, so there is another application to give the focus
        // back to when the window folds away.
        m_frontmost.front = RunningApplication{.processIdentifier = 77, .localizedName = "Editor"};
        // Written directly, without stateChanged: the controller meets a recording that is already
        // running.
        m_session.current = State::recording;
        m_controller->showMeetingWindow(false);
    }
    void TearDown() override
    {
        // The genie goes while the controller, the fakes and the log sink are still there for its
        // destructor to use.
        m_genie.reset();
        Logger::shared().setSinks({});
    }
    MeetingTiming timing()
    {
        // The scheduler and the time source are the same clock, so delays and elapsed time cannot
        // drift apart. The lambda holds this, which limits its use to the fixture's lifetime.
        return {m_clock, [this] { return m_clock.now(); }};
    }
    MeetingViewModel& model() { return *m_controller->viewModel(); }
    /// The window folded into the pill: hidden, flags down.
    void intoThePill()
    {
        // Set on the fake directly: the delegate is not told and neither closes nor miniaturizes
        // moves, so later counts stay those of the test.
        m_window->shown = false;
        m_controller->clearWindowFlags();
    }

    std::shared_ptr<test::CapturedLogLines> m_log = std::make_shared<test::CapturedLogLines>();
    test::ManualScheduler m_clock;
    NotificationCenter m_bus;
    test::ScriptedMeetingSession m_session;
    test::CountingLiveControls m_controls;
    test::ScriptedFrontmost m_frontmost;
    test::RecordingActivation m_activation;
    FakeTransition m_transition;
    FakePill m_pill;
    test::FakeMeetingWindow* m_window = nullptr;
    std::unique_ptr<MeetingWindowController> m_controller;
    std::unique_ptr<MeetingWindowGenie> m_genie;
};

TEST_F(MeetingWindowGenieTest, APillReadyInTimeTakesTheWindowWithThePreparedSnapshot)
{
    // Arming without a pill still raises the flag; the snapshot is put off until a tick finds the
    // pill ready.
    m_pill.ready = false;
    m_genie->armMeetingGenieCollapse(true, m_window);
    EXPECT_TRUE(model().genieArmed());
    EXPECT_TRUE(m_transition.collapsePrepared.empty()) << "nothing to aim at yet";
    m_pill.ready = true;
    m_clock.advance(0.3);
    ASSERT_EQ(m_transition.collapsePrepared.size(), 1u) << "primed on the next tick";
    // A shared copy, to check later that this very snapshot reaches the warp.
    const auto primed = m_transition.collapsePrepared.front();

    // The pill goes away again, so the collapse has to wait for it instead of starting on its
    // first poll.
    m_pill.ready = false;
    m_genie->collapseMeetingWindowIntoPill(m_window);
    EXPECT_FALSE(model().genieArmed()) << "disarmed, the snapshot kept";
    EXPECT_EQ(primed->cancels, 0);
    EXPECT_EQ(m_pill.broughtForward, 1);
    EXPECT_TRUE(m_genie->isCollapseInProgress());
    m_genie->collapseMeetingWindowIntoPill(m_window);
    EXPECT_EQ(m_pill.broughtForward, 1) << "a second command while waiting is ignored";

    // 0.2 s is well inside the 0.5 s the genie waits, so it must neither warp nor give up yet.
    m_clock.advance(0.2); // polled every 16 ms meanwhile
    EXPECT_EQ(m_transition.collapses, 0);
    m_pill.ready = true;
    // One poll interval is enough once the pill is ready.
    m_clock.advance(0.016);
    // An assertion, because the lines below read lastRun, which is filled by this call.
    ASSERT_EQ(m_transition.collapses, 1);
    EXPECT_FALSE(m_genie->isCollapseInProgress());
    // Compares pointers: the snapshot primed on hovering is used, not a second one taken at the
    // click.
    EXPECT_EQ(m_transition.lastRun.prepared, primed);
    EXPECT_EQ(m_transition.lastRun.geometry.pillRect, m_pill.rect);
    EXPECT_EQ(m_transition.lastRun.geometry.windowRadius, 28);
    EXPECT_EQ(m_transition.lastRun.geometry.pillRadius, 24);
    EXPECT_EQ(m_transition.lastRun.geometry.duration, 0.5);
    EXPECT_TRUE(model().windowTransitioning());
    // The manual clock stands still here; the activation arrives through the event loop, so the
    // test has to let it run.
    ASSERT_TRUE(test::waitUntil([&] { return m_activation.activated.size() == 1; }))
        << "the focus goes back to where the user was";

    // The window counts as visible until the warp is nearly over. Calling nearEnd plays that
    // moment: the window is hidden, the flags drop and the pill pulses.
    EXPECT_TRUE(m_controller->isWindowVisible());
    m_transition.lastRun.nearEnd();
    EXPECT_FALSE(m_controller->isWindowVisible());
    EXPECT_FALSE(m_controller->isWindowFocused());
    EXPECT_EQ(m_pill.pulses, 1);
    // The transition flag outlives nearEnd and is cleared by the completion, which also leaves the
    // genie disarmed.
    m_transition.lastRun.completion();
    EXPECT_FALSE(model().windowTransitioning());
    EXPECT_FALSE(model().genieArmed());
    // The window was folded by the warp, so the system's minimise was not used as well.
    EXPECT_EQ(m_window->miniaturizes, 0);
}

TEST_F(MeetingWindowGenieTest, APillThatNeverComesLeavesTheWindowWhereItIs)
{
    m_genie->armMeetingGenieCollapse(true, m_window);
    // The pill is ready from the start, so arming takes the snapshot at once, without a tick.
    ASSERT_EQ(m_transition.collapsePrepared.size(), 1u);
    m_pill.ready = false;
    m_genie->collapseMeetingWindowIntoPill(m_window);
    // Just short of the 0.5 s limit: still waiting. The next step brings the total to 0.54 s, past
    // the limit, and the genie gives up.
    m_clock.advance(0.49);
    EXPECT_TRUE(m_genie->isCollapseInProgress());
    m_clock.advance(0.05);
    EXPECT_FALSE(m_genie->isCollapseInProgress());
    EXPECT_EQ(m_log->count("[MeetingGenie] Mini recorder did not become ready; leaving meeting visible"), 1);
    // The snapshot was kept for the collapse, so giving up has to cancel it, exactly once.
    EXPECT_EQ(m_transition.collapsePrepared.front()->cancels, 1) << "no overlay left on screen";
    EXPECT_EQ(m_transition.collapses, 0);
    EXPECT_EQ(m_window->miniaturizes, 0);
    EXPECT_TRUE(m_controller->isWindowVisible());
    // A further second shows that the polling ended with the timeout and does not report again.
    m_clock.advance(1);
    EXPECT_EQ(m_log->count("did not become ready"), 1) << "logged once";
}

TEST_F(MeetingWindowGenieTest, AWarpThatCannotRunMinimisesTheWindowTheSystemsWay)
{
    m_transition.runs = false; // the snapshot failed
    m_genie->armMeetingGenieCollapse(true, m_window);
    m_genie->collapseMeetingWindowIntoPill(m_window);
    // The pill is ready, so the first poll tries the warp. The fake counts the attempt and refuses
    // it, which sends the genie to the native minimise.
    m_clock.advance(0.016);
    EXPECT_EQ(m_transition.collapses, 1);
    EXPECT_EQ(m_log->count("[MeetingGenie] Collapse unavailable; using native minimize"), 1);
    EXPECT_EQ(m_window->miniaturizes, 1);
    EXPECT_EQ(m_transition.collapsePrepared.front()->cancels, 1);
    // The refused run's completion is not going to be called, so the flag must come down without
    // it.
    EXPECT_FALSE(model().windowTransitioning());
    EXPECT_FALSE(m_controller->isWindowVisible());

    // Out of the pill again: the restore finds it minimised and brings it back.
    m_genie->expandMeetingWindowFromPill();
    // The window is minimised, not folded into the pill, so the restore goes through
    // deminiaturize().
    EXPECT_EQ(m_window->deminiaturizes, 1);
    EXPECT_TRUE(m_controller->isWindowVisible());
}

TEST_F(MeetingWindowGenieTest, WithoutAMeetingTheButtonMinimisesAndHoveringArmsNothing)
{
    // With no meeting there is no pill to aim at: hovering takes no snapshot, and the command
    // minimises at once without bringing a pill forward.
    m_session.current = State::idle;
    m_genie->armMeetingGenieCollapse(true, m_window);
    EXPECT_FALSE(model().genieArmed());
    EXPECT_TRUE(m_transition.collapsePrepared.empty());
    m_genie->collapseMeetingWindowIntoPill(m_window);
    EXPECT_EQ(m_window->miniaturizes, 1);
    EXPECT_EQ(m_pill.broughtForward, 0);

    // While any warp runs, a command does nothing.
    m_session.current = State::recording;
    // Undoes the minimise above, so the window is on screen and the running warp is what holds the
    // command back.
    m_window->deminiaturize();
    m_transition.running = true;
    m_genie->collapseMeetingWindowIntoPill(m_window);
    EXPECT_FALSE(m_genie->isCollapseInProgress());
    // Still the one from the idle part; the ignored command added none.
    EXPECT_EQ(m_window->miniaturizes, 1);
}

TEST_F(MeetingWindowGenieTest, HoveringThePillPrimesTheRestoreAndTheClickUsesTheLatestSnapshot)
{
    // armMeetingGenie is the pill's side of the hover; armMeetingGenieCollapse is the button's.
    m_genie->armMeetingGenie(true);
    EXPECT_FALSE(model().genieArmed()) << "the window is on screen: nothing to restore";
    EXPECT_TRUE(m_transition.expandPrepared.empty());

    intoThePill();
    m_genie->armMeetingGenie(true);
    EXPECT_TRUE(model().genieArmed());
    ASSERT_EQ(m_transition.expandPrepared.size(), 1u);
    // A copy, not a reference: the vector grows below and may move its elements, while the first
    // snapshot is still looked at.
    auto prepared = m_transition.expandPrepared.front();
    // Three ticks of 0.3 s, and each one refreshes the same snapshot instead of taking another.
    m_clock.advance(0.9);
    EXPECT_EQ(prepared->reprimes, 3) << "every 0.3 s while hovered";
    prepared->reprimeSucceeds = false; // the pill moved
    // On this tick the re-prime fails, so the old snapshot is cancelled and a new one prepared in
    // the same step.
    m_clock.advance(0.3);
    EXPECT_EQ(prepared->cancels, 1);
    ASSERT_EQ(m_transition.expandPrepared.size(), 2u);

    // Read beforehand, so the check below measures just what the restore adds.
    const int activations = m_window->activations;
    m_genie->expandMeetingWindowFromPill();
    ASSERT_EQ(m_transition.expands, 1);
    // The back of the list is the replacement; the cancelled first snapshot must not be used.
    EXPECT_EQ(m_transition.lastRun.prepared, m_transition.expandPrepared.back());
    EXPECT_EQ(m_transition.lastRun.geometry.pillRect, m_pill.rect);
    EXPECT_TRUE(m_controller->isWindowVisible());
    EXPECT_EQ(m_window->activations, activations + 1) << "activated and made key";
    EXPECT_TRUE(model().windowTransitioning());
    // Long enough for three more ticks, had the hover timer survived the click.
    m_clock.advance(0.9);
    EXPECT_EQ(m_transition.expandPrepared.size(), 2u) << "the re-prime stopped";
    m_transition.lastRun.completion();
    EXPECT_FALSE(model().windowTransitioning());
    EXPECT_FALSE(model().genieArmed());

    // Leaving the pill disarms and takes the snapshot away.
    intoThePill();
    // Arming takes a fresh snapshot, so back() below is the one that leaving has to cancel.
    m_genie->armMeetingGenie(true);
    m_genie->armMeetingGenie(false);
    EXPECT_FALSE(model().genieArmed());
    EXPECT_EQ(m_transition.expandPrepared.back()->cancels, 1);
    EXPECT_FALSE(m_genie->hasPreparedExpand());
}

TEST_F(MeetingWindowGenieTest, TheRestoreFallsBackToShowingTheWindow)
{
    // Each row breaks one condition of the warp and leaves the others in place; the name tells a
    // failing row apart.
    struct Case {
        const char* name;
        State state;
        bool pillReady;
        bool warpRuns;
    };
    const Case cases[] = {
        {"the meeting ended meanwhile", State::idle, true, true},
        {"the pill is not on screen", State::recording, false, true},
        {"the warp cannot run", State::processing, true, false},
    };
    for (const Case& c : cases) {
        // The previous row left the window visible, so every row folds it again first.
        intoThePill();
        m_session.current = c.state;
        m_pill.ready = c.pillReady;
        m_transition.runs = c.warpRuns;
        const int presents = m_window->presents;
        m_genie->expandMeetingWindowFromPill();
        EXPECT_TRUE(m_controller->isWindowVisible()) << c.name;
        // Greater, not one more: a fallback may both show and activate the window, and the fake's
        // activate() presents too.
        EXPECT_GT(m_window->presents, presents) << c.name;
        EXPECT_FALSE(model().genieArmed()) << c.name;
        EXPECT_FALSE(model().windowTransitioning()) << c.name;
    }
}

} // namespace
} // namespace velm

namespace velm {
namespace {

// The real transition, told by its predicate that the warp is not available. It still returns true
// and calls both callbacks, so callers need no separate path.
TEST(MotionGenieTransitionTest, WithoutTheWarpTheWindowSimplyHidesAndShows)
{
    MotionGenieTransition plain([] { return false; });
    QWidget window;
    window.resize(300, 200);
    window.show();
    // A null snapshot, which callers have to accept as "nothing prepared".
    EXPECT_FALSE(plain.prepareCollapse(&window, {}));
    std::vector<std::string> calls;
    MeetingGenieTransition::Run collapse;
    collapse.nearEnd = [&] { calls.push_back("landed"); };
    collapse.completion = [&] { calls.push_back("done"); };
    ASSERT_TRUE(plain.collapse(&window, std::move(collapse)));
    // The window is hidden within the call, but the callbacks come later through the event loop. A
    // caller can finish its own bookkeeping before nearEnd or completion runs.
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(calls.empty()) << "never before the call returned";
    // Waits for both callbacks before going on; they hold calls by reference.
    ASSERT_TRUE(test::waitUntil([&] { return calls.size() == 2; }));
    EXPECT_EQ(calls, (std::vector<std::string>{"landed", "done"}));

    bool expanded = false;
    MeetingGenieTransition::Run expand;
    // nearEnd is left empty here: an expand has to run without one.
    expand.completion = [&] { expanded = true; };
    ASSERT_TRUE(plain.expand(&window, std::move(expand)));
    EXPECT_TRUE(window.isVisible());
    ASSERT_TRUE(test::waitUntil([&] { return expanded; }));
}

} // namespace
} // namespace velm

namespace velm {
namespace {

TEST_F(MeetingWindowGenieTest, TheMinimiseButtonArmsWhileHoveredAndFoldsTheWindowIntoThePill)
{
    QWidget toolbar;
    toolbar.setPalette(QPalette(QColor(240, 240, 240)));
    // The parent is on the stack too. The button is declared later and so destroyed first, which
    // takes it off the toolbar's list of children before the toolbar deletes those.
    MeetingMinimizeButton button(m_genie.get(), m_window, true, &toolbar);
    EXPECT_EQ(button.accessibleName(), "Minimize");
    EXPECT_EQ(button.size(), QSize(14, 14));
    // Derived from the toolbar's palette: 240 in each channel gives 210.
    EXPECT_EQ(button.circleColor(), QColor(210, 210, 210)) << "grey while its window is inactive";
    EXPECT_FALSE(button.showsGlyph());

    // (7, 7) is the middle of the 14 by 14 button.
    QEnterEvent enter(QPointF(7, 7), QPointF(7, 7), QPointF(7, 7));
    // sendEvent delivers before it returns, so the hover can be checked on the next line.
    QCoreApplication::sendEvent(&button, &enter);
    EXPECT_TRUE(button.isHovered());
    EXPECT_TRUE(model().genieArmed());
    EXPECT_EQ(m_transition.collapsePrepared.size(), 1u);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&button, &leave);
    EXPECT_FALSE(model().genieArmed());
    EXPECT_EQ(m_transition.collapsePrepared.front()->cancels, 1);

    toolbar.show();
    // The colour depends on the window being active, so the test waits for real activation before
    // checking the yellow.
    ASSERT_TRUE(test::activateWindow(toolbar));
    ASSERT_TRUE(test::waitUntil([&] { return button.isWindowActive(); }));
    // Showing the toolbar may hover it for real where the pointer rests: the
    // test's own events decide the hover from here on.
    QCoreApplication::sendEvent(&button, &leave);
    ASSERT_FALSE(button.isHovered());
    EXPECT_EQ(button.circleColor(), QColor(250, 200, 0));
    EXPECT_FALSE(button.showsGlyph()) << "the minus only under the pointer";
    QCoreApplication::sendEvent(&button, &enter);
    EXPECT_TRUE(button.showsGlyph());
    // Ends the hover, so the click below starts a collapse without a primed snapshot.
    QCoreApplication::sendEvent(&button, &leave);

    button.click();
    // In progress although the pill is ready: readiness is looked at on a poll, and the clock has
    // not moved since the click.
    EXPECT_TRUE(m_genie->isCollapseInProgress());
    EXPECT_EQ(m_pill.broughtForward, 1);

    // The tour's button: no hovering, no clicks.
    MeetingMinimizeButton passive(m_genie.get(), m_window, false, &toolbar);
    EXPECT_TRUE(passive.testAttribute(Qt::WA_TransparentForMouseEvents));
    // The attribute steers where Qt sends pointer events, but a direct sendEvent still reaches the
    // widget. This checks that the button itself ignores the hover.
    QCoreApplication::sendEvent(&passive, &enter);
    EXPECT_FALSE(passive.isHovered());
}

} // namespace
} // namespace velm
