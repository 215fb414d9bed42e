/*
 * Drives the silent-microphone detector and the waveform normalizer with small made-up buffers.
 * The detector takes the time as an argument, so the tests move its clock by hand: arm() opens a
 * window, and process() then answers true when the warning is raised or cleared. The normalizer
 * keeps an envelope and a gain from call to call, so its tests first feed it several buffers to
 * bring that state to a known point and then look at the bars.
 */
#include "audio/SilentMicDetector.h"
#include "audio/WaveFormNormalizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <QTimeZone>

using namespace velm;

namespace {

const QDateTime kStart = QDateTime::fromSecsSinceEpoch(1700000000, QTimeZone::utc());

// Rounds to whole milliseconds, so a time summed up in steps of 0.1 does not lose a millisecond to
// truncation.
QDateTime at(double seconds)
{
    return kStart.addMSecs(qint64(std::llround(seconds * 1000)));
}

// The largest magnitude sits on the negative sample: 0.0018 gives 0, -0.0018 and 0.0009. A peak
// taken without the absolute value would come out half as large.
std::vector<float> peakOf(float peak)
{
    return {0.0f, -peak, peak / 2};
}

} // namespace

TEST(SilentMicDetectorTest, QuietWindowRaisesTheWarning)
{
    auto detector = SilentMicDetector::dictation();
    detector.arm(at(0));
    // The last step is about 2.9 s, just inside the window. The bound of 2.95 keeps rounding in
    // the summed-up t from adding a step at 3.0.
    for (double t = 0.5; t < 2.95; t += 0.1)
        EXPECT_FALSE(detector.process(peakOf(0.001f), at(t))) << t;
    // The end of the window counts as elapsed: exactly 3 s after arm() is enough.
    EXPECT_TRUE(detector.process(peakOf(0.001f), at(3.0)));
    EXPECT_TRUE(detector.isWarning);
    EXPECT_FALSE(detector.windowEndsAt);

    // Raised: only a loud enough buffer clears it.
    EXPECT_FALSE(detector.process(peakOf(0.0017f), at(3.1)));
    EXPECT_TRUE(detector.isWarning);
    // True here means the warning was cleared. The level that clears it lies above 0.0017 and no
    // higher than 0.0018.
    EXPECT_TRUE(detector.process(peakOf(0.0018f), at(3.2)));
    EXPECT_FALSE(detector.isWarning);
    // Clearing also leaves the detector disarmed, so later silence raises nothing until the next
    // arm().
    EXPECT_FALSE(detector.process(peakOf(0.0f), at(10)));
}

TEST(SilentMicDetectorTest, OneLoudBufferInTheWindowDisarmsSilently)
{
    auto detector = SilentMicDetector::dictation();
    detector.arm(at(0));
    EXPECT_FALSE(detector.process(peakOf(0.001f), at(0.5)));
    // A loud buffer before the window ends closes the window. The result is still false, because
    // no warning was up that could change, and the silence at 3.1 s and 9 s then has no window to
    // run out.
    EXPECT_FALSE(detector.process(peakOf(0.0018f), at(1.5)));
    EXPECT_FALSE(detector.process(peakOf(0.001f), at(3.1)));
    EXPECT_FALSE(detector.windowEndsAt);
    EXPECT_FALSE(detector.isWarning);
    EXPECT_FALSE(detector.process(peakOf(0.0f), at(9)));
}

TEST(SilentMicDetectorTest, UnarmedResetAndEmptyBuffers)
{
    auto detector = SilentMicDetector::meeting();
    EXPECT_EQ(detector.window, 30.0);
    EXPECT_EQ(detector.amplitudeThreshold, 0.00001f);
    // Never armed, so no amount of silence counts.
    EXPECT_FALSE(detector.process({}, at(100)));
    EXPECT_FALSE(detector.process(peakOf(0), at(200)));
    detector.arm(at(0));
    EXPECT_TRUE(detector.process({}, at(30))); // an empty buffer is peak 0
    detector.reset();
    EXPECT_FALSE(detector.isWarning);
    // reset() drops the window along with the warning; 100 s of silence would otherwise be well
    // past the 30 s.
    EXPECT_FALSE(detector.process(peakOf(0), at(100)));
    // Re-arming starts a new window and drops the warning.
    detector.arm(at(100));
    // The window now runs from 100 to 130, so 131 is past its end.
    EXPECT_TRUE(detector.process(peakOf(0), at(131)));
    detector.arm(at(140));
    EXPECT_FALSE(detector.isWarning);
}

TEST(WaveFormNormalizerTest, SilenceGivesZeroBarsAndTheEnvelopeFalls)
{
    WaveFormNormalizer normalizer;
    // Without samples the caller still gets the number of bars it asked for.
    EXPECT_EQ(normalizer.normalize({}, 5), std::vector<int>(5, 0));
    const std::vector<float> loud(512, 0.5f);
    // The envelope opens by 0.3 a call, so four calls are needed to reach its cap of 1.0.
    for (int i = 0; i < 4; ++i)
        normalizer.normalize(loud, 10);
    EXPECT_FLOAT_EQ(normalizer.currentEnvelope(), 1.0f);
    const std::vector<float> silence(512, 0.0f);
    // The bars drop to zero at once because the samples are zero, while the envelope holds for 14
    // silent calls. The 15th takes off the first 0.05.
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(normalizer.normalize(silence, 10), std::vector<int>(10, 0));
    EXPECT_FLOAT_EQ(normalizer.currentEnvelope(), 1.0f); // still held
    normalizer.normalize(silence, 10);
    EXPECT_NEAR(normalizer.currentEnvelope(), 0.95f, 1e-6);
    // At 0.05 a call, 19 more calls would get from 0.95 to zero; 30 leave a margin and show that
    // it stops there.
    for (int i = 0; i < 30; ++i)
        normalizer.normalize(silence, 10);
    EXPECT_EQ(normalizer.currentEnvelope(), 0.0f);
    EXPECT_GT(normalizer.adaptiveGain(), 1.0f); // the mean falls, the gain rises
    for (int i = 0; i < 200; ++i)
        normalizer.normalize(silence, 10);
    EXPECT_LT(normalizer.adaptiveGain(), 1.1f); // all peaks 0: back towards 1
}

TEST(WaveFormNormalizerTest, EnvelopeRisesInStepsAndGainAdapts)
{
    WaveFormNormalizer normalizer;
    const std::vector<float> voice(512, 0.03f);
    // Steps of 0.3, with the fourth cut from 1.2 to 1.0.
    const float expected[] = {0.3f, 0.6f, 0.9f, 1.0f};
    float gain = 1.0f;
    for (float e : expected) {
        normalizer.normalize(voice, 100);
        EXPECT_NEAR(normalizer.currentEnvelope(), e, 1e-6);
        const float next = normalizer.adaptiveGain();
        // Each call moves the gain a tenth of the way to 10, its target for this voice: 1.0, 1.9,
        // 2.71, 3.439. The computed value is carried on, so errors do not add up over the calls.
        EXPECT_NEAR(next, gain + (10.0f - gain) * 0.1f, 1e-4);
        gain = next;
    }
}

TEST(WaveFormNormalizerTest, ResamplingPicksOrInterpolates)
{
    std::vector<float> ramp(512);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = float(i) / 10000.0f + 0.02f; // loud enough to open the envelope
    WaveFormNormalizer normalizer;
    // Leaves the envelope at 0.9; the call that produces the bars takes it to 1.0.
    for (int i = 0; i < 3; ++i)
        normalizer.normalize(ramp, 100);
    const float gain = normalizer.adaptiveGain();
    const auto bars = normalizer.normalize(ramp, 100); // envelope 1.0 now
    const float envelope = normalizer.currentEnvelope();
    // With 512 samples for 100 bars, bar k takes sample k * 512 / 100 rounded down: bar 7 gives
    // 35.84, so 35, and bar 9 gives 46.08, so 46.
    const std::size_t picks[] = {0, 5, 10, 15, 20, 25, 30, 35, 40, 46};
    for (std::size_t k = 0; k < 10; ++k) {
        // The gain is read after the call, since the bars are scaled with the value that this same
        // call has just updated. The product is clipped at 1 before it becomes a percentage.
        const float value = std::min(ramp[picks[k]] * normalizer.adaptiveGain(), 1.0f);
        EXPECT_EQ(bars[k], int(value * envelope * 100)) << k;
    }
    (void)gain;

    WaveFormNormalizer few;
    std::vector<float> ten{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f};
    for (int i = 0; i < 4; ++i)
        few.normalize(ten, 100);
    // Ten samples have to fill 100 bars, so values are made up between them. The input rises
    // throughout, so no bar may be lower than the one before it.
    const auto interpolated = few.normalize(ten, 100);
    ASSERT_EQ(interpolated.size(), 100u);
    for (std::size_t i = 1; i < interpolated.size(); ++i)
        EXPECT_GE(interpolated[i], interpolated[i - 1]);
}

TEST(WaveFormNormalizerTest, NonFiniteSamplesAreDropped)
{
    WaveFormNormalizer normalizer;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(normalizer.normalize(std::vector<float>{nan, inf}, 4), std::vector<int>(4, 0));
    EXPECT_EQ(normalizer.adaptiveGain(), 1.0f); // state unchanged
    // The two finite samples are enough to open the envelope by one step, and no NaN may reach the
    // conversion to int.
    const auto bars = normalizer.normalize(std::vector<float>{nan, 0.5f, nan, 0.5f}, 2);
    EXPECT_EQ(normalizer.currentEnvelope(), 0.3f - 0.0f);
    for (int b : bars) {
        EXPECT_GE(b, 0);
        EXPECT_LE(b, 100);
    }
}
