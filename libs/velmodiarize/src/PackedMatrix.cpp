/*
 * Multiplies a padded, transposed weight matrix by one to four input vectors at a time. The
 * constructor does the rearranging once; multiply() checks the input count and picks a kernel
 * whose block shape suits it. The kernel covers the rows in wide blocks and finishes with single
 * lanes, which always come out even because the row count is padded to whole lanes.
 */
#include "PackedMatrix.h"

#include "FloatLanes.h"

#include <cstring>
#include <stdexcept>

// Built with -ffp-contract=fast (see CMakeLists.txt) so that a multiply and
// the add after it become one fused instruction where the processor has one.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define DIARIZE_PRODUCT_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define DIARIZE_PRODUCT_CLONES
#endif

namespace diarize {

namespace {

// Inputs x Lanes accumulators stay in registers while the depth runs through:
// each weight vector loaded once serves every input.
template <int Inputs, int Lanes>
[[gnu::always_inline]] inline void productBlocks(const float* transposed, const float* bias, const float* start,
                                                 int paddedRows, int depth, const float* inputs, float* out, int& row)
{
    // row is a reference and is left at the first row not yet done, so a second call with fewer
    // lanes continues from there.
    for (; row + Lanes * kLane <= paddedRows; row += Lanes * kLane) {
        Lane sum[Inputs][Lanes];
#pragma GCC unroll 16
        // With start, each input has its own initial sums, one padded row apart; the bias is
        // shared by all inputs.
        for (int l = 0; l < Lanes; ++l) {
#pragma GCC unroll 16
            for (int i = 0; i < Inputs; ++i)
                sum[i][l] = load(start ? start + i * paddedRows + row + l * kLane : bias + row + l * kLane);
        }
        const float* weights = transposed + row;
        // Step k uses one stored run of paddedRows weights, the k-th weight of every row, so the
        // lanes are read in sequence and a single input value multiplies them all.
        for (int k = 0; k < depth; ++k, weights += paddedRows) {
            Lane w[Lanes];
#pragma GCC unroll 16
            for (int l = 0; l < Lanes; ++l)
                w[l] = load(weights + l * kLane);
#pragma GCC unroll 16
            for (int i = 0; i < Inputs; ++i) {
                const float x = inputs[i * depth + k];
#pragma GCC unroll 16
                for (int l = 0; l < Lanes; ++l)
                    sum[i][l] += w[l] * x;
            }
        }
#pragma GCC unroll 16
        for (int i = 0; i < Inputs; ++i)
#pragma GCC unroll 16
            for (int l = 0; l < Lanes; ++l)
                store(out + i * paddedRows + row + l * kLane, sum[i][l]);
    }
}

template <int Inputs, int Lanes>
[[gnu::always_inline]] inline void product(const float* transposed, const float* bias, const float* start,
                                           int paddedRows, int depth, const float* inputs, float* out)
{
    int row = 0;
    productBlocks<Inputs, Lanes>(transposed, bias, start, paddedRows, depth, inputs, out, row);
    // Takes the lanes left over by the wide blocks. With 33 lanes of rows and Lanes = 2, the first
    // call does 32 and this one the last.
    productBlocks<Inputs, 1>(transposed, bias, start, paddedRows, depth, inputs, out, row);
}

// Where the macro is active, the function is compiled twice and the version is chosen for the
// processor at load time. The templates above are forced inline so that their loops are compiled
// with each version's instruction set.
DIARIZE_PRODUCT_CLONES
void multiplyPacked(const float* transposed, const float* bias, const float* start, int paddedRows, int depth,
                    const float* inputs, int count, float* out)
{
    // About eight independent sums in flight hide the latency of the adds.
    switch (count) {
    case 1: product<1, 8>(transposed, bias, start, paddedRows, depth, inputs, out); break;
    case 2: product<2, 4>(transposed, bias, start, paddedRows, depth, inputs, out); break;
    case 3: product<3, 2>(transposed, bias, start, paddedRows, depth, inputs, out); break;
    // Reached for four inputs only, because multiply() has already refused other counts.
    default: product<4, 2>(transposed, bias, start, paddedRows, depth, inputs, out); break;
    }
}

} // namespace

// Weight W[r][k] moves to k * m_paddedRows + r. If kLane were 8, 258 rows would be padded to 264.
// m_paddedRows must stay declared before the two vectors, since their sizes are computed from it.
// The zero fill makes the padding rows add nothing, and both inputs are copied, so the caller may
// free them afterwards.
PackedMatrix::PackedMatrix(const float* rowMajor, int rows, int depth, const float* bias)
    : m_rows(rows), m_depth(depth), m_paddedRows((rows + kLane - 1) / kLane * kLane),
      m_transposed(static_cast<std::size_t>(depth) * static_cast<std::size_t>(m_paddedRows), 0.0f),
      m_bias(static_cast<std::size_t>(m_paddedRows), 0.0f)
{
    for (int r = 0; r < rows; ++r) {
        for (int k = 0; k < depth; ++k)
            m_transposed[static_cast<std::size_t>(k) * static_cast<std::size_t>(m_paddedRows) +
                         static_cast<std::size_t>(r)] =
                rowMajor[static_cast<std::size_t>(r) * static_cast<std::size_t>(depth) + static_cast<std::size_t>(k)];
        if (bias)
            m_bias[static_cast<std::size_t>(r)] = bias[r];
    }
}

// out needs count * outputStride() values, not count * rows(), because the padding rows are
// written too.
void PackedMatrix::multiply(const float* inputs, int count, float* out, const float* start) const
{
    if (count < 1 || count > kMostInputs)
        throw std::invalid_argument("PackedMatrix: 1 to 4 inputs at a time");
    multiplyPacked(m_transposed.data(), m_bias.data(), start, m_paddedRows, m_depth, inputs, count, out);
}

} // namespace diarize
