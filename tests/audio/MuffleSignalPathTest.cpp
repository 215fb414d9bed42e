// The muffle sound on generated signals: gate and fade-in, gain ramp, the
// low-pass and its bright companion, reverb lines, sweeps and the clipper.
#include "audio/MuffleSignalPath.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <new>
#include <numbers>
#include <thread>

namespace {
// Per thread, so what other threads allocate in the meantime doesn't reach the count.
thread_local bool countingAllocations = false;
thread_local int allocationsCounted = 0;
} // namespace

// Counts allocations made while a test asks for it, on that test's thread only.
void* operator new(std::size_t size)
{
    if (countingAllocations)
        ++allocationsCounted;
    // malloc(0) may return null, which would read here as out of memory. Asking for one byte
    // instead gives a zero-sized new a real pointer, as the language requires.
    if (void* memory = std::malloc(size ? size : 1))
        return memory;
    throw std::bad_alloc();
}
// Replacing operator new means replacing delete as well: the memory comes from malloc and has to
// go back through free. The sized form below is the one a compiler may pick when it knows the
// type.
void operator delete(void* memory) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

namespace velm {
namespace {

constexpr double kRate = 48000;
// 0.040 s x 48000 frames per second = 1920 frames.
constexpr int kFade = 1920; // 40 ms

using Signal = std::function<float(int channel, std::int64_t frame)>;

// The phase comes from the absolute frame number, so a tone cut into callbacks of any length joins
// up without a step. Both channels get the same value.
Signal tone(double hz, float amplitude = 0.5f)
{
    return [=](int, std::int64_t frame) {
        return amplitude * float(std::sin(2 * std::numbers::pi * hz * double(frame) / kRate));
    };
}

Signal constant(float value)
{
    return [=](int, std::int64_t) { return value; };
}

/// Interleaved input and output buffers run through the path block by block.
struct Harness {
    // The clock handed to the path stands still at 42, so a test can tell that lastIOTime came
    // from it.
    MuffleSignalPath path{kRate, [] { return 42.0; }};
    int inChannels = 1;
    int outChannels = 2;
    // Frames fed since the harness was made, gated ones included. Signals are asked for absolute
    // frames, while sample() counts from the start of the latest callback.
    std::int64_t inputFrame = 0;
    std::vector<float> in, out;

    /// One callback of `frames`; returns the output.
    const std::vector<float>& render(std::int64_t frames, const Signal& signal)
    {
        // Sizes both buffers for this callback. assign may allocate, which is why the allocation
        // test calls the path directly instead.
        in.assign(std::size_t(frames * inChannels), 0);
        out.assign(std::size_t(frames * outChannels), 7); // stale data the path must clear
        for (std::int64_t f = 0; f < frames; ++f)
            for (int c = 0; c < inChannels; ++c)
                in[std::size_t(f * inChannels + c)] = signal(c, inputFrame + f);
        inputFrame += frames;
        // The views carry sizes in bytes, not in samples or frames.
        const AudioBufferView input{in.data(), inChannels, in.size() * sizeof(float)};
        const AudioBufferView output{out.data(), outChannels, out.size() * sizeof(float)};
        path.render(std::span(&input, 1), std::span(&output, 1));
        return out;
    }
    // Looks only into the latest callback's output, so frame must be below the number of frames
    // last rendered.
    float sample(std::int64_t frame, int channel = 0) const { return out[std::size_t(frame * outChannels + channel)]; }
    /// Renders two gated callbacks so the next one opens the gate.
    void passGate(const Signal& signal)
    {
        // Two callbacks of 256 leave inputFrame at 512; the impulse test counts on that number.
        render(256, signal);
        render(256, signal);
    }
    /// Root mean square of output channel 0 over `seconds` rendered in 480-frame callbacks, after `settle`.
    double rms(const Signal& signal, double settle, double seconds)
    {
        // Whole callbacks only: 0.3 s gives 0.3 x 48000 / 480 = 30 of them, and a remainder under
        // 10 ms is dropped.
        for (int block = 0; block < int(settle * kRate / 480); ++block)
            render(480, signal);
        double sum = 0;
        std::int64_t count = 0;
        // seconds must cover at least one callback of 10 ms, otherwise the mean below divides zero
        // by zero.
        for (int block = 0; block < int(seconds * kRate / 480); ++block) {
            render(480, signal);
            for (std::int64_t f = 0; f < 480; ++f, ++count)
                sum += double(sample(f)) * sample(f);
        }
        return std::sqrt(sum / double(count));
    }
};

TEST(MuffleSignalPathTest, TheGateHoldsTwoCallbacksThenOpensOnSoundWithARaisedCosine)
{
    Harness h;
    // With no cutoff and a gain of 1 nothing but the fade shapes the signal, so the output can be
    // compared with input times rise.
    h.path.setCutoff(0);
    h.path.resetForStart(1, 0);
    h.path.prepareForStart();
    // The input is loud from the first frame, so silence here comes from the gate and not from a
    // missing signal.
    for (int callback = 0; callback < 2; ++callback) {
        h.render(256, constant(0.5f));
        EXPECT_EQ(h.sample(100), 0) << "callback " << callback << " must stay silent";
    }
    h.render(4096, constant(0.5f));
    // The fade starts with the first open callback. For an input of 0.5 the expected output is 0
    // at frame 0, about 0.073 at 480 (rise 0.146), 0.25 at 960 and almost 0.5 at 1919.
    for (int frame : {0, kFade / 4, kFade / 2, kFade - 1}) {
        const double rise = 0.5 - 0.5 * std::cos(std::numbers::pi * frame / kFade);
        EXPECT_NEAR(h.sample(frame), 0.5 * rise, 1e-5) << frame;
        EXPECT_EQ(h.sample(frame, 1), h.sample(frame, 0)) << "the mono tap fills both outputs";
    }
    EXPECT_FLOAT_EQ(h.sample(3000), 0.5f);
    // The two gated callbacks count too: 2 + 1 = 3.
    EXPECT_EQ(h.path.callbacksSinceStart(), 3);
    EXPECT_DOUBLE_EQ(h.path.lastIOTime(), 42.0);
}

TEST(MuffleSignalPathTest, InputBelowTheThresholdKeepsTheOutputSilentWhileQuietFramesGrow)
{
    Harness h;
    h.path.resetForStart(1, 0);
    h.path.prepareForStart();
    // Ten callbacks are well past the two the gate holds anyway, so it is the level that keeps the
    // output silent. The count grows by whole callbacks: 480, 960, up to 4800.
    for (int callback = 1; callback <= 10; ++callback) {
        h.render(480, constant(0.0000005f));
        EXPECT_EQ(h.sample(479), 0);
        EXPECT_EQ(h.path.quietFrames(), 480 * callback);
    }
    EXPECT_FALSE(h.path.heardAudioSinceStart());
    // One callback above the threshold clears the count and marks the start as heard.
    h.render(480, constant(0.01f));
    EXPECT_EQ(h.path.quietFrames(), 0);
    EXPECT_TRUE(h.path.heardAudioSinceStart());
}

TEST(MuffleSignalPathTest, TheMuffleKeepsBassAtTheGainAndRemovesTreble)
{
    struct Case {
        double hz;
        double low, high; // output level relative to the input's
    };
    // The gain is 0.4, so bass has to come out between 0.36 and 0.42 of the input. Treble may keep
    // at most a thousandth, which is 60 dB down.
    for (const Case& c : {Case{100, 0.36, 0.42}, Case{5000, 0, 0.001}}) {
        SCOPED_TRACE(c.hz);
        Harness h;
        h.path.setCutoff(400);
        h.path.resetForStart(0.4f, 1);
        h.path.prepareForStart();
        h.passGate(tone(c.hz));
        // 0.5 / sqrt(2) is the root mean square of a sine of amplitude 0.5. The first 0.3 s let
        // the fade and the filter settle; the 0.2 s measured hold 20 whole periods at 100 Hz and
        // 1000 at 5000 Hz, so no partial period skews the result.
        const double ratio = h.rms(tone(c.hz), 0.3, 0.2) / (0.5 / std::sqrt(2.0));
        EXPECT_GE(ratio, c.low);
        EXPECT_LE(ratio, c.high);
    }
}

TEST(MuffleSignalPathTest, TheGainRampReachesItsTargetGeometricallyWithinTheRamp)
{
    Harness h;
    h.path.setCutoff(0);
    h.path.resetForStart(1, 0);
    h.path.prepareForStart();
    h.passGate(constant(0.5f));
    // 0.08 s is 3840 frames, two of the callbacks that follow.
    h.path.setTargetGain(0.4f, 0.08);
    h.render(1920, constant(0.5f)); // half the ramp
    // Equal ratios per frame put the halfway point at sqrt(1 x 0.4) = 0.632. A linear ramp would
    // stand at 0.7 and miss the tolerance.
    EXPECT_NEAR(h.path.currentGain(), std::sqrt(0.4), 0.002);
    h.render(1920, constant(0.5f));
    EXPECT_NEAR(h.path.currentGain(), 0.4, 0.001);
    h.render(1920, constant(0.5f));
    EXPECT_FLOAT_EQ(h.path.currentGain(), 0.4f) << "never past the target";
    // By now the fade-in of 1920 frames is over as well, so the sample is just 0.5 x 0.4.
    EXPECT_NEAR(h.sample(100), 0.2, 1e-4);
}

TEST(MuffleSignalPathTest, TheSoftClipperBoundsLoudSamplesAndKeepsTheirSign)
{
    struct Case {
        float in, low, high;
    };
    // Equal bounds mean the sample must pass unchanged: 0.9 and -0.5 lie below the knee. 2, -2 and
    // even 100 must land within 0.001 of full scale, on their own side of zero.
    for (const Case& c : {Case{2, 0.999f, 1}, Case{-2, -1, -0.999f}, Case{0.9f, 0.9f, 0.9f}, Case{-0.5f, -0.5f, -0.5f},
                          Case{100, 0.999f, 1}}) {
        SCOPED_TRACE(c.in);
        Harness h;
        h.path.setCutoff(0);
        h.path.resetForStart(1, 0);
        h.path.prepareForStart();
        h.passGate(constant(c.in));
        // Frame 4000 lies past the fade-in, so the clipper sees the full input level.
        h.render(4096, constant(c.in));
        EXPECT_GE(h.sample(4000), c.low);
        EXPECT_LE(h.sample(4000), c.high);
    }
}

TEST(MuffleSignalPathTest, ReverbLinesAreScaledToTheRateAndSpreadBetweenChannels)
{
    Harness h;
    h.inChannels = 2;
    h.path.setCutoff(0); // no low-pass: the reverb hears the input itself
    h.path.resetForStart(1, 1);
    // The lines are set up after resetForStart and before prepareForStart, the order each reverb
    // test here uses.
    h.path.configureReverb();
    h.path.prepareForStart();
    h.passGate(constant(0));
    constexpr std::int64_t kImpulse = 2000; // past the fade-in, on the level check's grid
    // The gate used up input frames 0 to 511, so adding 512 puts the impulse at output frame 2000
    // of this callback.
    h.render(4096, [](int, std::int64_t frame) { return frame == 512 + kImpulse ? 1.0f : 0.0f; });
    // The shortest comb: 1116 samples at 44.1 kHz, 23 more on the second channel.
    const std::int64_t expected[] = {kImpulse + std::int64_t(1116 * kRate / 44100),
                                     kImpulse + std::int64_t(1139 * kRate / 44100)};
    for (int channel = 0; channel < 2; ++channel) {
        std::int64_t first = -1;
        // The search starts one frame after the impulse because the dry impulse itself is not
        // zero. What comes next must be the first echo: 1116 x 48000 / 44100 = 1214.7, cut to
        // 1214, so frame 3214, and 1239 later, frame 3239, on the second channel.
        for (std::int64_t f = kImpulse + 1; f < 4096 && first < 0; ++f)
            if (h.sample(f, channel) != 0)
                first = f;
        EXPECT_EQ(first, expected[channel]) << "channel " << channel;
        EXPECT_NEAR(h.sample(first, channel), 0.0875, 1e-4) << "through the comb and both all-passes";
    }
}

TEST(MuffleSignalPathTest, AStereoTapOnFourOutputsRepeatsTheLastChannelWithoutReverb)
{
    Harness h;
    h.inChannels = 2;
    h.outChannels = 4;
    h.path.setCutoff(0);
    h.path.resetForStart(1, 1);
    h.path.configureReverb();
    h.path.prepareForStart();
    // Different levels per channel show which input an output was taken from.
    const Signal stereo = [](int channel, std::int64_t) { return channel == 0 ? 0.1f : 0.3f; };
    h.passGate(stereo);
    h.render(4096, stereo);
    // Outputs 2 and 3 have no input of their own and take the second channel's 0.3 dry. Output 1
    // has the same dry level plus reverb, and at frame 4000 the shortest comb, about 1214 frames,
    // has long come round.
    EXPECT_FLOAT_EQ(h.sample(4000, 2), 0.3f);
    EXPECT_FLOAT_EQ(h.sample(4000, 3), 0.3f);
    EXPECT_GT(std::fabs(h.sample(4000, 1) - 0.3f), 1e-3) << "the second channel carries its reverb";
}

TEST(MuffleSignalPathTest, TrebleBlendsToTheBrightSectionQuicklyAndBackSlowlyWhenBassReturns)
{
    Harness h;
    h.path.setCutoff(400);
    h.path.resetForStart(1, 1);
    h.path.prepareForStart();
    h.passGate(tone(5000));
    // rms serves here only to let time pass; its result is dropped. 0.2 s of treble must leave the
    // mix partway, and 0.45 s in total must bring it to exactly 1.
    h.rms(tone(5000), 0, 0.2);
    EXPECT_GT(h.path.brightMix(), 0.3f);
    EXPECT_LT(h.path.brightMix(), 1);
    h.rms(tone(5000), 0, 0.25);
    EXPECT_FLOAT_EQ(h.path.brightMix(), 1);
    // After 0.6 s of bass the mix must still be above 0.2, and after 1.2 s it must be exactly 0.
    h.rms(tone(100), 0, 0.6);
    EXPECT_GT(h.path.brightMix(), 0.2f) << "the way back takes a second";
    h.rms(tone(100), 0, 0.6);
    EXPECT_EQ(h.path.brightMix(), 0);
}

TEST(MuffleSignalPathTest, SweepsCloseReverseWithoutAJumpAndEndInTheirRestingState)
{
    Harness h;
    h.path.setCutoff(400);
    h.path.resetForStart(1, 0);
    h.path.prepareForStart();
    h.passGate(tone(1000));

    SweepPlan closing;
    closing.active = true;
    closing.closing = true;
    // 0.15 s is 7200 frames, so the 2400 rendered below are a third.
    closing.totalFrames = std::int64_t(0.15 * kRate);
    // 20 x log10(0.4) is about -7.96 dB, the same end gain that setGainRamp gets as a factor.
    closing.gainEndDb = float(20 * std::log10(0.4));
    closing.toHz = 400;
    h.path.setGainRamp(0.4f, 1);
    h.path.postSweep(closing);
    // The posted plan counts at once, before a callback has picked it up.
    EXPECT_EQ(h.path.sweepInEffectIsClosing(), std::optional<bool>(true));
    h.render(2400, tone(1000)); // a third of the way
    EXPECT_FLOAT_EQ(h.path.lowPassMix(), 1);
    EXPECT_FLOAT_EQ(h.path.runningSweep().fromHz, 20000) << "an open filter closes from the top";

    SweepPlan opening;
    opening.active = true;
    opening.totalFrames = std::int64_t(0.2 * kRate);
    opening.snap = 4;
    // The closing sweep is still under way, so this resting start must not be used: the check
    // below wants the running start above 400.
    opening.restingFromHz = 400;
    h.path.setGainRamp(1, 1);
    h.path.postSweep(opening);
    // One short callback is enough to take the plan over; runningSweep shows it only after that.
    h.render(64, tone(1000));
    const SweepPlan& running = h.path.runningSweep();
    EXPECT_FALSE(running.closing);
    EXPECT_GT(running.fromHz, 400) << "continues where the closing sweep stood";
    EXPECT_LT(running.fromHz, 20000);
    EXPECT_NE(running.qStart, 0) << "and with its Q";

    // 0.25 s outlasts the opening sweep's 0.2 s, or 9600 frames.
    h.rms(tone(1000), 0, 0.25);
    EXPECT_EQ(h.path.sweepInEffectIsClosing(), std::nullopt);
    EXPECT_FALSE(h.path.runningSweep().active);
    EXPECT_FLOAT_EQ(h.path.lowPassMix(), 0);
    EXPECT_FLOAT_EQ(h.path.currentGain(), 1);
}

TEST(MuffleSignalPathTest, ASweepOfNoFramesEndsAfterOneCallbackAtTheTargetGain)
{
    Harness h;
    h.path.setCutoff(400);
    h.path.resetForStart(1, 0);
    h.path.prepareForStart();
    h.passGate(tone(1000));
    SweepPlan plan;
    plan.active = true;
    plan.closing = true;
    // A sweep without length has no progress to divide by. A single frame must still finish it and
    // set the gain given to setGainRamp.
    plan.totalFrames = 0;
    plan.toHz = 400;
    h.path.setGainRamp(0.4f, 1);
    h.path.postSweep(plan);
    h.render(1, tone(1000));
    EXPECT_FALSE(h.path.runningSweep().active);
    EXPECT_FLOAT_EQ(h.path.currentGain(), 0.4f);
}

TEST(MuffleSignalPathTest, APlanRewrittenWhileTheAudioThreadReadsIsNeverAdoptedTorn)
{
    Harness h;
    h.path.setCutoff(400);
    h.path.resetForStart(1, 0);
    h.path.prepareForStart();
    h.passGate(tone(1000));
    // The two plans differ in each field compared below, so a mix of both cannot match either one.
    SweepPlan a, b;
    a.active = b.active = true;
    a.totalFrames = 1'000'000;
    a.snap = 2;
    a.qEnd = 1;
    a.gainEndDb = -6;
    a.toHz = 500;
    b.totalFrames = 2'000'000;
    b.snap = 5;
    b.qEnd = 2;
    b.gainEndDb = -12;
    b.toHz = 800;
    std::atomic<bool> stop = false;
    // Posts b first, then the two in turn, as fast as it can, so that writes fall into the middle
    // of reads.
    std::thread writer([&] {
        for (int i = 0; !stop; ++i)
            h.path.postSweep(i % 2 ? a : b);
    });
    int adopted = 0;
    // 20000 callbacks of 16 frames are 320000 frames, less than the shorter plan's million, so an
    // adopted sweep does not run out during the test.
    for (int callback = 0; callback < 20000; ++callback) {
        h.render(16, tone(1000));
        const SweepPlan& s = h.path.runningSweep();
        if (!s.active)
            continue;
        ++adopted;
        // The length picks the plan the other fields must belong to. A length of neither plan
        // falls to b and fails the first check.
        const bool isA = s.totalFrames == a.totalFrames;
        const SweepPlan& want = isA ? a : b;
        ASSERT_EQ(s.totalFrames, want.totalFrames);
        ASSERT_EQ(s.snap, want.snap);
        ASSERT_EQ(s.qEnd, want.qEnd);
        ASSERT_EQ(s.gainEndDb, want.gainEndDb);
        ASSERT_EQ(s.toHz, want.toHz);
    }
    stop = true;
    writer.join();
    // Without one adopted plan the loop would have compared nothing and still passed.
    EXPECT_GT(adopted, 0);
}

TEST(MuffleSignalPathTest, RenderingAllocatesNothing)
{
    Harness h;
    h.inChannels = 2;
    h.path.setCutoff(400);
    h.path.resetForStart(0.4f, 1);
    h.path.configureReverb();
    h.path.prepareForStart();
    SweepPlan opening;
    opening.active = true;
    opening.totalFrames = 4800;
    // Allocated before counting starts: 480 stereo frames each.
    std::vector<float> in(960, 0.25f), out(960);
    const AudioBufferView input{in.data(), 2, in.size() * sizeof(float)};
    const AudioBufferView output{out.data(), 2, out.size() * sizeof(float)};
    countingAllocations = true;
    delete new int(1); // the counter itself works
    ASSERT_EQ(allocationsCounted, 1);
    // Drops the trial allocation, so that only render and postSweep are counted.
    allocationsCounted = 0;
    // Covers the gate, the fade-in, a sweep taken over while running and its end: 4800 frames are
    // ten callbacks, and it is posted at the eleventh.
    for (int callback = 0; callback < 50; ++callback) {
        if (callback == 10)
            h.path.postSweep(opening);
        h.path.render(std::span(&input, 1), std::span(&output, 1));
    }
    // Off before the check, since a failing expectation allocates its message.
    countingAllocations = false;
    EXPECT_EQ(allocationsCounted, 0);
}

} // namespace
} // namespace velm
