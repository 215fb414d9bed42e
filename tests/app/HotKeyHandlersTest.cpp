/*
 * Drives the hot key handlers through fake shortcuts and checks what they do to the recording, the
 * application state, the environment and the notification bus. The handlers register their
 * callbacks in a fake registry, and a test fires them by name as key presses, releases and
 * interrupts. Time comes from a clock moved by hand, while gates hold coroutines at a chosen
 * point, so holds, double taps and races are repeatable. After a key the event loop must be spun,
 * because much of the work finishes on a later turn. The last fixture repeats the hold and the
 * interrupt over the real recording control and real time.
 */
#include "AppFakes.h"
#include "support/EventLoop.h"
#include "util/UtilTestHelpers.h"

#include "app/HotKeyEnvironment.h"
#include "app/HotKeyHandlers.h"
#include "app/RecordingControl.h"
#include "app/RecordingControlHotKeys.h"
#include "dictation/ApplicationState.h"
#include "util/MainThread.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"
#include "util/UserDefaults.h"

#include <QCoroTimer>
#include <QHash>
#include <QWindow>

#include <gtest/gtest.h>

#include <chrono>

using namespace velm;
using namespace velm::test;
using DisplayState = ApplicationState::DisplayState;
using RecordingType = ApplicationState::RecordingType;

namespace {

class ManualClock : public HotKeyClock {
public:
    qint64 now = 1'000'000;
    int sleeps = 0;
    Gate sleepGate; ///< Held: a sleep lasts until the test opens it.
    qint64 nowMs() const override { return now; }
    // Moves the time forward at once and then stops at the gate. With the gate open it still
    // passes through the event loop by a zero sleep, so a loop of many waits gives other work a
    // turn without costing real time.
    QCoro::Task<void> sleep(int milliseconds) override
    {
        ++sleeps;
        now += milliseconds;
        co_await sleepGate.pass();
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    }
};

class FakeShortcutRegistry : public ShortcutRegistry {
public:
    explicit FakeShortcutRegistry(const ManualClock& clock) : m_clock(clock) {}

    QHash<QString, Handler> down, up, interrupts;
    QStringList activations; ///< "name on" / "name off", one per name.
    bool sameAsToggle = false;
    bool handingOver = false;
    QHash<QString, qint64> armedAt;

    // One handler may serve many names, which is why it is called with the name of the key that
    // fired.
    void setKeyDownHandler(const QStringList& names, Handler handler) override
    {
        for (const QString& name : names)
            down.insert(name, handler);
    }
    void setKeyUpHandler(const QString& name, Handler handler) override { up.insert(name, handler); }
    void setInterruptHandler(const QString& name, Handler handler) override { interrupts.insert(name, handler); }
    void setShortcutsActive(const QStringList& names, bool active) override
    {
        for (const QString& name : names)
            activations << name + (active ? " on" : " off");
    }
    // The first tap arms the name and returns false; a second within the window returns true and
    // disarms it, so a third tap begins anew. With a 3 second window, taps at 0 and 2000 ms are a
    // double tap. With taps at 0 and 3500 ms the second is too late, returns false and becomes the
    // new first tap.
    bool isDoubleTap(const QString& name, double seconds) override
    {
        const auto armed = armedAt.find(name);
        if (armed != armedAt.end() && m_clock.now - *armed <= qint64(seconds * 1000)) {
            armedAt.erase(armed);
            return true;
        }
        armedAt.insert(name, m_clock.now);
        return false;
    }
    bool isPushToTalkSameAsToggle() const override { return sameAsToggle; }
    bool isHandingOverHold() const override { return handingOver; }

private:
    const ManualClock& m_clock;
};

/// A recording control whose toggle starts from ready and stops a recording.
class FakeRecording : public HotKeyRecording {
public:
    RecordingState state = RecordingState::ready;
    bool starting = false;
    int generation = 0;
    bool engineStartCreated = false;
    bool createsEngineStart = true; ///< false: the test creates it later
    Gate toggleGate;
    Gate engineGate;
    QStringList calls;

    // Makes the recording fresh for the next case in a test. It does not touch ApplicationState,
    // so a case that depends on recordingActiveType has to reset that as well.
    void reset()
    {
        state = RecordingState::ready;
        starting = false;
        generation = 0;
        engineStartCreated = false;
        createsEngineStart = true;
        toggleGate.held = false;
        engineGate.held = false;
        calls.clear();
    }

    QCoro::Task<void> toggleRecording() override
    {
        // Noted before the gate, so a toggle shows in calls even while it is held there.
        calls << QStringLiteral("toggle");
        co_await toggleGate.pass();
        // Ready or complete starts a recording and raises the generation; recording goes to
        // processing. In other states, such as initializing or processing, the toggle is logged
        // but changes nothing.
        if (state == RecordingState::ready || state == RecordingState::complete) {
            ++generation;
            engineStartCreated = createsEngineStart;
            state = RecordingState::recording;
        } else if (state == RecordingState::recording) {
            state = RecordingState::processing;
        }
    }
    void cancelRecording() override
    {
        calls << QStringLiteral("cancel");
        state = RecordingState::ready;
    }
    // Identifies a start: the generation grows by one with each recording begun by the toggle,
    // which lets a late cancel tell the recording it was meant for from a newer one.
    int recordingStartGeneration() const override { return generation; }
    bool hasEngineStart() const override { return engineStartCreated; }
    QCoro::Task<void> engineStartFinished() override { co_await engineGate.pass(); }
    RecordingState engineState() const override { return state; }
    bool isEngineStarting() const override { return starting; }
    QCoro::Task<void> cancelEngineRecording() override
    {
        // Logged under a different word from cancelRecording, so tests can tell a cancel of the
        // engine alone from the full cancel operation.
        calls << QStringLiteral("engine cancel");
        state = RecordingState::ready;
        co_return;
    }
};

class FakeHotKeyEnvironment : public HotKeyEnvironment {
public:
    QStringList calls;
    bool recordingWindowKey = false;
    bool chatPanelKey = false;
    bool canSend = false;
    QStringList modeKeys;
    // Must be set before the mode switcher is used, since setModeChangeShown goes through it; the
    // fixtures do so in their constructors.
    ApplicationState* state = nullptr;

    void setModeChangeShown(bool shown) override
    {
        calls << (shown ? "switcher on" : "switcher off");
        // Like the delegate: on a later turn.
        postToMain([this, shown] { state->setIsModeChangeShown(shown); });
    }
    void closeRecordingWindow() override { calls << QStringLiteral("close"); }
    bool isRecordingWindowKey() const override { return recordingWindowKey; }
    bool isChatPanelKey() const override { return chatPanelKey; }
    void leaveChatPanel() override { calls << QStringLiteral("leave panel"); }
    const QWindow* navigationWindow = nullptr;
    bool isNavigationWindow(const QWindow* window) const override { return window == navigationWindow; }
    QStringList modeKeysWithShortcut() override { return modeKeys; }
    void activateMode(const QString& key, bool) override { calls << "activate " + key; }
    bool canSendPendingMessage() const override { return canSend; }
    quint64 shownRequest = 0;
    quint64 shownAgentRequest() const override { return shownRequest; }
};

struct HotKeyHandlersTest : ::testing::Test {
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    NotificationCenter bus;
    ApplicationState state{defaults, bus};
    ManualClock clock;
    FakeShortcutRegistry shortcuts{clock};
    FakeRecording recording;
    FakeHotKeyEnvironment environment;
    HotKeyHandlers handlers{shortcuts, recording, environment, state, bus, clock};
    QStringList posted;

    HotKeyHandlersTest()
    {
        // Both settings come before registerShortcutHandlers below. The mode keys are read at
        // registration, which is how modeShortcut_email gets its handlers.
        environment.state = &state;
        environment.modeKeys = {QStringLiteral("email")};
        for (const char* name :
             {"navigateUp", "navigateDown", "actionSubmit", "modeSelect", "agentCancelSend", "showAuxPanel"}) {
            bus.addObserver(QString::fromLatin1(name), nullptr, [this](const Notification& notification) {
                // Written as the name and, if there is one, the object after a space: "modeSelect
                // 3", or just "navigateUp".
                posted << notification.name +
                              (notification.object.isValid() ? " " + notification.object.toString() : QString());
            });
        }
        handlers.registerShortcutHandlers();
    }

    void fire(QHash<QString, ShortcutRegistry::Handler>& table, const QString& name)
    {
        // Checked first, because indexing a QHash with a missing name would insert an empty
        // handler, and calling that would fail with no hint of the name.
        ASSERT_TRUE(table.contains(name)) << name.toStdString();
        table[name](name);
        // Lets the coroutine started by the handler run on before the test looks at the result.
        spinFor(5);
    }
    void press(const QString& name) { fire(shortcuts.down, name); }
    void release(const QString& name) { fire(shortcuts.up, name); }
    void interrupt(const QString& name) { fire(shortcuts.interrupts, name); }
    /// Press, hold for `ms`, release.
    void hold(const QString& name, qint64 ms)
    {
        press(name);
        // Just the manual clock counts for the length of a hold. The real milliseconds spent
        // spinning in press do not add to it, so a limit can be tested to the exact value.
        clock.now += ms;
        release(name);
    }
    int toggles() const { return int(recording.calls.count(QStringLiteral("toggle"))); }
};

} // namespace

TEST_F(HotKeyHandlersTest, RegistersEveryNamedShortcut)
{
    for (const char* name :
         {"toggleRecording", "pushToTalk", "clickToTalk", "cancelRecording", "changeMode", "navigateUp", "navigateDown",
          "actionSubmit", "firstMode", "tenthMode", "modeShortcut_email"})
        EXPECT_TRUE(shortcuts.down.contains(QString::fromLatin1(name))) << name;
    // The down table is checked for the names listed above, but the up and interrupt tables must
    // match exactly, so an added release or interrupt handler has to be entered here.
    // Click-to-talk has a release handler but no interrupt handler.
    EXPECT_EQ(QSet<QString>(shortcuts.up.keyBegin(), shortcuts.up.keyEnd()),
              (QSet<QString>{"pushToTalk", "clickToTalk", "modeShortcut_email"}));
    EXPECT_EQ(QSet<QString>(shortcuts.interrupts.keyBegin(), shortcuts.interrupts.keyEnd()),
              (QSet<QString>{"pushToTalk", "modeShortcut_email"}));
}

// Push-to-talk: how long the key is held decides whether the release stops.
TEST_F(HotKeyHandlersTest, PushToTalkReleaseStopsOnlyAfterTheMinimumHold)
{
    // With its own key, push-to-talk stops from 500 ms on, the limit included. When it shares its
    // key with the toggle the limit is higher: 999 ms still counts as a tap and 1200 ms as a hold.
    struct Case {
        const char* what;
        bool sameAsToggle;
        qint64 heldMs;
        bool stops;
    } cases[] = {
        {"short press", false, 400, false}, {"long press", false, 600, true}, {"exactly 500", false, 500, true},
        {"shared 800", true, 800, false},   {"shared 999", true, 999, false}, {"shared 1200", true, 1200, true},
    };
    for (const Case& c : cases) {
        recording.reset();
        state.recordingActiveType.reset();
        shortcuts.sameAsToggle = c.sameAsToggle;
        hold(QStringLiteral("pushToTalk"), c.heldMs);
        // The press makes one toggle and a stopping release a second. After a short press the
        // recording runs on and stays marked as push-to-talk.
        EXPECT_EQ(toggles(), c.stops ? 2 : 1) << c.what;
        EXPECT_EQ(recording.state, c.stops ? RecordingState::processing : RecordingState::recording) << c.what;
        EXPECT_EQ(state.recordingActiveType, c.stops ? std::nullopt : std::optional(RecordingType::pushToTalk))
            << c.what;
    }
}

TEST_F(HotKeyHandlersTest, AShortPushToTalkPressKeepsRecordingUntilTheNextRelease)
{
    LogCapture log;
    hold(QStringLiteral("pushToTalk"), 300);
    EXPECT_EQ(recording.state, RecordingState::recording);
    clock.now += 5000;
    // Comes while the recording of the short press still runs, so it is ignored with a log line
    // and does not count as the start of a hold.
    press(QStringLiteral("pushToTalk"));
    EXPECT_EQ(log.linesContaining("Push to talk keydown handler ignored: ").size(), 1);
    EXPECT_FALSE(handlers.hasHeldShortcutStart());
    clock.now += 100;
    release(QStringLiteral("pushToTalk"));
    // The second press lasted just 100 ms, yet its release stops, as 5400 ms have gone by since
    // the press that began the recording.
    EXPECT_EQ(recording.state, RecordingState::processing);
    EXPECT_EQ(state.recordingActiveType, std::nullopt);
}

TEST_F(HotKeyHandlersTest, PushToTalkReleaseWhileTheEngineIsStillInitializingDoesNotStop)
{
    press(QStringLiteral("pushToTalk"));
    // Set after the press, as if the engine had not got further yet. A hold of 2000 ms would
    // otherwise stop, so it is the state and not the length that prevents it.
    recording.state = RecordingState::initializing;
    clock.now += 2000;
    release(QStringLiteral("pushToTalk"));
    EXPECT_EQ(toggles(), 1);
    EXPECT_EQ(state.recordingActiveType, RecordingType::pushToTalk);
}

TEST_F(HotKeyHandlersTest, ToggleDuringAPushToTalkHoldContinuesHandsFree)
{
    press(QStringLiteral("pushToTalk"));
    shortcuts.handingOver = true;
    // While the hold is being handed over, this press does not toggle: it changes the active type
    // to toggle. The release of push-to-talk then finds a recording that is no longer its own and
    // leaves it running, so the count stays at 1 until toggle is pressed again.
    press(QStringLiteral("toggleRecording"));
    shortcuts.handingOver = false;
    EXPECT_EQ(state.recordingActiveType, RecordingType::toggle);
    clock.now += 2000;
    release(QStringLiteral("pushToTalk"));
    EXPECT_EQ(toggles(), 1);
    EXPECT_EQ(recording.state, RecordingState::recording);
    press(QStringLiteral("toggleRecording"));
    EXPECT_EQ(recording.state, RecordingState::processing);
}

TEST_F(HotKeyHandlersTest, ClickToTalkTogglesOnPressAndOnALateRelease)
{
    hold(QStringLiteral("clickToTalk"), 200);
    EXPECT_EQ(recording.state, RecordingState::recording);
    EXPECT_EQ(state.recordingActiveType, RecordingType::clickToTalk);
    clock.now += 3000;
    // The second press stops at once, and its release after 200 ms adds nothing: two toggles in
    // all for two clicks.
    hold(QStringLiteral("clickToTalk"), 200);
    EXPECT_EQ(recording.state, RecordingState::processing);
    EXPECT_EQ(toggles(), 2);

    recording.reset();
    // One long hold uses both toggles itself, starting on the press and stopping on the release.
    hold(QStringLiteral("clickToTalk"), 2000);
    EXPECT_EQ(toggles(), 2);
    EXPECT_EQ(recording.state, RecordingState::processing);
    EXPECT_EQ(state.recordingActiveType, std::nullopt);
}

TEST_F(HotKeyHandlersTest, ModeShortcutHoldTapAndPressDuringARecording)
{
    // The press activates the mode and starts recording, and the release after 2000 ms stops it.
    // Both the active type and the active mode key are cleared.
    hold(QStringLiteral("modeShortcut_email"), 2000);
    EXPECT_EQ(environment.calls, QStringList{"activate email"});
    EXPECT_EQ(recording.state, RecordingState::processing);
    EXPECT_EQ(state.recordingActiveType, std::nullopt);
    EXPECT_EQ(state.recordingActiveModeKey, std::nullopt);

    recording.reset();
    environment.calls.clear();
    hold(QStringLiteral("modeShortcut_email"), 300);
    EXPECT_EQ(recording.state, RecordingState::recording);
    // A tap of 300 ms turns into an ordinary toggle recording: the mode key is dropped, and the
    // toggle shortcut can stop it.
    EXPECT_EQ(state.recordingActiveType, RecordingType::toggle);
    EXPECT_EQ(state.recordingActiveModeKey, std::nullopt);
    press(QStringLiteral("toggleRecording"));
    EXPECT_EQ(recording.state, RecordingState::processing);

    // Pressed while another recording runs: stops it, activates nothing.
    recording.reset();
    environment.calls.clear();
    press(QStringLiteral("toggleRecording"));
    // The press already stops the running recording. Its release after 2000 ms must not start
    // another, nor may the key be taken for a hold of its own.
    hold(QStringLiteral("modeShortcut_email"), 2000);
    EXPECT_EQ(recording.state, RecordingState::processing);
    EXPECT_TRUE(environment.calls.isEmpty());
    EXPECT_EQ(state.recordingActiveType, std::nullopt);
}

TEST_F(HotKeyHandlersTest, NewModesGetTheirShortcutsAndDeletedOnesKeepThem)
{
    // Replaces the list, so "email" is gone from it while "notes" is new. The update adds handlers
    // for the new key and takes none away.
    environment.modeKeys = {QStringLiteral("notes")};
    bus.post(QString(notifications::modesUpdated));
    EXPECT_TRUE(shortcuts.down.contains("modeShortcut_notes"));
    EXPECT_TRUE(shortcuts.up.contains("modeShortcut_notes"));
    EXPECT_TRUE(shortcuts.down.contains("modeShortcut_email"));
}

TEST_F(HotKeyHandlersTest, NumberChangeModeAndNavigationKeysPost)
{
    press(QStringLiteral("thirdMode"));
    press(QStringLiteral("tenthMode"));
    press(QStringLiteral("navigateUp"));
    press(QStringLiteral("actionSubmit"));
    press(QStringLiteral("changeMode"));
    EXPECT_EQ(environment.calls, QStringList{"switcher on"});
    // By now the switcher is shown, because press spins the loop and the posted state change has
    // run. The second press therefore moves the selection on, posting navigateDown, instead of
    // opening the switcher again.
    press(QStringLiteral("changeMode"));
    EXPECT_EQ(posted, (QStringList{"modeSelect 3", "modeSelect 10", "navigateUp", "actionSubmit", "navigateDown"}));
}

TEST_F(HotKeyHandlersTest, InterruptedHoldWaitsForTheEngineStartThenCancels)
{
    // Sets up the two waits of an interrupt one after the other: first there is no engine start,
    // so the handler sleeps and looks again, and when one appears it waits for that start to
    // finish. The gates stop it at either point.
    recording.createsEngineStart = false;
    recording.engineGate.held = true;
    clock.sleepGate.held = true;
    press(QStringLiteral("pushToTalk"));
    interrupt(QStringLiteral("pushToTalk"));
    spinFor(20);
    EXPECT_EQ(clock.sleeps, 1);
    EXPECT_FALSE(recording.calls.contains("cancel"));
    recording.engineStartCreated = true; // the engine start appears
    clock.sleepGate.open();
    spinFor(20);
    // Still one sleep: after the first the handler found the engine start and stopped polling. It
    // now waits at the engine gate, and cancelling comes after that.
    EXPECT_EQ(clock.sleeps, 1);
    EXPECT_FALSE(recording.calls.contains("cancel")); // waits for it to finish
    recording.engineGate.open();
    EXPECT_TRUE(waitUntil([&] { return recording.calls.contains("cancel"); }));
}

TEST_F(HotKeyHandlersTest, InterruptedHoldCancelsNothingWhenTheStartNeverComesOrANewerRecordingStarted)
{
    // No engine start within the 150 waits: the checks still run, the
    // recording of that press is cancelled.
    recording.createsEngineStart = false;
    press(QStringLiteral("pushToTalk"));
    interrupt(QStringLiteral("pushToTalk"));
    ASSERT_TRUE(waitUntil([&] { return recording.calls.contains("cancel"); }));
    // Neither gate is held here, so the polling runs through its full number of steps on the
    // manual clock, taking little real time.
    EXPECT_EQ(clock.sleeps, HotKeyHandlers::kInterruptWaitSteps);

    // A newer recording started meanwhile: it is left alone.
    recording.reset();
    state.recordingActiveType.reset();
    recording.engineGate.held = true;
    press(QStringLiteral("pushToTalk"));
    interrupt(QStringLiteral("pushToTalk"));
    spinFor(20); // waiting for the engine start of generation 1
    // Turns generation 1 into 2 while the handler waits. It remembered the generation of its own
    // press, finds another one after the wait and cancels nothing.
    ++recording.generation;
    recording.engineGate.open();
    spinFor(50);
    EXPECT_FALSE(recording.calls.contains("cancel"));

    // The press started nothing (the toggle found a recording to stop).
    recording.reset();
    // In this state the fake's toggle changes neither state nor generation. The generation stays
    // 0, so the interrupt finds no start of its own to cancel.
    recording.state = RecordingState::processing;
    state.recordingActiveType.reset();
    press(QStringLiteral("pushToTalk"));
    interrupt(QStringLiteral("pushToTalk"));
    spinFor(50);
    EXPECT_FALSE(recording.calls.contains("cancel"));
}

TEST_F(HotKeyHandlersTest, InterruptedHoldDuringAnAgentReplyCancelsOnlyTheDictation)
{
    // In this state an interrupt must end the dictation alone. The full cancel operation would be
    // logged as "cancel"; "engine cancel" shows the narrower call, and the pending reply keeps its
    // display state.
    state.setDisplayState(DisplayState::agentPendingSend);
    press(QStringLiteral("modeShortcut_email"));
    interrupt(QStringLiteral("modeShortcut_email"));
    ASSERT_TRUE(waitUntil([&] { return recording.calls.contains("engine cancel"); }));
    EXPECT_FALSE(recording.calls.contains("cancel"));
    EXPECT_EQ(state.recordingActiveType, std::nullopt);
    EXPECT_EQ(state.displayState(), DisplayState::agentPendingSend);
}

TEST_F(HotKeyHandlersTest, CancelKeyInTheAgentReplyStateCancelsThenDoubleTapCancelsTheSend)
{
    state.setDisplayState(DisplayState::agentPendingSend);
    recording.state = RecordingState::recording;
    // Neither the recording window nor the chat panel is marked as having the focus, so the key is
    // ignored although a recording is running.
    press(QStringLiteral("cancelRecording")); // no reply window has the focus
    EXPECT_TRUE(recording.calls.isEmpty());
    EXPECT_TRUE(environment.calls.isEmpty());

    // From the panel the keyboard goes back to the reply field.
    environment.chatPanelKey = true;
    environment.shownRequest = 7;
    press(QStringLiteral("cancelRecording"));
    EXPECT_EQ(recording.calls, QStringList{"engine cancel"});
    EXPECT_EQ(environment.calls, QStringList{"leave panel"});
    // Within the 3 second window, so the next press completes a double tap. The recording itself
    // was already cancelled by the first.
    clock.now += 2000;
    press(QStringLiteral("cancelRecording"));
    // The cancel names the request shown at the press: it runs on a later
    // turn, when another may be drawn in its place.
    EXPECT_EQ(posted, QStringList{"agentCancelSend 7"});
    EXPECT_EQ(environment.calls, QStringList{"leave panel"}) << "the second press cancels the send, nothing more";

    // More than 3 s apart: the second press arms the window again.
    posted.clear();
    press(QStringLiteral("cancelRecording"));
    clock.now += 3500;
    press(QStringLiteral("cancelRecording"));
    EXPECT_TRUE(posted.isEmpty());

    // A tap on a request that ended and the next on the one drawn in its
    // place are no double tap: that one is cancelled only by two of its own.
    clock.now += 3500;
    environment.shownRequest = 8;
    press(QStringLiteral("cancelRecording"));
    environment.shownRequest = 9;
    // Just 500 ms after the tap on request 8, so by time alone this would be a double tap. The
    // changed request number is what prevents it. The tap still counts as the first one for
    // request 9, and the press 500 ms later completes that pair.
    clock.now += 500;
    press(QStringLiteral("cancelRecording"));
    EXPECT_TRUE(posted.isEmpty()) << "the tap on the ended request counts for nothing";
    clock.now += 500;
    press(QStringLiteral("cancelRecording"));
    EXPECT_EQ(posted, QStringList{"agentCancelSend 9"});
}

TEST_F(HotKeyHandlersTest, CancelKeyByDisplayState)
{
    // Confirmation shown: dismissed, the recording continues.
    recording.state = RecordingState::recording;
    state.setDisplayState(DisplayState::cancelRecording);
    press(QStringLiteral("cancelRecording"));
    EXPECT_EQ(state.displayState(), std::nullopt);
    // Dismissing the confirmation also switches off its submit shortcut. The recording is not
    // touched, and only the next press cancels it.
    EXPECT_EQ(shortcuts.activations, QStringList{"actionSubmit off"});
    EXPECT_TRUE(recording.calls.isEmpty());

    // Nothing special shown: the cancel operation.
    press(QStringLiteral("cancelRecording"));
    EXPECT_EQ(recording.calls, QStringList{"cancel"});
}

TEST_F(HotKeyHandlersTest, CancelKeyClosesTheModeSwitcher)
{
    struct Case {
        RecordingState engine;
        bool closesWindow;
    } cases[] = {{RecordingState::recording, false}, {RecordingState::ready, true}};
    // In both cases the key closes the switcher and cancels nothing. With a recording running the
    // window stays open; with the engine ready there is nothing left to show, so the window closes
    // and the cancel shortcut is switched off.
    for (const Case& c : cases) {
        environment.calls.clear();
        shortcuts.activations.clear();
        posted.clear();
        recording.state = c.engine;
        state.setIsModeChangeShown(true);
        state.setDisplayState(DisplayState::modeSwitch);
        press(QStringLiteral("cancelRecording"));
        // The switcher's flag is cleared by a posted call on a later turn, so the loop is spun
        // once more before it is checked.
        spinFor(5);
        EXPECT_FALSE(state.isModeChangeShown());
        EXPECT_EQ(state.displayState(), std::nullopt);
        EXPECT_EQ(posted, QStringList{"showAuxPanel false"});
        EXPECT_EQ(environment.calls.contains("close"), c.closesWindow);
        EXPECT_EQ(shortcuts.activations.contains("cancelRecording off"), c.closesWindow);
        EXPECT_TRUE(recording.calls.isEmpty());
    }
}

TEST_F(HotKeyHandlersTest, NavigationShortcutsFollowTheAgentReplyWindows)
{
    // Outside the agent reply state the update leaves the shortcuts as they are, neither on nor
    // off.
    handlers.updateNavigationShortcuts();
    EXPECT_TRUE(shortcuts.activations.isEmpty());

    state.setDisplayState(DisplayState::agentPendingSend);
    handlers.updateNavigationShortcuts();
    // A reply is pending but no reply window has the focus, so the keys are released for other
    // programs. Below, focus in the recording window turns cancel on, and canSend allows submit.
    EXPECT_EQ(shortcuts.activations, (QStringList{"cancelRecording off", "actionSubmit off"}));

    shortcuts.activations.clear();
    environment.recordingWindowKey = true;
    environment.canSend = true;
    handlers.updateNavigationShortcuts();
    EXPECT_EQ(shortcuts.activations, (QStringList{"cancelRecording on", "actionSubmit on"}));
}

TEST_F(HotKeyHandlersTest, FocusMovingToOrFromAReplyWindowUpdatesTheNavigationShortcuts)
{
    state.setDisplayState(DisplayState::agentPendingSend);
    QWindow other;
    QWindow chatPanel;
    environment.navigationWindow = &chatPanel;
    other.show();
    other.requestActivate();
    spinFor(50);
    // Neither the window losing the focus nor the one gaining it is the navigation window, so no
    // update may follow.
    EXPECT_TRUE(shortcuts.activations.isEmpty());

    chatPanel.show();
    chatPanel.requestActivate();
    // Set after the request but before the loop is spun. The focus change arrives with the events,
    // and by then the environment must already say that the panel has the focus. The same order is
    // kept when the focus goes back.
    environment.chatPanelKey = true;
    ASSERT_TRUE(waitUntil([&] { return shortcuts.activations.contains("cancelRecording on"); }));

    shortcuts.activations.clear();
    environment.chatPanelKey = false;
    other.requestActivate();
    ASSERT_TRUE(waitUntil([&] { return shortcuts.activations.contains("cancelRecording off"); }));
}

// The adapter over the real recording control: a hold records and its
// release stops; an interrupted hold waits for the engine start and cancels.
struct HotKeysOverRecordingControlTest : ::testing::Test {
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    NotificationCenter bus;
    ApplicationState state{defaults, bus};
    FakeDictationEngine engine;
    FakeRecordingEnvironment recordingEnvironment;
    FakeReadinessEnvironment readinessEnvironment;
    ModelReadiness readiness{&engine, readinessEnvironment};
    RecordingControl control{&engine, state, recordingEnvironment, readiness, bus};
    RecordingControlHotKeys recording{control, &engine};
    // The handlers measure holds in real time here. The manual clock below serves just the
    // registry's double tap check and is not moved.
    SystemHotKeyClock clock;
    ManualClock doubleTapClock;
    FakeShortcutRegistry shortcuts{doubleTapClock};
    FakeHotKeyEnvironment environment;
    HotKeyHandlers handlers{shortcuts, recording, environment, state, bus, clock};

    HotKeysOverRecordingControlTest()
    {
        environment.state = &state;
        handlers.registerShortcutHandlers();
    }
};

TEST_F(HotKeysOverRecordingControlTest, HoldRecordsAndInterruptCancelsAfterTheEngineStart)
{
    shortcuts.down["pushToTalk"]("pushToTalk");
    ASSERT_TRUE(waitUntil([&] { return engine.state == RecordingState::recording; }));
    // A real wait of 600 ms, longer than the 500 ms minimum hold, so the release counts as a stop.
    spinFor(600);
    shortcuts.up["pushToTalk"]("pushToTalk");
    ASSERT_TRUE(waitUntil([&] { return engine.calls.contains("stop"); }));

    // Brings the engine back to ready by hand and clears the active type, so the second press
    // starts a new recording instead of meeting the old one.
    engine.state = RecordingState::ready;
    engine.calls.clear();
    state.recordingActiveType.reset();
    // Holds the start halfway: "start" is logged but not finished, which is the moment the
    // interrupt has to wait out. Cancelling is expected once the gate opens, not before.
    engine.startGate.held = true;
    shortcuts.down["pushToTalk"]("pushToTalk");
    shortcuts.interrupts["pushToTalk"]("pushToTalk");
    ASSERT_TRUE(waitUntil([&] { return engine.calls.contains("start"); }));
    spinFor(50);
    EXPECT_FALSE(engine.calls.contains("cancel")); // the engine start is still running
    engine.startGate.open();
    EXPECT_TRUE(waitUntil([&] { return engine.calls.contains("cancel"); }));
}
