/*
 * Turns a clip into speech probabilities per window by first deciding speech or silence for 10 ms
 * frames and then averaging those decisions. Frames go in order through one stateful detector,
 * which is reset at the start of a clip. The raw decisions are corrected in two passes, hangover
 * first and blips second, before a window reads them. Because calls on one object share the
 * detector and its state, two clips must not be processed at the same time.
 */
#include "transcription/WebRtcSpeechProbability.h"

#include "transcription/WebRtcVoiceFrames.h"

#include <algorithm>

namespace velm {

namespace {
constexpr int kNeighbourFrames = 1;
// The library keeps saying "speech" for about 100 ms after speech stops (its
// hangover); measured on spoken fixtures, those frames are given back.
constexpr std::size_t kHangoverFrames = 9;

// Clears the tail of a speech run once a silent frame ends it, at most half the run: 30 frames
// lose 9, 12 lose 6. A run still open at the end of the clip is left whole.
void removeHangover(std::vector<float>& decisions)
{
    std::size_t runStart = 0;
    for (std::size_t i = 0; i <= decisions.size(); ++i) {
        const bool speech = i < decisions.size() && decisions[i] > 0;
        if (speech && (i == 0 || decisions[i - 1] == 0))
            runStart = i;
        if (!speech && i > 0 && decisions[i - 1] > 0 && i < decisions.size()) {
            const std::size_t length = i - runStart;
            const std::size_t trimmed = std::min(kHangoverFrames, length / 2);
            std::fill(decisions.begin() + std::ptrdiff_t(i - trimmed), decisions.begin() + std::ptrdiff_t(i), 0.0f);
        }
    }
}
// Noise now and then passes for speech for a frame or two; no spoken sound
// is that short.
constexpr std::size_t kShortestSpeechFrames = 5;

// Must follow removeHangover, since it judges the trimmed length: a run of 8 is cut to 4 and
// vanishes here, one of 9 is cut to 5 and stays. The extra step at i == size also catches a short
// run at the very end.
void removeBlips(std::vector<float>& decisions)
{
    std::size_t runStart = 0;
    for (std::size_t i = 0; i <= decisions.size(); ++i) {
        const bool speech = i < decisions.size() && decisions[i] > 0;
        if (speech && (i == 0 || decisions[i - 1] == 0))
            runStart = i;
        if (!speech && i > 0 && decisions[i - 1] > 0 && i - runStart < kShortestSpeechFrames)
            std::fill(decisions.begin() + std::ptrdiff_t(runStart), decisions.begin() + std::ptrdiff_t(i), 0.0f);
    }
}

} // namespace

std::unique_ptr<WebRtcSpeechProbability> WebRtcSpeechProbability::create(int sampleRate)
{
    if (sampleRate != 8000 && sampleRate != 16000 && sampleRate != 32000 && sampleRate != 48000)
        return nullptr;
    auto frames = WebRtcVoiceFrames::create(sampleRate);
    if (!frames)
        return nullptr;
    return std::unique_ptr<WebRtcSpeechProbability>(new WebRtcSpeechProbability(std::move(frames), sampleRate));
}

WebRtcSpeechProbability::WebRtcSpeechProbability(std::unique_ptr<WebRtcVoiceFrames> frames, int sampleRate)
    : m_frames(std::move(frames)), m_sampleRate(sampleRate)
{
}

WebRtcSpeechProbability::~WebRtcSpeechProbability() = default;

std::vector<float> WebRtcSpeechProbability::frameDecisions(const float* samples, std::size_t count)
{
    const std::size_t frame = std::size_t(m_sampleRate / 100);
    std::vector<float> input(frame);
    std::vector<float> decisions;
    decisions.reserve(count / frame + 1);
    // Each clip starts from a fresh state so earlier clips do not colour it.
    m_frames->reset();
    for (std::size_t at = 0; at < count; at += frame) {
        // A short last frame is filled up with zeros, because the detector reads a full 10 ms.
        const std::size_t n = std::min(frame, count - at);
        std::copy_n(samples + at, n, input.begin());
        std::fill(input.begin() + std::ptrdiff_t(n), input.end(), 0.0f);
        decisions.push_back(m_frames->hasVoice(input.data()) ? 1.0f : 0.0f);
    }
    removeHangover(decisions);
    removeBlips(decisions);
    return decisions;
}

std::vector<float> WebRtcSpeechProbability::probabilities(const float* samples, std::size_t count, int windowSamples)
{
    const auto decisions = frameDecisions(samples, count);
    const double frame = m_sampleRate / 100.0;
    std::vector<float> result;
    const std::size_t windows = (count + std::size_t(windowSamples) - 1) / std::size_t(windowSamples);
    result.reserve(windows);
    for (std::size_t w = 0; w < windows; ++w) {
        // At 16 kHz a frame is 160 samples, so window 1 of 512 samples covers frames 3 to 6 and
        // reads 2 to 7 with its neighbours; three speech frames among those six give 0.5.
        const auto first = qint64(double(w) * windowSamples / frame) - kNeighbourFrames;
        const auto last = qint64(double((w + 1) * windowSamples - 1) / frame) + kNeighbourFrames;
        const qint64 from = std::max<qint64>(0, first);
        const qint64 to = std::min<qint64>(qint64(decisions.size()) - 1, last);
        float sum = 0;
        for (qint64 f = from; f <= to; ++f)
            sum += decisions[std::size_t(f)];
        result.push_back(to >= from ? sum / float(to - from + 1) : 0.0f);
    }
    return result;
}

} // namespace velm
