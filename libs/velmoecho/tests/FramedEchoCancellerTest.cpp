/*
 * Runs the canceller on a scripted engine that halves the capture, so each output sample shows
 * whether it was processed, passed through or is leading silence. Harness feeds blocks of any
 * length through run(), the canceller cuts them into frames of rate / 100 samples, and
 * ScriptedProcessor records what reaches it, which the tests compare with what went in. The inputs
 * are mostly ramps of small whole numbers; these and their halves are exact in float, so plain
 * equality is enough. The last test stands apart and pins the filter count derived from a delay
 * hint.
 */
#include "FramedEchoCanceller.h"
#include "DelayHint.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

using namespace velmoecho;

namespace {

// Halves the capture so processed samples are told apart from passed-through
// ones, remembers what reached it, and fails on the frames it is told to.
struct ScriptedProcessor final : EchoFrameProcessor {
    std::size_t frameSize;
    std::set<std::size_t> failingFrames;
    std::vector<float> renderSeen;
    std::vector<float> captureSeen;
    std::size_t framesProcessed = 0;
    int reinitialisations = 0;

    explicit ScriptedProcessor(std::size_t size) : frameSize(size) {}

    void analyzeRender(float* frame) override
    {
        // Recorded before the write below, so renderSeen holds the samples as they arrived and not
        // the 99.
        renderSeen.insert(renderSeen.end(), frame, frame + frameSize);
        frame[0] = 99.0f; // the engine may write into its copy
    }
    bool processCapture(const float* capture, float* output) override
    {
        captureSeen.insert(captureSeen.end(), capture, capture + frameSize);
        // Frames are numbered from zero and a failing frame advances the count too, so {1} fails
        // the second frame alone.
        const bool fails = failingFrames.count(framesProcessed++) > 0;
        // A failing frame still fills the output with -7, a value absent from the inputs, so a
        // canceller that handed out a failed result would be caught.
        for (std::size_t i = 0; i < frameSize; ++i)
            output[i] = fails ? -7.0f : capture[i] * 0.5f;
        return !fails;
    }
    void reinitialise() override { ++reinitialisations; }
};

struct Harness {
    // Not owned: the canceller's unique_ptr deletes it. It must stay declared before the
    // canceller, because members are initialised in declaration order and the canceller's
    // initialiser reads this pointer.
    ScriptedProcessor* processor;
    FramedEchoCanceller canceller;

    // The engine gets frames of a hundredth of a second, for example 160 samples at 16000 Hz, the
    // same size the canceller is expected to report.
    explicit Harness(int rate)
        : processor(new ScriptedProcessor(std::size_t(rate / 100))),
          canceller(rate, std::unique_ptr<EchoFrameProcessor>(processor))
    {
    }

    std::vector<float> run(const std::vector<float>& render, const std::vector<float>& capture)
    {
        // Filled with -1 so that a sample the canceller never writes differs from the zeros it
        // must write as leading silence.
        std::vector<float> output(capture.size(), -1.0f);
        canceller.process(render.data(), capture.data(), output.data(), capture.size());
        return output;
    }
};

// Gives neighbouring samples different values, so a dropped, repeated or shifted sample fails the
// comparison.
std::vector<float> ramp(std::size_t count, float start)
{
    std::vector<float> values(count);
    for (std::size_t i = 0; i < count; ++i)
        values[i] = start + float(i);
    return values;
}

} // namespace

TEST(FramedEchoCanceller, SupportsTheFourRatesWithTheirFrameSizes)
{
    struct Case {
        int rate;
        bool supported;
    };
    for (const Case& c : {Case{8000, true}, Case{16000, true}, Case{32000, true}, Case{48000, true}, Case{44100, false},
                          Case{22050, false}, Case{0, false}, Case{-16000, false}})
        EXPECT_EQ(FramedEchoCanceller::isSupportedRate(c.rate), c.supported) << c.rate;
    for (int rate : {8000, 16000, 32000, 48000})
        EXPECT_EQ(Harness(rate).canceller.frameSize(), std::size_t(rate / 100));
}

TEST(FramedEchoCanceller, HundredSampleCallsComeOutOneFrameLate)
{
    // A frame is 160 samples here, so the first call of 100 fills none and the engine must not run
    // yet.
    Harness harness(16000);
    const std::vector<float> first = harness.run(std::vector<float>(100, 0.0f), ramp(100, 1.0f));
    EXPECT_EQ(first, std::vector<float>(100, 0.0f));
    EXPECT_EQ(harness.processor->framesProcessed, 0u);

    // With 200 samples in, one frame is complete and 40 wait. This call covers output positions
    // 100 to 199: 60 zeros finish the 160 of leading silence, then the first 40 processed samples
    // follow.
    const std::vector<float> second = harness.run(std::vector<float>(100, 0.0f), ramp(100, 101.0f));
    ASSERT_EQ(harness.processor->framesProcessed, 1u);
    for (std::size_t i = 0; i < 60; ++i)
        EXPECT_EQ(second[i], 0.0f) << i;
    for (std::size_t i = 0; i < 40; ++i)
        EXPECT_EQ(second[60 + i], 0.5f * float(i + 1)) << i;

    // The remaining 40 samples of the first frame follow in the third call.
    const std::vector<float> third = harness.run(std::vector<float>(100, 0.0f), ramp(100, 201.0f));
    for (std::size_t i = 0; i < 40; ++i)
        EXPECT_EQ(third[i], 0.5f * float(41 + i)) << i;
}

TEST(FramedEchoCanceller, LatencyIsOneFrameWhateverTheChunking)
{
    // Covers single samples, a size that does not divide the frame, exactly one frame, one sample
    // more, and several frames in one call (1000 is six frames and 40 samples).
    for (std::size_t chunk : {std::size_t(1), std::size_t(37), std::size_t(160), std::size_t(161), std::size_t(1000)}) {
        Harness harness(16000);
        const std::vector<float> capture = ramp(4000, 1.0f);
        std::vector<float> output;
        for (std::size_t begin = 0; begin < capture.size(); begin += chunk) {
            // The last piece may be shorter: with chunks of 37, 108 pieces take 3996 samples and 4
            // remain.
            const std::size_t count = std::min(chunk, capture.size() - begin);
            std::vector<float> piece(capture.begin() + std::ptrdiff_t(begin),
                                     capture.begin() + std::ptrdiff_t(begin + count));
            const std::vector<float> out = harness.run(std::vector<float>(count, 0.0f), piece);
            output.insert(output.end(), out.begin(), out.end());
        }
        ASSERT_EQ(output.size(), capture.size());
        for (std::size_t i = 0; i < output.size(); ++i)
            ASSERT_EQ(output[i], i < 160 ? 0.0f : 0.5f * capture[i - 160]) << "chunk " << chunk << " sample " << i;
    }
}

TEST(FramedEchoCanceller, RenderReachesTheEngineWholeAcrossUnevenCalls)
{
    Harness harness(8000);
    const std::vector<float> render = ramp(240, 1000.0f);
    const std::vector<float> capture = ramp(240, 0.0f);
    // The calls end at 50, 150 and 240 while frames of 80 end at 80, 160 and 240, so the first two
    // frames are each put together from two calls. The total is exactly three frames, so nothing
    // stays pending and the recorded vectors can be compared whole.
    for (auto [begin, count] : {std::pair{0, 50}, std::pair{50, 100}, std::pair{150, 90}}) {
        std::vector<float> out(static_cast<std::size_t>(count));
        harness.canceller.process(render.data() + begin, capture.data() + begin, out.data(), std::size_t(count));
    }
    EXPECT_EQ(harness.processor->renderSeen, render);
    EXPECT_EQ(harness.processor->captureSeen, capture);
}

TEST(FramedEchoCanceller, AFrameTheEngineFailsPassesThroughUnprocessed)
{
    Harness harness(8000);
    // Frame 1 is capture samples 80 to 159; one frame of delay puts it at output positions 160 to
    // 239.
    harness.processor->failingFrames = {1};
    const std::vector<float> capture = ramp(320, 1.0f);
    const std::vector<float> output = harness.run(std::vector<float>(320, 0.0f), capture);
    for (std::size_t i = 80; i < 160; ++i)
        EXPECT_EQ(output[i], 0.5f * capture[i - 80]) << i;
    for (std::size_t i = 160; i < 240; ++i)
        EXPECT_EQ(output[i], capture[i - 80]) << i; // frame 1, unprocessed and one frame late
    for (std::size_t i = 240; i < 320; ++i)
        EXPECT_EQ(output[i], 0.5f * capture[i - 80]) << i;
}

TEST(FramedEchoCanceller, NonFiniteSamplesReachTheEngineAsZero)
{
    // The input is exactly one 80-sample frame, so the engine sees all of it within a single call.
    Harness harness(8000);
    std::vector<float> render(80, 0.25f);
    std::vector<float> capture(80, 0.5f);
    render[3] = std::numeric_limits<float>::quiet_NaN();
    render[4] = std::numeric_limits<float>::infinity();
    capture[5] = -std::numeric_limits<float>::infinity();
    capture[6] = std::numeric_limits<float>::quiet_NaN();
    harness.run(render, capture);
    // Stops the test here if the frame did not arrive, since the indexing below would otherwise
    // read outside the vector.
    ASSERT_EQ(harness.processor->renderSeen.size(), 80u);
    for (float sample : harness.processor->renderSeen)
        EXPECT_TRUE(std::isfinite(sample));
    EXPECT_EQ(harness.processor->renderSeen[3], 0.0f);
    EXPECT_EQ(harness.processor->renderSeen[4], 0.0f);
    EXPECT_EQ(harness.processor->captureSeen[5], 0.0f);
    EXPECT_EQ(harness.processor->captureSeen[6], 0.0f);
}

TEST(FramedEchoCanceller, ResetDropsPendingAudioAndStartsWithOneFrameOfZeros)
{
    Harness harness(8000);
    harness.run(std::vector<float>(130, 0.0f), ramp(130, 1.0f)); // 50 samples pending
    harness.canceller.reset();
    // The count starts at zero, so this also requires that construction and the earlier run did
    // not reinitialise the engine.
    EXPECT_EQ(harness.processor->reinitialisations, 1);
    // If the 50 old samples survived, the next frame would fill after only 30 new ones, and values
    // from 81 to 130 would show among the 1000s.
    const std::vector<float> output = harness.run(std::vector<float>(160, 0.0f), ramp(160, 1000.0f));
    for (std::size_t i = 0; i < 80; ++i)
        EXPECT_EQ(output[i], 0.0f) << i;
    for (std::size_t i = 80; i < 160; ++i)
        EXPECT_EQ(output[i], 0.5f * float(1000 + i - 80)) << i; // nothing from before the reset
}

TEST(FramedEchoCanceller, ZeroCountChangesNothing)
{
    Harness harness(8000);
    // Null pointers are passed on purpose: with a count of zero none of them may be read or
    // written.
    harness.canceller.process(nullptr, nullptr, nullptr, 0);
    const std::vector<float> output = harness.run(std::vector<float>(80, 0.0f), ramp(80, 1.0f));
    EXPECT_EQ(output, std::vector<float>(80, 0.0f));
    EXPECT_EQ(harness.processor->framesProcessed, 1u);
}

TEST(DelayHint, FilterCountFollowsTheHint)
{
    struct Case {
        int32_t hintMs;
        uint32_t filters;
    };
    // 611 and 612, like 707 and 708, lie on either side of a step: 96 ms more adds one filter. By
    // the same step 1500 is past 612 + 9 * 96 = 1476, which gives 6 + 9 = 15. Small, zero and
    // negative hints stay at 5.
    for (const Case& c : {Case{1500, 15}, Case{612, 6}, Case{611, 5}, Case{500, 5}, Case{128, 5}, Case{0, 5},
                          Case{-40, 5}, Case{708, 7}, Case{707, 6}})
        EXPECT_EQ(delayEstimationFilterCount(c.hintMs), c.filters) << c.hintMs;
}
