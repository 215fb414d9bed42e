/*
 * Checks that ApplicationState restores its stored values, follows the engine state posted on the
 * bus and announces only real changes. The tests share a fixture type, but each gets its own
 * in-memory defaults and bus, so nothing stored by one reaches the next. Within a test, the
 * defaults outlive the state object, which is how a restart is played.
 */
#include "dictation/ApplicationState.h"

#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"
#include "util/UserDefaults.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace velm;

namespace {

struct ApplicationStateTest : ::testing::Test {
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    NotificationCenter bus;
};

} // namespace

TEST_F(ApplicationStateTest, PersistedValuesSurviveARestart)
{
    {
        ApplicationState first(defaults, bus);
        EXPECT_FALSE(first.isMinimized());
        EXPECT_TRUE(first.alwaysShowMiniRecorder());
        // The default is already in the store before a setter has run, so other readers of the key
        // see true as well.
        EXPECT_EQ(defaults.value(ApplicationState::kAlwaysShowMiniRecorderKey), QVariant(true));
        first.setIsMinimized(true);
        first.setAlwaysShowMiniRecorder(false);
        first.setSnapPointID(4);
    }
    ApplicationState second(defaults, bus);
    EXPECT_TRUE(second.isMinimized());
    EXPECT_FALSE(second.alwaysShowMiniRecorder());
    EXPECT_EQ(second.snapPointID(), 4);
}

TEST_F(ApplicationStateTest, MirrorsTheEngineStateAndIgnoresOtherObjects)
{
    ApplicationState state(defaults, bus);
    QSignalSpy changed(&state, &ApplicationState::recordingStateChanged);
    bus.post(QString(notifications::whisperStateChange), QVariant::fromValue(RecordingState::recording));
    EXPECT_EQ(state.recordingState(), RecordingState::recording);
    // A plain int and a post without an object must both leave the state alone and send no signal.
    bus.post(QString(notifications::whisperStateChange), QVariant(2));
    bus.post(QString(notifications::whisperStateChange));
    EXPECT_EQ(state.recordingState(), RecordingState::recording);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(ApplicationStateTest, PublishedChangesAreAnnouncedOnce)
{
    ApplicationState state(defaults, bus);
    QSignalSpy display(&state, &ApplicationState::displayStateChanged);
    state.setDisplayState(ApplicationState::DisplayState::cancelRecording);
    state.setDisplayState(ApplicationState::DisplayState::cancelRecording);
    state.setDisplayState(std::nullopt);
    // The first set and the reset to nullopt count; repeating the same value does not.
    EXPECT_EQ(display.count(), 2);
    EXPECT_EQ(state.currentSettingsTab(), QStringLiteral("home"));
    EXPECT_EQ(state.agentContentWidth(), 429);
}
