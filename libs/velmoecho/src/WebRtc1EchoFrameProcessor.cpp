// Backend on webrtc-audio-processing 1.x (newer distributions, where the 0.3
// series is gone): its current echo canceller, which finds the echo path's
// delay by itself, so none is reported by us.
//
// That canceller works in 4 ms blocks and resynthesises what it suppresses
// by overlap-add, on top of the split into bands above 16 kHz: its output
// lags its capture by 8 ms and more (1.3: 128 samples at 16 kHz, 430 at
// 48 kHz), which it does not report. The lag is measured at the start.
#include "EchoFrameProcessor.h"
#include "OutputLag.h"

#include <modules/audio_processing/include/audio_processing.h>

namespace velmoecho {

namespace {

class WebRtc1EchoFrameProcessor final : public EchoFrameProcessor {
public:
    WebRtc1EchoFrameProcessor(webrtc::AudioProcessing* processing, int32_t sampleRate)
        : m_processing(processing), m_stream(sampleRate, 1), m_frameSize(std::size_t(sampleRate / 100))
    {
    }

    /// Measures the output's lag on a short stretch of a quiet room, then
    /// forgets that stretch, so the meeting starts on a fresh canceller.
    void start()
    {
        configure();
        m_latencySamples = measureOutputLag(*this, m_frameSize, kLagProbeFrames, kLagProbeFrames - 10);
        m_processing->Initialize();
        configure();
    }

    void configure()
    {
        // Only the high-pass filter and the echo canceller touch the signal;
        // a meeting recording keeps its own level and noise.
        webrtc::AudioProcessing::Config config;
        config.high_pass_filter.enabled = true;
        config.echo_canceller.enabled = true;
        config.echo_canceller.mobile_mode = false;
        config.noise_suppression.enabled = false;
        config.gain_controller1.enabled = false;
        config.gain_controller2.enabled = false;
        m_processing->ApplyConfig(config);
    }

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
        m_processing->set_stream_delay_ms(0);
        const float* source[] = {capture};
        float* destination[] = {output};
        return m_processing->ProcessStream(source, m_stream, m_stream, destination) ==
               webrtc::AudioProcessing::kNoError;
    }

    void reinitialise() override
    {
        m_processing->Initialize();
        start();
    }

    std::size_t latencySamples() const override { return m_latencySamples; }

private:
    /// Half a second, measured after its first 100 ms.
    static constexpr int kLagProbeFrames = 50;

    std::unique_ptr<webrtc::AudioProcessing> m_processing;
    webrtc::StreamConfig m_stream;
    std::size_t m_frameSize;
    std::size_t m_latencySamples = 0;
};

} // namespace

std::unique_ptr<EchoFrameProcessor> createEchoFrameProcessor(int32_t sampleRate, int32_t /*delayHintMs*/)
{
    webrtc::AudioProcessing* processing = webrtc::AudioProcessingBuilder().Create();
    if (processing == nullptr)
        return nullptr;
    auto processor = std::make_unique<WebRtc1EchoFrameProcessor>(processing, sampleRate);
    processor->start();
    return processor;
}

} // namespace velmoecho
