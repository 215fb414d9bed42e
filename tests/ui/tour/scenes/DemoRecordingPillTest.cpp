/*
 * Drives the demo's recording pill on a hand-advanced clock and checks its clock text, width,
 * grow-in and level bars. A test makes a pill, sets its speaker, start time or speech, shows it
 * and then moves time. Advancing the clock alone is enough for the level steps, while width and
 * grow-in are followed with settle(), which also delivers display frames. The fixture's motion
 * preference is reached through a shared object, so it is put in place before a pill exists and
 * taken out again after the test.
 */
#include "ui/tour/scenes/DemoRecordingPill.h"

#include "platform/fake/ScriptedMotionPreference.h"
#include "ui/meetingtoasts/ManualClock.h"
#include "ui/motion/ReducedMotion.h"
#include "ui/tour/scenes/TourFrameClock.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace velm {
namespace {

/// One clock for everything: the scheduler's elapsed seconds are the frame
/// clock's time, and its wall clock the pill's.
struct PillFixture : ::testing::Test {
    test::ManualClock clock;
    TourFrameClock frames;
    ScriptedMotionPreference motion{true};

    void SetUp() override
    {
        ReducedMotion::shared().setSource(&motion);
        // Frame time runs at the scheduler's rate but from 1000 instead of 0, so the two agree on
        // durations and not on absolute values.
        frames.setTimeSource([this] { return 1000.0 + clock.elapsed(); });
    }
    // The shared object holds a pointer to a member of this fixture, which must be withdrawn
    // before the fixture is destroyed.
    void TearDown() override { ReducedMotion::shared().setSource(nullptr); }

    std::unique_ptr<DemoRecordingPill> makePill(bool animates = true)
    {
        // The pill gets references to the fixture's clocks, so a test has to drop its pill before
        // the fixture goes; a local unique_ptr does that.
        auto pill = std::make_unique<DemoRecordingPill>(frames, clock, [this] { return clock.now(); });
        pill->setAnimates(animates);
        return pill;
    }

    /// Runs the clock on in display frames until nothing moves.
    void settle(double seconds)
    {
        // Time moves before the frame is delivered, so a frame sees the new time. A call with 0.9
        // comes to about 54 frames.
        for (double t = 0; t < seconds; t += 1.0 / 60) {
            clock.advance(1.0 / 60);
            frames.deliverFrame();
        }
    }
};

TEST_F(PillFixture, StillPillShowsFixedBarsAndTwoThirtySixAtOnce)
{
    for (const bool reduced : {false, true}) {
        for (const int speaker : {0, 2}) {
            SCOPED_TRACE(testing::Message() << "reduced " << reduced << " speaker " << speaker);
            motion.setAnimationsEnabled(!reduced);
            // The two passes are still for different reasons: first the pill is told not to
            // animate while motion is allowed, then it may animate but motion is reduced. Either
            // one must be enough.
            auto pill = makePill(/*animates*/ reduced);
            pill->setSpeakerIndex(speaker);
            // 3700 seconds would read 1:01:40 on a running clock, so 2:36 shows that the start
            // time is ignored.
            pill->setStartedAt(clock.now().addSecs(-3700));
            pill->show();
            EXPECT_FALSE(pill->isMoving());
            EXPECT_EQ(pill->clockText(), QStringLiteral("2:36"));
            EXPECT_EQ(pill->currentWidth(), 90);
            EXPECT_EQ(pill->width(), 90);
            EXPECT_EQ(pill->waveformReveal(), 1);
            EXPECT_EQ(pill->timerReveal(), 1);
            const std::vector<int> shape{32, 42, 30, 18};
            const std::vector<int> silent(4, 0);
            EXPECT_EQ(pill->microphoneLevels(), speaker == 0 ? shape : silent);
            EXPECT_EQ(pill->systemLevels(), speaker == 0 ? silent : shape);
            clock.advance(3);
            EXPECT_EQ(pill->clockText(), QStringLiteral("2:36"));
            EXPECT_FALSE(frames.isRunning()); // nothing moves, nothing ticks
        }
    }
}

TEST_F(PillFixture, WidthFollowsTheClocksText)
{
    struct Case {
        int secondsAgo;
        const char* text;
        qreal width;
    };
    // The cases sit on the borders where the text gets longer: 599 seconds is the last
    // four-character time, 3599 the last without hours. A start 30 seconds in the future reads
    // 0:00 and not a negative time.
    for (const Case& c :
         {Case{599, "9:59", 90}, Case{3599, "59:59", 98}, Case{3600, "1:00:00", 111}, Case{-30, "0:00", 90}}) {
        SCOPED_TRACE(c.text);
        auto pill = makePill();
        pill->setStartedAt(clock.now().addSecs(-c.secondsAgo));
        pill->show();
        EXPECT_EQ(pill->clockText(), QString::fromLatin1(c.text));
        EXPECT_EQ(pill->targetWidth(), c.width);
        settle(1.5);
    }
    // Moving and not started: 0:00 while moving.
    auto pill = makePill();
    pill->show();
    EXPECT_EQ(pill->clockText(), QStringLiteral("0:00"));
}

TEST_F(PillFixture, ClockTicksEverySecondAndTheWidthSpringsAlong)
{
    auto pill = makePill();
    pill->setStartedAt(clock.now().addSecs(-3599));
    pill->show();
    settle(0.9);
    EXPECT_EQ(pill->clockText(), QStringLiteral("59:59"));
    EXPECT_EQ(pill->currentWidth(), 98);
    // About 1.05 seconds have passed now, so the spring has had only some three frames since the
    // tick and must be caught between the two widths.
    settle(0.15); // the clock's tick at one second
    EXPECT_EQ(pill->clockText(), QStringLiteral("1:00:00"));
    EXPECT_EQ(pill->targetWidth(), 111);
    EXPECT_GT(pill->currentWidth(), 98); // on its way
    EXPECT_LT(pill->currentWidth(), 111);
    EXPECT_TRUE(frames.isRunning());
    settle(1.5);
    EXPECT_EQ(pill->currentWidth(), 111);
    EXPECT_EQ(pill->width(), 111);
    EXPECT_FALSE(frames.isRunning()); // settled: the frame clock is let go
}

TEST_F(PillFixture, BarsThenClockGrowInWhenMoving)
{
    auto pill = makePill();
    pill->show();
    EXPECT_EQ(pill->waveformReveal(), 0);
    EXPECT_TRUE(frames.isRunning());
    settle(0.12);
    EXPECT_GT(pill->waveformReveal(), 0);
    EXPECT_EQ(pill->timerReveal(), 0); // the clock comes slightly later
    // At about 0.32 seconds both parts are under way, with the bars still ahead of the clock.
    settle(0.2);
    EXPECT_GT(pill->waveformReveal(), pill->timerReveal());
    EXPECT_GT(pill->timerReveal(), 0);
    settle(2);
    EXPECT_EQ(pill->waveformReveal(), 1);
    EXPECT_EQ(pill->timerReveal(), 1);
    EXPECT_DOUBLE_EQ(DemoRecordingPill::revealScale(0), 0.6);
}

TEST_F(PillFixture, LevelsFollowTheScriptOnTheSpeakersChannel)
{
    auto pill = makePill();
    pill->setSpeaking(true);
    pill->show(); // the first step, at once
    std::vector<int> microphone{pill->microphoneLevels().front()};
    for (int i = 0; i < 3; ++i) {
        clock.advance(DemoRecordingPill::kLevelInterval);
        // The front bar is the newest: (0 + 32) / 2 = 16, (16 + 44) / 2 = 30, (30 + 38) / 2 = 34,
        // then down towards 17, which gives 26.
        microphone.push_back(pill->microphoneLevels().front());
    }
    // Half way towards 32, 44, 38, 17 from silence.
    EXPECT_EQ(microphone, (std::vector<int>{16, 30, 34, 26}));
    EXPECT_EQ(pill->systemLevels(), std::vector<int>(4, 0));
    // The first step and three more fill the four bars, newest first, so the history reads
    // backwards here.
    EXPECT_EQ(pill->microphoneLevels(), (std::vector<int>{26, 34, 30, 16}));

    // Another speaker: the script goes on at the same place, now on the
    // system channel, while the microphone decays.
    pill->setSpeakerIndex(1);
    clock.advance(DemoRecordingPill::kLevelInterval);
    EXPECT_EQ(pill->systemLevels().front(), 4);      // half way to the script's 8
    EXPECT_EQ(pill->microphoneLevels().front(), 14); // 26 pulled 45 % to 0
}

TEST_F(PillFixture, SilenceDecaysTheLevelsAndStaysAtOne)
{
    auto pill = makePill();
    pill->setSpeaking(true);
    // Showing takes the first step at once, so the 14 intervals below end on the 15th value.
    pill->show();
    // Run the script through its peak of 47 (the 15th value), then fall silent.
    for (int i = 0; i < 14; ++i)
        clock.advance(DemoRecordingPill::kLevelInterval);
    const int newest = pill->microphoneLevels().front();
    ASSERT_EQ(newest, 37); // half way up to 47 from 27
    pill->setSpeaking(false);
    std::vector<int> decay{newest};
    for (int i = 0; i < 8; ++i) {
        clock.advance(DemoRecordingPill::kLevelInterval);
        decay.push_back(pill->microphoneLevels().front());
    }
    for (size_t i = 1; i < decay.size(); ++i)
        EXPECT_EQ(decay[i], int(std::round(decay[i - 1] * 0.55))) << i;
    // From 37 the values run 20, 11, 6, 3, 2, 1, 1, 1. One stays one because 0.55 rounds back up
    // to it.
    EXPECT_EQ(decay.back(), 1);
}

TEST_F(PillFixture, HiddenPillStopsTicking)
{
    auto pill = makePill();
    pill->setSpeaking(true);
    pill->show();
    clock.advance(0.35);
    const std::vector<int> before = pill->microphoneLevels();
    pill->hide();
    EXPECT_FALSE(frames.isRunning());
    // A level step taken while hidden would shift the bars away from the copy made before hiding.
    clock.advance(1);
    EXPECT_EQ(pill->microphoneLevels(), before);
}

} // namespace
} // namespace velm
