// The Silero voice-activity weights, read from the ggml weights file's own
// header and tensor table and converted to float.
#pragma once

#include <string>
#include <vector>

namespace diarize {

struct SileroWeights {
    // Row-major as the network reads them.
    std::vector<float> stftBasis;                  // [258][256]
    std::vector<float> convWeight[4], convBias[4]; // [out][in][3], [out]
    std::vector<float> lstmWeightIh, lstmWeightHh; // [512][128]
    std::vector<float> lstmBiasIh, lstmBiasHh;     // [512]
    std::vector<float> headWeight;                 // [128]
    float headBias = 0.0f;
};

/// Throws std::runtime_error with the reason: unreadable file, wrong magic,
/// unexpected architecture, truncated table, unknown, repeated or missing
/// tensors, wrong shapes or types, non-finite values.
SileroWeights loadSileroWeights(const std::string& path);

} // namespace diarize
