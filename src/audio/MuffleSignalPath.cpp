/*
 * Turns blocks of interleaved float audio into a quieter, low-passed sound with a little reverb,
 * under ramps and filter sweeps set from another thread. Setters leave targets and per-frame steps
 * in atomics; render reads them once per block, ramps its running values toward them and stores
 * where they ended. Sweeps travel through a sequence-numbered mailbox: postSweep writes it,
 * adoptPendingSweep takes a plan at the start of a block. After a start a gate holds the output
 * silent until sound arrives, then fades it in. The sample rate must be set before
 * configureReverb, which derives its delay lengths from it.
 */
#include "MuffleSignalPath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <numbers>

namespace velm {

namespace {

constexpr float kMaxHz = 20000;
// Equals -80 dB. Gain ramps multiply and sweeps take a logarithm, so a gain of exactly 0 could
// neither rise again nor be expressed in dB.
constexpr float kMinGain = 0.0001f;
// Sweep coefficients need sines, cosines and powers, so they are refreshed once per 64 frames,
// about 1.3 ms at 48 kHz, and held in between.
constexpr std::int64_t kSweepRecomputeFrames = 64;
constexpr auto kRelaxed = std::memory_order_relaxed;

double monotonicSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

float clampGain(float gain)
{
    return std::clamp(gain, kMinGain, 1.0f);
}

/// One transposed direct form II section; `state` holds its two values.
inline float runSection(const BiquadCoefficients& c, float u, float* state)
{
    // The order matters: state[0] needs the old state[1], so state[1] is overwritten last.
    const float y = c.b0 * u + state[0];
    state[0] = c.b1 * u - c.a1 * y + state[1];
    state[1] = c.b2 * u - c.a2 * y;
    return y;
}

/// Four sections in series: an eighth-order low-pass.
inline float runChain(const BiquadCoefficients& first, const BiquadCoefficients& rest, float u, float* state)
{
    // The first section has its own coefficients so that a sweep can give it a different q while
    // the other three stay Butterworth. `state` must hold eight floats, two per section.
    float y = runSection(first, u, state);
    for (int k = 1; k < 4; ++k)
        y = runSection(rest, y, state + 2 * k);
    return y;
}

// Leaves samples up to 0.9 untouched and bends louder ones toward 1.0. An input of 1.0 gives 0.9 +
// 0.1 * tanh(1), about 0.976. The curve has slope 1 at 0.9, so there is no kink where it takes
// over.
float softClip(float out)
{
    const float magnitude = std::fabs(out);
    if (magnitude <= 0.9f)
        return out;
    return std::copysign(0.9f + 0.1f * std::tanh((magnitude - 0.9f) / 0.1f), out);
}

// Linear ramp step that lands exactly on the target instead of passing it. `step` must not be
// negative, or the value would move away from the target.
float moveToward(float value, float target, float step)
{
    if (value < target)
        return std::min(value + step, target);
    if (value > target)
        return std::max(value - step, target);
    return value;
}

// Slots of m_pendingSweepFields, whose size of 10 must match this list. The frame count has its
// own 64-bit atomic, because a float cannot hold every integer above 2^24.
enum SweepField { kActive, kClosing, kSnap, kQEnd, kGainEndDb, kRestingFromHz, kToHz, kGainStartDb, kQStart, kFromHz };

} // namespace

// Needs q above 0 and a frequency below half the sample rate; the callers here cap it at 0.45 of
// the rate. The gain at 0 Hz is exactly 1 before rounding, so changing the cutoff does not change
// the level of the lowest sounds.
BiquadCoefficients BiquadCoefficients::lowPass(double frequencyHz, double q, double sampleRate)
{
    const double w = 2 * std::numbers::pi * frequencyHz / sampleRate;
    const double alpha = std::sin(w) / (2 * q);
    const double a0 = 1 + alpha;
    const double cosW = std::cos(w);
    BiquadCoefficients c;
    c.b0 = float((1 - cosW) / 2 / a0);
    c.b1 = float((1 - cosW) / a0);
    c.b2 = c.b0;
    c.a1 = float(-2 * cosW / a0);
    c.a2 = float((1 - alpha) / a0);
    return c;
}

// Flattens interleaved buffers into one list of channels, each with its first sample, stride and
// frame count. A stereo buffer of 4096 bytes gives two entries of 512 frames with stride 2,
// starting at data and data + 1. The first `skip` buffers are passed over, null or channel-less
// ones take no entry, and channels beyond kMaxChannels are dropped.
void MuffleSignalPath::ChannelTable::fill(std::span<const AudioBufferView> buffers, int skip)
{
    count = 0;
    for (std::size_t index = std::size_t(std::max(skip, 0)); index < buffers.size(); ++index) {
        const AudioBufferView& buffer = buffers[index];
        if (!buffer.data || buffer.channels < 1)
            continue;
        const auto framesInBuffer = std::int64_t(buffer.byteSize / (sizeof(float) * std::size_t(buffer.channels)));
        for (int channel = 0; channel < buffer.channels; ++channel) {
            if (count == kMaxChannels)
                return;
            base[count] = buffer.data + channel;
            stride[count] = buffer.channels;
            frames[count] = framesInBuffer;
            ++count;
        }
    }
}

MuffleSignalPath::MuffleSignalPath(double sampleRate, UptimeClock uptime)
    : m_uptime(uptime ? uptime : &monotonicSeconds), m_sampleRate(sampleRate)
{
    // A length of 1 keeps the modulo in reverb defined before configureReverb has run.
    m_combLength.fill(1);
    m_allpassLength.fill(1);
    const SweepPlan defaults;
    // The default plan is already in m_sweep, so it is posted and marked as taken at once; the
    // first render then finds nothing to adopt.
    postSweep(defaults);
    markPostedSweepAdopted();
}

void MuffleSignalPath::setSampleRate(double sampleRate)
{
    if (sampleRate > 0)
        m_sampleRate = sampleRate;
}

void MuffleSignalPath::setCutoff(float cutoffHz)
{
    // The value is stored before the generation is raised with release order. applyCutoffChange
    // reads the generation with acquire order, so when it sees a new number it also sees this
    // cutoff or a later one.
    m_cutoffHz.store(cutoffHz, kRelaxed);
    // The audio thread recomputes the sections, so it never reads a half-written set.
    m_cutoffGeneration.fetch_add(1, std::memory_order_release);
}

// Finds the per-frame factor that takes the current gain to the target in the given time, as the
// frames-th root of their ratio. From 1 to 0.1 in one second at 48 kHz the factor is
// 0.1^(1/48000), about 0.999952. A ramp time of 0 counts as one frame, which makes it a jump.
void MuffleSignalPath::setTargetGain(float gain, double rampSeconds)
{
    const float target = gain >= 1 ? 1.0f : clampGain(gain);
    const double frames = std::max(rampSeconds * m_sampleRate, 1.0);
    const float factor =
        float(std::pow(double(target) / std::max(double(currentGain()), double(kMinGain)), 1 / frames));
    setGainRamp(target, factor);
}

// The factor must be above 1 to rise and below 1 to fall. With a factor of exactly 1 the gain
// stays where it is, even when the target differs.
void MuffleSignalPath::setGainRamp(float targetGain, float rampFactor)
{
    m_rampFactor.store(rampFactor, kRelaxed);
    m_targetGain.store(targetGain, kRelaxed);
}

// The step is an amount per frame: 0.001 takes the mix from 0 to 1 in 1000 frames.
void MuffleSignalPath::setLowPassMixRamp(float target, float step)
{
    m_lowPassMixStep.store(step, kRelaxed);
    m_lowPassMixTarget.store(target, kRelaxed);
}

void MuffleSignalPath::setReverbLevelRamp(float target, float step)
{
    m_reverbLevelStep.store(step, kRelaxed);
    m_reverbLevelTarget.store(target, kRelaxed);
}

// Puts running values and their targets on the same numbers, so the first block has nothing to
// ramp. It writes m_sweep and m_reverbLevel, plain fields that render also uses, so it must not
// run alongside render.
void MuffleSignalPath::resetForStart(float gain, float mix)
{
    const float start = clampGain(gain);
    m_currentGain.store(start, kRelaxed);
    m_targetGain.store(start, kRelaxed);
    m_rampFactor.store(1, kRelaxed);
    m_lowPassMix.store(mix, kRelaxed);
    setLowPassMixRamp(mix, 1);
    const SweepPlan defaults;
    m_sweep = defaults;
    postSweep(defaults);
    // Without this the next render would adopt the default plan as if it were new.
    markPostedSweepAdopted();
    m_runningSweep.store(0, kRelaxed);
    m_reverbLevel = mix;
    setReverbLevelRamp(mix, 1);
    // Left as a request: render clears the filter histories itself before it next runs the
    // filters.
    m_resetFilterState.store(true, kRelaxed);
}

// Lays the delay lines of both channels end to end in one buffer and records each line's offset
// and length. Delays are given in samples at 44.1 kHz and scaled: 1116 becomes 1214 at 48 kHz.
// Resizing the buffer may allocate, so this cannot be done from render.
void MuffleSignalPath::configureReverb()
{
    static constexpr std::array<int, kCombsPerChannel> kCombDelays{1116, 1277, 1422, 1557};
    static constexpr std::array<int, kAllpassesPerChannel> kAllpassDelays{556, 341};
    const double scale = m_sampleRate / 44100;
    std::int64_t offset = 0;
    for (int channel = 0; channel < kReverbChannels; ++channel) {
        // Lines of the second channel are 23 samples longer before scaling, so the two channels'
        // echoes do not coincide.
        const int spread = 23 * channel;
        for (int k = 0; k < kCombsPerChannel; ++k) {
            const int index = kCombsPerChannel * channel + k;
            m_combLength[index] = std::max<std::int64_t>(1, std::int64_t((kCombDelays[k] + spread) * scale));
            m_combOffset[index] = offset;
            offset += m_combLength[index];
        }
        for (int k = 0; k < kAllpassesPerChannel; ++k) {
            const int index = kAllpassesPerChannel * channel + k;
            m_allpassLength[index] = std::max<std::int64_t>(1, std::int64_t((kAllpassDelays[k] + spread) * scale));
            m_allpassOffset[index] = offset;
            offset += m_allpassLength[index];
        }
    }
    // Old positions could lie beyond the new, shorter lines, so they restart together with the
    // cleared buffer.
    m_combPosition.fill(0);
    m_allpassPosition.fill(0);
    m_combStore.fill(0);
    m_reverbBuffer.assign(std::size_t(offset), 0.0f);
}

// Writer half of the mailbox, for one writer at a time. The sequence goes from 2 to 3 while the
// fields change and to 4 when they are complete; a reader that meets an odd or changed number
// discards what it read.
void MuffleSignalPath::postSweep(const SweepPlan& plan)
{
    m_pendingSweep = plan;
    m_pendingSweepSequence.fetch_add(1, std::memory_order_acq_rel); // odd: being written
    // Keeps the field stores behind the odd number: a reader that picked up any new field will see
    // the changed sequence when it checks again.
    std::atomic_thread_fence(std::memory_order_release);
    m_pendingSweepFields[kActive].store(plan.active ? 1 : 0, kRelaxed);
    m_pendingSweepFields[kClosing].store(plan.closing ? 1 : 0, kRelaxed);
    m_pendingSweepFields[kSnap].store(plan.snap, kRelaxed);
    m_pendingSweepFields[kQEnd].store(plan.qEnd, kRelaxed);
    m_pendingSweepFields[kGainEndDb].store(plan.gainEndDb, kRelaxed);
    m_pendingSweepFields[kRestingFromHz].store(plan.restingFromHz, kRelaxed);
    m_pendingSweepFields[kToHz].store(plan.toHz, kRelaxed);
    m_pendingSweepFields[kGainStartDb].store(plan.gainStartDb, kRelaxed);
    m_pendingSweepFields[kQStart].store(plan.qStart, kRelaxed);
    m_pendingSweepFields[kFromHz].store(plan.fromHz, kRelaxed);
    m_pendingSweepFrames.store(plan.totalFrames, kRelaxed);
    m_pendingSweepSequence.fetch_add(1, std::memory_order_release); // even: ready
}

// Returns true for a closing sweep, false for an opening one and nothing when no sweep is in
// effect. Differing sequences mean the posted plan is still waiting, so it takes precedence over
// the running one.
std::optional<bool> MuffleSignalPath::sweepInEffectIsClosing() const
{
    // Compared on the control side only, where the posted plan was written.
    if (m_pendingSweepSequence.load(std::memory_order_acquire) !=
        m_adoptedSweepSequencePublished.load(std::memory_order_acquire))
        return m_pendingSweep.active ? std::optional<bool>(m_pendingSweep.closing) : std::nullopt;
    switch (m_runningSweep.load(kRelaxed)) {
    case 1: return true;
    case 2: return false;
    default: return std::nullopt;
    }
}

void MuffleSignalPath::prepareForStart()
{
    // A negative value closes the gate; render sets it to 0 when sound first gets through.
    m_gateOpenFrames = -1;
    m_callbacksSinceStart.store(0, kRelaxed);
    m_quietFrames.store(0, kRelaxed);
    m_heardAudioSinceStart.store(false, kRelaxed);
    // Starts the age of the last callback at zero, so a time from the previous run does not look
    // like a stall.
    m_lastIOTime.store(m_uptime(), kRelaxed);
}

void MuffleSignalPath::markPostedSweepAdopted()
{
    m_adoptedSweepSequence = m_pendingSweepSequence.load();
    m_adoptedSweepSequencePublished.store(m_adoptedSweepSequence, std::memory_order_release);
}

// Maps elapsed frames to 0..1 on an exponential curve. With snap 3, half the time gives (1 -
// 2^-1.5) / (1 - 2^-3), about 0.74. A snap near 0 would divide by almost nothing, so progress is
// then linear.
double MuffleSignalPath::warpedProgress(const SweepPlan& sweep, std::int64_t t)
{
    // Fast at first, settling at the end.
    const double progress = std::clamp(double(t) / double(std::max<std::int64_t>(sweep.totalFrames, 1)), 0.0, 1.0);
    const double denominator = 1 - std::exp2(-double(sweep.snap));
    return std::fabs(denominator) < 1e-9 ? progress : (1 - std::exp2(-double(sweep.snap) * progress)) / denominator;
}

// Interpolates by ratio, so equal progress covers equal musical intervals. From 400 to 20000 Hz
// with snap 3, half the time gives 400 * 50^0.74, about 7200 Hz.
float MuffleSignalPath::sweepFrequency(const SweepPlan& sweep, std::int64_t t) const
{
    const double warped = warpedProgress(sweep, t);
    const double from = std::max(1.0, double(sweep.fromHz));
    const double to = std::max(1.0, double(sweep.toHz));
    const double frequency = from * std::pow(to / from, warped);
    return frequency > 1 ? float(std::min(frequency, double(kMaxHz))) : 1.0f;
}

// Reaches qEnd after 50 ms however long the sweep is, 2400 frames at 48 kHz; a shorter sweep ends
// before getting there.
float MuffleSignalPath::sweepQ(const SweepPlan& sweep, std::int64_t t) const
{
    const auto rampFrames = std::max<std::int64_t>(std::int64_t(0.05 * m_sampleRate), 1);
    return sweep.qStart + (sweep.qEnd - sweep.qStart) * float(std::min(double(t) / double(rampFrames), 1.0));
}

MuffleSignalPath::SweepValues MuffleSignalPath::sweepValues(std::int64_t t) const
{
    const double warped = warpedProgress(m_sweep, t);
    const float frequency = sweepFrequency(m_sweep, t);
    const float q = sweepQ(m_sweep, t);
    const double nyquistLimit = 0.45 * m_sampleRate;
    const double mainHz = std::min(nyquistLimit, double(frequency));
    const float cutoff = cutoffHz();
    // Keeps the bright filter above the main one in the proportion they have at rest. With a 400
    // Hz cutoff the ratio is 2.25, so 1000 Hz pairs with 2250 Hz. For cutoffs above 900 the ratio
    // falls below 1 and the bright filter follows the main one.
    const double ratio = cutoff > 0 ? 900.0 / cutoff : 1.0;
    const double brightHz = std::min({std::max(frequency * ratio, double(frequency)), double(kMaxHz), nyquistLimit});
    SweepValues values;
    // The gain moves linearly in dB along the same warped curve as the filter, so both settle
    // together.
    values.gain =
        float(std::pow(10.0, (m_sweep.gainStartDb + warped * (m_sweep.gainEndDb - m_sweep.gainStartDb)) / 20));
    values.mainFirst = BiquadCoefficients::lowPass(mainHz, q, m_sampleRate);
    values.mainRest = BiquadCoefficients::lowPass(mainHz, kButterworthQ, m_sampleRate);
    values.brightFirst = BiquadCoefficients::lowPass(brightHz, q, m_sampleRate);
    values.brightRest = BiquadCoefficients::lowPass(brightHz, kButterworthQ, m_sampleRate);
    return values;
}

void MuffleSignalPath::applyCutoffChange()
{
    const std::uint64_t generation = m_cutoffGeneration.load(std::memory_order_acquire);
    if (generation == m_appliedCutoffGeneration)
        return;
    m_appliedCutoffGeneration = generation;
    const float cutoff = cutoffHz();
    const double nyquistLimit = 0.45 * m_sampleRate;
    m_brightBiquad = BiquadCoefficients::lowPass(std::min(nyquistLimit, std::max(900.0, double(cutoff))), kButterworthQ,
                                                 m_sampleRate);
    // Cutoffs outside this range leave the main sections as they were; the bright ones are updated
    // regardless, at 900 Hz or higher.
    if (cutoff > 0 && cutoff < kMaxHz)
        m_biquad = BiquadCoefficients::lowPass(std::min(nyquistLimit, double(cutoff)), kButterworthQ, m_sampleRate);
}

// Recomputes both filters from the cutoff when a sweep ends or is cancelled, since render then
// goes back to these members. Unlike applyCutoffChange it also rewrites the main sections for a
// cutoff outside the usual range.
void MuffleSignalPath::setRestingSections()
{
    const float cutoff = cutoffHz();
    const double nyquistLimit = 0.45 * m_sampleRate;
    m_biquad =
        BiquadCoefficients::lowPass(std::min(nyquistLimit, std::max(1.0, double(cutoff))), kButterworthQ, m_sampleRate);
    m_brightBiquad = BiquadCoefficients::lowPass(std::min(nyquistLimit, std::max(900.0, double(cutoff))), kButterworthQ,
                                                 m_sampleRate);
}

// Reader half of the mailbox. It gives up instead of retrying when the plan is being written, so
// the audio thread never waits for the control side.
void MuffleSignalPath::adoptPendingSweep()
{
    const std::uint64_t sequence = m_pendingSweepSequence.load(std::memory_order_acquire);
    if ((sequence & 1) != 0 || sequence == m_adoptedSweepSequence)
        return;
    SweepPlan plan;
    plan.active = m_pendingSweepFields[kActive].load(kRelaxed) != 0;
    plan.closing = m_pendingSweepFields[kClosing].load(kRelaxed) != 0;
    plan.totalFrames = m_pendingSweepFrames.load(kRelaxed);
    plan.snap = m_pendingSweepFields[kSnap].load(kRelaxed);
    plan.qEnd = m_pendingSweepFields[kQEnd].load(kRelaxed);
    plan.gainEndDb = m_pendingSweepFields[kGainEndDb].load(kRelaxed);
    plan.restingFromHz = m_pendingSweepFields[kRestingFromHz].load(kRelaxed);
    plan.toHz = m_pendingSweepFields[kToHz].load(kRelaxed);
    plan.gainStartDb = m_pendingSweepFields[kGainStartDb].load(kRelaxed);
    plan.qStart = m_pendingSweepFields[kQStart].load(kRelaxed);
    plan.fromHz = m_pendingSweepFields[kFromHz].load(kRelaxed);
    // Orders the field reads before the second look at the sequence; otherwise a half-old,
    // half-new plan could pass the check.
    std::atomic_thread_fence(std::memory_order_acquire);
    if (m_pendingSweepSequence.load(kRelaxed) != sequence)
        return; // rewritten while read: the next callback takes the finished plan
    m_adoptedSweepSequence = sequence;
    m_adoptedSweepSequencePublished.store(sequence, std::memory_order_release);

    if (plan.active) {
        // The start values in the posted plan are replaced by where the sound is now. Closing
        // starts at the cutoff if the sound is already mostly filtered, otherwise at 20 kHz;
        // opening starts at the resting frequency.
        float from = plan.closing ? (lowPassMix() > 0.5f ? std::max(1.0f, cutoffHz()) : kMaxHz) : plan.restingFromHz;
        float qStart = kButterworthQ;
        if (m_sweep.active) {
            // Continue from where the running sweep stands, without a jump.
            from = std::clamp(sweepFrequency(m_sweep, m_sweepElapsedFrames), 1.0f, kMaxHz);
            qStart = sweepQ(m_sweep, m_sweepElapsedFrames);
        }
        plan.fromHz = from;
        plan.qStart = qStart;
        // A current gain of 0.5 gives about -6 dB; the floor keeps the logarithm finite.
        plan.gainStartDb = float(20 * std::log10(std::max(double(kMinGain), double(currentGain()))));
        plan.totalFrames = std::max<std::int64_t>(plan.totalFrames, 1);
        m_sweep = plan;
        m_sweepElapsedFrames = 0;
        // The filter is mixed in fully at once, because the movement of its frequency, not the
        // mix, does the muffling.
        if (plan.closing) {
            m_lowPassMix.store(1, kRelaxed);
            m_lowPassMixTarget.store(1, kRelaxed);
        }
    } else {
        // An inactive plan cancels a running sweep; the gain stays where it was and the ordinary
        // ramp takes over from there.
        if (m_sweep.active)
            setRestingSections();
        m_sweep = plan;
    }
    m_runningSweep.store(m_sweep.active ? (m_sweep.closing ? 1 : 2) : 0, kRelaxed);
}

// Four parallel combs feed two series stages. It needs a channel below kReverbChannels and a
// configured buffer, which render checks first.
float MuffleSignalPath::reverb(int channel, float input)
{
    float sum = 0;
    for (int k = 0; k < kCombsPerChannel; ++k) {
        const int index = kCombsPerChannel * channel + k;
        float* line = m_reverbBuffer.data() + m_combOffset[index];
        std::int64_t& position = m_combPosition[index];
        // Read before it is overwritten, this is the oldest sample of the line, so the delay
        // equals the line's length.
        const float y = line[position];
        // Smooths what is fed back, so echoes grow duller with each pass. The smoothing has gain 1
        // at 0 Hz, so the 0.72 below keeps the loop under 1 and the tail dies away.
        m_combStore[index] = m_combStore[index] * 0.45f + y * 0.55f;
        line[position] = m_combStore[index] * 0.72f + input;
        position = (position + 1) % m_combLength[index];
        sum += y;
    }
    for (int k = 0; k < kAllpassesPerChannel; ++k) {
        const int index = kAllpassesPerChannel * channel + k;
        float* line = m_reverbBuffer.data() + m_allpassOffset[index];
        std::int64_t& position = m_allpassPosition[index];
        const float b = line[position];
        line[position] = b * 0.5f + sum;
        sum = b - sum;
        position = (position + 1) % m_allpassLength[index];
    }
    return 0.0875f * sum;
}

void MuffleSignalPath::render(std::span<const AudioBufferView> input, std::span<const AudioBufferView> output)
{
    m_lastIOTime.store(m_uptime(), kRelaxed);
    m_callbacksSinceStart.fetch_add(1, kRelaxed);
    // Clearing first means that early returns, skipped channels and frames the input does not
    // cover all come out as silence.
    for (const AudioBufferView& buffer : output)
        if (buffer.data)
            std::memset(buffer.data, 0, buffer.byteSize);

    m_inputTable.fill(input, m_deviceInputBufferCount);
    m_outputTable.fill(output, 0);
    if (m_inputTable.count == 0 || m_outputTable.count == 0)
        return;

    // Level of input channel 0, from every 8th frame.
    float peak = 0;
    for (std::int64_t frame = 0; frame < m_inputTable.frames[0]; frame += 8)
        peak = std::max(peak, std::fabs(m_inputTable.base[0][frame * m_inputTable.stride[0]]));
    // Two thresholds apply: a peak of 0.0005 is enough to open the gate, yet still counts as quiet
    // in m_quietFrames.
    const bool silent = peak < 0.000001f;
    if (peak < 0.001f) {
        m_quietFrames.fetch_add(m_inputTable.frames[0], kRelaxed);
    } else {
        m_quietFrames.store(0, kRelaxed);
        m_heardAudioSinceStart.store(true, kRelaxed);
    }

    // The first two callbacks after a start are silent; the gate opens on sound.
    if (m_gateOpenFrames < 0) {
        // The counter was already raised above, so the third callback is the first that can pass.
        // Returning here also leaves posted sweeps waiting until the gate opens.
        if (m_callbacksSinceStart.load(kRelaxed) < 3 || silent)
            return;
        m_gateOpenFrames = 0;
    }

    const double sampleRate = m_sampleRate;
    const auto fadeFrames = std::int64_t(0.04 * sampleRate);
    applyCutoffChange();
    adoptPendingSweep();
    if (m_resetFilterState.exchange(false, kRelaxed)) {
        m_lowPassState.fill(0);
        m_brightState.fill(0);
    }

    const std::int64_t blockFrames = m_outputTable.frames[0];
    // Little energy passing the main filter calls for the brighter one. A bass share of 0.2 or
    // less gives 1, 0.35 gives 0.5, and 0.5 or more gives 0. The envelopes come from earlier
    // blocks, so the choice lags by one block.
    const float brightTarget =
        m_fullEnvelope > 0.00001f ? std::clamp((0.5f - m_bassEnvelope / m_fullEnvelope) / 0.3f, 0.0f, 1.0f) : 0.0f;
    const double blockSeconds = double(blockFrames) / sampleRate;
    // Limits the change to a full rise in 0.3 s and a full fall in 1 s. A block of 512 frames at
    // 48 kHz moves it up by at most 0.036 or down by 0.011.
    const float brightChange = brightTarget > m_brightMix
                                   ? std::min(brightTarget - m_brightMix, float(blockSeconds / 0.3))
                                   : std::max(brightTarget - m_brightMix, float(-blockSeconds));
    const float newBrightMix = m_brightMix + brightChange;
    const bool useBright = m_brightMix > 0 || newBrightMix > 0;
    const float envelopeKeep = float(std::exp(-1 / (0.08 * sampleRate)));

    // Read once before the channel loop, so every channel ramps from the same start with the same
    // targets even if the control side changes them meanwhile.
    const float startGain = currentGain();
    const float startMix = lowPassMix();
    const float targetGain = m_targetGain.load(kRelaxed);
    const float rampFactor = m_rampFactor.load(kRelaxed);
    const float mixTarget = m_lowPassMixTarget.load(kRelaxed);
    const float mixStep = m_lowPassMixStep.load(kRelaxed);
    const float reverbTarget = m_reverbLevelTarget.load(kRelaxed);
    const float reverbStep = m_reverbLevelStep.load(kRelaxed);
    const bool sweeping = m_sweep.active;
    float endGain = startGain;
    float endMix = startMix;
    float bassEnvelope = m_bassEnvelope;
    float fullEnvelope = m_fullEnvelope;

    for (int c = 0; c < m_outputTable.count; ++c) {
        // Outputs beyond the input's channels repeat its last one, so mono input reaches both
        // sides of a stereo output.
        const int inputChannel = std::min(c, m_inputTable.count - 1);
        const float* in = m_inputTable.base[inputChannel];
        float* out = m_outputTable.base[c];
        if (!in || !out)
            continue;
        const std::int64_t frames = std::min(m_inputTable.frames[inputChannel], m_outputTable.frames[c]);
        const std::int64_t inStride = m_inputTable.stride[inputChannel];
        const std::int64_t outStride = m_outputTable.stride[c];
        const bool withReverb = !m_reverbBuffer.empty() && c < kReverbChannels;
        float* lowPassState = m_lowPassState.data() + 8 * c;
        float* brightState = m_brightState.data() + 8 * c;
        float gain = startGain;
        float mix = startMix;
        BiquadCoefficients mainFirst = m_biquad, mainRest = m_biquad;
        BiquadCoefficients brightFirst = m_brightBiquad, brightRest = m_brightBiquad;

        for (std::int64_t i = 0; i < frames; ++i) {
            if (sweeping) {
                // The first frame of a block qualifies, so the resting coefficients copied above
                // are replaced before a sweep uses them.
                if (i % kSweepRecomputeFrames == 0) {
                    const SweepValues values = sweepValues(m_sweepElapsedFrames + i);
                    gain = values.gain;
                    mainFirst = values.mainFirst;
                    mainRest = values.mainRest;
                    brightFirst = values.brightFirst;
                    brightRest = values.brightRest;
                }
            } else if (gain < targetGain) {
                gain = std::min(gain * rampFactor, targetGain);
            } else if (gain > targetGain) {
                gain = std::max(gain * rampFactor, targetGain);
            }
            mix = moveToward(mix, mixTarget, mixStep);

            const float x = in[i * inStride] * gain;
            // Runs even when the mix is 0, which keeps the filter history current and the
            // envelopes measured.
            const float low = runChain(mainFirst, mainRest, x, lowPassState);
            // One channel drives the envelopes; updating them for each channel would advance them
            // several times per block.
            if (c == 0) {
                bassEnvelope += (std::fabs(low) - bassEnvelope) * (1 - envelopeKeep);
                fullEnvelope += (std::fabs(x) - fullEnvelope) * (1 - envelopeKeep);
            }
            float filtered = low;
            if (useBright) {
                const float bright = runChain(brightFirst, brightRest, x, brightState);
                // Glides the bright share across the block, since a step at each block boundary
                // could click.
                const float share = m_brightMix + (newBrightMix - m_brightMix) * float(i) /
                                                      float(std::max<std::int64_t>(blockFrames, 1));
                filtered = low + (bright - low) * share;
            }
            float sample = mix > 0 ? x + (filtered - x) * mix : x;
            if (withReverb) {
                // Works out the send level from the frame index alone, so both channels get the
                // same ramp. The member itself moves on after the loop, by the same step over the
                // whole block.
                const float limit = float(i) * reverbStep;
                const float send = m_reverbLevel + std::clamp(reverbTarget - m_reverbLevel, -limit, limit);
                sample += reverb(c, send * filtered);
            }
            const std::int64_t faded = m_gateOpenFrames + i;
            // Raised-cosine fade over 40 ms: at 48 kHz the factor is 0 at frame 0, 0.5 at frame
            // 960, and the fade ends at 1920.
            if (faded < fadeFrames)
                sample *= float(0.5 - 0.5 * std::cos(std::numbers::pi * double(faded) / double(fadeFrames)));
            out[i * outStride] = softClip(sample);
        }
        endGain = gain;
        endMix = mix;
    }

    m_currentGain.store(endGain, kRelaxed);
    m_lowPassMix.store(endMix, kRelaxed);
    m_bassEnvelope = bassEnvelope;
    m_fullEnvelope = fullEnvelope;
    m_reverbLevel = moveToward(m_reverbLevel, reverbTarget, float(blockFrames) * reverbStep);

    if (sweeping) {
        m_sweepElapsedFrames += blockFrames;
        if (m_sweepElapsedFrames >= m_sweep.totalFrames) {
            m_sweep.active = false;
            if (m_sweep.closing) {
                // The gain lands on the target whatever the sweep reached, so gainEndDb should
                // correspond to that target or the level steps at the next block.
                m_currentGain.store(m_targetGain.load(kRelaxed), kRelaxed);
                m_rampFactor.store(1, kRelaxed);
            } else {
                // A finished opening sweep bypasses the filter and restores full gain.
                m_lowPassMix.store(0, kRelaxed);
                m_lowPassMixTarget.store(0, kRelaxed);
                m_currentGain.store(1, kRelaxed);
            }
            setRestingSections();
            m_runningSweep.store(0, kRelaxed);
        }
    }

    // The bright chain stops running at 0, so its history would be stale when it is next needed.
    if (m_brightMix > 0 && newBrightMix == 0)
        m_brightState.fill(0);
    m_brightMix = newBrightMix;
    // Capped at the fade length, where the fade no longer applies.
    m_gateOpenFrames = std::min(m_gateOpenFrames + blockFrames, fadeFrames);
}

} // namespace velm
