/*
 * Checks the canceller from outside, through both its C++ class and its C functions, on generated
 * tones and noise that need no other programs. The tests share no canceller. Several of them rest
 * on the same framing rule: input is queued into 10 ms frames, so output starts with one frame of
 * silence, and its length follows the shorter input. Others hold the state to account, by
 * comparing a reset canceller with a fresh one and by feeding it broken samples before good ones.
 */
#include "velmoecho/EchoCanceller.h"
#include "velmoecho/echo_canceller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

using velmoecho::EchoCanceller;

namespace {

// The phase starts at zero and nothing is random, so equal arguments give identical samples and
// outputs can be compared exactly.
std::vector<float> tone(std::size_t count, double frequency, double amplitude, int rate)
{
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = float(amplitude * std::sin(2.0 * std::numbers::pi * frequency * double(i) / rate));
    return samples;
}

// An empty span gives 0, because the divisor is kept at 1 or more.
double rms(std::span<const float> samples)
{
    double sum = 0.0;
    for (float sample : samples)
        sum += double(sample) * sample;
    return std::sqrt(sum / double(std::max<std::size_t>(1, samples.size())));
}

} // namespace

TEST(EchoCanceller, MadeOnlyForTheSupportedRates)
{
    struct Case {
        int32_t rate;
        uint32_t frameSize; // 0: no canceller
    };
    // A whole number of samples in 10 ms is not enough to be accepted: 44100 / 100 is 441, yet
    // that rate must be refused, as must zero and a negative rate.
    for (const Case& c : {Case{8000, 80}, Case{16000, 160}, Case{32000, 320}, Case{48000, 480}, Case{44100, 0},
                          Case{22050, 0}, Case{0, 0}, Case{-8000, 0}}) {
        const auto canceller = EchoCanceller::create(c.rate, 0);
        if (c.frameSize == 0) {
            EXPECT_EQ(canceller, nullptr) << c.rate;
        } else {
            // This has to be an assertion that stops the test, since the next line dereferences
            // the pointer.
            ASSERT_NE(canceller, nullptr) << c.rate;
            EXPECT_EQ(canceller->frameSize(), c.frameSize);
        }
    }
    // An odd hint must never prevent creation. 611 and 1500 lie beyond the 500 ms that one backend
    // can report as a stream delay, and -5 lies below zero.
    for (int32_t hint : {-5, 0, 611, 1500})
        EXPECT_NE(EchoCanceller::create(16000, hint), nullptr) << hint;
}

TEST(EchoCanceller, FirstFrameIsSilenceAndLengthsFollowTheShorterInput)
{
    auto canceller = EchoCanceller::create(16000, 0);
    ASSERT_NE(canceller, nullptr);
    const std::vector<float> speechLike = tone(300, 440.0, 0.3, 16000);

    EXPECT_TRUE(canceller->process({}, {}).empty());
    EXPECT_TRUE(canceller->process(speechLike, {}).empty());
    EXPECT_TRUE(canceller->process({}, speechLike).empty());

    // 100 samples do not fill a frame of 160, so all of this output must come from the silence
    // queued at the start.
    const std::vector<float> first =
        canceller->process(std::span(speechLike).first(100), std::span(speechLike).first(100));
    EXPECT_EQ(first, std::vector<float>(100, 0.0f)); // the empty calls queued nothing

    // 300 render samples and 200 capture samples: 200 out, 100 render dropped.
    const std::vector<float> second = canceller->process(speechLike, std::span(speechLike).first(200));
    ASSERT_EQ(second.size(), 200u);
    // 160 samples of silence less the 100 already handed out leave 60; what follows them is
    // processed sound and is not checked here.
    for (std::size_t i = 0; i < 60; ++i)
        EXPECT_EQ(second[i], 0.0f) << i;
}

TEST(EchoCanceller, ResetStartsAgainWithOneFrameOfSilence)
{
    auto canceller = EchoCanceller::create(16000, 0);
    ASSERT_NE(canceller, nullptr);
    const std::vector<float> loud = tone(1000, 300.0, 0.5, 16000);
    // 1000 samples are six frames of 160 and 40 left over, so the reset has to drop a partly
    // filled frame as well as what the filter learned.
    canceller->process(loud, loud);
    canceller->reset();
    const std::vector<float> after = canceller->process(loud, loud);
    ASSERT_EQ(after.size(), 1000u);
    for (std::size_t i = 0; i < 160; ++i)
        ASSERT_EQ(after[i], 0.0f) << i;

    // Nothing of the first call, nor of measuring the engine's lag, is left.
    auto fresh = EchoCanceller::create(16000, 0);
    ASSERT_NE(fresh, nullptr);
    // The comparison is exact, sample by sample, so any leftover state that alters the output
    // shows up here.
    EXPECT_EQ(fresh->process(loud, loud), after);
    EXPECT_EQ(fresh->latency(), canceller->latency());
}

TEST(EchoCanceller, ANonFiniteBufferDoesNotPoisonLaterOutput)
{
    auto canceller = EchoCanceller::create(16000, 0);
    ASSERT_NE(canceller, nullptr);
    const std::vector<float> far = tone(16000, 523.0, 0.3, 16000);
    std::vector<float> near = tone(16000, 330.0, 0.2, 16000);
    std::vector<float> badRender = far;
    std::vector<float> badCapture = near;
    // The offset of 3 puts the NaNs and the infinities on different samples: render 0, 7, 14 and
    // capture 3, 10, 17. The last capture index is 994 + 3 = 997, well inside the buffer.
    for (std::size_t i = 0; i < 1000; i += 7) {
        badRender[i] = std::numeric_limits<float>::quiet_NaN();
        badCapture[i + 3] = std::numeric_limits<float>::infinity();
    }
    canceller->process(badRender, badCapture);
    for (int round = 0; round < 3; ++round) {
        const std::vector<float> out = canceller->process(far, near);
        for (float sample : out)
            ASSERT_TRUE(std::isfinite(sample));
        // Silence is finite too, so the check above alone would pass a canceller that had gone
        // mute.
        EXPECT_GT(rms(out), 0.0) << round; // still passing sound, not stuck at silence
    }
}

TEST(EchoCanceller, TheOutputLagsTheCaptureByTheLatencyItReports)
{
    // With nothing played the near end passes: the output is the capture,
    // as late as the canceller says, at the level it came in.
    for (const int rate : {16000, 48000}) {
        SCOPED_TRACE(rate);
        auto canceller = EchoCanceller::create(rate, 0);
        ASSERT_NE(canceller, nullptr);
        EXPECT_GE(canceller->latency(), canceller->frameSize());
        std::vector<float> capture(std::size_t(rate), 0.0f);
        // A generator with a fixed seed makes the same noise on each run; its unsigned arithmetic
        // wraps by definition. The top 24 bits fit a float exactly and map to -0.1 up to just
        // below 0.1. Noise is used because it matches itself at a single lag, where a tone would
        // match again after each period.
        uint32_t state = 1;
        for (float& sample : capture) {
            state = state * 1664525u + 1013904223u;
            sample = (float(state >> 8) / float(1u << 24) - 0.5f) * 0.2f;
        }
        const std::vector<float> out = canceller->process(std::vector<float>(capture.size(), 0.0f), capture);
        std::size_t bestLag = 0;
        double best = 0;
        // Tries lags below four frames (640 samples at 16 kHz) and keeps the one where output and
        // capture correlate best. A true lag beyond that range could not be found.
        for (std::size_t lag = 0; lag < 4 * canceller->frameSize(); ++lag) {
            double sum = 0;
            for (std::size_t i = lag; i < out.size(); ++i)
                sum += double(out[i]) * capture[i - lag];
            if (sum > best) {
                best = sum;
                bestLag = lag;
            }
        }
        EXPECT_EQ(bestLag, canceller->latency());
        const std::size_t latency = canceller->latency();
        // Both spans hold the capture's size less the latency, so the same stretch of sound is
        // compared on each side, to within half a decibel.
        EXPECT_NEAR(20 * std::log10(rms(std::span(out).subspan(latency)) /
                                    rms(std::span(capture).first(capture.size() - latency))),
                    0.0, 0.5);
    }
}

TEST(EchoCancellerCInterface, NullHandlesAndArgumentsDoNothing)
{
    EXPECT_EQ(echo_canceller_create(44100, 0), nullptr);
    EXPECT_EQ(echo_canceller_frame_size(nullptr), 0u);
    EXPECT_EQ(echo_canceller_latency(nullptr), 0u);
    float samples[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    // 9.0 lies outside the range of the samples, so finding it unchanged proves that a call wrote
    // nothing there.
    float output[4] = {9.0f, 9.0f, 9.0f, 9.0f};
    echo_canceller_process(nullptr, samples, samples, output, 4);
    EXPECT_EQ(output[0], 9.0f);
    echo_canceller_reset(nullptr);
    echo_canceller_free(nullptr);

    EchoCancellerHandle* handle = echo_canceller_create(8000, 0);
    ASSERT_NE(handle, nullptr);
    echo_canceller_process(handle, nullptr, samples, output, 4);
    echo_canceller_process(handle, samples, samples, output, 0);
    EXPECT_EQ(output[0], 9.0f);
    // The first valid call does write: its four samples come from the opening frame of silence, 80
    // samples long at 8 kHz.
    echo_canceller_process(handle, samples, samples, output, 4);
    EXPECT_EQ(output[0], 0.0f);
    echo_canceller_free(handle);
}
