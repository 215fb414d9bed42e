/*
 * Shortens a padded batch of feature sequences in time and projects each remaining frame to one
 * output row. runSubsampling drives the sequence: a strided convolution reads its input only up to
 * the current lengths, the lengths are then shortened to match its output, and pointwise
 * convolutions mix channels without touching time. The lengths stay fractional throughout; integer
 * copies are made for the convolutions and the result.
 */
#include "Subsampling.h"

#include "CohereArray.h"
#include "Parallelism.h"
#include "WeightCursor.h"

#include <algorithm>
#include <string>

namespace velmoconformer {

namespace {

// Rounds up, as a 3-wide window with stride 2 and padding 1 does: 7 and 8 both give 4, and 1 stays
// 1. An empty extent stays empty.
int64_t halved(int64_t extent)
{
    return extent > 0 ? (extent - 1) / 2 + 1 : 0;
}

std::vector<int32_t> truncated(const std::vector<float>& lengths)
{
    std::vector<int32_t> result(lengths.size());
    // Converting a float outside the int32 range is undefined, hence the clamp to bounds that fit.
    // The cast drops the fraction, so 25.75 becomes 25.
    std::transform(lengths.begin(), lengths.end(), result.begin(),
                   [](float value) { return static_cast<int32_t>(std::clamp(value, -2.0e9f, 2.0e9f)); });
    return result;
}

void pointwiseConvRelu(FeatureMap& x, const cohere_array& weight, const cohere_array& bias, const char* what)
{
    expectShape(weight, COHERE_DTYPE_FLOAT32, {-1, 1, 1, x.channels}, what);
    const int64_t out = weight.shape[0];
    const ConstMatrixMap w(weight.floats.data(), out, x.channels);
    const auto b = vectorView(bias, out, what);
    const ConstMatrixMap in(x.values.data(), x.batch * x.height * x.width, x.channels);
    Matrix y(in.rows(), out);
    // A 1x1 convolution is a matrix product with one row per batch, time and width position. The
    // input is a view into x.values, so the product needs its own matrix and has to finish before
    // x is overwritten.
    y.noalias() = in * w.transpose();
    y.rowwise() += b;
    x.channels = out;
    x.values.assign(y.data(), y.data() + y.size());
    for (float& value : x.values)
        value = std::max(value, 0.0f);
}

} // namespace

SubsamplingWeights SubsamplingWeights::take(WeightCursor& cursor)
{
    // Meaning comes from the order of the calls alone: the first array taken is the bias of
    // convolution 0, the second its weight, and the last two are the output linear's.
    SubsamplingWeights weights;
    for (auto& array : weights.arrays)
        array = &cursor.take();
    return weights;
}

float subsampledLength(float length)
{
    // Starting from 100, three applications give 50.5, 25.75 and 13.375. Rounding in between could
    // change the later values.
    return (length + 2.0f - 3.0f) / 2.0f + 1.0f;
}

FeatureMap subsampleConv3x3(const FeatureMap& x, const cohere_array& weight, const cohere_array& bias,
                            const std::vector<int32_t>& lengths, bool relu)
{
    const int64_t channels = dimOf(weight, 0);
    expectShape(weight, COHERE_DTYPE_FLOAT32, {channels, 3, 3, 1}, "subsampling convolution weight");
    expectShape(bias, COHERE_DTYPE_FLOAT32, {channels}, "subsampling convolution bias");
    if (x.channels != 1 && x.channels != channels)
        throw BridgeError("subsampling convolution: " + std::to_string(x.channels) +
                          " input channels for a weight of " + std::to_string(channels));
    if (static_cast<int64_t>(lengths.size()) != x.batch)
        throw BridgeError("subsampling convolution: " + std::to_string(lengths.size()) + " lengths for " +
                          std::to_string(x.batch) + " rows");
    FeatureMap y;
    y.batch = x.batch;
    y.height = halved(x.height);
    y.width = halved(x.width);
    y.channels = channels;
    y.values.assign(static_cast<size_t>(y.batch * y.height * y.width * channels), 0.0f);
    const float* w = weight.floats.data();
    const float* b = bias.floats.data();
    // Batch row and time share one loop index so that threads can split both: with 50 output
    // frames per row, index 120 is row 2, frame 20.
    const int64_t rows = y.batch * y.height;
    const int threads = threadCount();
#pragma omp parallel for num_threads(threads) schedule(static) if (worthThreads(rows * y.width * channels * 9))
    for (int64_t rowAndTime = 0; rowAndTime < rows; ++rowAndTime) {
        const int64_t row = rowAndTime / y.height;
        const int64_t ho = rowAndTime % y.height;
        // Frames past the length are still computed, but from nothing except the bias. With length
        // 5, output frame 3 would read input frames 5 to 7 and skips them all.
        const int64_t valid = std::min<int64_t>(x.height, lengths[static_cast<size_t>(row)]);
        float* out = y.values.data() + rowAndTime * y.width * channels;
        for (int64_t wo = 0; wo < y.width; ++wo) {
            for (int64_t c = 0; c < channels; ++c) {
                // A one-channel input feeds all output channels; otherwise each output channel
                // reads only its own input channel.
                const int64_t inChannel = x.channels == 1 ? 0 : c;
                float acc = b[c];
                for (int64_t i = 0; i < 3; ++i) {
                    const int64_t hi = 2 * ho - 1 + i;
                    if (hi < 0 || hi >= valid)
                        continue;
                    for (int64_t j = 0; j < 3; ++j) {
                        const int64_t wi = 2 * wo - 1 + j;
                        if (wi < 0 || wi >= x.width)
                            continue;
                        acc += x.values[static_cast<size_t>(((row * x.height + hi) * x.width + wi) * x.channels +
                                                            inChannel)] *
                               w[(c * 3 + i) * 3 + j];
                    }
                }
                out[wo * channels + c] = relu ? std::max(acc, 0.0f) : acc;
            }
        }
    }
    return y;
}

SubsampledSequence runSubsampling(const cohere_array& features, const cohere_array& featureLengths,
                                  const SubsamplingWeights& weights)
{
    expectShape(features, COHERE_DTYPE_FLOAT32, {-1, -1, -1}, "features");
    const int64_t batch = features.shape[0];
    expectShape(featureLengths, COHERE_DTYPE_INT32, {batch}, "feature lengths");

    FeatureMap x{batch, features.shape[1], features.shape[2], 1, features.floats};
    std::vector<float> lengths(featureLengths.ints.begin(), featureLengths.ints.end());

    // Each strided convolution gets the lengths of its input, so they are shortened after it and
    // before the next one. The pointwise steps keep the frame count and leave the lengths alone.
    x = subsampleConv3x3(x, weights.convWeight(0), weights.convBias(0), featureLengths.ints, true);
    std::transform(lengths.begin(), lengths.end(), lengths.begin(), subsampledLength);
    x = subsampleConv3x3(x, weights.convWeight(1), weights.convBias(1), truncated(lengths), false);
    std::transform(lengths.begin(), lengths.end(), lengths.begin(), subsampledLength);
    pointwiseConvRelu(x, weights.convWeight(2), weights.convBias(2), "third subsampling convolution");
    x = subsampleConv3x3(x, weights.convWeight(3), weights.convBias(3), truncated(lengths), false);
    std::transform(lengths.begin(), lengths.end(), lengths.begin(), subsampledLength);
    pointwiseConvRelu(x, weights.convWeight(4), weights.convBias(4), "fifth subsampling convolution");

    // Frames at or beyond the fractional length are zeroed, then each frame's
    // channels are flattened channel-major.
    const int64_t frames = x.height;
    const int64_t width = x.width;
    const int64_t channels = x.channels;
    // Masked frames stay zero here, so the linear layer below turns them into its bare bias.
    Matrix flat = Matrix::Zero(batch * frames, channels * width);
    for (int64_t row = 0; row < batch; ++row) {
        // Comparing with the fraction keeps a partly covered frame: length 13.375 admits frames 0
        // to 13 if that many exist, while the truncated length reports 13.
        for (int64_t t = 0; t < frames && static_cast<float>(t) < lengths[static_cast<size_t>(row)]; ++t) {
            const float* in = x.values.data() + (row * frames + t) * width * channels;
            float* out = flat.row(row * frames + t).data();
            // Width becomes the inner index: with 2 channels and width 3, channel 1 at position 1
            // moves from offset 3 to offset 4.
            for (int64_t f = 0; f < width; ++f)
                for (int64_t c = 0; c < channels; ++c)
                    out[c * width + f] = in[f * channels + c];
        }
    }

    SubsampledSequence result;
    result.batch = batch;
    result.frames = frames;
    result.x = applyLinear(flat, weights.outWeight(), weights.outBias(), "subsampling output linear");
    result.lengths = truncated(lengths);
    result.fractionalLengths = std::move(lengths);
    return result;
}

} // namespace velmoconformer
