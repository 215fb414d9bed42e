// Backend on webrtc-audio-processing 0.3 (Debian 12): its legacy echo
// canceller in delay-agnostic mode, so the echo path's delay is found by the
// library; the part of it the caller knows (the delay hint: how far its
// render signal was put ahead of the capture) is reported as the stream
// delay, the start of the library's search. Without a hint the extended
// filter (128 ms) covers an echo anywhere near its start; with one, the echo
// lies where the caller put it and the normal filter (48 ms from the stream
// delay) takes it: the extended filter's suppressor works at three times
// the normal one's strength, and took 0.5 to 1 dB more of the near end in
// double talk for an echo that both filters removed as well.
//
// Its non-linear processor is set to its lightest suppression: at the
// heavier levels it took the near end down by 5 to 15 dB whenever both sides
// spoke at once, while the adaptive filter alone already leaves the echo
// 35-45 dB down once it follows the echo path. Even the lightest level takes
// 2-3 dB from the near end in double talk: it weighs each band by how much
// of the microphone the far end explains before the filter, so a band where
// the echo is nearly as loud as the near end is held down however well the
// filter removes the echo; the library has no lighter setting.
#include "EchoFrameProcessor.h"
#include "OutputLag.h"

#include <webrtc/modules/audio_processing/include/audio_processing.h>

namespace velmoecho {

namespace {

constexpr int32_t kLargestStreamDelayMs = 500;
/// The library settles its estimate of the microphone's noise over its first
/// 4 s, and moves its reference to follow the echo's delay only after its
/// first 15 s (both counted in frames processed).
constexpr int kWarmUpMs = 15100;

class WebRtcEchoFrameProcessor final : public EchoFrameProcessor {
public:
    WebRtcEchoFrameProcessor(webrtc::AudioProcessing* processing, int32_t sampleRate, int streamDelayMs)
        : m_processing(processing), m_stream(sampleRate, 1), m_streamDelayMs(streamDelayMs), m_sampleRate(sampleRate)
    {
    }

    bool configure()
    {
        // Only the high-pass filter and the echo canceller touch the signal;
        // a meeting recording keeps its own level and noise. The filter
        // takes about a quarter of a decibel from a voice's low end, and
        // keeps desk knocks and mains hum out of the recording.
        webrtc::EchoCancellation* echo = m_processing->echo_cancellation();
        return m_processing->high_pass_filter()->Enable(true) == webrtc::AudioProcessing::kNoError &&
               echo->Enable(true) == webrtc::AudioProcessing::kNoError &&
               echo->enable_drift_compensation(false) == webrtc::AudioProcessing::kNoError &&
               echo->enable_delay_logging(true) == webrtc::AudioProcessing::kNoError &&
               echo->set_suppression_level(webrtc::EchoCancellation::kLowSuppression) ==
                   webrtc::AudioProcessing::kNoError &&
               m_processing->noise_suppression()->Enable(false) == webrtc::AudioProcessing::kNoError &&
               m_processing->gain_control()->Enable(false) == webrtc::AudioProcessing::kNoError &&
               m_processing->level_estimator()->Enable(false) == webrtc::AudioProcessing::kNoError &&
               m_processing->voice_detection()->Enable(false) == webrtc::AudioProcessing::kNoError;
    }

    /// Runs the canceller over a quiet room with nothing playing, so that a
    /// meeting starts with it settled: until then the library fills what it
    /// suppresses with noise of its first, far louder guess (a floor under
    /// the echo 8 dB above a quiet microphone's), and leaves an echo outside
    /// its filter's reach where it is (15 s of echo at 150 ms). The last
    /// frames tell how far the library's output lags its input.
    void warmUp() { m_latencySamples = measureOutputLag(*this, std::size_t(m_sampleRate / 100), kWarmUpMs / 10, 50); }

    std::size_t latencySamples() const override { return m_latencySamples; }

    void analyzeRender(float* frame) override
    {
        const float* source[] = {frame};
        float* destination[] = {frame};
        // A render frame the library refuses only weakens the echo estimate;
        // the capture frame still goes through.
        (void)m_processing->ProcessReverseStream(source, m_stream, m_stream, destination);
    }

    bool processCapture(const float* capture, float* output) override
    {
        m_processing->set_stream_delay_ms(m_streamDelayMs);
        const float* source[] = {capture};
        float* destination[] = {output};
        return m_processing->ProcessStream(source, m_stream, m_stream, destination) ==
               webrtc::AudioProcessing::kNoError;
    }

    void reinitialise() override
    {
        m_processing->Initialize();
        configure();
        warmUp();
    }

    int32_t delayEstimateMs() override
    {
        int median = -1;
        int deviation = 0;
        float poor = 0;
        if (m_processing->echo_cancellation()->GetDelayMetrics(&median, &deviation, &poor) !=
            webrtc::AudioProcessing::kNoError)
            return -1;
        return median < 0 ? -1 : median;
    }

private:
    std::unique_ptr<webrtc::AudioProcessing> m_processing;
    webrtc::StreamConfig m_stream;
    int m_streamDelayMs = 0;
    int32_t m_sampleRate = 16000;
    std::size_t m_latencySamples = 0;
};

} // namespace

std::unique_ptr<EchoFrameProcessor> createEchoFrameProcessor(int32_t sampleRate, int32_t delayHintMs)
{
    // Hints beyond what a stream delay can say (a room's long echo) keep the default search.
    const int streamDelayMs = delayHintMs > 0 && delayHintMs <= kLargestStreamDelayMs ? int(delayHintMs) : 0;
    webrtc::Config config;
    config.Set<webrtc::ExtendedFilter>(new webrtc::ExtendedFilter(streamDelayMs == 0));
    config.Set<webrtc::DelayAgnostic>(new webrtc::DelayAgnostic(true));
    webrtc::AudioProcessing* processing = webrtc::AudioProcessing::Create(config);
    if (processing == nullptr)
        return nullptr;
    auto processor = std::make_unique<WebRtcEchoFrameProcessor>(processing, sampleRate, streamDelayMs);
    if (!processor->configure())
        return nullptr;
    processor->warmUp();
    return processor;
}

} // namespace velmoecho
