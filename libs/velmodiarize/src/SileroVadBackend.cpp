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
constexpr int kStride[4] = {1, 2, 2, 1};

template <typename Matrix> Matrix rowMajor(const std::vector<float>& values, Eigen::Index rows, Eigen::Index cols)
{
    return Eigen::Map<const Matrix>(values.data(), rows, cols);
}

float sigmoid(float x)
{
    return 1.0f / (1.0f + std::exp(-x));
}

// Convolution of kernel 3 and padding 1 as one product over unfolded columns.
void convolve(const Eigen::MatrixXf& input, const Eigen::Matrix<float, -1, -1, Eigen::RowMajor>& weight,
              const Eigen::VectorXf& bias, int stride, Eigen::MatrixXf& columns, Eigen::MatrixXf& output)
{
    const Eigen::Index channels = input.rows();
    const Eigen::Index length = input.cols();
    const Eigen::Index outLength = (length + 2 - 3) / stride + 1;
    columns.setZero(channels * 3, outLength);
    for (Eigen::Index t = 0; t < outLength; ++t)
        for (int k = 0; k < 3; ++k) {
            const Eigen::Index at = t * stride + k - 1;
            if (at < 0 || at >= length)
                continue;
            for (Eigen::Index c = 0; c < channels; ++c)
                columns(c * 3 + k, t) = input(c, at);
        }
    // A handful of columns: a dot product per coefficient beats the general
    // product, which repacks the whole weight matrix on every call.
    output.noalias() = weight.lazyProduct(columns);
    output.colwise() += bias;
    output = output.cwiseMax(0.0f);
}

} // namespace

SileroVadBackend::SileroVadBackend(const SileroWeights& weights)
    : m_stftBasis(rowMajor<Matrix>(weights.stftBasis, 2 * kFrequencyBins, kFilterLength)),
      m_lstmWeightIh(rowMajor<Matrix>(weights.lstmWeightIh, 512, 128)),
      m_lstmWeightHh(rowMajor<Matrix>(weights.lstmWeightHh, 512, 128)),
      m_lstmBias(Eigen::Map<const Vector>(weights.lstmBiasIh.data(), 512) +
                 Eigen::Map<const Vector>(weights.lstmBiasHh.data(), 512)),
      m_headWeight(Eigen::Map<const Vector>(weights.headWeight.data(), 128)), m_headBias(weights.headBias)
{
    const int in[4] = {129, 128, 64, 64};
    const int out[4] = {128, 64, 64, 128};
    for (int i = 0; i < 4; ++i) {
        m_convWeight[i] = rowMajor<Matrix>(weights.convWeight[i], out[i], in[i] * 3);
        m_convBias[i] = Eigen::Map<const Vector>(weights.convBias[i].data(), out[i]);
    }
}

float SileroVadBackend::predict(const float* input, std::size_t count, float* state, std::size_t stateLength)
{
    if (stateLength != kStateLength)
        throw std::runtime_error("SileroVadBackend: expected state length 256 (2x1x128)");
    if (count != kInputLength)
        throw std::runtime_error("SileroVadBackend: expected 576 input samples (64 context + 512 window)");

    // Right-reflected signal cut into overlapping frames, one per column.
    float padded[kInputLength + kPadding];
    for (std::size_t i = 0; i < kInputLength; ++i)
        padded[i] = std::isfinite(input[i]) ? input[i] : 0.0f;
    for (int k = 0; k < kPadding; ++k)
        padded[kInputLength + k] = padded[kInputLength - 2 - k];
    const int frameCount = (static_cast<int>(kInputLength) + kPadding - kFilterLength) / kHop + 1;
    m_frames.resize(kFilterLength, frameCount);
    for (int f = 0; f < frameCount; ++f)
        m_frames.col(f) = Eigen::Map<const Eigen::VectorXf>(padded + f * kHop, kFilterLength);

    m_spectrum.noalias() = m_stftBasis.lazyProduct(m_frames);
    m_magnitude =
        (m_spectrum.topRows(kFrequencyBins).array().square() + m_spectrum.bottomRows(kFrequencyBins).array().square())
            .sqrt()
            .matrix();

    convolve(m_magnitude, m_convWeight[0], m_convBias[0], kStride[0], m_columns, m_activation[0]);
    for (int i = 1; i < 4; ++i)
        convolve(m_activation[i - 1], m_convWeight[i], m_convBias[i], kStride[i], m_columns, m_activation[i]);

    Eigen::Map<Vector> hidden(state, 128);
    Eigen::Map<Vector> cell(state + 128, 128);
    const Vector features = m_activation[3].col(0);
    Vector gates = m_lstmBias;
    gates.noalias() += m_lstmWeightIh * features;
    gates.noalias() += m_lstmWeightHh * hidden;
    for (int j = 0; j < 128; ++j) {
        const float inputGate = sigmoid(gates[j]);
        const float forgetGate = sigmoid(gates[128 + j]);
        const float candidate = std::tanh(gates[256 + j]);
        const float outputGate = sigmoid(gates[384 + j]);
        cell[j] = forgetGate * cell[j] + inputGate * candidate;
        hidden[j] = outputGate * std::tanh(cell[j]);
    }
    return sigmoid(m_headWeight.dot(hidden.cwiseMax(0.0f)) + m_headBias);
}

} // namespace diarize
