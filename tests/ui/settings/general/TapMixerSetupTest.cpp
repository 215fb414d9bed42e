// The Zuruve set-up's phases on scripted router readings, a scripted
// automatic set-up and a manual clock.
#include "ui/settings/general/TapMixerReadings.h"
#include "ui/settings/general/TapMixerSetup.h"

#include "ui/kit/ManualScheduler.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

using Phase = TapMixerSetup::Phase;

// The automatic set-up here only records the mixer and stores the callback, so a test ends a
// set-up by hand, late, or even twice. `setup` is declared last and is therefore destroyed first,
// while the readings and the clock it points to still exist.
struct TapMixerSetupFixture : ::testing::Test {
    TapMixerSetupFixture()
    {
        TapMixerSetup::Ports ports;
        ports.readings = &readings;
        ports.clock = &clock;
        ports.autoSetUp = [this](TapMixer mixer, std::function<void(std::optional<QString>)> finished) {
            started.push_back(mixer);
            completions.push_back(std::move(finished));
        };
        // The int is just a token to hold on to. The tests count how often an output was started
        // and ask the set-up whether it still has one.
        ports.silentOutput = [this] {
            ++silentStarts;
            return std::make_shared<int>(0);
        };
        setup = std::make_unique<TapMixerSetup>(std::move(ports));
        readings.setMuffleSelected(true);
    }

    /// Lets the watchers deliver what is current.
    void deliver() { clock.advance(0); }

    // The conflict is set before the row is shown, so show() finds a status that matches its
    // mixer.
    void showConflict(TapMixer mixer)
    {
        readings.setStatus(TapMixerStatus::conflict(mixer));
        setup->show(mixer);
        deliver();
    }

    TapMixerReadings readings;
    test::ManualScheduler clock;
    std::vector<TapMixer> started;
    // The entry at an index belongs to the mixer at the same index in `started`. Entries stay
    // after a call, so one attempt can report a second time.
    std::vector<std::function<void(std::optional<QString>)>> completions;
    int silentStarts = 0;
    std::unique_ptr<TapMixerSetup> setup;
};

TEST_F(TapMixerSetupFixture, RowComesOnScreenAndTheUserSetsTheMixerUpByHand)
{
    showConflict(TapMixer::soundSource);
    EXPECT_EQ(setup->phase(), Phase::showing);
    EXPECT_EQ(setup->mixer(), TapMixer::soundSource);
    EXPECT_TRUE(setup->isBoxVisible());

    // No automatic set-up was started, so the change of status alone must lead to done. The mixer
    // is still known afterwards, although a chained status no longer names it.
    readings.setStatus(TapMixerStatus::chained({12}));
    EXPECT_EQ(setup->phase(), Phase::showing) << "values arrive on a later turn";
    deliver();
    EXPECT_EQ(setup->phase(), Phase::done);
    EXPECT_EQ(setup->mixer(), TapMixer::soundSource);

    // The countdown runs from the moment the done box is shown. At 4.9 seconds the box is still
    // up, and at 5.1 it has ended.
    setup->doneBoxShown();
    clock.advance(4.9);
    EXPECT_EQ(setup->phase(), Phase::done);
    clock.advance(0.2);
    EXPECT_EQ(setup->phase(), Phase::idle);
}

TEST_F(TapMixerSetupFixture, HidingTheRowEndsInDoneOnlyWhenChained)
{
    struct Case {
        TapMixerStatus status;
        Phase expected;
    };
    // The last status before the row leaves decides the outcome: chained counts as finished, while
    // a conflict that remains goes back to idle.
    const Case cases[] = {{TapMixerStatus::chained({3}), Phase::done},
                          {TapMixerStatus::conflict(TapMixer::soundSource), Phase::idle}};
    for (const Case& c : cases) {
        TapMixerSetup::Ports ports;
        ports.readings = &readings;
        ports.clock = &clock;
        // A new set-up starts each case from idle. It needs neither an automatic set-up nor a
        // silent output, because this test presses no button and shows no fineTune row.
        setup = std::make_unique<TapMixerSetup>(ports);
        showConflict(TapMixer::soundSource);
        // The status changes, and the row leaves before the watch delivers.
        readings.setStatus(c.status);
        // The watch has not yet delivered the new status, so hide() must judge by the current
        // reading and not by the last one delivered.
        setup->hide();
        EXPECT_EQ(setup->phase(), c.expected);
        EXPECT_FALSE(setup->isBoxVisible());
        // The delivery that was still waiting now arrives and must not move the phase a second
        // time.
        deliver();
        EXPECT_EQ(setup->phase(), c.expected);
    }
}

TEST_F(TapMixerSetupFixture, SuccessfulSetUpIsConfirmedByTheMonitor)
{
    showConflict(TapMixer::soundSource);
    setup->setUp(TapMixer::soundSource);
    EXPECT_EQ(setup->phase(), Phase::settingUp);
    ASSERT_EQ(started.size(), 1u);
    // The report without an error does not finish anything yet; done follows from the chained
    // status delivered below.
    completions[0](std::nullopt);
    readings.setStatus(TapMixerStatus::chained({40}));
    deliver();
    EXPECT_EQ(setup->phase(), Phase::done);
    EXPECT_FALSE(setup->failedMixer());
    // The time limit of the finished set-up changes nothing.
    clock.advance(TapMixerSetup::kVerifySeconds + 1);
    // Only a return to settingUp is ruled out here. The check leaves open whether the phase is
    // still done or has moved on.
    EXPECT_NE(setup->phase(), Phase::settingUp);
    EXPECT_FALSE(setup->failedMixer());
}

TEST_F(TapMixerSetupFixture, FailuresReturnToTheRowWithTheFailureKept)
{
    // A set-up can fail in three ways: it reports success but no chained status follows in time,
    // it reports an error, or the readings name its mixer as replaying.
    enum class How { timeLimit, thrown, replaying };
    for (How how : {How::timeLimit, How::thrown, How::replaying}) {
        started.clear();
        completions.clear();
        TapMixerSetup::Ports ports;
        ports.readings = &readings;
        ports.clock = &clock;
        ports.autoSetUp = [this](TapMixer mixer, std::function<void(std::optional<QString>)> finished) {
            started.push_back(mixer);
            completions.push_back(std::move(finished));
        };
        setup = std::make_unique<TapMixerSetup>(ports);
        readings.setReplayingMixer(std::nullopt);
        showConflict(TapMixer::soundSource);
        setup->setUp(TapMixer::soundSource);
        deliver();
        switch (how) {
        case How::timeLimit:
            completions[0](std::nullopt);
            // With a limit of 20 seconds, the set-up still waits 19.5 seconds after the report and
            // has failed at 20.5.
            clock.advance(TapMixerSetup::kVerifySeconds - 0.5);
            EXPECT_EQ(setup->phase(), Phase::settingUp);
            clock.advance(1);
            break;
        // A reported error takes effect inside the callback, so this case needs no delivery,
        // unlike the replaying one below.
        case How::thrown: completions[0](QStringLiteral("didNotQuit")); break;
        case How::replaying:
            readings.setReplayingMixer(TapMixer::soundSource);
            deliver();
            break;
        }
        EXPECT_EQ(setup->phase(), Phase::showing) << int(how);
        EXPECT_EQ(setup->failedMixer(), TapMixer::soundSource) << int(how);
        // A new set-up clears the failure.
        readings.setReplayingMixer(std::nullopt);
        // The press is accepted because the failure brought the phase back to showing. The old
        // failure is cleared at the start, before the new attempt has any result.
        setup->setUp(TapMixer::soundSource);
        EXPECT_FALSE(setup->failedMixer());
    }
}

TEST_F(TapMixerSetupFixture, SetUpOnlyStartsFromAShownRow)
{
    // No row is shown yet, so this press is ignored. The single start counted at the end covers
    // all three presses.
    setup->setUp(TapMixer::soundSource);
    EXPECT_EQ(setup->phase(), Phase::idle);
    showConflict(TapMixer::soundSource);
    setup->setUp(TapMixer::soundSource);
    setup->setUp(TapMixer::soundSource);
    EXPECT_EQ(started.size(), 1u) << "a second press during a set-up does nothing";
}

// A slow first set-up of one mixer must not fail a later set-up of another.
TEST_F(TapMixerSetupFixture, LateTimeLimitOfAnEarlierSetUpLeavesALaterOneAlone)
{
    showConflict(TapMixer::fineTune);
    setup->setUp(TapMixer::fineTune);
    // The readings confirm the first set-up while its callback is still outstanding, which leaves
    // a late report to arrive later.
    readings.setStatus(TapMixerStatus::chained({7}));
    deliver();
    ASSERT_EQ(setup->phase(), Phase::done);
    setup->doneBoxShown();
    clock.advance(TapMixerSetup::kDoneSeconds);
    setup->doneBoxHidden();
    ASSERT_EQ(setup->phase(), Phase::idle);

    showConflict(TapMixer::soundSource);
    setup->setUp(TapMixer::soundSource);
    ASSERT_EQ(setup->phase(), Phase::settingUp);
    // The first set-up returns only now; its 20 seconds pass while the second runs.
    completions[0](std::nullopt);
    // The second callback, completions[1], is never called. Its own limit therefore has not begun,
    // and the set-up keeps running even though 21 seconds have passed.
    clock.advance(TapMixerSetup::kVerifySeconds + 1);
    EXPECT_EQ(setup->phase(), Phase::settingUp);
    EXPECT_EQ(setup->mixer(), TapMixer::soundSource);
    EXPECT_FALSE(setup->failedMixer());
    // A late failure of the first one leaves the second running too.
    completions[0](QStringLiteral("couldNotWrite"));
    EXPECT_EQ(setup->phase(), Phase::settingUp);
    EXPECT_FALSE(setup->failedMixer());
}

// A late throw never turns a confirmed success into a failure.
TEST_F(TapMixerSetupFixture, LateThrowAfterConfirmedSuccessIsIgnored)
{
    showConflict(TapMixer::soundSource);
    setup->setUp(TapMixer::soundSource);
    readings.setStatus(TapMixerStatus::chained({8}));
    deliver();
    ASSERT_EQ(setup->phase(), Phase::done);
    // Done was reached through the readings before the callback came, so the phase is already
    // settled when the error arrives.
    completions[0](QStringLiteral("didNotQuit"));
    EXPECT_EQ(setup->phase(), Phase::done);
    EXPECT_FALSE(setup->failedMixer());
}

TEST_F(TapMixerSetupFixture, FineTunesSilentOutputLastsAtMostFiveMinutes)
{
    showConflict(TapMixer::fineTune);
    // Showing the fineTune row is enough to start the output; no button is pressed.
    EXPECT_EQ(silentStarts, 1);
    EXPECT_TRUE(setup->isSilentOutputPlaying());
    clock.advance(TapMixerSetup::kSilentOutputSeconds - 1);
    EXPECT_TRUE(setup->isSilentOutputPlaying());
    // The output ends one second past its limit, but the row stays, so its time limit is separate
    // from the phase.
    clock.advance(2);
    EXPECT_FALSE(setup->isSilentOutputPlaying());
    EXPECT_EQ(setup->phase(), Phase::showing);

    // A failed set-up with the row still shown starts it again.
    setup->setUp(TapMixer::fineTune);
    // No silent output plays while the set-up itself runs.
    EXPECT_FALSE(setup->isSilentOutputPlaying());
    // The failure leads back to the shown row, and that return starts a second output with a time
    // limit of its own.
    completions[0](QStringLiteral("unsupported"));
    EXPECT_EQ(setup->phase(), Phase::showing);
    EXPECT_EQ(silentStarts, 2);
    EXPECT_TRUE(setup->isSilentOutputPlaying());

    // Other mixers get none.
    setup->hide();
    showConflict(TapMixer::soundSource);
    EXPECT_EQ(silentStarts, 2);
}

TEST_F(TapMixerSetupFixture, SetUpGoesOnWhileThePageIsClosed)
{
    showConflict(TapMixer::soundSource);
    setup->setUp(TapMixer::soundSource);
    // During a set-up hide() leaves the phase alone. From the showing phase it would end in idle
    // or done.
    setup->hide(); // the page closes
    EXPECT_EQ(setup->phase(), Phase::settingUp);
    completions[0](std::nullopt);
    // The limit passes with no row on screen, so the failure leads to idle. It is kept all the
    // same, and the row can still report it when it is shown again.
    clock.advance(TapMixerSetup::kVerifySeconds + 1);
    EXPECT_EQ(setup->phase(), Phase::idle) << "no row on screen: nothing to return to";
    EXPECT_EQ(setup->failedMixer(), TapMixer::soundSource);
    showConflict(TapMixer::soundSource);
    EXPECT_EQ(setup->phase(), Phase::showing);
    EXPECT_EQ(setup->failedMixer(), TapMixer::soundSource);
}

} // namespace
} // namespace velm
