/*
 * Drives the tour's flow on a manual clock with a scripted audio permission, so every poll and
 * delay happens when a test moves the clock. Advancing keeps the current playback and applies the
 * next step to it, while going back or jumping installs a new playback and raises the revision. On
 * the record step, a permission granted during the visit shows as enabled for a moment and then
 * moves the flow on by itself. A test changes the provider first and then advances the clock,
 * since the flow learns of the change by polling.
 */
#include "ui/tour/flow/MeetingsOnboardingFlow.h"

#include "audio/SystemAudioPermission.h"
#include "platform/fake/ScriptedSystemAudioPermissionProvider.h"
#include "ui/kit/ManualScheduler.h"
#include "ui/meeting/MeetingViewModel.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace velm {
namespace {

using S = MeetingsOnboardingStep;

// The provider is declared before the permission that is built on it. The fixture must outlive
// each flow it makes, because the flow's environment refers to its clock and its permission.
struct FlowFixture {
    test::ManualScheduler clock;
    ScriptedSystemAudioPermissionProvider provider;
    SystemAudioPermission permission{provider};
    QDateTime start = QDateTime(QDate(2026, 3, 2), QTime(9, 0));

    // The time given to the flow follows the manual clock from a fixed start: at clock second 1.5
    // it reads 09:00:01.500. The function captures this, so the fixture must not be copied or
    // moved while a flow uses it.
    std::unique_ptr<MeetingsOnboardingFlow> make(S step)
    {
        return std::make_unique<MeetingsOnboardingFlow>(
            MeetingsOnboardingFlow::Environment{clock, permission, [] { return false; },
                                                [this] { return start.addMSecs(qint64(clock.now() * 1000)); },
                                                QStringLiteral("en")},
            step);
    }
};

TEST(MeetingsOnboardingFlow, StartsAtItsStepWithTheFirstStepAppliedToThePlayback)
{
    FlowFixture f;
    auto flow = f.make(S::detect);
    EXPECT_EQ(flow->step(), S::detect);
    EXPECT_EQ(flow->direction(), 1.0);
    EXPECT_EQ(flow->revision(), 0);
    // The flow counts as opening until its first real move. A move that goes nowhere leaves this
    // true, as the table in the next test shows.
    EXPECT_TRUE(flow->isOpening());
    EXPECT_FALSE(flow->systemAudioJustEnabled());
    EXPECT_FALSE(flow->slowTransitions());
    EXPECT_EQ(flow->playback().step(), S::detect);
    EXPECT_TRUE(flow->isPolling());
}

enum class Move { advance, back, jumpToRecord };

TEST(MeetingsOnboardingFlow, MovesSetStepDirectionRevisionAndWhenTheSceneIsRebuilt)
{
    struct Case {
        S from;
        Move move;
        S to;
        double direction;
        int revisionGain;
        bool newPlayback;
        bool opening;
    };
    // Summary to calendar by advancing keeps the playback and the revision at 0, while calendar
    // back to summary gives a new playback and revision 1. Jumping from detect to record goes
    // forward, so the direction is 1.0, yet it still replaces the playback.
    const Case cases[] = {
        {S::detect, Move::advance, S::record, 1.0, 0, false, false},
        {S::summary, Move::advance, S::calendar, 1.0, 0, false, false},
        {S::templates, Move::advance, S::templates, 1.0, 0, false, true}, // the end: nothing moves
        {S::detect, Move::back, S::detect, 1.0, 0, false, true},          // the start: nothing moves
        {S::templates, Move::back, S::calendar, -1.0, 1, true, false},    // the calendar sits between
        {S::calendar, Move::back, S::summary, -1.0, 1, true, false},      // another scene: a jump
        {S::notes, Move::back, S::record, -1.0, 1, true, false},
        {S::calendar, Move::jumpToRecord, S::record, -1.0, 1, true, false},
        {S::detect, Move::jumpToRecord, S::record, 1.0, 1, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(rawValue(c.from).toStdString() + " move " + std::to_string(int(c.move)));
        FlowFixture f;
        auto flow = f.make(c.from);
        // The address tells whether the playback was replaced. That works because the old playback
        // stays alive after a jump, as the next test also needs, so a new one cannot take its
        // address.
        auto* before = &flow->playback();
        const QString sceneBefore = flow->sceneIdentity();
        bool result = false;
        switch (c.move) {
        case Move::advance:
            result = flow->advance();
            // True tells the caller that the tour is at its end. It comes from advancing on the
            // last step, where the step itself does not change.
            EXPECT_EQ(result, c.from == S::templates);
            break;
        case Move::back:
            flow->goBack();
            break;
        case Move::jumpToRecord:
            flow->jump(S::record);
            break;
        }
        EXPECT_EQ(flow->step(), c.to);
        EXPECT_EQ(flow->direction(), c.direction);
        // A new flow starts at revision 0, so the value after one move is the gain itself.
        EXPECT_EQ(flow->revision(), c.revisionGain);
        EXPECT_EQ(&flow->playback() != before, c.newPlayback);
        EXPECT_EQ(flow->isOpening(), c.opening);
        EXPECT_EQ(flow->playback().step(), c.to);
        // The scene is rebuilt whenever its identity changes; summary and
        // templates share one.
        const bool sameScene = sceneKey(c.from) == sceneKey(c.to) && !c.newPlayback;
        EXPECT_EQ(flow->sceneIdentity() == sceneBefore, sameScene);
    }
}

TEST(MeetingsOnboardingFlow, AJumpFreezesTheOldPlaybackAndInstallsTheNewOneBeforeTheStepChanges)
{
    FlowFixture f;
    auto flow = f.make(S::calendar);
    auto* old = &flow->playback();
    // Stays empty if the signal is not sent, so the comparison below also proves that it was.
    std::optional<S> playbackStepAtSignal;
    QObject::connect(flow.get(), &MeetingsOnboardingFlow::playbackReplaced,
                     [&] { playbackStepAtSignal = flow->playback().step(); });
    flow->goBack();
    // Read after the jump, so the old playback must still exist at this point. Its window is
    // marked as transitioning, and the new one already shows the review phase.
    EXPECT_TRUE(old->vm().windowTransitioning());
    EXPECT_EQ(playbackStepAtSignal, S::summary);
    EXPECT_EQ(flow->playback().vm().phase(), MeetingPhase::review);
}

TEST(MeetingsOnboardingFlow, GrantingOnTheRecordStepShowsEnabledThenMovesOn)
{
    FlowFixture f;
    auto flow = f.make(S::record);
    EXPECT_TRUE(flow->needsSystemAudio());
    EXPECT_TRUE(flow->showsSystemAudioPrompt());

    f.provider.status = PermissionStatus::granted;
    // The provider's change is not noticed until the next poll, so the clock has to move by one
    // interval.
    f.clock.advance(MeetingsOnboardingFlow::kPollInterval);
    EXPECT_TRUE(flow->systemAudioJustEnabled());
    EXPECT_EQ(flow->systemAudioPermission(), PermissionStatus::granted);
    // The need is gone at once, but the prompt stays up because of the just-enabled state. A check
    // of the need alone would hide the prompt before the user saw the result.
    EXPECT_FALSE(flow->needsSystemAudio());
    EXPECT_TRUE(flow->showsSystemAudioPrompt()); // "Enabled" for a moment
    EXPECT_EQ(flow->step(), S::record);

    f.clock.advance(MeetingsOnboardingFlow::kJustEnabledHold);
    EXPECT_EQ(flow->step(), S::notes);
    EXPECT_FALSE(flow->systemAudioJustEnabled());
    EXPECT_TRUE(flow->isPolling());
}

TEST(MeetingsOnboardingFlow, LeavingRecordDuringTheHoldKeepsTheUsersStep)
{
    FlowFixture f;
    auto flow = f.make(S::record);
    f.provider.status = PermissionStatus::granted;
    f.clock.advance(MeetingsOnboardingFlow::kPollInterval);
    // The automatic move is still pending here. When its time comes the flow must see that the
    // step has changed, or it would carry the user away from detect.
    flow->goBack();
    f.clock.advance(MeetingsOnboardingFlow::kJustEnabledHold);
    EXPECT_EQ(flow->step(), S::detect);
    EXPECT_FALSE(flow->systemAudioJustEnabled());
}

TEST(MeetingsOnboardingFlow, AlreadyGrantedOrGrantedElsewhereOnlyRecords)
{
    FlowFixture f;
    // Granted before the flow exists, so the poll finds no change and starts no hold. Five seconds
    // later the step is still record.
    f.provider.status = PermissionStatus::granted;
    auto granted = f.make(S::record);
    f.clock.advance(5);
    EXPECT_EQ(granted->step(), S::record);
    EXPECT_FALSE(granted->showsSystemAudioPrompt());

    FlowFixture g;
    auto elsewhere = g.make(S::detect);
    // Here the permission does change during the tour, but on another step. The flow takes over
    // the new status without moving.
    g.provider.status = PermissionStatus::granted;
    g.clock.advance(5);
    EXPECT_EQ(elsewhere->step(), S::detect);
    EXPECT_EQ(elsewhere->systemAudioPermission(), PermissionStatus::granted);
}

TEST(MeetingsOnboardingFlow, RefusedKeepsTheRequestAndSaysWhenNoSoundSettingsProgramExists)
{
    FlowFixture f;
    f.provider.status = PermissionStatus::denied;
    auto flow = f.make(S::record);
    f.clock.advance(2);
    EXPECT_EQ(flow->step(), S::record);
    EXPECT_TRUE(flow->needsSystemAudio());
    EXPECT_TRUE(flow->showsSystemAudioPrompt());

    flow->openSoundSettings();
    // The attempt reaches the provider even when it has no settings program, and the flow then
    // reports it as missing. The next attempt that succeeds clears the report.
    EXPECT_EQ(f.provider.settingsOpened, 1);
    EXPECT_TRUE(flow->soundSettingsMissing());
    f.provider.hasSettings = true;
    flow->openSoundSettings();
    EXPECT_FALSE(flow->soundSettingsMissing());
}

TEST(MeetingsOnboardingFlow, ReleasedOrStoppedMidWaitChangesNothing)
{
    FlowFixture f;
    auto flow = f.make(S::record);
    f.provider.status = PermissionStatus::granted;
    f.clock.advance(MeetingsOnboardingFlow::kPollInterval); // inside the hold
    // Destroyed while the move to the next step is still waiting on the clock. The clock outlives
    // the flow, so what is left on it must not touch the flow when it runs.
    flow.reset();
    f.clock.advance(3); // the pending round finds no flow

    FlowFixture g;
    auto stopped = g.make(S::record);
    stopped->stopPolling();
    EXPECT_FALSE(stopped->isPolling());
    g.provider.status = PermissionStatus::granted;
    g.clock.advance(3);
    // Unknown is the reading from before the grant: with polling stopped, the provider's new
    // status does not reach the flow.
    EXPECT_EQ(stopped->systemAudioPermission(), PermissionStatus::unknown);
    EXPECT_EQ(stopped->step(), S::record);
}

} // namespace
} // namespace velm
