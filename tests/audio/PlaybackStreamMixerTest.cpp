// Mixing the separately recorded streams of other programs, and the
// conversion of the mix to 16 kHz.
#include "audio/PlaybackStreamMixer.h"
#include "ToneShare.h"
#include "audio/SystemAudioResampler.h"

#include <gtest/gtest.h>

#include <numbers>

namespace velm {
namespace {

// Collects all the mixer hands on. The mix stays 4 samples behind the leading stream until streams
// end. The callback keeps this object's address, so a fixture must not be copied or moved, and
// `heard` is declared first so that it outlives the mixer.
struct MixerFixture {
    std::vector<float> heard;
    PlaybackStreamMixer mixer{
        4, [this](const std::vector<float>& mix) { heard.insert(heard.end(), mix.begin(), mix.end()); }};
    // The vector is gone when the call returns, so samples still held back must be the mixer's own
    // copy.
    void add(uint32_t stream, std::vector<float> samples) { mixer.add(stream, samples.data(), samples.size()); }
};

TEST(PlaybackStreamMixerTest, OneStreamPassesInOrderBehindItsHoldAndIsFlushedAtItsEnd)
{
    MixerFixture fixture;
    fixture.add(7, {1, 2, 3});
    EXPECT_TRUE(fixture.heard.empty()) << "held behind the leading stream";
    // The stream now reaches 7; less the hold of 4, three samples may go out.
    fixture.add(7, {4, 5, 6, 7});
    EXPECT_EQ(fixture.heard, (std::vector<float>{1, 2, 3}));
    fixture.mixer.end(7);
    EXPECT_EQ(fixture.heard, (std::vector<float>{1, 2, 3, 4, 5, 6, 7}));
}

TEST(PlaybackStreamMixerTest, ShortFragmentsAreHandedOnInBlocksWholeAndInOrder)
{
    std::vector<std::vector<float>> mixes;
    // The last argument, 10, is the least number of samples worth handing on at once.
    PlaybackStreamMixer mixer(
        4, [&mixes](const std::vector<float>& mix) { mixes.push_back(mix); }, 10);
    // Numbering runs on across fragments, so a lost, repeated or swapped sample shows in the final
    // comparison.
    float next = 1;
    for (int fragment = 0; fragment < 20; ++fragment) {
        std::vector<float> samples(3);
        for (float& sample : samples)
            sample = next++;
        mixer.add(7, samples.data(), samples.size());
    }
    mixer.end(7);
    std::vector<float> heard;
    for (std::size_t i = 0; i < mixes.size(); ++i) {
        // The last mix is what end() flushes, and may be shorter.
        if (i + 1 < mixes.size()) {
            EXPECT_GE(mixes[i].size(), 10u) << "mix " << i;
        }
        heard.insert(heard.end(), mixes[i].begin(), mixes[i].end());
    }
    EXPECT_LE(mixes.size(), 7u);
    ASSERT_EQ(heard.size(), 60u);
    for (std::size_t i = 0; i < heard.size(); ++i)
        EXPECT_EQ(heard[i], float(i + 1));
}

TEST(PlaybackStreamMixerTest, StreamsInStepAreSummedFrameByFrame)
{
    MixerFixture fixture;
    // Fragments of the same clock, the second stream's a little later each time.
    fixture.add(1, {1, 1, 1});
    // Stream 2 brings as many samples as the leader has, so it starts at frame 0 and the first sum
    // is 1 + 10.
    fixture.add(2, {10, 20, 30});
    fixture.add(1, {1, 1, 1});
    fixture.add(2, {40, 50, 60});
    fixture.mixer.end(1);
    fixture.mixer.end(2);
    EXPECT_EQ(fixture.heard, (std::vector<float>{11, 21, 31, 41, 51, 61}));
}

TEST(PlaybackStreamMixerTest, StreamThatFellBehindRejoinsAtTheMixInsteadOfHoldingItUp)
{
    MixerFixture fixture;
    fixture.add(1, {1, 1});
    fixture.add(2, {1, 1});
    // Stream 2 pauses; stream 1 plays on and the mix follows it.
    fixture.add(1, {1, 1, 1, 1, 1, 1, 1, 1});
    // The leader is at 10, so the mix has passed to 6 without waiting for stream 2, which stopped
    // at 2.
    EXPECT_EQ(fixture.heard.size(), 6u);
    // Stream 2 plays again: its samples land where the mix is now, not in the past.
    fixture.add(2, {100});
    fixture.add(1, {1, 1});
    fixture.mixer.end(1);
    fixture.mixer.end(2);
    // The 100 meets the leader's 1 at index 6, the first frame not yet handed on when it came.
    const std::vector<float> expected{2, 2, 1, 1, 1, 1, 101, 1, 1, 1, 1, 1};
    EXPECT_EQ(fixture.heard, expected);
}

TEST(PlaybackStreamMixerTest, StreamAppearingLaterStartsAtTheLeadingStream)
{
    MixerFixture fixture;
    // Six of these ten go out at once; the four held back leave room for the newcomer at frames 8
    // and 9.
    fixture.add(1, std::vector<float>(10, 1));
    fixture.add(2, {5, 5});
    fixture.mixer.end(1);
    fixture.mixer.end(2);
    // Its two samples are the leading stream's last two moments.
    std::vector<float> expected(8, 1);
    expected.insert(expected.end(), {6, 6});
    EXPECT_EQ(fixture.heard, expected);
}

TEST(SystemAudioResamplerTest, ToneCutIntoBuffersComesOutAsOneCleanToneAt16kHz)
{
    // Covers an uneven ratio, an exact 3 to 1 and a rate that already matches.
    for (double rate : {44100.0, 48000.0, 16000.0}) {
        SCOPED_TRACE(rate);
        auto resampler = SystemAudioResampler::make(rate);
        ASSERT_TRUE(resampler);
        std::vector<float> output;
        const size_t chunk = size_t(rate / 100); // 10 ms buffers
        // Counts on across buffers to keep the sine's phase continuous; any seam heard is then the
        // resampler's.
        size_t frame = 0;
        for (int buffer = 0; buffer < 200; ++buffer) {
            std::vector<float> input(chunk);
            for (float& sample : input)
                sample = float(0.5 * std::sin(2.0 * std::numbers::pi * 1000.0 * double(frame++) / rate));
            const std::vector<float> converted = resampler->convert(input);
            output.insert(output.end(), converted.begin(), converted.end());
        }
        // Two seconds at 16 kHz, give or take 50 ms for what the filter holds back.
        EXPECT_NEAR(double(output.size()), 32000.0, 800.0);
        // Also guards the step back of 16000 samples below, and leaves at least half a second of
        // start-up out of the measurement.
        ASSERT_GT(output.size(), 24000u);
        // Past the filter's start-up, no seams between buffers: a pure tone.
        const std::vector<float> steady(output.end() - 16000, output.end());
        EXPECT_GT(test::toneShare(steady, 1000, 16000), 0.99);
    }
    EXPECT_FALSE(SystemAudioResampler::make(0));
    // NaN fails every ordered comparison, so a plain test for rates of zero or less would let it
    // through.
    EXPECT_FALSE(SystemAudioResampler::make(std::nan("")));
}

} // namespace
} // namespace velm
