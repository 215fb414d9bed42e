// The 16 kHz Silero voice-activity network computed on the CPU: a short-time
// Fourier front end, four convolution blocks, one LSTM cell of 128 and a
// sigmoid head, for inputs of 64 context samples and one 512-sample window.
#pragma once

#include "PackedMatrix.h"
#include "SileroWeights.h"
#include "VadBackend.h"

#include <vector>

namespace diarize {

class SileroVadBackend final : public VadBackend {
public:
    static constexpr std::size_t kInputLength = 576;
    static constexpr std::size_t kStateLength = 256;

    explicit SileroVadBackend(const SileroWeights& weights);

    /// Throws on an input other than 576 samples or a state other than 256
    /// values. Samples that are not finite count as 0.
    float predict(const float* input, std::size_t count, float* state, std::size_t stateLength) override;
    /// The windows of the stream in batches: the layers before the recurrent
    /// cell run over a batch together, so their weights are read once per
    /// batch; the answers are those of predict() window by window.
    void predict_stream(const float* samples, std::size_t count, std::size_t window, float* context, float* state,
                        std::size_t stateLength, float* out) override;
    std::size_t inputLength() const override { return kInputLength; }

private:
    static constexpr int kBatch = 16;

    /// inputs: count (1 to kBatch) pointers to 576 samples each.
    void run(const float* const* inputs, int count, float* state, float* out);
    // One convolution of kernel 3 and padding 1 for each window of a batch:
    // `input` holds, per window, `length` time steps of `channels` values
    // each; writes the rectified output the same way and returns its length.
    int convolve(int layer, const float* input, int count, int length, int channels, float* output);

    PackedMatrix m_stft;
    PackedMatrix m_conv[4];
    PackedMatrix m_lstmInput; // the input's share of the four gates, with their bias
    PackedMatrix m_lstmState; // the hidden state's share
    std::vector<float> m_headWeight;
    float m_headBias;

    // Scratch kept between calls so a window allocates nothing.
    std::vector<float> m_firstInput, m_frames, m_spectrum, m_columns, m_product, m_activation[2], m_inputGates, m_gates;
};

} // namespace diarize
