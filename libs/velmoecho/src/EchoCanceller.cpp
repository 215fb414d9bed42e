/*
 * Forwards the C++ wrapper's operations to a table of C functions, so one class serves a linked
 * engine and one inside a loaded module. The factory obtains a handle from the table, and the
 * destructor frees it through that same table. The table is held by reference and must outlive the
 * object.
 */
#include "velmoecho/EchoCanceller.h"

#include <algorithm>
#include <cstdint>

namespace velmoecho {

std::unique_ptr<EchoCanceller> EchoCanceller::create(const EchoCancellerFunctions& functions, int32_t sampleRate,
                                                     int32_t delayMs)
{
    EchoCancellerHandle* handle = functions.create(sampleRate, delayMs);
    // No object is ever built around a null handle, so the other methods need no check.
    if (handle == nullptr)
        return nullptr;
    return std::unique_ptr<EchoCanceller>(new EchoCanceller(functions, handle));
}

EchoCanceller::EchoCanceller(const EchoCancellerFunctions& functions, EchoCancellerHandle* handle)
    : m_functions(functions), m_handle(handle)
{
}

EchoCanceller::~EchoCanceller()
{
    m_functions.free(m_handle);
}

uint32_t EchoCanceller::frameSize() const
{
    return m_functions.frame_size(m_handle);
}

uint32_t EchoCanceller::latency() const
{
    return m_functions.latency(m_handle);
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
        // Both inputs and the output advance by the same offset, which keeps them aligned; the
        // handle carries the engine's state from piece to piece.
        m_functions.process(m_handle, render.data() + done, capture.data() + done, output.data() + done,
                            uint32_t(piece));
        done += piece;
    }
    return output;
}

std::optional<int> EchoCanceller::delayEstimateMs()
{
    const int32_t delay = m_functions.delay_estimate_ms(m_handle);
    // Zero is a real estimate; only negative values mean none.
    if (delay < 0)
        return std::nullopt;
    return int(delay);
}

void EchoCanceller::reset()
{
    m_functions.reset(m_handle);
}

} // namespace velmoecho
