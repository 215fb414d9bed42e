// Backend on speexdsp: its multi-delay block frequency-domain canceller
// followed by the preprocessor's residual-echo suppression (noise
// suppression and gain control off, as in the other backend).
#include "EchoFrameProcessor.h"

#include <speex/speex_echo.h>
#include <speex/speex_preprocess.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace velmoecho {

namespace {

// The adaptive filter spans the echo's delay and its tail; a longer hint
// widens it, up to two seconds.
constexpr int32_t kDefaultFilterMs = 500;
// This caps memory and work per frame: at 48 kHz the longest filter is already 96000 samples.
constexpr int32_t kLongestFilterMs = 2000;

// Clamping comes before scaling, so an overshoot saturates instead of wrapping in the 16-bit cast:
// 1.5 gives 32767 and -1.5 gives -32767.
spx_int16_t toPcm(float sample)
{
    return spx_int16_t(std::lrint(std::clamp(sample, -1.0f, 1.0f) * 32767.0f));
}

class SpeexEchoFrameProcessor final : public EchoFrameProcessor {
public:
    // The frame is 10 ms. At 16 kHz a hint of 0 gives 16 * 500 = 8000 filter samples, and a hint
    // of 611 gives 9776. The buffers are sized from m_frameSize, so that member must stay declared
    // before them.
    SpeexEchoFrameProcessor(int32_t sampleRate, int32_t delayHintMs)
        : m_sampleRate(sampleRate), m_frameSize(sampleRate / 100),
          m_filterLength(sampleRate / 1000 * std::clamp(delayHintMs, kDefaultFilterMs, kLongestFilterMs)),
          m_render(std::size_t(m_frameSize)), m_capture(std::size_t(m_frameSize)), m_output(std::size_t(m_frameSize))
    {
        build();
    }

    ~SpeexEchoFrameProcessor() override { release(); }

    bool valid() const { return m_echo != nullptr && m_preprocess != nullptr; }

    // Only stores the frame; the library sees it in the next processCapture. Call this first for
    // each pair of frames, since a second call overwrites the first and a missing one lets the old
    // frame be used again.
    void analyzeRender(float* frame) override
    {
        for (int i = 0; i < m_frameSize; ++i)
            m_render[std::size_t(i)] = toPcm(frame[i]);
    }

    bool processCapture(const float* capture, float* output) override
    {
        if (!valid())
            return false;
        for (int i = 0; i < m_frameSize; ++i)
            m_capture[std::size_t(i)] = toPcm(capture[i]);
        speex_echo_cancellation(m_echo, m_capture.data(), m_render.data(), m_output.data());
        // Works in place on the canceller's output, and must follow it because the suppression
        // relies on the echo state as this frame left it.
        speex_preprocess_run(m_preprocess, m_output.data());
        for (int i = 0; i < m_frameSize; ++i)
            output[i] = float(m_output[std::size_t(i)]) / 32767.0f;
        return true;
    }

    void reinitialise() override
    {
        release();
        build();
    }

private:
    // Either state can fail to allocate on its own; valid() then stays false and processCapture
    // refuses frames.
    void build()
    {
        m_echo = speex_echo_state_init(m_frameSize, m_filterLength);
        m_preprocess = speex_preprocess_state_init(m_frameSize, m_sampleRate);
        if (!valid())
            return;
        int rate = m_sampleRate;
        speex_echo_ctl(m_echo, SPEEX_ECHO_SET_SAMPLING_RATE, &rate);
        int off = 0;
        speex_preprocess_ctl(m_preprocess, SPEEX_PREPROCESS_SET_DENOISE, &off);
        speex_preprocess_ctl(m_preprocess, SPEEX_PREPROCESS_SET_AGC, &off);
        speex_preprocess_ctl(m_preprocess, SPEEX_PREPROCESS_SET_DEREVERB, &off);
        // Both limits are in decibels: residual echo may be pushed down by 60 while the near end
        // is silent, but only by 25 while it speaks, which spares the voice.
        int suppress = -60;
        int suppressActive = -25;
        speex_preprocess_ctl(m_preprocess, SPEEX_PREPROCESS_SET_ECHO_SUPPRESS, &suppress);
        speex_preprocess_ctl(m_preprocess, SPEEX_PREPROCESS_SET_ECHO_SUPPRESS_ACTIVE, &suppressActive);
        speex_preprocess_ctl(m_preprocess, SPEEX_PREPROCESS_SET_ECHO_STATE, m_echo);
    }

    // The preprocessor holds a pointer to the echo state, so it is destroyed first. Each pointer
    // is checked separately because build() may have made just one of them.
    void release()
    {
        if (m_preprocess != nullptr)
            speex_preprocess_state_destroy(m_preprocess);
        if (m_echo != nullptr)
            speex_echo_state_destroy(m_echo);
        m_preprocess = nullptr;
        m_echo = nullptr;
    }

    int32_t m_sampleRate;
    int m_frameSize;
    int m_filterLength;
    SpeexEchoState* m_echo = nullptr;
    SpeexPreprocessState* m_preprocess = nullptr;
    std::vector<spx_int16_t> m_render;
    std::vector<spx_int16_t> m_capture;
    std::vector<spx_int16_t> m_output;
};

} // namespace

// The constructor cannot report a failed allocation, so it is checked here; the destructor then
// frees whichever state was made.
std::unique_ptr<EchoFrameProcessor> createEchoFrameProcessor(int32_t sampleRate, int32_t delayHintMs)
{
    auto processor = std::make_unique<SpeexEchoFrameProcessor>(sampleRate, delayHintMs);
    if (!processor->valid())
        return nullptr;
    return processor;
}

} // namespace velmoecho
