/*
 * Turns a clip into speech segments: a model gives a probability per fixed window, and a scan with
 * two thresholds turns these into start and end positions in samples, which can then be used to
 * cut the speech out. The factories check the configuration before they load a model. The scan and
 * the cutting are static and need no model.
 */
#include "transcription/VoiceActivityDetector.h"

#include "transcription/WebRtcSpeechProbability.h"
#include "transcription/whisper/WhisperEngine.h"

#include <algorithm>

namespace velm {

VoiceActivityDetector::VoiceActivityDetector(VoiceActivityConfig config, std::unique_ptr<SpeechProbabilityModel> model)
    : m_config(config), m_model(std::move(model))
{
}

VoiceActivityDetector::~VoiceActivityDetector() = default;
VoiceActivityDetector::VoiceActivityDetector(VoiceActivityDetector&&) noexcept = default;
VoiceActivityDetector& VoiceActivityDetector::operator=(VoiceActivityDetector&&) noexcept = default;

bool VoiceActivityDetector::isValid(const VoiceActivityConfig& config)
{
    // A NaN threshold fails the comparisons and is rejected. Zero is allowed for both minimum
    // lengths.
    return config.sampleRate > 0 && config.windowSizeMs > 0 && config.threshold >= 0.0f && config.threshold <= 1.0f &&
           config.minSilenceMs >= 0 && config.minSpeechMs >= 0;
}

std::optional<VoiceActivityDetector> VoiceActivityDetector::create(const VoiceActivityConfig& config)
{
    if (!isValid(config))
        return std::nullopt;
    auto model = WebRtcSpeechProbability::create(config.sampleRate);
    if (!model)
        return std::nullopt;
    return VoiceActivityDetector(config, std::move(model));
}

std::optional<VoiceActivityDetector> VoiceActivityDetector::createSilero(const VoiceActivityConfig& config,
                                                                         const QString& modelPath)
{
    if (!isValid(config) || config.sampleRate != 16000)
        return std::nullopt;
    auto model = loadWhisperSileroModel(modelPath);
    if (!model)
        return std::nullopt;
    return VoiceActivityDetector(config, std::move(model));
}

std::vector<SpeechTimestamp> VoiceActivityDetector::voiceActivitySegments(const std::vector<float>& samples)
{
    if (samples.empty())
        return {};
    // 16000 Hz and 32 ms give 512 samples. The segmentation step repeats this formula to turn
    // window indexes back into sample positions, so the two must stay the same.
    const int window = std::max(1, m_config.sampleRate * m_config.windowSizeMs / 1000);
    const auto probabilities = m_model->probabilities(samples.data(), samples.size(), window);
    return segmentsFromProbabilities(probabilities, m_config, qint64(samples.size()));
}

std::vector<SpeechTimestamp> VoiceActivityDetector::segmentsFromProbabilities(const std::vector<float>& probabilities,
                                                                              const VoiceActivityConfig& config,
                                                                              qint64 sampleCount)
{
    // Speech starts at the threshold and only counts as ended once the
    // probability stays below a lower one for the minimum silence, so short
    // dips inside a sentence do not split it.
    const qint64 window = std::max(1, config.sampleRate * config.windowSizeMs / 1000);
    const qint64 minSilence = qint64(config.sampleRate) * config.minSilenceMs / 1000;
    const qint64 minSpeech = qint64(config.sampleRate) * config.minSpeechMs / 1000;
    // The default threshold of 0.25 gives 0.10 here. For 0.1 the difference would be negative and
    // no probability could fall below it, so 0.01 is the floor.
    const float endThreshold = std::max(0.01f, config.threshold - 0.15f);

    std::vector<SpeechTimestamp> segments;
    bool inSpeech = false;
    qint64 start = 0;
    std::optional<qint64> silenceStart;
    auto close = [&](qint64 end) {
        // With a minimum of zero an empty stretch would pass the first test; the second keeps it
        // out. The state is reset even when the segment is dropped.
        if (end - start >= minSpeech && end > start)
            segments.push_back({start, end});
        inSpeech = false;
        silenceStart.reset();
    };
    for (std::size_t i = 0; i < probabilities.size(); ++i) {
        const qint64 position = qint64(i) * window;
        const float probability = probabilities[i];
        if (!inSpeech) {
            if (probability >= config.threshold) {
                inSpeech = true;
                start = position;
            }
            continue;
        }
        if (probability >= config.threshold) {
            // One window back at the start threshold cancels the pause, and the next dip starts
            // counting from nothing.
            silenceStart.reset();
            continue;
        }
        // The segment ends where the probability first fell below the start
        // threshold; the pause only counts once it is below the lower one.
        if (!silenceStart)
            silenceStart = position;
        // Only the current window has to be below the lower threshold; earlier windows of the
        // pause may lie between the two and still add to its length. With the defaults a pause
        // needs 32000 samples, so its 63rd window (63 * 512 = 32256) is the first that can end the
        // segment.
        if (probability < endThreshold && position + window - *silenceStart >= minSilence)
            close(*silenceStart);
    }
    // A clip that ends in speech closes at its real length, as the last window may be partial. A
    // pause still running moves the end back to where it began.
    if (inSpeech)
        close(silenceStart ? *silenceStart : sampleCount);
    return segments;
}

std::vector<float> VoiceActivityDetector::speechSamples(const std::vector<float>& samples,
                                                        const std::vector<SpeechTimestamp>& segments, int paddingMs,
                                                        int sampleRate)
{
    const qint64 padding = qint64(sampleRate) * std::max(0, paddingMs) / 1000;
    const qint64 size = qint64(samples.size());
    std::vector<float> speech;
    for (const SpeechTimestamp& segment : segments) {
        // 100 ms at 16 kHz pads by 1600 samples, so a segment from 1000 to 5000 in a clip of 6000
        // becomes 0 to 6000. Using `from` as the lower bound of `to` keeps the range valid for
        // segments beyond the clip.
        const qint64 from = std::clamp(segment.start - padding, qint64(0), size);
        const qint64 to = std::clamp(segment.end + padding, from, size);
        speech.insert(speech.end(), samples.begin() + from, samples.begin() + to);
    }
    return speech;
}

} // namespace velm
