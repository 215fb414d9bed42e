/*
 * Drives RecordingControl by toggles, cancels and bus notifications and compares what it asks of
 * the fake engine and environment. The fixture ties them to one ApplicationState and one
 * notification bus. Tests put the engine into a state, act, let the event loop run, and then read
 * the recorded calls. Where a whole list is compared, the order of the calls counts too.
 */
#include "AppFakes.h"
#include "support/EventLoop.h"

#include "UtilTestHelpers.h"
#include "app/RecordingControl.h"
#include "dictation/ApplicationState.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"
#include "util/UserDefaults.h"

#include <QCoroTask>

#include <gtest/gtest.h>

using namespace velm;
using namespace velm::test;
using DisplayState = ApplicationState::DisplayState;

namespace {

struct RecordingControlTest : ::testing::Test {
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    NotificationCenter bus;
    ApplicationState state{defaults, bus};
    FakeDictationEngine engine;
    FakeRecordingEnvironment environment;
    FakeReadinessEnvironment readinessEnvironment;
    ModelReadiness readiness{&engine, readinessEnvironment};
    // Declared last because it is built from the members above.
    RecordingControl control{&engine, state, environment, readiness, bus};

    void toggle()
    {
        // The toggle's task can end while the start it set off is still running, as the test with
        // the held gate shows, so the loop runs on for a while.
        QCoro::waitFor(control.toggleRecording());
        spinFor(20);
    }
    void cancel()
    {
        // There is no task to wait for here, so what the cancel sets off gets 20 ms of the event
        // loop.
        control.cancelRecording();
        spinFor(20);
    }
};

} // namespace

TEST_F(RecordingControlTest, ToggleByEngineState)
{
    // `engineCalls` is the complete list expected, so an empty one means the toggle left the
    // engine alone.
    struct Case {
        RecordingState state;
        bool starting;
        QStringList engineCalls;
        RecordingState after;
    };
    const Case cases[] = {
        {RecordingState::ready, false, {"setState", "start"}, RecordingState::recording},
        {RecordingState::complete, false, {"setState", "start"}, RecordingState::recording},
        {RecordingState::recording, false, {"stop"}, RecordingState::processing},
        {RecordingState::initializing, false, {}, RecordingState::initializing},
        {RecordingState::processing, false, {}, RecordingState::processing},
        {RecordingState::printing, false, {}, RecordingState::printing},
        {RecordingState::ready, true, {}, RecordingState::ready}, // start under way: only marks the stop
    };
    for (const Case& c : cases) {
        engine.state = c.state;
        engine.starting = c.starting;
        // One engine serves all the rows, so what the row before left behind is cleared by hand.
        engine.stopRequested = false;
        engine.calls.clear();
        toggle();
        EXPECT_EQ(engine.calls, c.engineCalls) << int(c.state);
        EXPECT_EQ(engine.state, c.after) << int(c.state);
        // Only the row with a start under way expects the mark; a plain stop does not set it.
        EXPECT_EQ(engine.stopRequested, c.starting) << int(c.state);
    }
}

TEST_F(RecordingControlTest, StopRequestedDuringStartStopsOnceStarted)
{
    // Keeps the start unfinished, so the next toggle falls in the middle of it.
    engine.startGate.held = true;
    toggle();
    ASSERT_TRUE(engine.starting);
    toggle(); // arrives during the start
    // The second toggle adds no call while the start is running; it is only remembered.
    EXPECT_EQ(engine.calls, (QStringList{"setState", "start"}));
    engine.startGate.open();
    // No further toggle comes: the finished start has to act on the remembered request itself.
    ASSERT_TRUE(waitUntil([&] { return engine.calls.contains("stop"); }));
    EXPECT_EQ(engine.calls.count("start"), 1);
    EXPECT_EQ(engine.state, RecordingState::processing);
}

TEST_F(RecordingControlTest, FailedStartShowsTheErrorAndDoesNotRetoggle)
{
    engine.failStart = true;
    engine.startGate.held = true;
    toggle();
    // Marks a stop while the start is still held. When the start then fails there is no recording
    // to stop, so the mark must not lead to a "stop" call.
    engine.stopRequested = true;
    engine.startGate.open();
    spinFor(30);
    ASSERT_EQ(environment.alerts.size(), 1);
    // The alert joins a fixed opening with the engine's own reason.
    EXPECT_TRUE(environment.alerts.first().startsWith("Could not start recording: "));
    EXPECT_TRUE(environment.alerts.first().contains("microphone busy"));
    EXPECT_FALSE(engine.calls.contains("stop"));
}

TEST_F(RecordingControlTest, StartSwitchesShortcutsCountsGenerationsAndShowsTheWindow)
{
    toggle();
    toggle(); // stops
    // The stop leaves the fake engine in processing, where a toggle does nothing, so the state is
    // set back for the second start.
    engine.state = RecordingState::ready;
    toggle();
    // Three toggles but two starts: a stop does not raise the generation.
    EXPECT_EQ(control.recordingStartGeneration(), 2);
    // While recording, the cancel shortcut is on; the submit shortcut stays off until there is a
    // question to answer.
    EXPECT_TRUE(environment.shortcuts.value("cancelRecording"));
    EXPECT_FALSE(environment.shortcuts.value("actionSubmit"));
    EXPECT_EQ(environment.calls.count("window"), 2);
    EXPECT_EQ(environment.calls.count("mic prewarm"), 2);
    EXPECT_GT(state.recordingStartedAt, 0);

    // With the window minimized the same start shows the pill instead.
    state.setIsMinimized(true);
    engine.state = RecordingState::ready;
    environment.calls.clear();
    toggle();
    EXPECT_TRUE(environment.calls.contains("pill"));
    EXPECT_FALSE(environment.calls.contains("window"));
}

TEST_F(RecordingControlTest, DeniedMicrophoneIsAskedAgainAndNotPrewarmed)
{
    environment.microphoneAuthorized = false;
    toggle();
    engine.state = RecordingState::ready;
    toggle();
    // Two starts, two queries: the earlier refusal is not remembered, so a permission granted in
    // between would be noticed.
    EXPECT_EQ(environment.authorizationQueries, 2);
    EXPECT_FALSE(environment.calls.contains("mic prewarm"));
}

TEST_F(RecordingControlTest, ModeForFrontmostApplication)
{
    Mode pageMode;
    pageMode.key = "page";
    Mode appMode;
    appMode.key = "app";
    environment.urlModes.insert("https://docs.example/", pageMode);
    environment.appModes.insert("Browser", appMode);
    environment.active.key = "default";

    // Both tables match here, one by address and the other by application.
    environment.frontmost = FrontmostContext{"Browser", "https://docs.example/"};
    QCoro::waitFor(control.applyModeForFrontmostApplication());
    EXPECT_EQ(environment.active.key, "page"); // the page wins over its browser

    // Nothing matches the editor, so the mode that was active before the page's mode comes back.
    environment.frontmost = FrontmostContext{"Editor", {}};
    QCoro::waitFor(control.applyModeForFrontmostApplication());
    EXPECT_EQ(environment.active.key, "default"); // back to the mode chosen last

    environment.calls.clear();
    QCoro::waitFor(control.applyModeForFrontmostApplication());
    // The same application again changes nothing, so the environment is not called at all.
    EXPECT_TRUE(environment.calls.isEmpty());

    // A recording started by a mode's own shortcut keeps that mode.
    state.recordingActiveType = ApplicationState::RecordingType::modeShortcut;
    // Without an address this would match the browser's own mode, "app"; the key staying "default"
    // shows that the recording type prevented the switch.
    environment.frontmost = FrontmostContext{"Browser", {}};
    toggle();
    EXPECT_EQ(environment.active.key, "default");
}

TEST_F(RecordingControlTest, CancelOfALongRecordingAsksFirst)
{
    engine.state = RecordingState::recording;
    // The length is what makes the first cancel ask; the short recording in CancelByState is
    // cancelled at once.
    engine.longRecording = true;
    cancel();
    EXPECT_EQ(state.displayState(), DisplayState::cancelRecording);
    // The submit shortcut is switched on together with the question, and off again when the
    // recording goes on.
    EXPECT_TRUE(environment.shortcuts.value("actionSubmit"));
    EXPECT_FALSE(engine.calls.contains("cancel"));

    // Continuing withdraws the question, so the next cancel has to ask again instead of counting
    // as the second request.
    bus.post(QString(notifications::continueRecording));
    spinFor(20);
    EXPECT_EQ(state.displayState(), std::nullopt);
    EXPECT_FALSE(environment.shortcuts.value("actionSubmit"));

    cancel(); // asks again
    EXPECT_EQ(state.displayState(), DisplayState::cancelRecording);
    cancel(); // the second request cancels
    EXPECT_TRUE(engine.calls.contains("cancel"));
    EXPECT_EQ(state.displayState(), std::nullopt);
    EXPECT_TRUE(environment.calls.contains("close"));
}

TEST_F(RecordingControlTest, CancelByState)
{
    struct Case {
        RecordingState state;
        bool minimized;
        bool engineCancelled;
        bool windowClosed;
        RecordingState after;
    };
    // A complete result has nothing left to cancel in the engine, but its window closes and the
    // state returns to ready. Processing goes on in the background after its window is closed;
    // minimized, the cancel does nothing.
    const Case cases[] = {
        {RecordingState::recording, false, true, true, RecordingState::ready},
        {RecordingState::complete, false, false, true, RecordingState::ready},
        {RecordingState::processing, false, false, true, RecordingState::processing},
        {RecordingState::processing, true, false, false, RecordingState::processing}, // refused
    };
    for (const Case& c : cases) {
        engine.state = c.state;
        engine.calls.clear();
        environment.calls.clear();
        // The engine and the application state each hold a recording state, so both are set to
        // make them agree.
        state.setRecordingState(c.state);
        state.setIsMinimized(c.minimized);
        cancel();
        EXPECT_EQ(engine.calls.contains("cancel"), c.engineCancelled) << int(c.state);
        EXPECT_EQ(environment.calls.contains("close"), c.windowClosed) << int(c.state);
        EXPECT_EQ(engine.state, c.after) << int(c.state);
    }
}

TEST_F(RecordingControlTest, CancelDuringAnAgentReply)
{
    state.setDisplayState(DisplayState::agentPendingSend);
    state.setIsModeChangeShown(true);
    cancel();
    // The open mode switcher takes the first cancel, and the agent's reply is not touched.
    EXPECT_EQ(environment.calls, QStringList{"switcher off"});
    state.setIsModeChangeShown(false);
    cancel();
    // The list was not cleared, so it shows one step for each cancel: first the switcher, then the
    // agent.
    EXPECT_EQ(environment.calls, (QStringList{"switcher off", "agent cancel"}));
    // Cancelling the reply is passed on to the environment; this display state is not cleared
    // here.
    EXPECT_EQ(state.displayState(), DisplayState::agentPendingSend);
}

TEST_F(RecordingControlTest, StopClearsTheConfirmationAndStopAndToggleNotificationsShareTheToggle)
{
    engine.state = RecordingState::recording;
    // The stop arrives while the cancel question is still showing, and must take it away.
    state.setDisplayState(DisplayState::cancelRecording);
    bus.post(QString(notifications::stopRecording));
    spinFor(20);
    EXPECT_EQ(engine.calls, QStringList{"stop"});
    EXPECT_EQ(state.displayState(), std::nullopt);
    EXPECT_TRUE(environment.calls.contains("prefetch"));
    // Set back by hand so that the toggle notification meets an engine that can start.
    engine.state = RecordingState::ready;
    bus.post(QString(notifications::toggleRecording));
    spinFor(20);
    EXPECT_TRUE(engine.calls.contains("start"));
}

TEST_F(RecordingControlTest, ContextCaptureAndRealtimePreload)
{
    environment.active.contextFromClipboard = true;
    environment.active.contextFromSelection = true;
    environment.active.realtimeOutput = true;
    environment.active.voiceModelID = "vl-deepgram-nova-3";
    environment.clipboard = "copied just now";
    environment.selection = "selected words";
    {
        // The block limits the log capture to this one start.
        test::LogCapture log;
        toggle();
        // The user's selection reaches the state, never the log.
        EXPECT_TRUE(log.linesContaining("selected words").isEmpty());
        // "selected words" is 8 letters, a space and 5 letters, 14 characters: the log gives the
        // length and not the words.
        EXPECT_EQ(log.linesContaining("Found selected text (14 characters)").size(), 1);
    }
    EXPECT_EQ(state.activeClipboardContent(), "copied just now");
    EXPECT_EQ(state.activeSelectionContent(), "selected words");
    // The preload is asked for with the model of the active mode.
    EXPECT_TRUE(environment.calls.contains("preload vl-deepgram-nova-3"));

    environment.active.realtimeOutput = false;
    environment.calls.clear();
    engine.state = RecordingState::ready;
    toggle();
    // The voice model is still set, so the missing preload is due to realtimeOutput alone. Joining
    // the calls catches a preload of whatever model.
    EXPECT_FALSE(environment.calls.join(' ').contains("preload"));
}

TEST_F(RecordingControlTest, StartIfIdleAndStopIfActive)
{
    // Processing is neither idle nor active, so both calls leave the engine alone.
    engine.state = RecordingState::processing;
    QCoro::waitFor(control.startRecordingIfIdle());
    QCoro::waitFor(control.stopRecordingIfActive());
    EXPECT_TRUE(engine.calls.isEmpty());
    engine.state = RecordingState::ready;
    // Ready counts as idle, so there is nothing to stop; the start that follows does go ahead.
    QCoro::waitFor(control.stopRecordingIfActive());
    EXPECT_TRUE(engine.calls.isEmpty());
    QCoro::waitFor(control.startRecordingIfIdle());
    spinFor(20);
    EXPECT_EQ(engine.state, RecordingState::recording);
    QCoro::waitFor(control.startRecordingIfIdle());
    QCoro::waitFor(control.stopRecordingIfActive());
    // Processing is the state a stop leaves behind.
    EXPECT_EQ(engine.state, RecordingState::processing);
}
