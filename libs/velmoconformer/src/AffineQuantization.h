// Affine quantisation of linear weights: each row of a [out, in] matrix is cut
// into groups of `groupSize` columns, and each value is stored as an unsigned
// `bits`-bit code q with w = scale * q + bias per group. The codes of a row
// form one little-endian bit stream in 32-bit words (code j at bit j * bits),
// so a packed row has in * bits / 32 words; scales and biases are [out,
// in / groupSize].
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmoconformer {

struct QuantizedMatrix {
    int64_t rows = 0;
    int64_t cols = 0;
    int groupSize = 0;
    int bits = 0;
    std::vector<uint32_t> packed;
    std::vector<float> scales;
    std::vector<float> biases;
};

/// Empty when the layout is valid, else why not: bits in {2, 3, 4, 5, 6, 8},
/// a positive group size dividing `cols`, and rows that fill whole words.
std::string affineLayoutProblem(int64_t cols, int groupSize, int bits);

/// Quantises a row-major [rows, cols] matrix; the layout must be valid.
QuantizedMatrix quantizeAffine(const float* weights, int64_t rows, int64_t cols, int groupSize, int bits);

/// Writes `count` dequantised rows starting at `firstRow` into `out`
/// (row-major, cols values per row).
void dequantizeAffineRows(const uint32_t* packed, const float* scales, const float* biases, int64_t cols, int groupSize,
                          int bits, int64_t firstRow, int64_t count, float* out);

/// y[m, out] = x[m, in] * W^T for a quantised W [out, in]; y is row-major.
void quantizedMatmul(const float* x, int64_t m, const uint32_t* packed, const float* scales, const float* biases,
                     int64_t out, int64_t in, int groupSize, int bits, float* y);

} // namespace velmoconformer
