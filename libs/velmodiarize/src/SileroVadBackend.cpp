/*
 * Runs a voice-detection network on the CPU: a short-time transform, four convolutions, an LSTM
 * cell and a one-value head. predict() and predict_stream() both end in run(), which takes a batch
 * through the layers together and then steps the cell window by window, since each step needs the
 * state left by the one before. The scratch buffers are members sized by the constructor and
 * overwritten on each run, so calls on one object must not overlap.
 */
#include "SileroVadBackend.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace diarize {

namespace {

constexpr int kFilterLength = 256;
constexpr int kHop = 128;
constexpr int kPadding = 64; // reflected at the right end before the transform
constexpr int kFrequencyBins = kFilterLength / 2 + 1;
// (576 + 64 - 256) / 128 + 1 = 4 frames per window.
constexpr int kFrameCount = (static_cast<int>(SileroVadBackend::kInputLength) + kPadding - kFilterLength) / kHop + 1;
// With these strides the four frames shrink to 4, 2, 1 and 1 steps, which leaves a single step to
// feed the cell.
constexpr int kStride[4] = {1, 2, 2, 1};
constexpr int kConvChannelsIn[4] = {129, 128, 64, 64};
constexpr int kConvChannelsOut[4] = {128, 64, 64, 128};
constexpr int kHidden = 128;

float sigmoid(float x)
{
    return 1.0f / (1.0f + std::exp(-x));
}

// tanh from one exponential: the library's tanhf costs several times more,
// and the cell's 256 calls a window were a sixth of the detector. Within a
// few units in the last place of the library's value; saturates cleanly.
float hyperbolicTangent(float x)
{
    // When the exponential overflows to infinity the quotient is 0 and the result 1; when it
    // underflows to 0 the result is -1.
    return 1.0f - 2.0f / (std::exp(2.0f * x) + 1.0f);
}

// The cell adds the input and state products, so their biases can be summed once and kept with the
// input matrix. The vector is a temporary in the constructor's initialiser, which is enough
// because PackedMatrix copies it.
std::vector<float> lstmBias(const SileroWeights& weights)
{
    std::vector<float> bias(4 * kHidden);
    for (int r = 0; r < 4 * kHidden; ++r)
        bias[static_cast<std::size_t>(r)] =
            weights.lstmBiasIh[static_cast<std::size_t>(r)] + weights.lstmBiasHh[static_cast<std::size_t>(r)];
    return bias;
}

// Values per window in an activation buffer: the widest layer's steps.
constexpr int kActivationStride = kFrameCount * kFrequencyBins;

} // namespace

// The transform matrix has 258 rows, 129 for each of the two parts of a bin. A convolution is
// stored as a plain matrix whose depth is channels times the three taps, 387 for the first layer.
SileroVadBackend::SileroVadBackend(const SileroWeights& weights)
    : m_stft(weights.stftBasis.data(), 2 * kFrequencyBins, kFilterLength, nullptr),
      m_lstmInput(weights.lstmWeightIh.data(), 4 * kHidden, kHidden, lstmBias(weights).data()),
      m_lstmState(weights.lstmWeightHh.data(), 4 * kHidden, kHidden, nullptr), m_headWeight(weights.headWeight),
      m_headBias(weights.headBias)
{
    for (int i = 0; i < 4; ++i)
        m_conv[i] = PackedMatrix(weights.convWeight[i].data(), kConvChannelsOut[i], kConvChannelsIn[i] * 3,
                                 weights.convBias[i].data());
    m_firstInput.resize(kInputLength);
    m_frames.resize(kBatch * kFrameCount * kFilterLength);
    m_spectrum.resize(static_cast<std::size_t>(kBatch * kFrameCount * m_stft.outputStride()));
    // One pair of buffers serves all four layers, so each takes the size of the most demanding
    // one.
    std::size_t columns = 0, product = 0;
    for (int i = 0; i < 4; ++i) {
        columns = std::max(columns, static_cast<std::size_t>(kFrameCount * m_conv[i].depth()));
        product = std::max(product, static_cast<std::size_t>(kFrameCount * m_conv[i].outputStride()));
    }
    m_columns.resize(columns);
    m_product.resize(product);
    for (auto& activation : m_activation)
        activation.resize(kBatch * kActivationStride);
    m_inputGates.resize(static_cast<std::size_t>(kBatch * m_lstmInput.outputStride()));
    m_gates.resize(static_cast<std::size_t>(m_lstmState.outputStride()));
}

// Applies one three-tap layer with a zero on either side, then clips negatives to zero. Each
// window is handled alone, and the return value is the number of steps the next layer will read.
int SileroVadBackend::convolve(int layer, const float* input, int count, int length, int channels, float* output)
{
    const int stride = kStride[layer];
    const int outLength = (length + 2 - 3) / stride + 1;
    const int depth = channels * 3;
    const PackedMatrix& weight = m_conv[layer];
    for (int w = 0; w < count; ++w) {
        const float* in = input + w * kActivationStride;
        // Unfolded columns, one per output step, in the weights' order:
        // channel, then the kernel's three taps.
        for (int t = 0; t < outLength; ++t) {
            float* column = m_columns.data() + t * depth;
            for (int k = 0; k < 3; ++k) {
                // For stride 2 and length 4, step 0 reads positions -1, 0, 1 and step 1 reads 1,
                // 2, 3; position -1 lies outside and counts as zero.
                const int at = t * stride + k - 1;
                for (int c = 0; c < channels; ++c)
                    column[c * 3 + k] = at >= 0 && at < length ? in[at * channels + c] : 0.0f;
            }
        }
        // outLength must not exceed PackedMatrix::kMostInputs; four frames just fit, and more
        // would make multiply() throw.
        weight.multiply(m_columns.data(), outLength, m_product.data());
        float* out = output + w * kActivationStride;
        // Drops the padding rows while copying, because the next layer expects its channels packed
        // without gaps.
        for (int t = 0; t < outLength; ++t)
            for (int r = 0; r < weight.rows(); ++r)
                out[t * weight.rows() + r] =
                    std::max(m_product[static_cast<std::size_t>(t * weight.outputStride() + r)], 0.0f);
    }
    return outLength;
}

float SileroVadBackend::predict(const float* input, std::size_t count, float* state, std::size_t stateLength)
{
    if (stateLength != kStateLength)
        throw std::runtime_error("SileroVadBackend: expected state length 256 (2x1x128)");
    if (count != kInputLength)
        throw std::runtime_error("SileroVadBackend: expected 576 input samples (64 context + 512 window)");
    float probability = 0.0f;
    run(&input, 1, state, &probability);
    return probability;
}

void SileroVadBackend::predict_stream(const float* samples, std::size_t count, std::size_t window, float* context,
                                      float* state, std::size_t stateLength, float* out)
{
    constexpr std::size_t kContext = kInputLength - 512;
    if (stateLength != kStateLength)
        throw std::runtime_error("SileroVadBackend: expected state length 256 (2x1x128)");
    if (window != kInputLength - kContext)
        throw std::runtime_error("SileroVadBackend: expected windows of 512 samples");
    if (count == 0)
        return;
    // Only the first window's context lies in a separate buffer, so only that window has to be
    // joined by copying.
    std::copy_n(context, kContext, m_firstInput.begin());
    std::copy_n(samples, window, m_firstInput.begin() + kContext);
    for (std::size_t first = 0; first < count; first += kBatch) {
        const int batch = static_cast<int>(std::min<std::size_t>(kBatch, count - first));
        // Each window's context is the end of the window before it. A window
        // without an answer would keep the older context instead, but no
        // answer comes only from a state that is not a number, and every
        // later answer is then none whatever its context.
        const float* inputs[kBatch];
        // Later windows are read in place, starting 64 samples early: window 1 covers samples 448
        // to 1023.
        for (int w = 0; w < batch; ++w) {
            const std::size_t j = first + static_cast<std::size_t>(w);
            inputs[w] = j == 0 ? m_firstInput.data() : samples + j * window - kContext;
        }
        run(inputs, batch, state, out + first);
    }
    // Saves the tail of the last window that got an answer; after three answered windows that is
    // samples 1472 to 1535. If none did, the caller's context stays as it was.
    for (std::size_t j = count; j-- > 0;) {
        if (!std::isnan(out[j])) {
            std::copy_n(samples + (j + 1) * window - kContext, kContext, context);
            break;
        }
    }
}

void SileroVadBackend::run(const float* const* inputs, int count, float* state, float* out)
{
    // Right-reflected signal cut into overlapping frames.
    for (int w = 0; w < count; ++w) {
        float padded[kInputLength + kPadding];
        // Non-finite samples become zero here, since a NaN would otherwise enter the state and
        // stay there for later windows.
        for (std::size_t i = 0; i < kInputLength; ++i)
            padded[i] = std::isfinite(inputs[w][i]) ? inputs[w][i] : 0.0f;
        // Mirrors around the last sample without repeating it: index 576 takes 574, and index 639
        // takes 511.
        for (int k = 0; k < kPadding; ++k)
            padded[kInputLength + k] = padded[kInputLength - 2 - k];
        // Frames start at 0, 128, 256 and 384; the last ends at 640, the end of the padded signal.
        for (int f = 0; f < kFrameCount; ++f)
            std::copy_n(padded + f * kHop, kFilterLength, m_frames.begin() + (w * kFrameCount + f) * kFilterLength);
    }
    // Layer by layer over the whole batch, while each layer's weights are at
    // hand.
    const int stftStride = m_stft.outputStride();
    for (int w = 0; w < count; ++w)
        m_stft.multiply(m_frames.data() + w * kFrameCount * kFilterLength, kFrameCount,
                        m_spectrum.data() + w * kFrameCount * stftStride);
    // Row b and row 129 + b hold the two parts of one bin, joined here into a magnitude. Frames
    // are written without padding, as convolve() reads them.
    for (int w = 0; w < count; ++w) {
        float* magnitude = m_activation[0].data() + w * kActivationStride;
        for (int f = 0; f < kFrameCount; ++f) {
            const float* spectrum = m_spectrum.data() + (w * kFrameCount + f) * stftStride;
            for (int b = 0; b < kFrequencyBins; ++b)
                magnitude[f * kFrequencyBins + b] =
                    std::sqrt(spectrum[b] * spectrum[b] + spectrum[kFrequencyBins + b] * spectrum[kFrequencyBins + b]);
        }
    }
    // The two activation buffers swap roles at each layer. Layers 0 and 2 write to buffer 1,
    // layers 1 and 3 to buffer 0, so after four layers the result is in buffer 0; an odd number of
    // layers would leave it in the other.
    int length = kFrameCount;
    for (int i = 0; i < 4; ++i)
        length = convolve(i, m_activation[i % 2].data(), count, length, kConvChannelsIn[i],
                          m_activation[(i + 1) % 2].data());

    // The input's share of the gates for the whole batch; the last block's
    // first step is the cell's input. Then the cell, window by window.
    const int gateStride = m_lstmInput.outputStride();
    float features[PackedMatrix::kMostInputs * kHidden];
    for (int w = 0; w < count; w += PackedMatrix::kMostInputs) {
        const int group = std::min(PackedMatrix::kMostInputs, count - w);
        for (int g = 0; g < group; ++g)
            std::copy_n(m_activation[0].data() + (w + g) * kActivationStride, kHidden, features + g * kHidden);
        m_lstmInput.multiply(features, group, m_inputGates.data() + w * gateStride);
    }
    // The first 128 state values are the hidden part and the next 128 the cell part. Both are
    // updated in place, so the caller's array is ready for the next call.
    float* hidden = state;
    float* cell = state + kHidden;
    for (int w = 0; w < count; ++w) {
        // The state product starts from the input's share, which already contains both biases. It
        // reads the whole hidden vector before the loop below overwrites it.
        m_lstmState.multiply(hidden, 1, m_gates.data(), m_inputGates.data() + w * gateStride);
        const float* gates = m_gates.data();
        float head = 0.0f;
        // The gate vector holds four runs of 128: input gate, forget gate, candidate, output gate.
        for (int j = 0; j < kHidden; ++j) {
            const float inputGate = sigmoid(gates[j]);
            const float forgetGate = sigmoid(gates[kHidden + j]);
            const float candidate = hyperbolicTangent(gates[2 * kHidden + j]);
            const float outputGate = sigmoid(gates[3 * kHidden + j]);
            // The cell value must be updated first, because the hidden value is computed from the
            // new one.
            cell[j] = forgetGate * cell[j] + inputGate * candidate;
            hidden[j] = outputGate * hyperbolicTangent(cell[j]);
            // With hidden[j] as its first argument, std::max returns a NaN unchanged, so a broken
            // state shows up as a NaN answer, which predict_stream() tests for.
            head += m_headWeight[static_cast<std::size_t>(j)] * std::max(hidden[j], 0.0f);
        }
        out[w] = sigmoid(head + m_headBias);
    }
}

} // namespace diarize
