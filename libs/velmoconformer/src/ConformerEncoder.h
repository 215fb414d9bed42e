// The encoder pass: subsampling, conformer layers with relative-position
// self-attention and an optional projection to the decoder's width.
#pragma once

#include "LinearLayers.h"

#include <cstdint>
#include <vector>

namespace velmoconformer {

class WeightCursor;

/// The 39 arrays of one conformer layer, in list order.
struct ConformerLayerWeights {
    enum Index {
        BatchNormBias,
        BatchNormMean,
        BatchNormVariance,
        BatchNormWeight,
        DepthwiseBias,
        DepthwiseWeight,
        Pointwise1Bias,
        Pointwise1Weight,
        Pointwise2Bias,
        Pointwise2Weight,
        FeedForward1Linear1Bias,
        FeedForward1Linear1Weight,
        FeedForward1Linear2Bias,
        FeedForward1Linear2Weight,
        FeedForward2Linear1Bias,
        FeedForward2Linear1Weight,
        FeedForward2Linear2Bias,
        FeedForward2Linear2Weight,
        ConvNormBias,
        ConvNormWeight,
        FeedForward1NormBias,
        FeedForward1NormWeight,
        FeedForward2NormBias,
        FeedForward2NormWeight,
        OutputNormBias,
        OutputNormWeight,
        AttentionNormBias,
        AttentionNormWeight,
        KeyBias,
        KeyWeight,
        AttentionOutputBias,
        AttentionOutputWeight,
        PositionalWeight,
        QueryBias,
        QueryWeight,
        ValueBias,
        ValueWeight,
        PositionalBiasU,
        PositionalBiasV,
        Count
    };
    const cohere_array* arrays[Count] = {};

    static ConformerLayerWeights take(WeightCursor& cursor);
    const cohere_array& operator[](Index index) const { return *arrays[index]; }
};

struct EncodedBatch {
    int64_t batch = 0;
    int64_t frames = 0;           // T'
    Matrix x;                     // [batch * frames, width], row b * frames + t
    std::vector<int32_t> lengths; // valid encoded frames per row
};

/// Runs the pass, taking its arrays from the cursor (subsampling, positional
/// table, `layers` conformer layers, the projection when `hasProjection`).
EncodedBatch runConformerEncoder(const cohere_array& features, const cohere_array& featureLengths, WeightCursor& cursor,
                                 int32_t layers, int32_t heads, bool hasProjection);

} // namespace velmoconformer
