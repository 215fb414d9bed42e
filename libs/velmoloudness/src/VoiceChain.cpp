/*
 * Designs the filters for a sample rate and runs one channel through them sample by sample: rumble
 * high-pass, expander, compressor, de-esser, presence boost. The coefficients sit in
 * VoiceChainParams, which the run only reads, so parallel blocks can share it. Filter memory and
 * envelopes are locals of runVoiceChain.
 */
#include "VoiceChain.h"

#include <algorithm>
#include <cmath>

namespace velmoloudness {

namespace {

constexpr double kPi = 3.14159265358979323846;
// As Q this gives a Butterworth response: 3 dB down at the corner, with no bump.
const double kSqrtHalf = std::sqrt(0.5);

// BiquadState::process has no a0 term, so it must be divided out here.
Biquad normalised(double b0, double b1, double b2, double a0, double a1, double a2)
{
    return Biquad{b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

} // namespace

Biquad Biquad::highPass(double frequency, double q, double sampleRate)
{
    const double w0 = 2 * kPi * frequency / sampleRate;
    const double cosW = std::cos(w0);
    const double alpha = std::sin(w0) / (2 * q);
    return normalised((1 + cosW) / 2, -(1 + cosW), (1 + cosW) / 2, 1 + alpha, -2 * cosW, 1 - alpha);
}

// `a` is the square root of the linear gain, as it multiplies above and divides below: 3 dB gives
// a = 1.19 and a centre gain of 1.41.
Biquad Biquad::peaking(double frequency, double q, double gainDb, double sampleRate)
{
    const double a = std::pow(10.0, gainDb / 40);
    const double w0 = 2 * kPi * frequency / sampleRate;
    const double cosW = std::cos(w0);
    const double alpha = std::sin(w0) / (2 * q);
    return normalised(1 + alpha * a, -2 * cosW, 1 - alpha * a, 1 + alpha / a, -2 * cosW, 1 - alpha / a);
}

// Leaves low frequencies at gain 1 and lifts high ones by a squared, 1.58 for 4 dB.
Biquad Biquad::highShelf(double frequency, double gainDb, double sampleRate)
{
    const double a = std::pow(10.0, gainDb / 40);
    const double w0 = 2 * kPi * frequency / sampleRate;
    const double cosW = std::cos(w0);
    const double alpha = std::sin(w0) * std::sqrt(2.0) / 2;
    const double sqrtA2Alpha = 2 * std::sqrt(a) * alpha;
    return normalised(a * ((a + 1) + (a - 1) * cosW + sqrtA2Alpha), -2 * a * ((a - 1) + (a + 1) * cosW),
                      a * ((a + 1) + (a - 1) * cosW - sqrtA2Alpha), (a + 1) - (a - 1) * cosW + sqrtA2Alpha,
                      2 * ((a - 1) - (a + 1) * cosW), (a + 1) - (a - 1) * cosW - sqrtA2Alpha);
}

// Each factor is the share of the old value kept per sample: 5 ms at 16 kHz is 80 samples,
// exp(-1/80) = 0.988.
EnvelopeFollower EnvelopeFollower::withTimes(double riseSeconds, double fallSeconds, double sampleRate)
{
    EnvelopeFollower follower;
    follower.rise = std::exp(-1.0 / (riseSeconds * sampleRate));
    follower.fall = std::exp(-1.0 / (fallSeconds * sampleRate));
    return follower;
}

VoiceChainParams VoiceChainParams::forSampleRate(double fs)
{
    VoiceChainParams p;
    p.rumbleHighPass = Biquad::highPass(80, kSqrtHalf, fs);
    p.sideChainHighPass = Biquad::highPass(5000, kSqrtHalf, fs);
    p.presence = Biquad::peaking(3000, 2, 3, fs);
    p.weightingHighPass = Biquad::highPass(38, kSqrtHalf, fs);
    p.weightingShelf = Biquad::highShelf(1500, 4, fs);
    p.envelope = EnvelopeFollower::withTimes(0.005, 0.05, fs);
    return p;
}

double compressorGain(double e)
{
    const double r = kCompressorRatio;
    if (e <= kCompressorThreshold)
        return 1;
    if (e <= kCompressorThreshold + kCompressorKneeWidth) {
        // u runs from 0 to 1 over the knee and the cut grows with its square: 1.5 dB at u = 0.5, 6
        // dB at the end.
        const double u = (e - kCompressorThreshold) / kCompressorKneeWidth;
        return std::pow(10.0, -(r - 1) * u * u * 0.5 * 6 / 20);
    }
    // Above the knee the cut grows by (R - 1) dB per dB, starting from the
    // knee's own end value (-(R - 1) * 3 dB at +6 dBFS), so the curve has no jump.
    return std::pow(10.0, -(20 * std::log10(e) - 3) * (r - 1) / 20);
}

void runVoiceChain(const VoiceChainParams& p, const float* input, double* output, std::size_t warmupFrom,
                   std::size_t from, std::size_t to)
{
    BiquadState rumble, sideChain, presence;
    // Copies, because following changes the value while `p` stays shared.
    EnvelopeFollower e1 = p.envelope;
    EnvelopeFollower e2 = p.envelope;
    for (std::size_t i = warmupFrom; i < to; ++i) {
        const double x = double(input[i]);
        const double y1 = rumble.process(p.rumbleHighPass, x);

        const double env1 = e1.follow(std::abs(y1));
        // Below the threshold the gain falls with the envelope: 0.0025 halves the sample.
        const double y2 = env1 < kExpanderThreshold ? y1 * std::max(env1 / kExpanderThreshold, 0.0) : y1;

        const double env2 = e2.follow(std::abs(y2));
        const double y3 = y2 * compressorGain(env2);

        // The high-passed copy only steers the gain; the cut applies to the full band.
        const double s = std::abs(sideChain.process(p.sideChainHighPass, y3));
        double deEss = 1;
        if (s > kDeEsserThreshold) {
            // From the threshold to twice its value the gain slides from 1 to the floor; at 1.5
            // times it is about 0.75.
            const double v = std::min((s - kDeEsserThreshold) / kDeEsserThreshold, 1.0);
            deEss = (1 - v) * (1 - kDeEsserFloorGain) + kDeEsserFloorGain;
        }
        const double y4 = y3 * deEss;

        const double out = presence.process(p.presence, y4);
        // Warm-up frames belong to the block before, which writes them itself, perhaps at the same
        // moment.
        if (i >= from)
            output[i] = out;
    }
}

} // namespace velmoloudness
