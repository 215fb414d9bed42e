/*
 * Evens out the loudness of speech held as one float array per channel. Each channel runs through
 * the voice chain into doubles, a weighted copy is measured in windows, and the window loudness
 * becomes one gain curve in dB shared by all channels. The gains are multiplied in, the peak is
 * held against the ceiling, and one final scale is applied while writing floats. The stages run
 * strictly one after another on a Work object, spreading over the worker pool in tasks that write
 * disjoint ranges. The C functions at the end check arguments and turn standard exceptions into
 * log messages.
 */
#include "LoudnessCore.h"
#include "VoiceChain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

namespace velmoloudness {

namespace {

// Frames per task in the gain and output stages: a channel of 10000 frames makes three tasks, the
// last of 1808 frames.
constexpr std::size_t kTaskFrames = 4096;

// Shared by the whole process; while it is null, messages go to stderr.
dyn_norm_log_callback logCallback = nullptr;
void* logUserData = nullptr;

// Amplitude, not power, hence 20: -20 dB gives 0.1.
double dbToGain(double db)
{
    return std::pow(10.0, db / 20);
}

// State of one normalizeChannels call. The inputs are borrowed, the two sets of buffers are owned
// and hold `frames` doubles per channel.
struct Work {
    const float* const* inputs;
    std::size_t channels;
    std::size_t frames;
    VoiceChainParams params;
    // Chain output, later multiplied in place by the block gains.
    std::vector<std::vector<double>> processed;
    // Copy for measuring only; it does not reach the output.
    std::vector<std::vector<double>> weighted;
};

// Blocks can run in parallel because each starts its own filter states from zero, a preroll ahead
// of its first frame. Neighbouring blocks read overlapping input but write separate ranges.
void runChain(DspWorkerPool& pool, Work& w)
{
    const std::size_t blocks = (w.frames + kChainBlockFrames - 1) / kChainBlockFrames;
    pool.parallel_for_chunked(0, blocks, 2, [&](std::size_t first, std::size_t end) {
        for (std::size_t block = first; block < end; ++block) {
            const std::size_t from = block * kChainBlockFrames;
            const std::size_t to = std::min(w.frames, from + kChainBlockFrames);
            // The inner min keeps the unsigned subtraction from wrapping: block 0 starts at 0,
            // block 1 at 32768 - 4096 = 28672.
            const std::size_t warmupFrom = from - std::min(from, kChainPrerollFrames);
            for (std::size_t c = 0; c < w.channels; ++c)
                runVoiceChain(w.params, w.inputs[c], w.processed[c].data(), warmupFrom, from, to);
        }
    });
}

// The filter states must pass through a channel from its first frame to its last, so a channel is
// the smallest piece of work here.
void runWeighting(DspWorkerPool& pool, Work& w)
{
    pool.parallel_for_chunked(0, w.channels, 1000, [&](std::size_t first, std::size_t end) {
        for (std::size_t c = first; c < end; ++c) {
            BiquadState highPass, shelf;
            const double* in = w.processed[c].data();
            double* out = w.weighted[c].data();
            for (std::size_t i = 0; i < w.frames; ++i)
                out[i] = shelf.process(w.params.weightingShelf, highPass.process(w.params.weightingHighPass, in[i]));
        }
    });
}

// One loudness value per window start. 16000 frames with win 4800 and hop 1600 give 11200 / 1600 +
// 1 = 8 windows; a remainder shorter than a hop gets no window of its own. Input no longer than a
// window gives a single one, cut to the input.
std::vector<double> blockLoudness(DspWorkerPool& pool, const Work& w, std::size_t win, std::size_t hop)
{
    const std::size_t count = w.frames > win ? (w.frames - win) / hop + 1 : 1;
    std::vector<double> loudness(count);
    pool.parallel_for_chunked(0, count, 2, [&](std::size_t first, std::size_t end) {
        for (std::size_t k = first; k < end; ++k) {
            const std::size_t from = k * hop;
            const std::size_t to = std::min(from + win, w.frames);
            double mean = 0;
            for (std::size_t c = 0; c < w.channels; ++c) {
                double sum = 0;
                const double* x = w.weighted[c].data();
                for (std::size_t i = from; i < to; ++i)
                    sum += x[i] * x[i];
                // Divides by the frames really summed, so a cut window is not measured too quiet.
                mean += sum / double(to - from);
            }
            // Averaged over the channels, so the same signal in two channels measures as loud as
            // in one.
            mean /= double(w.channels);
            // The logarithm needs a positive mean. Digital silence becomes minus infinity, which
            // smoothedGains treats as a gated block. The offset is that of the ITU-R BS.1770
            // loudness formula.
            loudness[k] = mean > 0 ? 10 * std::log10(mean) - 0.691 : -std::numeric_limits<double>::infinity();
        }
    });
    return loudness;
}

} // namespace

// Keeps two values: `running`, the gain the latest ungated block asks for, and the smoothed gain,
// which moves towards it at every block, gated ones included.
std::vector<double> smoothedGains(const std::vector<double>& loudness, const DynNormSettings& s, double targetDb)
{
    std::vector<double> smoothed(loudness.size());
    // Quiet blocks ahead of the first speech get 0 dB.
    double running = 0;
    for (std::size_t k = 0; k < loudness.size(); ++k) {
        const double l = loudness[k];
        // The finite test drops silence and NaN; a block exactly at the gate still counts.
        if (std::isfinite(l) && l >= s.gateDb)
            running = std::max(s.minGainDb, std::min(s.maxGainDb, targetDb - l));
        // The first block has nothing to glide from and takes its gain at once.
        if (k == 0) {
            smoothed[0] = running;
            continue;
        }
        const double previous = smoothed[k - 1];
        // The coefficient is the share of the remaining distance covered per block. At a rise of
        // 0.6, going from 0 to 10 dB gives 6, then 8.4.
        const double c = running < previous ? s.fallCoefficient : s.riseCoefficient;
        smoothed[k] = previous + (running - previous) * c;
    }
    return smoothed;
}

namespace {

/// Multiplies `processed` by the interpolated block gains; returns the
/// largest |sample| written.
double applyGains(DspWorkerPool& pool, Work& w, const std::vector<double>& smoothed, std::size_t win,
                  std::size_t hop)
{
    // Tasks are numbered channel after channel: with three per channel, task 4 is the second piece
    // of channel 1.
    const std::size_t tasksPerChannel = (w.frames + kTaskFrames - 1) / kTaskFrames;
    const std::size_t tasks = w.channels * tasksPerChannel;
    // One slot per task, so the peaks need no lock.
    std::vector<double> peaks(tasks, 0.0);
    // The loop takes a plain function and a pointer, so the lambda cannot capture and gets its
    // data through this struct.
    struct Context {
        Work* w;
        const std::vector<double>* smoothed;
        double win, hop;
        std::size_t tasksPerChannel;
        double* peaks;
    } context{&w, &smoothed, double(win), double(hop), tasksPerChannel, peaks.data()};
    pool.parallel_for(
        tasks,
        [](void* raw, std::size_t task) {
            auto& c = *static_cast<Context*>(raw);
            const auto& s = *c.smoothed;
            const std::size_t count = s.size();
            const std::size_t channel = task / c.tasksPerChannel;
            const std::size_t from = (task % c.tasksPerChannel) * kTaskFrames;
            const std::size_t to = std::min(c.w->frames, from + kTaskFrames);
            double* x = c.w->processed[channel].data();
            double peak = 0;
            const double first = dbToGain(s.front());
            const double last = dbToGain(s.back());
            for (std::size_t i = from; i < to; ++i) {
                double gain;
                if (count == 1) {
                    gain = first;
                } else {
                    // Gain j belongs to the centre of window j, and frames between two centres
                    // blend the gains in dB. With win 4800 and hop 1600, frame 4800 gives p = 1.5,
                    // halfway between s[1] and s[2].
                    const double p = (double(i) - c.win * 0.5) / c.hop;
                    // Ahead of the first centre and past the last one the end gains are held,
                    // which also keeps s[j + 1] inside the vector.
                    if (p <= 0) {
                        gain = first;
                    } else if (p >= double(count - 1)) {
                        gain = last;
                    } else {
                        const auto j = std::size_t(std::floor(p));
                        const double f = p - double(j);
                        gain = dbToGain((1 - f) * s[j] + f * s[j + 1]);
                    }
                }
                x[i] *= gain;
                peak = std::max(peak, std::abs(x[i]));
            }
            c.peaks[task] = peak;
        },
        &context);
    return peaks.empty() ? 0.0 : *std::max_element(peaks.begin(), peaks.end());
}

// Narrows to float only here, after all gains, with the same task numbering as applyGains.
void writeOutput(DspWorkerPool& pool, const Work& w, float* const* outputs, double scale)
{
    const std::size_t tasksPerChannel = (w.frames + kTaskFrames - 1) / kTaskFrames;
    pool.parallel_for_chunked(0, w.channels * tasksPerChannel, 1, [&](std::size_t first, std::size_t end) {
        for (std::size_t task = first; task < end; ++task) {
            const std::size_t channel = task / tasksPerChannel;
            const std::size_t from = (task % tasksPerChannel) * kTaskFrames;
            const std::size_t to = std::min(w.frames, from + kTaskFrames);
            const double* x = w.processed[channel].data();
            float* out = outputs[channel];
            // Both branches give the same samples at 1.0; this one saves the multiplication.
            if (scale == 1.0) {
                for (std::size_t i = from; i < to; ++i)
                    out[i] = float(x[i]);
            } else {
                for (std::size_t i = from; i < to; ++i)
                    out[i] = float(x[i] * scale);
            }
        }
    });
}

} // namespace

// Callers pass text that may die right after the call, such as the c_str() of a temporary, so a
// callback that keeps a message has to copy it.
void reportError(const char* message)
{
    if (logCallback != nullptr)
        logCallback(message, logUserData);
    else
        std::fprintf(stderr, "velmoloudness: %s\n", message);
}

// The inputs are last read by runChain and the outputs first written by writeOutput, so an output
// may be its own input array, and a failure in an earlier stage leaves the outputs untouched.
void normalizeChannels(DspWorkerPool& pool, const float* const* inputs, float* const* outputs,
                       std::size_t channelCount, std::size_t frameCount, const DynNormSettings& settings,
                       double targetDb, double ceilingDb, double sampleRate)
{
    if (channelCount == 0 || frameCount == 0)
        return;
    // Keeps the byte size of two double buffers of this length within size_t; larger counts stop
    // before anything is allocated.
    if (frameCount > std::numeric_limits<std::size_t>::max() / sizeof(double) / 2)
        throw std::length_error("sample count too large");

    Work w{inputs, channelCount, frameCount, VoiceChainParams::forSampleRate(sampleRate), {}, {}};
    w.processed.assign(channelCount, std::vector<double>(frameCount));
    w.weighted.assign(channelCount, std::vector<double>(frameCount));

    // Loudness is measured after the chain, so the gains also make up for level the chain took
    // away. Weighting has to read `processed` before applyGains changes it.
    runChain(pool, w);
    runWeighting(pool, w);

    // At least one frame each, since blockLoudness divides by the hop. The defaults at 16 kHz give
    // 4800 and 1600.
    const auto win = std::max<std::size_t>(1, std::size_t(settings.windowSeconds * sampleRate));
    const auto hop = std::max<std::size_t>(1, std::size_t(settings.hopSeconds * sampleRate));
    const std::vector<double> loudness = blockLoudness(pool, w, win, hop);
    // Frees the measuring buffers, which nothing after this point reads.
    w.weighted.clear();
    const std::vector<double> smoothed = smoothedGains(loudness, settings, targetDb);
    const double peak = applyGains(pool, w, smoothed, win, hop);

    const double ceiling = dbToGain(ceilingDb);
    double scale = 1;
    // The bound times the sample peak is the most the estimate could reach. When even that fits
    // under the ceiling, the costly oversampled scan is skipped; the last factor leaves room for
    // rounding.
    if (!(ceiling >= truePeakBound() * peak * 1.000001)) {
        // The smoothed estimate can fall below a sharp sample peak; the
        // ceiling must hold for the samples themselves too.
        double truePeak = peak;
        for (std::size_t c = 0; c < channelCount; ++c)
            truePeak = std::max(truePeak, estimateTruePeak(pool, w.processed[c].data(), frameCount));
        // Scales down only: a ceiling of 0.5 and a peak of 0.8 give 0.625. One factor for all
        // channels keeps their balance.
        if (truePeak > ceiling)
            scale = ceiling / truePeak;
    }
    writeOutput(pool, w, outputs, scale);
}

// The caller owns the returned buffer and releases it with free(), as it comes from calloc.
float* normalizeMono(DspWorkerPool& pool, const float* samples, std::size_t count, double targetDb,
                     double ceilingDb, double sampleRate)
{
    if (samples == nullptr || count == 0) {
        reportError(samples == nullptr ? "dyn_normalize_mono: no samples" : "dyn_normalize_mono: zero samples");
        return nullptr;
    }
    if (!std::isfinite(sampleRate) || sampleRate <= 0) {
        reportError("dyn_normalize_mono: the sample rate must be positive");
        return nullptr;
    }
    if (count > std::numeric_limits<std::size_t>::max() / sizeof(float)) {
        reportError("dyn_normalize_mono: sample count too large");
        return nullptr;
    }
    auto* output = static_cast<float*>(std::calloc(count, sizeof(float)));
    if (output == nullptr) {
        reportError("dyn_normalize_mono: out of memory");
        return nullptr;
    }
    try {
        // Inside the try block, so that a failed copy also frees the output below.
        const std::vector<float> input(samples, samples + count);
        const float* inputs[] = {input.data()};
        float* outputs[] = {output};
        DynNormSettings settings = dyn_norm_default_settings();
        settings.targetDb = targetDb;
        settings.ceilingDb = ceilingDb;
        normalizeChannels(pool, inputs, outputs, 1, count, settings, targetDb, ceilingDb, sampleRate);
    } catch (const std::exception& error) {
        std::free(output);
        reportError((std::string("dyn_normalize_mono: ") + error.what()).c_str());
        return nullptr;
    }
    return output;
}

} // namespace velmoloudness

using namespace velmoloudness;

extern "C" {

DynNormSettings dyn_norm_default_settings(void)
{
    DynNormSettings s;
    s.targetDb = 0;
    s.ceilingDb = 0;
    // Windows start every 0.1 s, so neighbours share two thirds of their frames.
    s.windowSeconds = 0.3;
    s.hopSeconds = 0.1;
    s.maxGainDb = 60.0;
    s.minGainDb = -12.0;
    // Both coefficients apply per hop, so changing hopSeconds also changes how fast the gain moves
    // in seconds.
    s.fallCoefficient = 0.2;
    s.riseCoefficient = 0.6;
    s.gateDb = -70.0;
    return s;
}

float* dyn_normalize_mono(const float* samples, size_t count, double targetDb, double ceilingDb,
                          double sampleRate)
{
    return normalizeMono(DspWorkerPool::shared(), samples, count, targetDb, ceilingDb, sampleRate);
}

void dyn_normalize_channels(const float* const* inputs, float* const* outputs, size_t channelCount,
                            size_t frameCount, const DynNormSettings* settings, double targetDb,
                            double ceilingDb, double sampleRate)
{
    // Zero counts are tested ahead of the pointers, so an empty call may pass null arrays and logs
    // nothing.
    if (channelCount == 0 || frameCount == 0)
        return;
    if (inputs == nullptr || outputs == nullptr || settings == nullptr || !std::isfinite(sampleRate)
        || sampleRate <= 0) {
        reportError("dyn_normalize_channels: invalid arguments");
        return;
    }
    // Exceptions must not cross the C boundary; the caller learns of a failure only through the
    // log.
    try {
        normalizeChannels(DspWorkerPool::shared(), inputs, outputs, channelCount, frameCount, *settings, targetDb,
                          ceilingDb, sampleRate);
    } catch (const std::exception& error) {
        reportError((std::string("dyn_normalize_channels: ") + error.what()).c_str());
    }
}

// Zero is returned for null, for two or fewer samples, for silence and after a failure; only the
// failure logs a message.
double estimate_true_peak(const double* samples, size_t frameCount)
{
    try {
        return estimateTruePeak(DspWorkerPool::shared(), samples, frameCount);
    } catch (const std::exception& error) {
        reportError((std::string("estimate_true_peak: ") + error.what()).c_str());
        return 0;
    }
}

double true_peak_bound(void)
{
    return truePeakBound();
}

// A null callback brings back stderr. The user data is only stored and passed along, so it must
// live as long as the callback is set.
void dyn_norm_set_log_callback(dyn_norm_log_callback callback, void* user_data)
{
    logCallback = callback;
    logUserData = user_data;
}

} // extern "C"
