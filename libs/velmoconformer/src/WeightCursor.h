// Hands out the flat weight list front to back, in the order the model builds
// it: subsampling, positional table, conformer layers, projection, then the
// decoder's arrays.
#pragma once

#include "velmoconformer/cohere_bridge.h"

#include <cstdint>

namespace velmoconformer {

inline constexpr uint64_t kSubsamplingWeightCount = 12;
inline constexpr uint64_t kConformerLayerWeightCount = 39;
inline constexpr uint64_t kProjectionWeightCount = 2;
inline constexpr uint64_t kDecoderEmbeddingWeightCount = 4;
inline constexpr uint64_t kDecoderLayerWeightCount = 26;
inline constexpr uint64_t kDecoderFinalWeightCount = 4;

/// How many arrays the list must hold for these layer counts; decoderLayers
/// below 0 counts the encoder's arrays only.
uint64_t requiredWeightCount(int32_t encoderLayers, bool hasProjection, int32_t decoderLayers);

class WeightCursor {
public:
    WeightCursor(const cohere_array* const* list, uint64_t count);

    /// The next array; fails on a NULL handle and past the end of the list.
    const cohere_array& take();

    uint64_t position() const { return m_position; }

private:
    const cohere_array* const* m_list;
    uint64_t m_count;
    uint64_t m_position = 0;
};

} // namespace velmoconformer
