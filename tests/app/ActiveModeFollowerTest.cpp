/*
 * Checks what a mode change does to a dictation, with fakes in place of the engine and the
 * readiness environment. During a recording the change must load the new voice model, restart the
 * streams and then load the language model; in the other states tried here nothing may be called.
 * The fakes log their calls, and their gates hold a load or a restart open so that a stop can fall
 * in the middle of it.
 */
#include "AppFakes.h"
#include "support/EventLoop.h"

#include "app/ActiveModeFollower.h"

#include <gtest/gtest.h>

using namespace velm;
using namespace velm::test;

namespace {

struct ActiveModeFollowerTest : ::testing::Test {
    ActiveModeFollowerTest()
    {
        // Differs from the voice id below, so the engine holds the wrong model and a load is due.
        engine.loaded = QStringLiteral("previous-mode-voice");
        environment.voice = {QStringLiteral("voice"), false, true};
        environment.needsLanguageModel = true;
    }

    FakeDictationEngine engine;
    FakeReadinessEnvironment environment;
    ModelReadiness readiness{&engine, environment};
    ActiveModeFollower follower{{engine, readiness}};
};

} // namespace

TEST_F(ActiveModeFollowerTest, WhileRecordingTheNewModesModelAndStreamsTakeOver)
{
    engine.state = RecordingState::recording;
    follower.activeModeChanged();
    ASSERT_TRUE(waitUntil([&] { return environment.languageLoads == 1; }));
    EXPECT_EQ(engine.loads, 1);
    // The streams restart only once the new mode's voice model is loaded.
    EXPECT_EQ(engine.calls, (QStringList{"restartStreams voice", "setState"}));
    EXPECT_EQ(engine.state, RecordingState::recording);
    EXPECT_TRUE(environment.alerts.isEmpty());
}

TEST_F(ActiveModeFollowerTest, WithoutARecordingTheEngineIsLeftAlone)
{
    for (RecordingState state : {RecordingState::initializing, RecordingState::ready, RecordingState::processing,
                                 RecordingState::printing, RecordingState::complete}) {
        engine.state = state;
        follower.activeModeChanged();
        // No call is expected, so there is no condition to wait for; the loop just gets time.
        spinFor(20);
        EXPECT_EQ(engine.loads, 0) << int(state);
        EXPECT_TRUE(engine.calls.isEmpty()) << int(state) << engine.calls.join(',').toStdString();
        EXPECT_EQ(engine.state, state);
        EXPECT_EQ(environment.languageLoads, 0);
    }
}

TEST_F(ActiveModeFollowerTest, AStopWhileTheModeSwitchesIsNotUndone)
{
    // The user stops while the new model loads, or while its streams start:
    // the dictation stays stopped and gets no new streams or language model.
    for (bool duringLoad : {true, false}) {
        SCOPED_TRACE(duringLoad ? "during the load" : "during the stream restart");
        engine.calls.clear();
        engine.loaded = QStringLiteral("previous-mode-voice");
        engine.state = RecordingState::recording;
        Gate& gate = duringLoad ? engine.loadGate : engine.restartGate;
        gate.held = true;
        follower.activeModeChanged();
        spinFor(20);
        QCoro::waitFor(engine.stopRecording(QString()));
        gate.open();
        spinFor(50);
        EXPECT_EQ(engine.state, RecordingState::processing);
        EXPECT_FALSE(engine.calls.contains("setState")) << engine.calls.join(',').toStdString();
        // The fake logs a restart before it waits at its gate, so a stop during the restart finds
        // the entry already there, while a stop during the load must prevent it.
        EXPECT_EQ(engine.calls.contains("restartStreams voice"), !duringLoad);
        EXPECT_EQ(environment.languageLoads, 0);
    }
}
