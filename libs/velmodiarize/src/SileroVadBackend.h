// The 16 kHz Silero voice-activity network computed on the CPU: a short-time
// Fourier front end, four convolution blocks, one LSTM cell of 128 and a
// sigmoid head, for inputs of 64 context samples and one 512-sample window.
#pragma once

#include "SileroWeights.h"
#include "VadBackend.h"

#include <Eigen/Core>

namespace diarize {

class SileroVadBackend final : public VadBackend {
public:
    static constexpr std::size_t kInputLength = 576;
    static constexpr std::size_t kStateLength = 256;

    explicit SileroVadBackend(const SileroWeights& weights);

    /// Throws on an input other than 576 samples or a state other than 256
    /// values. Samples that are not finite count as 0.
    float predict(const float* input, std::size_t count, float* state, std::size_t stateLength) override;
    std::size_t inputLength() const override { return kInputLength; }

private:
    using Matrix = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
    using Vector = Eigen::VectorXf;

    Matrix m_stftBasis;
    Matrix m_convWeight[4];
    Vector m_convBias[4];
    Matrix m_lstmWeightIh, m_lstmWeightHh;
    Vector m_lstmBias;
    Vector m_headWeight;
    float m_headBias;

    // Scratch kept between calls so a window allocates nothing.
    Eigen::MatrixXf m_frames, m_spectrum, m_magnitude, m_columns, m_activation[4];
};

} // namespace diarize
