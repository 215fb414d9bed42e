// The C boundary: nothing is thrown across it and nothing is printed; any
// failure to build the canceller is a null handle.
#include "velmoecho/echo_canceller.h"

#include "FramedEchoCanceller.h"

#include <algorithm>

// C callers see only an incomplete type. The canceller is held by value, so deleting the handle
// also releases its buffers and its processor.
struct EchoCancellerHandle {
    velmoecho::FramedEchoCanceller canceller;
};

extern "C" {

EchoCancellerHandle* echo_canceller_create(int32_t sample_rate, int32_t delay_hint_ms)
{
    // Checked first because createEchoFrameProcessor expects a rate that was already checked.
    if (!velmoecho::FramedEchoCanceller::isSupportedRate(sample_rate))
        return nullptr;
    try {
        auto processor = velmoecho::createEchoFrameProcessor(sample_rate, delay_hint_ms);
        if (!processor)
            return nullptr;
        // If the allocation throws, unwinding destroys the processor with its owner, and the
        // caller gets null.
        return new EchoCancellerHandle{velmoecho::FramedEchoCanceller(sample_rate, std::move(processor))};
    } catch (...) {
        return nullptr;
    }
}

uint32_t echo_canceller_frame_size(const EchoCancellerHandle* handle)
{
    return handle == nullptr ? 0 : uint32_t(handle->canceller.frameSize());
}

void echo_canceller_process(EchoCancellerHandle* handle, const float* render, const float* capture, float* output,
                            uint32_t count)
{
    // A missing buffer is treated like a null handle: the call returns before touching the output.
    if (handle == nullptr || count == 0 || render == nullptr || capture == nullptr || output == nullptr)
        return;
    try {
        handle->canceller.process(render, capture, output, count);
    } catch (...) {
        // Out of memory while buffering: hand out silence rather than
        // whatever the caller's buffer held.
        std::fill_n(output, count, 0.0f);
    }
}

int32_t echo_canceller_delay_estimate_ms(EchoCancellerHandle* handle)
{
    if (handle == nullptr)
        return -1;
    try {
        return handle->canceller.delayEstimateMs();
    } catch (...) {
        // A failure reads the same as having no estimate yet.
        return -1;
    }
}

uint32_t echo_canceller_latency(const EchoCancellerHandle* handle)
{
    return handle == nullptr ? 0 : uint32_t(handle->canceller.latencySamples());
}

void echo_canceller_reset(EchoCancellerHandle* handle)
{
    if (handle != nullptr)
        handle->canceller.reset();
}

void echo_canceller_free(EchoCancellerHandle* handle)
{
    // Deleting null does nothing, so a null handle needs no test.
    delete handle;
}

const EchoCancellerFunctions* echo_canceller_functions()
{
    // Built at compile time and kept for the whole program, so wrappers may hold a reference to
    // it. The entries must follow the field order of the struct: frame_size and latency share a
    // signature, as do reset and free, so swapping either pair would still compile.
    static constexpr EchoCancellerFunctions functions{
        &echo_canceller_create,  &echo_canceller_frame_size, &echo_canceller_process, &echo_canceller_delay_estimate_ms,
        &echo_canceller_latency, &echo_canceller_reset,      &echo_canceller_free};
    return &functions;
}

} // extern "C"
