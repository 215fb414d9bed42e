#pragma once

#include "velmoecho/echo_canceller.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace velmoecho {

/// Owns one native echo canceller. Not thread-safe: one caller at a time;
/// separate instances are independent.
class EchoCanceller final {
public:
    /// Null when the rate is not 8000, 16000, 32000 or 48000 Hz or the
    /// library makes no canceller. Needs the engine linked (the velmoecho
    /// target, not velmoecho_canceller alone).
    static std::unique_ptr<EchoCanceller> create(int32_t sampleRate, int32_t delayMs);
    /// The same through `functions`: the library inside a loaded module,
    /// which must stay loaded while the canceller lives.
    static std::unique_ptr<EchoCanceller> create(const EchoCancellerFunctions& functions, int32_t sampleRate,
                                                 int32_t delayMs);

    ~EchoCanceller();
    EchoCanceller(const EchoCanceller&) = delete;
    EchoCanceller& operator=(const EchoCanceller&) = delete;

    /// Samples per 10 ms frame.
    uint32_t frameSize() const;

    /// How many samples the output lags the capture: a frame and the engine's own lag.
    uint32_t latency() const;

    /// Cleans capture of what render contributed, latency() samples late. Takes the
    /// first n samples of each, n the shorter length; the rest of the longer
    /// input is dropped, not kept for the next call.
    std::vector<float> process(std::span<const float> render, std::span<const float> capture);

    /// Drops buffered audio and restarts the adaptation.
    void reset();

    /// How far the canceller found the echo behind the render signal, in ms; none yet.
    std::optional<int> delayEstimateMs();

private:
    EchoCanceller(const EchoCancellerFunctions& functions, EchoCancellerHandle* handle);

    const EchoCancellerFunctions& m_functions;
    EchoCancellerHandle* m_handle;
};

} // namespace velmoecho
