// The meeting audio clock and the live transcription route: small values
// with the controller's uses as cases.
#include "meeting/MeetingAudioClock.h"
#include "meeting/MeetingTranscriptionRoute.h"

#include <gtest/gtest.h>

#include <limits>

namespace velm {
namespace {

// Fixes how the meeting clock converts between samples and wall-clock time, and which
// transcription route a voice model id selects. An epoch is a stretch of recording without a
// pause: beginEpochIfNeeded opens it, advance moves its end, and sampleIndex and wallClockRanges
// convert in the two directions. After a pause nextEpochSample has to be set, or the next buffer
// opens no new epoch. The clock runs at 16000 samples a second unless a test changes the rate.
constexpr double kT = 1.8e9; // a wall-clock moment in 2027

TEST(MeetingAudioClockTest, FirstBufferBeginsTheEpochAtItsFirstSample)
{
    MeetingAudioClock clock;
    clock.beginEpochIfNeeded(1600, kT);
    ASSERT_EQ(clock.epochs.size(), 1u);
    EXPECT_EQ(clock.epochs[0].firstSample, 0);
    EXPECT_EQ(clock.epochs[0].endSample, 0);
    // The time passed in is the end of the buffer, so the epoch starts 1600 / 16000 = 0.1 s
    // earlier.
    EXPECT_NEAR(clock.epochs[0].startedAt, kT - 0.1, 1e-6);
    EXPECT_FALSE(clock.nextEpochSample);
    clock.beginEpochIfNeeded(1600, kT + 1);
    EXPECT_EQ(clock.epochs.size(), 1u) << "a second buffer begins nothing";

    MeetingAudioClock empty;
    empty.beginEpochIfNeeded(0, kT);
    EXPECT_TRUE(empty.epochs.empty()) << "an empty buffer begins nothing";
    EXPECT_EQ(empty.sampleIndex(kT), std::nullopt);
}

TEST(MeetingAudioClockTest, SampleIndexRoundsHalvesAwayAndNeverFallsBeforeTheEpoch)
{
    MeetingAudioClock clock;
    // Lets even the first epoch start at a sample other than zero, so the results below must
    // include that offset.
    clock.nextEpochSample = 32000;
    clock.beginEpochIfNeeded(1, kT + 1.0 / 16000);
    // Read back instead of using kT, because a double of this size cannot hold the sum exactly.
    const double start = clock.epochs[0].startedAt;
    EXPECT_EQ(clock.sampleIndex(start + 16000.6 / 16000), 32000 + 16001);
    EXPECT_EQ(clock.sampleIndex(start + 16000.4 / 16000), 32000 + 16000);
    // Halves, where the arithmetic is exact: away from zero.
    MeetingAudioClock slow;
    // At two samples a second the epoch starts at 1001 - 2/2 = 1000. An offset of 0.75 s is then
    // 1.5 samples and gives 2, and 0.25 s is 0.5 and gives 1, where rounding to even would give 0.
    slow.sampleRate = 2;
    slow.beginEpochIfNeeded(2, 1001.0);
    EXPECT_EQ(slow.sampleIndex(1000.75), 2);
    EXPECT_EQ(slow.sampleIndex(1000.25), 1) << "an offset of 0.5 rounds up to 1";
    EXPECT_EQ(clock.sampleIndex(start - 5), 32000);
    EXPECT_EQ(clock.sampleIndex(start + 100), 32000 + 1600000) << "not limited by the epoch's end";
}

TEST(MeetingAudioClockTest, AdvanceOnlyGrowsTheNewestEpoch)
{
    MeetingAudioClock clock;
    // Without an epoch there is nothing to extend, and none is created.
    clock.advance(100);
    EXPECT_TRUE(clock.epochs.empty());
    clock.beginEpochIfNeeded(160, kT);
    clock.advance(480000);
    // The argument is a position, not an amount to add, so a smaller one changes nothing.
    clock.advance(1000);
    EXPECT_EQ(clock.epochs[0].endSample, 480000);
}

TEST(MeetingAudioClockTest, WallClockRangesSplitAtAPause)
{
    MeetingAudioClock clock;
    clock.beginEpochIfNeeded(1600, kT + 0.1);
    clock.advance(480000); // 30 s recorded, then a pause
    // Recording goes on at sample 480000, although 70 s of wall-clock time pass before the next
    // buffer's first sample.
    clock.nextEpochSample = 480000;
    clock.beginEpochIfNeeded(1600, kT + 100.1);
    clock.advance(960000);
    ASSERT_EQ(clock.epochs.size(), 2u);
    EXPECT_EQ(clock.epochs[1].firstSample, 480000);
    // The arguments are seconds of recorded audio. Second 29 to 30 lies in the first epoch; 30 to
    // 31 falls in the second, which started at kT + 100.
    const auto ranges = clock.wallClockRanges(29, 31);
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_NEAR(ranges[0].start, kT + 29, 1e-4);
    EXPECT_NEAR(ranges[0].end, kT + 30, 1e-4);
    EXPECT_NEAR(ranges[1].start, kT + 100, 1e-4);
    EXPECT_NEAR(ranges[1].end, kT + 101, 1e-4);
    // Empty, reversed, infinite and NaN spans give no ranges.
    EXPECT_TRUE(clock.wallClockRanges(10, 10).empty());
    EXPECT_TRUE(clock.wallClockRanges(12, 10).empty());
    EXPECT_TRUE(clock.wallClockRanges(0, std::numeric_limits<float>::infinity()).empty());
    EXPECT_TRUE(clock.wallClockRanges(std::numeric_limits<float>::quiet_NaN(), 3).empty());
}

// Ids are compared exactly: other letter case or a trailing space falls back to the chunked route,
// as do unknown and empty ids.
TEST(MeetingTranscriptionRouteTest, ChoosesTheRouteByTheExactId)
{
    const std::vector<std::pair<QString, MeetingTranscriptionRoute>> cases = {
        {"vl-elevenlabs-scribe", MeetingTranscriptionRoute::elevenLabsRealtime},
        {"vl-deepgram-nova-2", MeetingTranscriptionRoute::deepgramRealtime},
        {"vl-deepgram-nova-2-medical", MeetingTranscriptionRoute::deepgramRealtime},
        {"vl-deepgram-nova-3", MeetingTranscriptionRoute::deepgramRealtime},
        {"nvidia_parakeet-v2_476MB", MeetingTranscriptionRoute::nvidiaRealtime},
        {"nvidia_parakeet-v3_494MB", MeetingTranscriptionRoute::nvidiaRealtime},
        {"nvidia_parakeet-ja_483MB", MeetingTranscriptionRoute::nvidiaRealtime},
        {"cohere-transcribe-q4", MeetingTranscriptionRoute::cohereStreaming},
        {"COHERE-TRANSCRIBE-Q4", MeetingTranscriptionRoute::chunked},
        {"vl-deepgram-nova-3 ", MeetingTranscriptionRoute::chunked},
        {"kv-4", MeetingTranscriptionRoute::chunked},
        {"", MeetingTranscriptionRoute::chunked},
    };
    for (const auto& [id, route] : cases)
        EXPECT_EQ(routeForVoiceModel(id), route) << id.toStdString();
}

TEST(MeetingTranscriptionRouteTest, NamesTheDeepgramModel)
{
    EXPECT_EQ(deepgramModelName("vl-deepgram-nova-2"), "nova-2");
    EXPECT_EQ(deepgramModelName("vl-deepgram-nova-2-medical"), "nova-2-medical");
    EXPECT_EQ(deepgramModelName("vl-deepgram-nova-3"), "nova-3");
    // An id without the Deepgram prefix gives nova-2 as the default.
    EXPECT_EQ(deepgramModelName("whisper-large"), "nova-2");
}

} // namespace
} // namespace velm
