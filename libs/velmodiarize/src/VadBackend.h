// The voice-activity model behind the iterator: one window in, one speech
// probability out, the recurrent state carried by the caller.
#pragma once

#include "DiarizeConfig.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace diarize {

class VadBackend {
public:
    virtual ~VadBackend() = default;
    /// input: 64 context samples then one window; state: the model's 2 x 1 x
    /// 128 state, replaced in place by the next state. Throws on failure.
    virtual float predict(const float* input, std::size_t count, float* state, std::size_t stateLength) = 0;
    /// Consecutive windows of one stream: `samples` holds count windows of
    /// `window` samples; `context` the 64 samples before the first, replaced
    /// by the context for the next call; `state` as in predict(). Writes one
    /// probability per window. A window without an answer (not a number)
    /// leaves the context as it was, as in a query. The default predicts
    /// window by window; a backend may share work across the windows as long
    /// as the answers stay the same.
    virtual void predict_stream(const float* samples, std::size_t count, std::size_t window, float* context,
                                float* state, std::size_t stateLength, float* out);
    /// The only input length the model takes, or 0 when it takes any.
    virtual std::size_t inputLength() const { return 0; }
};

/// The Silero network on the CPU, weights from `path` (the ggml weights file,
/// or a folder holding DIAR_VAD_WEIGHTS_FILE_NAME). Every compute-unit choice
/// runs on the CPU. Throws "failed to load model at <path>: <reason>".
std::unique_ptr<VadBackend> make_vad_backend(const std::string& path, ComputeUnits units);

} // namespace diarize
