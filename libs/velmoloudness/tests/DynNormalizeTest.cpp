/*
 * Feeds synthetic signals at 16 kHz to the normaliser and checks level, ceiling, edge inputs and
 * repeatability. Tests that vary the number of workers call the core with their own pools; others
 * use the C functions and the shared pool. voiceLike makes repeatable speech-like input, and
 * medianActiveLoudness measures results with the core's own weighting filters, so that both sides
 * use one scale.
 */
#include "LoudnessCore.h"
#include "VoiceChain.h"

#include "velmoloudness/dyn_normalize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

using namespace velmoloudness;

namespace {

// The literals 4800 and 1600 below are the default window and hop at this rate, so they must
// change with it.
constexpr double kRate = 16000;

// The library allocates its result with calloc, so it has to go back through free, not delete.
struct FreeDeleter {
    void operator()(float* p) const { std::free(p); }
};
using Samples = std::unique_ptr<float, FreeDeleter>;

/// Voiced syllables: a 140 Hz harmonic tone with a syllable envelope, short
/// pauses between words, and some noise, at `level` peak.
std::vector<float> voiceLike(double seconds, double level, unsigned seed = 1)
{
    // A fixed seed makes the same signal on every run.
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, 0.02);
    const auto n = std::size_t(seconds * kRate);
    std::vector<float> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = double(i) / kRate;
        // The negative half of a 3 Hz sine is cut off, giving three syllables a second with gaps
        // between them.
        const double syllable = std::max(0.0, std::sin(2 * M_PI * 3.0 * t));
        // 1.2 s of sound, then 0.3 s of exact zeros, since the noise is multiplied by this too.
        const double word = std::fmod(t, 1.5) < 1.2 ? 1.0 : 0.0;
        double tone = 0;
        for (int h = 1; h <= 8; ++h)
            tone += std::sin(2 * M_PI * 140.0 * h * t) / h;
        out[i] = float(level * (0.5 * tone * syllable * word + noise(random) * word));
    }
    return out;
}

/// Median loudness of the blocks that carry sound, measured as the core does.
double medianActiveLoudness(const std::vector<float>& x)
{
    const auto p = VoiceChainParams::forSampleRate(kRate);
    BiquadState hp, shelf;
    std::vector<double> weighted(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        weighted[i] = shelf.process(p.weightingShelf, hp.process(p.weightingHighPass, x[i]));
    std::vector<double> blocks;
    for (std::size_t from = 0; from + 4800 <= x.size(); from += 1600) {
        double sum = 0;
        for (std::size_t i = from; i < from + 4800; ++i)
            sum += weighted[i] * weighted[i];
        const double l = 10 * std::log10(sum / 4800) - 0.691;
        // Leaves out pauses; a window of pure zeros gives minus infinity and drops out as well.
        if (l > -50)
            blocks.push_back(l);
    }
    std::sort(blocks.begin(), blocks.end());
    // With an even count this takes the upper of the two middle values.
    return blocks.empty() ? -INFINITY : blocks[blocks.size() / 2];
}

std::vector<double> toDouble(const float* x, std::size_t n)
{
    return std::vector<double>(x, x + n);
}

} // namespace

TEST(DynNormalizeTest, NullOrEmptyInputGivesNull)
{
    float one = 0.5f;
    EXPECT_EQ(dyn_normalize_mono(nullptr, 10, -11, -0.5, kRate), nullptr);
    EXPECT_EQ(dyn_normalize_mono(&one, 0, -11, -0.5, kRate), nullptr);
    // The sample is valid here; only the rate of 0 is refused.
    EXPECT_EQ(dyn_normalize_mono(&one, 1, -11, -0.5, 0), nullptr);
}

TEST(DynNormalizeTest, ChannelsWithNothingToDoLeaveOutputsUntouched)
{
    // The 7 stands for old content that must survive both calls.
    float in = 0.5f, out = 7.0f;
    const float* inputs[] = {&in};
    float* outputs[] = {&out};
    const DynNormSettings s = dyn_norm_default_settings();
    dyn_normalize_channels(inputs, outputs, 1, 0, &s, -11, -0.5, kRate);
    dyn_normalize_channels(inputs, outputs, 0, 1, &s, -11, -0.5, kRate);
    EXPECT_EQ(out, 7.0f);
}

TEST(DynNormalizeTest, SilenceStaysSilence)
{
    // One and two samples are too short for a peak estimate, 4000 is less than one loudness
    // window, and 100000 spans four chain blocks. Silence is gated and keeps a gain of 0 dB, so
    // zeros must come out exactly.
    for (std::size_t n : {std::size_t(1), std::size_t(2), std::size_t(4000), std::size_t(100000)}) {
        const std::vector<float> silence(n, 0.0f);
        Samples out(dyn_normalize_mono(silence.data(), n, -11, -0.5, kRate));
        ASSERT_NE(out, nullptr);
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_EQ(out.get()[i], 0.0f) << n;
    }
}

TEST(DynNormalizeTest, QuietVoiceReachesTheTarget)
{
    // With a ceiling that does not bind, the riding gain alone sets the level.
    for (double level : {0.01, 0.03, 0.6}) {
      for (double target : {-23.0, -11.0}) {
        SCOPED_TRACE(testing::Message() << level << " " << target);
        const auto voice = voiceLike(12, level);
        // A ceiling of 40 dB is a factor of 100, far above these peaks.
        Samples out(dyn_normalize_mono(voice.data(), voice.size(), target, 40, kRate));
        ASSERT_NE(out, nullptr);
        const std::vector<float> result(out.get(), out.get() + voice.size());
        // The gain follows the loudness with a lag, so the median is only expected near the
        // target.
        EXPECT_NEAR(medianActiveLoudness(result), target, 3.0);
        for (float v : result)
            ASSERT_TRUE(std::isfinite(v));
      }
    }
}

TEST(DynNormalizeTest, TruePeakCeilingHolds)
{
    // A loud voice with clipped bursts, asked for a loudness its peaks cannot take.
    auto voice = voiceLike(6, 0.9, 3);
    // 400 samples of full-scale square wave that flips every 7 samples.
    for (std::size_t i = 20000; i < 20400; ++i)
        voice[i] = (i / 7) % 2 ? 1.0f : -1.0f;
    for (double ceilingDb : {-0.5, -3.0, -6.0}) {
        Samples out(dyn_normalize_mono(voice.data(), voice.size(), 0, ceilingDb, kRate));
        ASSERT_NE(out, nullptr);
        const auto result = toDouble(out.get(), voice.size());
        const double ceiling = std::pow(10.0, ceilingDb / 20);
        // The output was scaled in double and then rounded to float, so a tiny excess is allowed.
        EXPECT_LE(estimate_true_peak(result.data(), result.size()), ceiling * (1 + 1e-5)) << ceilingDb;
        double samplePeak = 0;
        for (double v : result)
            samplePeak = std::max(samplePeak, std::abs(v));
        EXPECT_LE(samplePeak, ceiling * (1 + 1e-5)) << ceilingDb;
        // A result that is merely far too quiet would pass the upper limits, so the peak must also
        // come within 6 dB of the ceiling.
        EXPECT_GT(samplePeak, ceiling * 0.5) << ceilingDb;
    }
}

TEST(DynNormalizeTest, EdgeSamplesWeighLikeAnyOther)
{
    // A single loud last sample must not count four times its value.
    std::vector<double> x(1000, 0.0);
    x.back() = 0.3;
    // The bound adds up all taps of a phase, while a lone sample meets one tap at a time and must
    // stay below it.
    EXPECT_LE(estimate_true_peak(x.data(), x.size()), 0.3 * true_peak_bound());
    // The two loud ends lie much further apart than the 25 taps reach, so they do not add up.
    x.front() = 0.3;
    EXPECT_LE(estimate_true_peak(x.data(), x.size()), 0.3 * true_peak_bound());
    // A steady level is estimated as that level times the filter's largest phase gain.
    std::vector<double> steady(1000, 0.5);
    EXPECT_NEAR(estimate_true_peak(steady.data(), steady.size()), 0.5 * true_peak_bound(), 1e-9);
    // One or two samples: no estimate.
    EXPECT_EQ(estimate_true_peak(steady.data(), 2), 0.0);
}

// 30000 samples make 120000 oversampled positions in 30 chunks. Each chunk reads 12 extra
// positions on either side, 4 for each averaging pass, so its values do not depend on where the
// cuts fall.
TEST(DynNormalizeTest, TruePeakIsTheSameChunkedOrWhole)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> value(-1, 1);
    std::vector<double> x(30000);
    for (auto& v : x)
        v = value(random);
    DspWorkerPool one(1), eight(8);
    // Exact equality is fair: the chunk size is fixed and a maximum does not depend on the order
    // of its parts.
    EXPECT_EQ(estimateTruePeak(one, x.data(), x.size()), estimateTruePeak(eight, x.data(), x.size()));
}

TEST(DynNormalizeTest, ResultDoesNotDependOnTheWorkerCount)
{
    // 320000 frames, so ten blocks.
    const auto voice = voiceLike(20, 0.05, 5); // several chain blocks
    std::vector<std::vector<float>> results;
    for (unsigned workers : {1u, 2u, 8u}) {
        DspWorkerPool pool(workers);
        Samples out(normalizeMono(pool, voice.data(), voice.size(), -11, -0.5, kRate));
        ASSERT_NE(out, nullptr);
        results.emplace_back(out.get(), out.get() + voice.size());
    }
    // Compared bit for bit. This holds as long as block and task sizes do not depend on the pool
    // and each block starts from its own fresh states.
    EXPECT_EQ(0, std::memcmp(results[0].data(), results[1].data(), voice.size() * sizeof(float)));
    EXPECT_EQ(0, std::memcmp(results[0].data(), results[2].data(), voice.size() * sizeof(float)));
}

TEST(DynNormalizeTest, NoGainDipAtChainBlockBoundaries)
{
    // A steady tone: the output level right after a chain block boundary
    // matches the level just before it.
    std::vector<float> tone(5 * kChainBlockFrames);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = float(0.1 * std::sin(2 * M_PI * 200.0 * double(i) / kRate));
    Samples out(dyn_normalize_mono(tone.data(), tone.size(), -11, -0.5, kRate));
    ASSERT_NE(out, nullptr);
    // The tone repeats every 80 samples, so 160 samples cover two whole periods and the RMS does
    // not depend on the phase.
    auto rms = [&](std::size_t from) {
        double sum = 0;
        for (std::size_t i = from; i < from + 160; ++i)
            sum += double(out.get()[i]) * out.get()[i];
        return std::sqrt(sum / 160);
    };
    for (std::size_t block = 1; block < 5; ++block) {
        const std::size_t boundary = block * kChainBlockFrames;
        // 2 % is about 0.17 dB; a block that entered with unsettled filters or envelopes could
        // differ by more.
        EXPECT_NEAR(rms(boundary), rms(boundary - 160), rms(boundary - 160) * 0.02) << block;
    }
}

TEST(DynNormalizeTest, GainsAreClampedGatedAndSmoothed)
{
    DynNormSettings s = dyn_norm_default_settings();
    const double inf = INFINITY;
    // 80 dB below the target: at most +60; far above: at most -12.
    auto g = smoothedGains({-91.0}, s, -11);
    EXPECT_DOUBLE_EQ(g[0], 0.0); // below the gate: keeps 0 dB
    g = smoothedGains({-69.0}, s, -11);
    // -11 + 69 = 58, inside the limits.
    EXPECT_DOUBLE_EQ(g[0], 58.0);
    g = smoothedGains({-69.0, -70.0}, s, 0);
    // 0 + 69 = 69 would be wanted, so the upper limit applies.
    EXPECT_DOUBLE_EQ(g[0], 60.0);
    g = smoothedGains({10.0}, s, -11);
    // -11 - 10 = -21 is cut to the lower limit.
    EXPECT_DOUBLE_EQ(g[0], -12.0);
    // Gated blocks keep the previous gain; rises step by 0.6, falls by 0.2.
    g = smoothedGains({-31.0, -inf, -80.0, NAN, -21.0, -41.0}, s, -11);
    EXPECT_DOUBLE_EQ(g[0], 20.0);
    EXPECT_DOUBLE_EQ(g[1], 20.0);
    EXPECT_DOUBLE_EQ(g[2], 20.0);
    EXPECT_DOUBLE_EQ(g[3], 20.0);
    // The block at -21 asks for 10 dB, so the gain falls a fifth of the way, to 18.
    EXPECT_DOUBLE_EQ(g[4], 20.0 + (10.0 - 20.0) * 0.2);
    // Now 30 dB is wanted: 18 + 12 * 0.6 = 25.2.
    EXPECT_DOUBLE_EQ(g[5], g[4] + (30.0 - g[4]) * 0.6);
}

TEST(DynNormalizeTest, ConcurrentCallsBothComplete)
{
    const auto voice = voiceLike(8, 0.05, 9);
    // Reference made with no other call running; both concurrent results must match it bit for
    // bit.
    Samples serial(dyn_normalize_mono(voice.data(), voice.size(), -11, -0.5, kRate));
    ASSERT_NE(serial, nullptr);
    Samples a, b;
    std::thread other([&] { a.reset(dyn_normalize_mono(voice.data(), voice.size(), -11, -0.5, kRate)); });
    b.reset(dyn_normalize_mono(voice.data(), voice.size(), -11, -0.5, kRate));
    // `a` is written by the other thread and may be read only after this join.
    other.join();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(0, std::memcmp(a.get(), serial.get(), voice.size() * sizeof(float)));
    EXPECT_EQ(0, std::memcmp(b.get(), serial.get(), voice.size() * sizeof(float)));
}
