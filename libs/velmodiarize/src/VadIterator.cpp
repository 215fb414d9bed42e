/*
 * Turns 16 kHz samples into speech segments by scoring fixed windows with a model and passing the
 * scores through a small state machine. process() does both for one buffer: predict() puts the 64
 * samples of carried context in front of each window, and classify() opens or closes segments. The
 * streaming route splits the halves: stream_probabilities() only scores, with its own context and
 * state, and segments_of_probabilities() only classifies. Both segment routes share the same
 * segment fields, so they must not overlap; m_lock guards the model and the stream's data, not
 * those fields.
 */
#include "VadIterator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace diarize {

namespace {

constexpr int kStateLength = 256;
constexpr int kMaxWindowMs = 10000;
// Sample counts are kept in 32 bits: 16 samples per ms.
constexpr int kMaxDurationMs = 0x7fffffff / 16;

void requireRate(int sampleRate)
{
    if (sampleRate != 16000)
        throw std::invalid_argument("VadIterator: CoreML backend was only converted/verified for the 16kHz branch "
                                    "of vad-v2.onnx; 8kHz is unsupported");
}

} // namespace

VadIterator::VadIterator(const std::string& modelPath, int sampleRate, int windowMs, float threshold, int minSilenceMs,
                         int minSpeechMs, ComputeUnits units)
{
    requireRate(sampleRate);
    configure(sampleRate, windowMs, threshold, minSilenceMs, minSpeechMs);
    m_backend = make_vad_backend(modelPath, units);
    // Has to follow configure(), which sets the m_effectiveWindowSize compared here.
    requireInputLength();
}

VadIterator::VadIterator(std::unique_ptr<VadBackend> backend, int sampleRate, int windowMs, float threshold,
                         int minSilenceMs, int minSpeechMs)
{
    requireRate(sampleRate);
    configure(sampleRate, windowMs, threshold, minSilenceMs, minSpeechMs);
    m_backend = std::move(backend);
    requireInputLength();
}

void VadIterator::requireInputLength() const
{
    // The network takes one window length only; another would fail on every
    // window of every query, so the context is refused instead.
    const std::size_t length = m_backend ? m_backend->inputLength() : 0;
    // A length of 0 accepts any window. A model length of 576 accepts only windowMs 32, as 64 + 32
    // * 16 = 576.
    if (length != 0 && length != static_cast<std::size_t>(m_effectiveWindowSize))
        throw std::invalid_argument("VadIterator: the voice-activity model takes " +
                                    std::to_string((length - kContextSamples) / 16) + " ms windows only");
}

VadIterator::~VadIterator()
{
    release_model();
}

void VadIterator::configure(int sampleRate, int windowMs, float threshold, int minSilenceMs, int minSpeechMs)
{
    // A window of 0 would never advance; huge values would overflow the
    // 32-bit sample positions.
    if (windowMs <= 0 || windowMs > kMaxWindowMs)
        throw std::invalid_argument("VadIterator: window must be 1 to " + std::to_string(kMaxWindowMs) + " ms");
    if (minSilenceMs < 0 || minSilenceMs > kMaxDurationMs || minSpeechMs < 0 || minSpeechMs > kMaxDurationMs)
        throw std::invalid_argument("VadIterator: minimum silence and speech must be 0 to " +
                                    std::to_string(kMaxDurationMs) + " ms");
    m_sampleRate = sampleRate;
    m_threshold = threshold;
    m_windowSizeSamples = static_cast<int64_t>(windowMs) * 16;
    m_effectiveWindowSize = kContextSamples + m_windowSizeSamples;
    m_minSpeechSamples = static_cast<uint32_t>(minSpeechMs) * 16;
    m_minSilenceSamples = static_cast<uint32_t>(minSilenceMs) * 16;
    m_context.assign(kContextSamples, 0.0f);
    m_input.assign(static_cast<std::size_t>(m_effectiveWindowSize), 0.0f);
    m_state.assign(kStateLength, 0.0f);
}

void VadIterator::release_model()
{
    std::lock_guard lock(m_lock);
    m_backend.reset();
}

void VadIterator::resetSegments()
{
    m_triggered = false;
    m_tempEnd = 0;
    m_currentSample = 0;
    m_segments.clear();
    m_current = {};
}

// Speech still open when the audio ends runs to the last sample, even with a pending end in
// m_tempEnd, and is kept however short it is.
void VadIterator::closeOpenSegment(int64_t sampleCount)
{
    if (m_current.start >= 0) {
        m_current.end = static_cast<double>(sampleCount);
        m_segments.push_back(m_current);
        m_current = {};
        m_tempEnd = 0;
        m_triggered = false;
    }
}

std::vector<speech_segment> VadIterator::process(const float* samples, int64_t count)
{
    std::fill(m_state.begin(), m_state.end(), 0.0f);
    resetSegments();
    std::fill(m_context.begin(), m_context.end(), 0.0f);
    m_audioLength = count;

    if (count > 0) {
        // Only whole windows are scored: with 512-sample windows and count 1300, those at 0 and
        // 512 run and the last 276 samples do not, though an open segment still ends at 1300.
        for (int64_t j = 0; j + m_windowSizeSamples <= count; j += m_windowSizeSamples)
            predict(samples + j);
        closeOpenSegment(count);
    }
    return m_segments;
}

void VadIterator::predict(const float* window)
{
    // Taken per window, so release_model() can come between two windows of one query; the
    // remaining ones then only print the error.
    std::lock_guard lock(m_lock);
    if (!m_backend) {
        std::fputs("ERROR: VAD CoreML session not properly initialized\n", stderr);
        return;
    }
    std::copy(m_context.begin(), m_context.end(), m_input.begin());
    std::copy_n(window, m_windowSizeSamples, m_input.begin() + kContextSamples);

    const float probability = m_backend->predict(m_input.data(), m_input.size(), m_state.data(), m_state.size());
    classify(probability);
    if (std::isnan(probability))
        return; // neither speech nor silence, and the context stays as it was
    std::copy(m_input.end() - kContextSamples, m_input.end(), m_context.begin());
}

void VadIterator::classify(float probability)
{
    // Moves on before the NaN test, so a window without an answer still takes up its time and
    // later positions stay aligned.
    m_currentSample += static_cast<uint32_t>(m_windowSizeSamples);

    if (std::isnan(probability))
        return;

    // With a threshold of 0.5, scores from 0.5 up are speech and those below 0.35 are silence;
    // scores between neither open a segment nor cancel a pending end.
    if (probability >= m_threshold) {
        if (m_tempEnd != 0)
            m_tempEnd = 0;
        if (!m_triggered) {
            m_triggered = true;
            // m_currentSample is already at this window's end, so the start lies one window back:
            // 1536 - 512 = 1024 for the third window.
            m_current.start = static_cast<double>(m_currentSample) - static_cast<double>(m_windowSizeSamples);
        }
    } else if (static_cast<double>(probability) < static_cast<double>(m_threshold) - 0.15 && m_triggered) {
        if (m_tempEnd == 0)
            m_tempEnd = m_currentSample;
        // The silence is measured from the end of the first quiet window. With a 1600-sample
        // minimum and 512-sample windows, three more windows give 1536 and a fourth gives 2048,
        // which closes the segment at m_tempEnd.
        if (m_currentSample - m_tempEnd >= m_minSilenceSamples) {
            m_current.end = m_tempEnd;
            // A burst no longer than the minimum speech is dropped once the
            // silence after it is long enough; keeping it open would later
            // report the whole silence as speech.
            if (m_current.end - m_current.start > static_cast<double>(m_minSpeechSamples))
                m_segments.push_back(m_current);
            m_current = {};
            m_tempEnd = 0;
            m_triggered = false;
        }
    }
}

void VadIterator::stream_probabilities(const float* samples, int64_t count, bool restart, float* out)
{
    if (count < 0 || count % m_windowSizeSamples != 0)
        throw std::invalid_argument("VadIterator: a stream takes whole windows only");
    std::lock_guard lock(m_lock);
    if (!m_backend)
        throw std::runtime_error("VadIterator: the voice-activity model was released");
    // A call that threw left m_streamOpen false, so the next one starts afresh even without
    // `restart`.
    if (restart || !m_streamOpen) {
        m_streamContext.assign(kContextSamples, 0.0f);
        m_streamState.assign(kStateLength, 0.0f);
    }
    // Until this call returns, a failure leaves the stream half advanced.
    m_streamOpen = false;
    m_backend->predict_stream(samples, static_cast<std::size_t>(count / m_windowSizeSamples),
                              static_cast<std::size_t>(m_windowSizeSamples), m_streamContext.data(),
                              m_streamState.data(), m_streamState.size(), out);
    m_streamOpen = true;
}

std::vector<speech_segment> VadIterator::segments_of_probabilities(const float* probabilities, int64_t count,
                                                                   int64_t sampleCount)
{
    // Dividing avoids the overflow that count times window could give: 1500 samples hold 1500 /
    // 512 = 2 windows, so 3 probabilities are refused.
    if (count < 0 || sampleCount / m_windowSizeSamples < count || sampleCount > 0x7fffffff)
        throw std::invalid_argument("VadIterator: the probabilities cover more audio than given");
    resetSegments();
    for (int64_t w = 0; w < count; ++w)
        classify(probabilities[w]);
    if (sampleCount > 0)
        closeOpenSegment(sampleCount);
    return m_segments;
}

} // namespace diarize
