#pragma once

#include "EchoFrameProcessor.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace velmoecho {

/// Cuts arbitrary chunks into 10 ms frames for an EchoFrameProcessor and
/// hands out the cleaned capture signal with exactly one frame of latency,
/// whatever the chunk lengths. Not thread-safe: one caller at a time.
class FramedEchoCanceller {
public:
    /// True for 8000, 16000, 32000 and 48000 Hz.
    static bool isSupportedRate(int32_t sampleRate);

    FramedEchoCanceller(int32_t sampleRate, std::unique_ptr<EchoFrameProcessor> processor);

    std::size_t frameSize() const { return m_frameSize; }

    /// Consumes count samples of each input and writes count samples.
    void process(const float* render, const float* capture, float* output, std::size_t count);

    void reset();
    /// The engine's estimate of the echo's delay behind the render signal; negative when none.
    int32_t delayEstimateMs() { return m_processor->delayEstimateMs(); }
    /// How far the output lags the capture input in all: one frame and the engine's own lag.
    std::size_t latencySamples() const { return m_frameSize + m_processor->latencySamples(); }

private:
    void primeOutput();

    std::size_t m_frameSize;
    std::unique_ptr<EchoFrameProcessor> m_processor;
    std::vector<float> m_pendingRender;
    std::vector<float> m_pendingCapture;
    std::deque<float> m_output;
};

} // namespace velmoecho
