/*
 * Builds a small model with reproducible random weights as a flat list of arrays, encoder first
 * and decoder after it. The constructor fixes the order and shapes, and readers find weights by
 * position alone, so its sequence of calls has to match theirs. quantize() swaps a float weight
 * for its packed form at the same position and records the scales, biases and layout alongside.
 * list() gives out borrowed handles, so the model must outlive their use.
 */
#include "TinyModel.h"

#include "AffineQuantization.h"

#include <cmath>
#include <random>
#include <stdexcept>

OwnedArray floatArray(std::vector<int64_t> shape, const std::vector<float>& values)
{
    return OwnedArray(
        cohere_array_new(values.data(), shape.data(), static_cast<int32_t>(shape.size()), COHERE_DTYPE_FLOAT32));
}

OwnedArray intArray(std::vector<int64_t> shape, const std::vector<int32_t>& values)
{
    return OwnedArray(
        cohere_array_new(values.data(), shape.data(), static_cast<int32_t>(shape.size()), COHERE_DTYPE_INT32));
}

namespace {

// Returns values from -1 to 1 and advances the state. The state must not be zero, since shifts and
// xors would keep it there.
float nextUniform(uint32_t& state)
{
    // xorshift: the same weights on every machine.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<float>(state) / 4294967296.0f * 2.0f - 1.0f;
}

} // namespace

std::vector<float> randomFeatures(int64_t batch, int64_t frames, int64_t features, uint32_t seed)
{
    // Unsigned arithmetic wraps, which is well defined, and the + 1 gives seed 0 a non-zero start.
    uint32_t state = seed * 2654435761u + 1;
    std::vector<float> values(static_cast<size_t>(batch * frames * features));
    for (float& value : values)
        value = nextUniform(state);
    return values;
}

// Appends an array with values within scale of offset. All arrays draw from one running state, so
// adding or resizing one changes the values of every later one.
void TinyModel::add(std::vector<int64_t> shape, float scale, float offset)
{
    int64_t count = 1;
    for (int64_t dim : shape)
        count *= dim;
    std::vector<float> values(static_cast<size_t>(count));
    for (float& value : values)
        value = offset + scale * nextUniform(m_state);
    m_arrays.push_back(floatArray(std::move(shape), values));
}

TinyModel::TinyModel(const TinyConfig& c) : m_config(c), m_state(c.seed * 2246822519u + 7)
{
    // The feature axis is halved three times, rounding up: 16 gives 8, then f3 = 4, then
    // subsampled = 2. The output layer's input is that times the channel count.
    const int64_t f3 = ((c.features - 1) / 2 + 1 - 1) / 2 + 1;
    const int64_t subsampled = (f3 - 1) / 2 + 1;
    // Bias first, then an [out, in] weight. Dividing by the root of the input width keeps outputs
    // at a similar size for any width.
    const auto linear = [this](int64_t out, int64_t in) {
        add({out}, 0.1f);
        add({out, in}, 1.0f / std::sqrt(static_cast<float>(in)));
    };
    // Subsampling: full, depthwise, pointwise, depthwise, pointwise, output.
    add({c.channels}, 0.1f);
    add({c.channels, 3, 3, 1}, 0.5f);
    add({c.channels}, 0.1f);
    add({c.channels, 3, 3, 1}, 0.5f);
    add({c.channels}, 0.1f);
    add({c.channels, 1, 1, c.channels}, 0.5f);
    add({c.channels}, 0.1f);
    add({c.channels, 3, 3, 1}, 0.5f);
    add({c.channels}, 0.1f);
    add({c.channels, 1, 1, c.channels}, 0.5f);
    linear(c.width, c.channels * subsampled);
    add({1, c.relativeRows, c.width}, 1.0f);
    const int64_t hd = c.width / c.encoderHeads;
    for (int layer = 0; layer < c.encoderLayers; ++layer) {
        add({c.width}, 0.1f);       // batch norm bias
        add({c.width}, 0.1f);       // running mean
        // Lies between 0.7 and 1.3, so the square root taken of it stays real and well away from
        // zero.
        add({c.width}, 0.3f, 1.0f); // running variance
        add({c.width}, 0.2f, 1.0f); // batch norm weight
        add({c.width}, 0.1f);       // depthwise bias
        add({c.width, c.kernel, 1}, 0.5f);
        // Twice the width, because half of the output gates the other half.
        add({2 * c.width}, 0.1f);
        add({2 * c.width, 1, c.width}, 0.25f);
        add({c.width}, 0.1f);
        add({c.width, 1, c.width}, 0.25f);
        linear(c.encoderInner, c.width); // first feed-forward
        linear(c.width, c.encoderInner);
        linear(c.encoderInner, c.width); // second feed-forward
        linear(c.width, c.encoderInner);
        for (int norm = 0; norm < 5; ++norm) { // conv, ff1, ff2, output, attention
            add({c.width}, 0.1f);
            add({c.width}, 0.2f, 1.0f);
        }
        linear(c.width, c.width);                                  // key
        linear(c.width, c.width);                                  // attention output
        add({c.width, c.width}, 1.0f / std::sqrt(float(c.width))); // positional
        linear(c.width, c.width);                                  // query
        linear(c.width, c.width);                                  // value
        // One offset vector per head for the content scores, then one for the position scores.
        add({c.encoderHeads, hd}, 0.2f);
        add({c.encoderHeads, hd}, 0.2f);
    }
    // The decoder's cross keys and values read the encoder output, whose width changes if a
    // projection is present.
    const int64_t encoded = c.projection ? c.decoderWidth : c.width;
    if (c.projection)
        linear(c.decoderWidth, c.width);
    // Must come after the optional projection and before the token table: this count is also the
    // position of the decoder's first array.
    m_encoderCount = m_arrays.size();

    add({c.vocabulary, c.decoderWidth}, 1.0f);
    add({c.positionRows, c.decoderWidth}, 0.5f);
    add({c.decoderWidth}, 0.1f);
    add({c.decoderWidth}, 0.2f, 1.0f);
    for (int layer = 0; layer < c.decoderLayers; ++layer) {
        // Self-attention query, key, value and output. With the six pairs and three norms below,
        // each decoder layer has 26 arrays.
        for (int i = 0; i < 4; ++i)
            linear(c.decoderWidth, c.decoderWidth);
        linear(c.decoderWidth, c.decoderWidth); // cross query
        linear(c.decoderWidth, encoded);        // cross key
        linear(c.decoderWidth, encoded);        // cross value
        linear(c.decoderWidth, c.decoderWidth); // cross output
        linear(c.decoderInner, c.decoderWidth);
        linear(c.decoderWidth, c.decoderInner);
        for (int norm = 0; norm < 3; ++norm) {
            add({c.decoderWidth}, 0.1f);
            add({c.decoderWidth}, 0.2f, 1.0f);
        }
    }
    add({c.decoderWidth}, 0.1f);
    add({c.decoderWidth}, 0.2f, 1.0f);
    linear(c.vocabulary, c.decoderWidth);
}

// quantize() and replace() change the handle at a position, so take a new list after either.
std::vector<const cohere_array*> TinyModel::list() const
{
    std::vector<const cohere_array*> handles;
    for (const OwnedArray& array : m_arrays)
        handles.push_back(array.get());
    return handles;
}

void TinyModel::quantize(size_t position, int groupSize, int bits)
{
    const cohere_array* weight = m_arrays.at(position).get();
    const int64_t rows = cohere_array_dim(weight, 0);
    const int64_t cols = cohere_array_dim(weight, 1);
    // Checked before anything is modified, so a refused layout leaves the model as it was. The
    // weight must still be float32 with its columns in dimension 1.
    if (!velmoconformer::affineLayoutProblem(cols, groupSize, bits).empty())
        throw std::invalid_argument("TinyModel: no such quantised layout");
    const auto q = velmoconformer::quantizeAffine(static_cast<const float*>(cohere_array_data(weight)), rows, cols,
                                                  groupSize, bits);
    // The packed width is in 32-bit words: 16 columns at 4 bits need 2. The codes were computed
    // above, before reset() gives up the float source.
    const std::vector<int64_t> packedShape{rows, cols * bits / 32};
    m_arrays[position].reset(cohere_array_new(q.packed.data(), packedShape.data(), 2, COHERE_DTYPE_UINT32));
    m_quantOwned.push_back(floatArray({rows, cols / groupSize}, q.scales));
    m_quantOwned.push_back(floatArray({rows, cols / groupSize}, q.biases));
    // Recorded as weight, scales, biases, with group size and bits as the matching pair. The new
    // packed handle is the key, so it is read only after the reset.
    m_quantArrays.push_back(m_arrays[position].get());
    m_quantArrays.push_back(m_quantOwned[m_quantOwned.size() - 2].get());
    m_quantArrays.push_back(m_quantOwned.back().get());
    m_quantParams.push_back(groupSize);
    m_quantParams.push_back(bits);
}

void TinyModel::replace(size_t position, OwnedArray array)
{
    // Shape and type are not compared with the old array; at() throws for a position outside the
    // list.
    m_arrays.at(position) = std::move(array);
}
