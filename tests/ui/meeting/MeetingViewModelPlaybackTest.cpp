/*
 * Drives playback in the meeting model with manual time, so no test waits for real sound. A model
 * is given a prepared length but no player, commands go in through model.playback(), and the
 * results are read back from the model. Without a player the model counts the position itself; one
 * test installs callbacks, and the position then follows what they report. Time moves through
 * advance(), so an expectation placed before it sees the immediate effect of a command.
 */
#include "MeetingViewModelFixture.h"

#include "ui/meeting/MeetingPlaybackPosition.h"

#include <cmath>
#include <limits>

namespace velm::test {
namespace {

class MeetingViewModelPlaybackTest : public MeetingViewModelFixture {
protected:
    // The duration is the end to which scrubs, seeks and samples are cut, so the clamping tests
    // pass a short one of their own.
    MeetingViewModel& playableModel(double duration = 60)
    {
        auto& model = reviewModel();
        model.playback().applyPreparedAudio(duration, {});
        return model;
    }
    static double playhead(const MeetingViewModel& model) { return model.playbackPosition().playhead(); }
};

TEST_F(MeetingViewModelPlaybackTest, TheClockAtDoubleSpeedCoversThreeSecondsInOneAndAHalf)
{
    auto& model = playableModel();
    model.playback().scrub(10);
    model.playback().cycleSpeed();
    model.playback().cycleSpeed();
    ASSERT_EQ(model.speed(), PlaybackSpeed::x2);
    model.playback().startPlayback();
    // The 45 ticks make up 1.5 s, 1/30 s a tick. At double speed that adds 3 s to the starting 10
    // s, hence 13.
    for (int i = 0; i < 45; ++i)
        advance(MeetingViewModel::kPlaybackInterval);
    EXPECT_NEAR(playhead(model), 13, 1e-6);

    // A speed step while playing keeps the time already played at the old speed.
    model.playback().cycleSpeed(); // back to 1x
    advance(1);
    EXPECT_NEAR(playhead(model), 14, 1e-6);
}

TEST_F(MeetingViewModelPlaybackTest, PositionsAreClampedAndASeekPastTheEndPauses)
{
    auto& model = playableModel(20);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double requested;
        double expected;
    };
    // The order of the cases matters: NaN must leave the position alone, and 7.5 is what the case
    // before it set.
    for (const auto& c : {Case{-4, 0}, Case{35, 20}, Case{7.5, 7.5}, Case{nan, 7.5}}) {
        model.playback().scrub(c.requested);
        EXPECT_DOUBLE_EQ(playhead(model), c.expected) << c.requested;
    }
    double seekedTo = -1;
    model.playback().liveSeek = [&](double seconds) { seekedTo = seconds; };
    model.playback().startPlayback();
    // 12 s lies inside the 20 s, so playback goes on, the player is told and the pulse rises to 1.
    // The NaN seek that follows must leave both the playing state and the pulse as they are.
    model.playback().commitSeek(12);
    EXPECT_DOUBLE_EQ(seekedTo, 12);
    EXPECT_EQ(model.seekPulse(), 1);
    model.playback().commitSeek(nan);
    EXPECT_TRUE(model.isPlaying()) << "a position that is no number is ignored";
    EXPECT_EQ(model.seekPulse(), 1);
    model.playback().commitSeek(25);
    EXPECT_FALSE(model.isPlaying());
    EXPECT_DOUBLE_EQ(playhead(model), 20);

    // Play at the end starts again from the beginning; the clock stops at the end.
    model.playback().startPlayback();
    EXPECT_DOUBLE_EQ(playhead(model), 0);
    // 21 s outlast the 20 s of audio, so the clock has to stop by itself and rest on 20, not 21.
    advance(21);
    EXPECT_FALSE(model.isPlaying());
    EXPECT_DOUBLE_EQ(playhead(model), 20);
}

TEST_F(MeetingViewModelPlaybackTest, AnInstalledPlayerReplacesTheClockAndItsStopPausesTheModel)
{
    auto& model = playableModel(30);
    MeetingViewModel::PlayerState player{4, true};
    model.playback().livePlay = [&](double seconds) { player = {seconds, true}; };
    model.playback().livePlaybackState = [&] { return player; };
    model.playback().startPlayback();
    // One tick of the model's own clock would give about 0.03 s, so reading 9 shows that the
    // position came from livePlaybackState.
    player.position = 9;
    advance(MeetingViewModel::kPlaybackInterval);
    EXPECT_DOUBLE_EQ(playhead(model), 9);
    player = {30, false};
    advance(MeetingViewModel::kPlaybackInterval);
    EXPECT_FALSE(model.isPlaying());
}

TEST_F(MeetingViewModelPlaybackTest, PreparationWithoutAPlayerMarksPlaybackUnavailable)
{
    auto& model = playableModel();
    model.playback().beginPreparingPlayback();
    // No livePlay is installed here. The request stands while preparation runs and is taken back
    // once it finishes without a player.
    model.playback().startPlayback();
    EXPECT_TRUE(model.isPlaying()) << "play may be asked for while the audio is prepared";
    model.playback().finishPreparingPlayback();
    EXPECT_TRUE(model.playbackUnavailable());
    EXPECT_FALSE(model.isPlaying());
    model.playback().startPlayback();
    EXPECT_FALSE(model.isPlaying());
}

TEST_F(MeetingViewModelPlaybackTest, SpeakerSamplesIgnoreBadBoundsAndEndAtTheirRange)
{
    auto& model = playableModel(20);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // In order: a start that is no number, an endless end, a start before zero, an empty range, a
    // reversed one, and a start at the very end of the 20 s.
    const std::pair<double, double> rejected[] = {{nan, 3}, {1, inf}, {-1, 3}, {5, 5}, {6, 2}, {20, 25}};
    for (const auto& [start, end] : rejected) {
        model.playback().playSpeakerSample(start, end);
        EXPECT_FALSE(model.speakerSampleRange().has_value()) << start << " " << end;
    }
    model.playback().startPlayback();
    // The end is cut from 30 to the 20 s of audio, whereas a start out of range rejects the whole
    // request.
    model.playback().playSpeakerSample(18, 30);
    EXPECT_FALSE(model.isPlaying()) << "a sample and the main playback never run together";
    ASSERT_TRUE(model.speakerSampleRange().has_value());
    EXPECT_EQ(*model.speakerSampleRange(), (MeetingSampleRange{18, 20}));
    advance(1);
    EXPECT_NEAR(*model.samplePlayhead(), 19, 1e-6);
    // 19 + 1.1 = 20.1 s, just past the end of the range, so the sample clears itself.
    advance(1.1);
    EXPECT_FALSE(model.speakerSampleRange().has_value());

    model.playback().playSpeakerSample(2, 4);
    model.playback().playSpeakerSample(2, 4);
    EXPECT_FALSE(model.speakerSampleRange().has_value()) << "the same request again ends the sample";
}

TEST_F(MeetingViewModelPlaybackTest, ATapOnThePlayingBlockPausesAndOnAnotherSeeksThere)
{
    auto& model = playableModel();
    const auto blocks = model.session().segments;
    ASSERT_GE(blocks.size(), 2u);
    // A block begins exactly at its start time: half a second before the first block there is no
    // match, while the start of the second already belongs to the second.
    EXPECT_FALSE(model.playback().segmentID(blocks.front().start - 0.5).has_value());
    EXPECT_EQ(model.playback().segmentID(blocks[1].start), blocks[1].id);
    model.playback().playSegment(blocks[1]);
    EXPECT_TRUE(model.isPlaying());
    EXPECT_DOUBLE_EQ(playhead(model), blocks[1].start);
    model.playback().playSegment(blocks[1]);
    EXPECT_FALSE(model.isPlaying());
}

} // namespace
} // namespace velm::test
