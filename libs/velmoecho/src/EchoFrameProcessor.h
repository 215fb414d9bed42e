#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace velmoecho {

/// One echo-cancelling engine seen frame by frame (10 ms of mono float).
/// The framing, the latency and the input checks live in FramedEchoCanceller;
/// a backend only processes whole, finite frames.
class EchoFrameProcessor {
public:
    virtual ~EchoFrameProcessor() = default;

    /// Feeds one render (far-end) frame; the frame is a scratch copy the
    /// backend may overwrite.
    virtual void analyzeRender(float* frame) = 0;

    /// Cleans one capture (near-end) frame into output. False when the
    /// engine failed on this frame; output is then left to the caller.
    virtual bool processCapture(const float* capture, float* output) = 0;

    /// Returns the engine to its state just after creation.
    virtual void reinitialise() = 0;

    /// The engine's estimate of how far the echo lags the render signal, in
    /// ms; negative while it has none or cannot tell.
    virtual int32_t delayEstimateMs() { return -1; }

    /// How many samples the engine's output lags its capture input, beyond
    /// the framing's one frame.
    virtual std::size_t latencySamples() const { return 0; }
};

/// The build's backend, or null when it cannot be made for these values.
/// The rate has already been checked by the caller.
std::unique_ptr<EchoFrameProcessor> createEchoFrameProcessor(int32_t sampleRate, int32_t delayHintMs);

} // namespace velmoecho
