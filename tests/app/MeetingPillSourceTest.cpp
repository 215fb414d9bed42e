// The recorder pill's meeting source on the meeting controller with fake
// capture: state, start time, the discard flag and the level bars; and the
// live meeting window's flags and its return out of the pill.
#include "app/ApplicationMeetingNeighbours.h"

#include "../meeting/MeetingManagerFixture.h"
#include "../ui/meeting/window/MeetingWindowFakes.h"
#include "ui/meeting/MeetingViewModel.h"
#include "ui/meeting/window/MeetingGeniePill.h"
#include "ui/meeting/window/MeetingWindowController.h"
#include "ui/meeting/window/MeetingWindowGenie.h"
#include "ui/meeting/window/MotionGenieTransition.h"
#include "util/NotificationCenter.h"

#include <QSignalSpy>

namespace velm {
namespace {

// Attaches the pill source to the base fixture's manager, so the tests drive the manager and
// observe only what the source reports.
class MeetingPillSourceTest : public MeetingManagerTest {
protected:
    void SetUp() override
    {
        MeetingManagerTest::SetUp();
        // Set before manager() is called here; the source is then attached to the same neighbours
        // object, so the manager's side and the pill's side meet in it.
        m_neighbours = &m_appNeighbours;
        m_source.attach(manager(), m_appNeighbours);
    }
    // Feeds the microphone in step with the scheduler's clock, 1600 samples for each 0.1 advanced.
    // deliver(0.3f, 10) thus gives 16000 samples at level 0.3 and moves the clock by 1.1 in all,
    // counting the last step.
    void deliver(float level, int blocks)
    {
        for (int block = 0; block < blocks; ++block) {
            m_scheduler.advance(0.1);
            m_microphone.deliver(std::vector<float>(1600, level));
        }
        // The pipeline has to finish the blocks before the clock moves once more, so that work due
        // in that last step sees the levels of all of them.
        manager().capturePipeline()->waitUntilIdle();
        m_scheduler.advance(0.1);
    }

    // Declared before the source attached to it, so it is destroyed after it.
    ApplicationMeetingNeighbours m_appNeighbours;
    ApplicationMeetingPillSource m_source;
};

TEST_F(MeetingPillSourceTest, FollowsTheMeetingAndItsMicrophone)
{
    EXPECT_EQ(m_source.state(), MeetingPillSource::State::idle);
    EXPECT_FALSE(m_source.recordingStartedAt());
    // The spies are created after attach() and before start(), so they count only what the meeting
    // causes.
    QSignalSpy states(&m_source, &MeetingPillSource::stateChanged);
    QSignalSpy levels(&m_source, &MeetingPillSource::levelsChanged);
    ASSERT_TRUE(start());
    EXPECT_EQ(m_source.state(), MeetingPillSource::State::recording);
    EXPECT_EQ(m_source.recordingStartedAt(), manager().recordingStartedAt());
    EXPECT_GE(states.count(), 1);

    deliver(0.3f, 10);
    EXPECT_GT(levels.count(), 0);
    const MeetingPillSource::Levels heard = m_source.levels();
    // The sizes are asserted first because the next checks index into the bars.
    ASSERT_EQ(heard.microphone.size(), 4u);
    ASSERT_EQ(heard.system.size(), 4u);
    EXPECT_GT(heard.microphone[0], 0);
    // Only the microphone was fed, so a level here would mean that the two channels are mixed up.
    EXPECT_EQ(heard.system[0], 0);

    m_live.final = {QStringLiteral("Done."), {}};
    manager().stopMeeting();
    // Read without waiting: the source must show processing as soon as stopMeeting() returns, and
    // waitForIdle() lets the rest run.
    EXPECT_EQ(m_source.state(), MeetingPillSource::State::processing);
    EXPECT_FALSE(m_source.discardOnFinish());
    // The bars fall to four zeros, not to an empty list, so the pill still has a value for each
    // bar.
    EXPECT_EQ(m_source.levels().microphone, (std::vector<int>{0, 0, 0, 0}));
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(m_source.state(), MeetingPillSource::State::idle);
    EXPECT_FALSE(m_source.recordingStartedAt());
    // No meeting window yet: bringing it back only logs, once.
    m_source.expandMeetingWindowFromPill();
    m_source.clearApplicationToRestore();
    // Exactly one line for the two calls above: the missing window is reported, but not twice.
    EXPECT_EQ(m_log->count("[MeetingPill] no meeting window to bring back"), 1);
}

TEST_F(MeetingPillSourceTest, ADiscardedMeetingIsFlaggedWhenItStops)
{
    ASSERT_TRUE(start());
    bool flaggedAtProcessing = false;
    // The flag is read inside the handler because a listener must find it already set when it
    // hears of processing. A check after discardMeeting() would also pass if the flag were set too
    // late.
    QObject::connect(&m_source, &MeetingPillSource::stateChanged, [&] {
        if (m_source.state() == MeetingPillSource::State::processing)
            flaggedAtProcessing = m_source.discardOnFinish();
    });
    manager().discardMeeting();
    EXPECT_TRUE(flaggedAtProcessing);
    ASSERT_TRUE(waitForIdle());
    // The flag must not outlast its meeting, or the next one would look discarded as well.
    EXPECT_FALSE(m_source.discardOnFinish());
}

} // namespace
} // namespace velm

namespace velm {
namespace {

// Never ready and with an empty anchor, so the window has to minimise and return without a pill on
// screen to move to or from.
class AbsentPill final : public MeetingGeniePill {
public:
    bool isReady() const override { return false; }
    QRectF anchorRect() const override { return {}; }
    void bringForward() override {}
    void pulseEntrance() override {}
};

// The pill reads the live window's flags and hands its requests to the
// window's controller and its minimise.
TEST(ApplicationMeetingPillSourceWindowTest, FollowsTheMeetingWindowAndBringsItBack)
{
    NotificationCenter bus;
    test::ScriptedMeetingSession session;
    // Only observes the window, which the controller receives as a unique_ptr. It stays null until
    // makeWindow has run, so showMeetingWindow must come before its first use.
    test::FakeMeetingWindow* window = nullptr;
    MeetingWindowController::Dependencies deps{session, bus};
    test::ScriptedFrontmost frontmost;
    // Another application is in front before the window is shown, which gives the controller
    // something to return to; the end of the test relies on that.
    frontmost.front = RunningApplication{.processIdentifier = 77, .localizedName = "Editor"};
    deps.frontmost = &frontmost;
    deps.makeViewModel = [] {
        return std::make_unique<MeetingViewModel>(true, false, MeetingTiming::system(), MeetingViewModelServices{});
    };
    deps.makeWindow = [&](MeetingViewModel&, MeetingWindowDelegate& delegate) {
        auto made = std::make_unique<test::FakeMeetingWindow>(delegate);
        window = made.get();
        return made;
    };
    MeetingWindowController controller(deps);
    MotionGenieTransition plain([] { return false; });
    AbsentPill pill;
    MeetingWindowGenie genie({controller, plain, pill, MeetingTiming::system()});
    ApplicationMeetingPillSource source;
    source.attachWindow(controller, genie);
    QSignalSpy changes(&source, &MeetingPillSource::windowChanged);

    controller.showMeetingWindow(false);
    EXPECT_TRUE(source.isWindowVisible());
    EXPECT_TRUE(source.isWindowFocused());
    controller.setModalPresented(true);
    EXPECT_TRUE(source.isModalPresented());
    // A lower bound, since showing, focusing and the modal flag may be announced in more signals
    // than these three.
    EXPECT_GE(changes.size(), 3);

    // The session is put into recording first, so that the window is minimised during a meeting.
    session.current = MeetingLiveSource::State::recording;
    window->miniaturize();
    EXPECT_FALSE(source.isWindowVisible());
    // Arming and disarming are both checked at the controller's view model, which shows that the
    // source passes the value on and does not merely switch the flag on.
    source.armMeetingGenie(true);
    EXPECT_TRUE(controller.viewModel()->genieArmed());
    source.armMeetingGenie(false);
    EXPECT_FALSE(controller.viewModel()->genieArmed());
    source.expandMeetingWindowFromPill();
    EXPECT_TRUE(source.isWindowVisible()) << "the pill brought the window back";
    // Exactly one return, so the request from the pill is not carried out twice.
    EXPECT_EQ(window->deminiaturizes, 1);

    // Makes sure there is something to clear; without it the last check would pass even if the
    // call did nothing.
    ASSERT_TRUE(controller.applicationToRestore());
    source.clearApplicationToRestore();
    EXPECT_FALSE(controller.applicationToRestore());
}

} // namespace
} // namespace velm
