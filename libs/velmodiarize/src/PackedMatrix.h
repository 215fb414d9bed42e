// A weight matrix laid out for its product with a few input vectors at once:
// transposed, rows padded to whole vector lanes, the bias beside it. The
// product runs in registers a block of rows at a time, with the processor's
// widest vector unit and fused multiply-adds where it has them.
#pragma once

#include <vector>

namespace diarize {

class PackedMatrix {
public:
    static constexpr int kMostInputs = 4;

    PackedMatrix() = default;
    /// rowMajor: rows x depth values; bias: rows values, or null for none.
    PackedMatrix(const float* rowMajor, int rows, int depth, const float* bias);

    int rows() const { return m_rows; }
    int depth() const { return m_depth; }
    /// Values between one output vector and the next in multiply()'s output.
    int outputStride() const { return m_paddedRows; }

    /// out[i * outputStride() + r] = bias[r] + sum over k of W[r][k] *
    /// inputs[i * depth() + k], for i below count (1 to kMostInputs). The
    /// padding rows of the output hold zeros. With `start` (laid out as the
    /// output), the sums begin from it instead of the bias: a product split
    /// over two matrices then adds in the order one matrix would.
    void multiply(const float* inputs, int count, float* out, const float* start = nullptr) const;

private:
    int m_rows = 0;
    int m_depth = 0;
    int m_paddedRows = 0;
    std::vector<float> m_transposed; // depth x paddedRows
    std::vector<float> m_bias;       // paddedRows
};

} // namespace diarize
