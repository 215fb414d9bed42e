/*
 * Sizes the flat weight list from the layer counts and walks it one array at a time with a
 * position that only moves forward.
 */
#include "WeightCursor.h"

#include "CohereArray.h"

#include <string>

namespace velmoconformer {

uint64_t requiredWeightCount(int32_t encoderLayers, bool hasProjection, int32_t decoderLayers)
{
    // One encoder layer with projection needs 12 + 1 + 39 + 2 = 54 arrays; one decoder layer adds
    // 4 + 26 + 4, giving 88.
    uint64_t count = kSubsamplingWeightCount + 1 + kConformerLayerWeightCount * static_cast<uint64_t>(encoderLayers);
    if (hasProjection)
        count += kProjectionWeightCount;
    if (decoderLayers >= 0)
        count += kDecoderEmbeddingWeightCount + kDecoderLayerWeightCount * static_cast<uint64_t>(decoderLayers) +
                 kDecoderFinalWeightCount;
    return count;
}

WeightCursor::WeightCursor(const cohere_array* const* list, uint64_t count) : m_list(list), m_count(count) {}

const cohere_array& WeightCursor::take()
{
    if (!m_list || m_position >= m_count)
        throw BridgeError("the weight list ends at " + std::to_string(m_count) + " arrays");
    return requireArray(m_list[m_position++]);
}

} // namespace velmoconformer
