#include "velmoecho/EchoCanceller.h"

#include <algorithm>
#include <cstdint>

namespace velmoecho {

std::unique_ptr<EchoCanceller> EchoCanceller::create(int32_t sampleRate, int32_t delayMs)
{
    EchoCancellerHandle* handle = echo_canceller_create(sampleRate, delayMs);
    if (handle == nullptr)
        return nullptr;
    return std::unique_ptr<EchoCanceller>(new EchoCanceller(handle));
}

EchoCanceller::EchoCanceller(EchoCancellerHandle* handle) : m_handle(handle) {}

EchoCanceller::~EchoCanceller()
{
    echo_canceller_free(m_handle);
}

uint32_t EchoCanceller::frameSize() const
{
    return echo_canceller_frame_size(m_handle);
}

uint32_t EchoCanceller::latency() const
{
    return echo_canceller_latency(m_handle);
}

std::vector<float> EchoCanceller::process(std::span<const float> render, std::span<const float> capture)
{
    const std::size_t count = std::min(render.size(), capture.size());
    if (count == 0)
        return {};
    std::vector<float> output(count, 0.0f);
    // The C interface counts in 32 bits; longer spans go through in pieces.
    constexpr std::size_t kLargestCall = UINT32_MAX;
    for (std::size_t done = 0; done < count;) {
        const std::size_t piece = std::min(count - done, kLargestCall);
        echo_canceller_process(m_handle, render.data() + done, capture.data() + done, output.data() + done,
                               uint32_t(piece));
        done += piece;
    }
    return output;
}

std::optional<int> EchoCanceller::delayEstimateMs()
{
    const int32_t delay = echo_canceller_delay_estimate_ms(m_handle);
    if (delay < 0)
        return std::nullopt;
    return int(delay);
}

void EchoCanceller::reset()
{
    echo_canceller_reset(m_handle);
}

} // namespace velmoecho
