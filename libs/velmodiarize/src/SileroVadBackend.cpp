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
constexpr int kFrameCount = (static_cast<int>(SileroVadBackend::kInputLength) + kPadding - kFilterLength) / kHop + 1;
constexpr int kStride[4] = {1, 2, 2, 1};
constexpr int kConvIn[4] = {129, 128, 64, 64};
constexpr int kConvOut[4] = {128, 64, 64, 128};
constexpr int kHidden = 128;

float sigmoid(float x)
{
    return 1.0f / (1.0f + std::exp(-x));
}

std::vector<float> lstmWeights(const SileroWeights& weights)
{
    // One product for both: each gate row reads the input, then the state.
    std::vector<float> rows(4 * kHidden * 2 * kHidden);
    for (int r = 0; r < 4 * kHidden; ++r) {
        std::copy_n(weights.lstmWeightIh.begin() + r * kHidden, kHidden, rows.begin() + r * 2 * kHidden);
        std::copy_n(weights.lstmWeightHh.begin() + r * kHidden, kHidden, rows.begin() + r * 2 * kHidden + kHidden);
    }
    return rows;
}

std::vector<float> lstmBias(const SileroWeights& weights)
{
    std::vector<float> bias(4 * kHidden);
    for (int r = 0; r < 4 * kHidden; ++r)
        bias[static_cast<std::size_t>(r)] = weights.lstmBiasIh[static_cast<std::size_t>(r)] +
                                            weights.lstmBiasHh[static_cast<std::size_t>(r)];
    return bias;
}

} // namespace

SileroVadBackend::SileroVadBackend(const SileroWeights& weights)
    : m_stft(weights.stftBasis.data(), 2 * kFrequencyBins, kFilterLength, nullptr),
      m_lstm(lstmWeights(weights).data(), 4 * kHidden, 2 * kHidden, lstmBias(weights).data()),
      m_headWeight(weights.headWeight), m_headBias(weights.headBias)
{
    for (int i = 0; i < 4; ++i)
        m_conv[i] = PackedMatrix(weights.convWeight[i].data(), kConvOut[i], kConvIn[i] * 3, weights.convBias[i].data());
    m_frames.resize(kFrameCount * kFilterLength);
    m_spectrum.resize(static_cast<std::size_t>(kFrameCount * m_stft.outputStride()));
    std::size_t columns = 0, product = 0;
    for (int i = 0; i < 4; ++i) {
        columns = std::max(columns, static_cast<std::size_t>(kFrameCount * m_conv[i].depth()));
        product = std::max(product, static_cast<std::size_t>(kFrameCount * m_conv[i].outputStride()));
    }
    m_columns.resize(columns);
    m_product.resize(product);
    for (auto& activation : m_activation)
        activation.resize(static_cast<std::size_t>(kFrameCount * std::max(kFrequencyBins, kConvOut[0])));
    m_lstmInput.resize(2 * kHidden);
    m_gates.resize(static_cast<std::size_t>(m_lstm.outputStride()));
}

int SileroVadBackend::convolve(int layer, const float* input, int length, int channels, float* output)
{
    const int stride = kStride[layer];
    const int outLength = (length + 2 - 3) / stride + 1;
    const int depth = channels * 3;
    // Unfolded columns, one per output step, in the weights' order: channel,
    // then the kernel's three taps.
    for (int t = 0; t < outLength; ++t) {
        float* column = m_columns.data() + t * depth;
        for (int k = 0; k < 3; ++k) {
            const int at = t * stride + k - 1;
            for (int c = 0; c < channels; ++c)
                column[c * 3 + k] = at >= 0 && at < length ? input[at * channels + c] : 0.0f;
        }
    }
    const PackedMatrix& weight = m_conv[layer];
    weight.multiply(m_columns.data(), outLength, m_product.data());
    for (int t = 0; t < outLength; ++t)
        for (int r = 0; r < weight.rows(); ++r)
            output[t * weight.rows() + r] = std::max(m_product[static_cast<std::size_t>(t * weight.outputStride() + r)], 0.0f);
    return outLength;
}

float SileroVadBackend::predict(const float* input, std::size_t count, float* state, std::size_t stateLength)
{
    if (stateLength != kStateLength)
        throw std::runtime_error("SileroVadBackend: expected state length 256 (2x1x128)");
    if (count != kInputLength)
        throw std::runtime_error("SileroVadBackend: expected 576 input samples (64 context + 512 window)");

    // Right-reflected signal cut into overlapping frames.
    float padded[kInputLength + kPadding];
    for (std::size_t i = 0; i < kInputLength; ++i)
        padded[i] = std::isfinite(input[i]) ? input[i] : 0.0f;
    for (int k = 0; k < kPadding; ++k)
        padded[kInputLength + k] = padded[kInputLength - 2 - k];
    for (int f = 0; f < kFrameCount; ++f)
        std::copy_n(padded + f * kHop, kFilterLength, m_frames.begin() + f * kFilterLength);

    m_stft.multiply(m_frames.data(), kFrameCount, m_spectrum.data());
    float* magnitude = m_activation[0].data();
    for (int f = 0; f < kFrameCount; ++f) {
        const float* spectrum = m_spectrum.data() + f * m_stft.outputStride();
        for (int b = 0; b < kFrequencyBins; ++b)
            magnitude[f * kFrequencyBins + b] =
                std::sqrt(spectrum[b] * spectrum[b] + spectrum[kFrequencyBins + b] * spectrum[kFrequencyBins + b]);
    }

    int length = kFrameCount;
    for (int i = 0; i < 4; ++i)
        length = convolve(i, m_activation[i % 2].data(), length, kConvIn[i], m_activation[(i + 1) % 2].data());

    float* hidden = state;
    float* cell = state + kHidden;
    std::copy_n(m_activation[0].data(), kHidden, m_lstmInput.begin()); // the last block's first step
    std::copy_n(hidden, kHidden, m_lstmInput.begin() + kHidden);
    m_lstm.multiply(m_lstmInput.data(), 1, m_gates.data());
    const float* gates = m_gates.data();
    float head = 0.0f;
    for (int j = 0; j < kHidden; ++j) {
        const float inputGate = sigmoid(gates[j]);
        const float forgetGate = sigmoid(gates[kHidden + j]);
        const float candidate = std::tanh(gates[2 * kHidden + j]);
        const float outputGate = sigmoid(gates[3 * kHidden + j]);
        cell[j] = forgetGate * cell[j] + inputGate * candidate;
        hidden[j] = outputGate * std::tanh(cell[j]);
        head += m_headWeight[static_cast<std::size_t>(j)] * std::max(hidden[j], 0.0f);
    }
    return sigmoid(head + m_headBias);
}

} // namespace diarize
