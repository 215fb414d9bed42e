/*
 * Packs float weights into small integer codes and multiplies by them without unpacking the whole
 * matrix. quantizeAffine writes each row as a stream of codes with a scale and bias per group;
 * dequantizeAffineRows locates a row and hands it to the decoder suited to its bit width.
 * quantizedMatmul expands rows through that function into a buffer owned by each thread and
 * multiplies there. The packing and decoding code relies on a layout that affineLayoutProblem
 * accepts and does not check it again.
 */
#include "AffineQuantization.h"

#include "LinearLayers.h"
#include "Parallelism.h"

#include <algorithm>
#include <cmath>

namespace velmoconformer {

namespace {

// Weight rows expanded per tile: a larger value shares the cost of a product over more rows but
// needs a larger buffer per thread.
constexpr int64_t kTileRows = 32;
// Largest number of input rows for which quantizedMatmul skips tiling.
constexpr int64_t kFewRows = 16;

// Codes of widths that divide 32 never straddle a word.
template <int Bits>
void dequantizeRowAligned(const uint32_t* words, const float* scales, const float* biases, int64_t cols, int groupSize,
                          float* out)
{
    // 16 codes per word at 2 bits, 8 at 4 bits.
    constexpr int perWord = 32 / Bits;
    constexpr uint32_t mask = (uint32_t{1} << Bits) - 1;
    if (groupSize % perWord == 0) {
        // Whole words per group: each group's few possible values are worked
        // out once and the codes look them up.
        const int64_t wordsPerGroup = groupSize / perWord;
        // One entry per possible code, refilled for each group. With 4 bits and groups of 64, 16
        // multiplications replace 64.
        float values[mask + 1];
        for (int64_t group = 0; group < cols / groupSize; ++group) {
            for (uint32_t code = 0; code <= mask; ++code)
                values[code] = scales[group] * static_cast<float>(code) + biases[group];
            // With 4 bits and groups of 64, group 1 covers words 8 to 15 and fills out[64] to
            // out[127].
            for (int64_t w = group * wordsPerGroup; w < (group + 1) * wordsPerGroup; ++w) {
                const uint32_t word = words[w];
                float* target = out + w * perWord;
                for (int k = 0; k < perWord; ++k)
                    target[k] = values[(word >> (k * Bits)) & mask];
            }
        }
        return;
    }
    // Reached when a group ends inside a word, such as 4 columns at 4 bits. Codes are therefore
    // located by absolute column. The inner loop stays within the row because groupSize divides
    // cols.
    for (int64_t start = 0, group = 0; start < cols; start += groupSize, ++group) {
        const float scale = scales[group];
        const float bias = biases[group];
        for (int64_t j = start; j < start + groupSize; ++j) {
            const uint32_t code = (words[j / perWord] >> ((j % perWord) * Bits)) & mask;
            out[j] = scale * static_cast<float>(code) + bias;
        }
    }
}

// Eight-bit codes are the stream's bytes in order: byte j of the row's
// words, least significant byte first.
void dequantizeRowBytes(const uint32_t* words, const float* scales, const float* biases, int64_t cols, int groupSize,
                        float* out)
{
    for (int64_t start = 0, group = 0; start < cols; start += groupSize, ++group) {
        const float scale = scales[group];
        const float bias = biases[group];
        for (int64_t j = start; j < start + groupSize; ++j) {
            // Column 5 is in word 1, shifted by 8 bits.
            const uint32_t code = (words[j >> 2] >> ((j & 3) * 8)) & 0xffu;
            out[j] = scale * static_cast<float>(code) + bias;
        }
    }
}

void dequantizeRowStream(const uint32_t* words, const float* scales, const float* biases, int64_t cols, int groupSize,
                         int bits, float* out)
{
    const uint64_t mask = (uint64_t{1} << bits) - 1;
    for (int64_t j = 0; j < cols; ++j) {
        const uint64_t bit = static_cast<uint64_t>(j) * static_cast<uint64_t>(bits);
        const uint64_t word = bit / 32;
        const unsigned shift = bit % 32;
        uint64_t value = words[word] >> shift;
        // A code may continue in the next word. With 5 bits, code 6 starts at bit 30: two bits
        // come from word 0 and three from word 1, moved up by 32 - 30 = 2. The row's last code
        // ends on a word boundary, so this never reads past the row.
        if (shift + static_cast<unsigned>(bits) > 32)
            value |= static_cast<uint64_t>(words[word + 1]) << (32 - shift);
        const int64_t group = j / groupSize;
        out[j] = scales[group] * static_cast<float>(value & mask) + biases[group];
    }
}

void dequantizeRow(const uint32_t* words, const float* scales, const float* biases, int64_t cols, int groupSize,
                   int bits, float* out)
{
    switch (bits) {
    case 2: dequantizeRowAligned<2>(words, scales, biases, cols, groupSize, out); break;
    case 4: dequantizeRowAligned<4>(words, scales, biases, cols, groupSize, out); break;
    case 8: dequantizeRowBytes(words, scales, biases, cols, groupSize, out); break;
    // Takes the widths that do not divide 32: 3, 5 and 6 bits.
    default: dequantizeRowStream(words, scales, biases, cols, groupSize, bits, out); break;
    }
}

} // namespace

std::string affineLayoutProblem(int64_t cols, int groupSize, int bits)
{
    if (bits != 2 && bits != 3 && bits != 4 && bits != 5 && bits != 6 && bits != 8)
        return "quantisation bits must be 2, 3, 4, 5, 6 or 8, not " + std::to_string(bits);
    // The test for a size below 1 comes first so that the remainder is never taken with a zero
    // divisor.
    if (groupSize < 1 || cols % groupSize != 0)
        return "quantisation group size " + std::to_string(groupSize) + " does not divide " + std::to_string(cols) +
               " columns";
    // Rows have to start on a word boundary to be addressed separately: 64 codes of 3 bits fill 6
    // words, while 16 codes need 48 bits and are refused.
    if ((cols * bits) % 32 != 0)
        return "a row of " + std::to_string(cols) + " " + std::to_string(bits) + "-bit codes does not fill whole words";
    return {};
}

QuantizedMatrix quantizeAffine(const float* weights, int64_t rows, int64_t cols, int groupSize, int bits)
{
    QuantizedMatrix q;
    q.rows = rows;
    q.cols = cols;
    q.groupSize = groupSize;
    q.bits = bits;
    const int64_t wordsPerRow = cols * bits / 32;
    const int64_t groupsPerRow = cols / groupSize;
    // The words must start at zero because codes are merged into them with OR.
    q.packed.assign(static_cast<size_t>(rows * wordsPerRow), 0);
    q.scales.resize(static_cast<size_t>(rows * groupsPerRow));
    q.biases.resize(q.scales.size());
    const float levels = static_cast<float>((1 << bits) - 1);
    for (int64_t r = 0; r < rows; ++r) {
        const float* row = weights + r * cols;
        uint32_t* words = q.packed.data() + r * wordsPerRow;
        for (int64_t g = 0; g < groupsPerRow; ++g) {
            const float* group = row + g * groupSize;
            const auto [low, high] = std::minmax_element(group, group + groupSize);
            // The group's minimum maps to code 0 and its maximum to the top code. The floor avoids
            // dividing by zero when all values are equal; their codes are then 0 and the bias
            // alone restores them.
            const float scale = std::max((*high - *low) / levels, 1e-8f);
            q.scales[static_cast<size_t>(r * groupsPerRow + g)] = scale;
            q.biases[static_cast<size_t>(r * groupsPerRow + g)] = *low;
            for (int64_t j = 0; j < groupSize; ++j) {
                // With 4 bits and a group from -1 to 0.5 the scale is 0.1, so 0 becomes code 10
                // and decodes to 10 * 0.1 - 1 = 0. Clamping keeps a code from spilling into its
                // neighbour's bits.
                const float code = std::clamp(std::round((group[j] - *low) / scale), 0.0f, levels);
                const uint64_t bit = static_cast<uint64_t>(g * groupSize + j) * static_cast<uint64_t>(bits);
                // Shifted in 64 bits so that the part beyond bit 31 survives for the next word.
                const uint64_t value = static_cast<uint64_t>(code) << (bit % 32);
                words[bit / 32] |= static_cast<uint32_t>(value);
                // Nonzero only when the code crosses into the following word, so the row's last
                // code never writes beyond it.
                if (value >> 32)
                    words[bit / 32 + 1] |= static_cast<uint32_t>(value >> 32);
            }
        }
    }
    return q;
}

void dequantizeAffineRows(const uint32_t* packed, const float* scales, const float* biases, int64_t cols, int groupSize,
                          int bits, int64_t firstRow, int64_t count, float* out)
{
    const int64_t wordsPerRow = cols * bits / 32;
    const int64_t groupsPerRow = cols / groupSize;
    for (int64_t r = 0; r < count; ++r) {
        // Selects the source row only; output starts at `out` whatever firstRow is. With 256
        // columns of 4 bits a row has 32 words, so row 3 begins at word 96.
        const int64_t row = firstRow + r;
        dequantizeRow(packed + row * wordsPerRow, scales + row * groupsPerRow, biases + row * groupsPerRow, cols,
                      groupSize, bits, out + r * cols);
    }
}

void quantizedMatmul(const float* x, int64_t m, const uint32_t* packed, const float* scales, const float* biases,
                     int64_t out, int64_t in, int groupSize, int bits, float* y)
{
    // Rows of W are expanded a tile at a time into a small float buffer that
    // stays in cache, and each tile is one float product; the whole weight is
    // never held unpacked.
    const ConstMatrixMap xs(x, m, in);
    // Both paths give y the same layout and differ only in how the work is cut up. y must not
    // overlap x, since results are written while x is still being read.
    if (m <= kFewRows) {
        // A few rows (a decoding step): one weight row at a time against every
        // input row, no product packing.
        const int threads = threadCount();
#pragma omp parallel num_threads(threads) if (worthThreads(m * out * in))
        {
            // Declared inside the parallel region, so each thread has its own buffer and reuses it
            // across iterations.
            RowVector row(in);
#pragma omp for schedule(static)
            // Iteration o writes only column o of y, so threads never write the same element.
            for (int64_t o = 0; o < out; ++o) {
                dequantizeAffineRows(packed, scales, biases, in, groupSize, bits, o, 1, row.data());
                for (int64_t r = 0; r < m; ++r)
                    y[r * out + o] = xs.row(r).dot(row);
            }
        }
        return;
    }
    // Rounds up: 100 weight rows make 4 tiles, the last with 4 rows.
    const int64_t tiles = (out + kTileRows - 1) / kTileRows;
    const int threads = threadCount();
    // A single tile cannot be divided among threads, so starting them would gain nothing.
    const bool parallel = tiles > 1 && worthThreads(m * out * in);
#pragma omp parallel num_threads(threads) if (parallel)
    {
        Matrix tile(kTileRows, in);
#pragma omp for schedule(static)
        for (int64_t t = 0; t < tiles; ++t) {
            const int64_t first = t * kTileRows;
            const int64_t count = std::min(kTileRows, out - first);
            dequantizeAffineRows(packed, scales, biases, in, groupSize, bits, first, count, tile.data());
            // A window of `count` columns into y. Consecutive input rows lie `out` floats apart,
            // hence the stride; tiles cover separate columns and need no locking.
            Eigen::Map<Matrix, 0, Eigen::OuterStride<>> ys(y + first, m, count, Eigen::OuterStride<>(out));
            // Only the first `count` rows are current: in a short last tile the rest of the buffer
            // may hold rows of an earlier tile or unset values.
            ys.noalias() = xs * tile.topRows(count).transpose();
        }
    }
}

} // namespace velmoconformer
