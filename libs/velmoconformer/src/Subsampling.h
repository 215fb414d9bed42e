// The convolutional front of the encoder: three stride-2 3x3 convolutions
// (the first full, the others depthwise, each followed by a pointwise
// convolution) shorten the feature sequence eight-fold in time; frames past
// each row's length never contribute, and a linear layer maps the flattened
// channels to the encoder width.
#pragma once

#include "LinearLayers.h"

#include <cstdint>
#include <vector>

namespace velmoconformer {

class WeightCursor;

/// A [batch, height, width, channels] activation; height is time.
struct FeatureMap {
    int64_t batch = 0;
    int64_t height = 0;
    int64_t width = 0;
    int64_t channels = 0;
    std::vector<float> values;
};

/// The 12 subsampling arrays in list order: five convolutions and the output
/// linear, bias then weight each.
struct SubsamplingWeights {
    const cohere_array* arrays[12] = {};

    static SubsamplingWeights take(WeightCursor& cursor);
    const cohere_array& convBias(int index) const { return *arrays[2 * index]; }
    const cohere_array& convWeight(int index) const { return *arrays[2 * index + 1]; }
    const cohere_array& outBias() const { return *arrays[10]; }
    const cohere_array& outWeight() const { return *arrays[11]; }
};

struct SubsampledSequence {
    int64_t batch = 0;
    int64_t frames = 0;                   // T3
    Matrix x;                             // [batch * frames, D], row b * frames + t
    std::vector<float> fractionalLengths; // the lengths the frame mask compares with
    std::vector<int32_t> lengths;         // truncated: the encoded lengths
};

/// 3x3 convolution, stride 2, padding 1, on a one-channel input or depthwise
/// (input channels equal to the weight's [C, 3, 3, 1] first extent). Input
/// rows at or beyond min(height, lengths[row]) read as zero.
FeatureMap subsampleConv3x3(const FeatureMap& x, const cohere_array& weight, const cohere_array& bias,
                            const std::vector<int32_t>& lengths, bool relu);

/// (length + 2 - 3) / 2 + 1 in single precision, kept fractional.
float subsampledLength(float length);

SubsampledSequence runSubsampling(const cohere_array& features, const cohere_array& featureLengths,
                                  const SubsamplingWeights& weights);

} // namespace velmoconformer
