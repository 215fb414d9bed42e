#pragma once

#include <cstddef>

namespace velmoloudness {

/// Second-order section, direct form I, coefficients divided by a0.
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;

    static Biquad highPass(double frequency, double q, double sampleRate);
    static Biquad peaking(double frequency, double q, double gainDb, double sampleRate);
    static Biquad highShelf(double frequency, double gainDb, double sampleRate); ///< slope 1
};

struct BiquadState {
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    double process(const Biquad& c, double x)
    {
        double y = c.b0 * x + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
        // Decaying tails would otherwise end in denormals, which are slow.
        if (y < 1e-30 && y > -1e-30)
            y = 0;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

/// Envelope follower: rises and falls with its own time constants.
struct EnvelopeFollower {
    double rise = 0, fall = 0;
    double value = 0;

    static EnvelopeFollower withTimes(double riseSeconds, double fallSeconds, double sampleRate);
    double follow(double magnitude)
    {
        const double c = value < magnitude ? rise : fall;
        value = value * c + (1 - c) * magnitude;
        if (value < 1e-30)
            value = 0;
        return value;
    }
};

/// Filters and followers of the voice chain and the loudness weighting,
/// designed once per call from the sample rate.
struct VoiceChainParams {
    Biquad rumbleHighPass;   // 80 Hz
    Biquad sideChainHighPass; // 5 kHz, de-esser detector
    Biquad presence;         // 3 kHz peaking, +3 dB
    Biquad weightingHighPass; // 38 Hz
    Biquad weightingShelf;   // 1500 Hz, +4 dB
    EnvelopeFollower envelope; // 5 ms rise, 50 ms fall

    static VoiceChainParams forSampleRate(double sampleRate);
};

inline constexpr double kExpanderThreshold = 0.005;
inline constexpr double kCompressorThreshold = 0.06309573444801933; // -24 dB
inline constexpr double kCompressorRatio = 3.0;
inline constexpr double kCompressorKneeWidth = 1.93216658052086; // linear, up to +6 dBFS
inline constexpr double kDeEsserThreshold = 0.12589254117941673; // -18 dB
inline constexpr double kDeEsserFloorGain = 0.5011872336272722;  // -6 dB

/// The compressor's gain for an envelope value (linear factor).
double compressorGain(double envelope);

/// Frames per chain block. Fixed, so that the result does not depend on the
/// number of threads of the machine.
inline constexpr std::size_t kChainBlockFrames = 32768;
/// Frames run through the chain before a block (output discarded), so that
/// filters and envelopes enter each block settled instead of from silence.
inline constexpr std::size_t kChainPrerollFrames = 4096;

/// Runs the voice chain over input[from, to) into output[from, to), with all
/// states starting at zero at frame `warmupFrom` (<= from).
void runVoiceChain(const VoiceChainParams& params, const float* input, double* output, std::size_t warmupFrom,
                   std::size_t from, std::size_t to);

} // namespace velmoloudness
