/*
 * Multiplies row-major activations by [out, in] weights and adds the bias, normalisation and
 * activation steps around that product. Both linear entry points end in product, which looks up
 * the weight's address in the calling thread's table and takes either the quantised kernel or the
 * float path. A packed weight therefore has to be registered on the same thread before its layer
 * runs.
 */
#include "LinearLayers.h"

#include "AffineQuantization.h"
#include "CohereArray.h"
#include "Parallelism.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace velmoconformer {

namespace {

// Each thread takes a band of output columns, so the bands need no merging.
void floatProduct(const Matrix& x, const ConstMatrixMap& w, Matrix& y)
{
    const int64_t out = w.rows();
    const int threads = threadCount();
    if (!worthThreads(x.rows() * out * x.cols()) || out < 32) {
        y.noalias() = x * w.transpose();
        return;
    }
    const int64_t band = (out / threads + 15) / 16 * 16;
#pragma omp parallel for num_threads(threads) schedule(static)
    for (int64_t first = 0; first < out; first += band) {
        // The last band takes only the columns left: with 100 outputs and bands of 32, the starts
        // 0, 32 and 64 cover 32 columns and 96 covers 4.
        const int64_t count = std::min(band, out - first);
        y.middleCols(first, count).noalias() = x * w.middleRows(first, count).transpose();
    }
}

Matrix quantizedProduct(const Matrix& x, const cohere_array& weight, const QuantizedWeightEntry& entry,
                        const std::string& what)
{
    const int64_t in = x.cols();
    if (const std::string problem = affineLayoutProblem(in, entry.groupSize, entry.bits); !problem.empty())
        throw BridgeError(what + ": " + problem);
    // Each output row packs its inputs into 32-bit words: 512 inputs at 4 bits take 64 words, and
    // groups of 64 give 8 scales and 8 biases per row.
    expectShape(weight, COHERE_DTYPE_UINT32, {-1, in * entry.bits / 32}, what + " packed weight");
    const int64_t out = weight.shape[0];
    const cohere_array& scales = requireArray(entry.scales);
    const cohere_array& biases = requireArray(entry.biases);
    expectShape(scales, COHERE_DTYPE_FLOAT32, {out, in / entry.groupSize}, what + " scales");
    expectShape(biases, COHERE_DTYPE_FLOAT32, {out, in / entry.groupSize}, what + " biases");
    Matrix y(x.rows(), out);
    quantizedMatmul(x.data(), x.rows(), weight.words.data(), scales.floats.data(), biases.floats.data(), out, in,
                    entry.groupSize, entry.bits, y.data());
    return y;
}

Matrix product(const Matrix& x, const cohere_array& weight, const std::string& what)
{
    // The lookup comes first because a packed weight holds uint32 words and does not match the
    // float32 shape expected below.
    if (const QuantizedWeightEntry* entry = QuantizedWeightTable::forThisThread().find(&weight))
        return quantizedProduct(x, weight, *entry, what);
    expectShape(weight, COHERE_DTYPE_FLOAT32, {-1, x.cols()}, what + " weight");
    const ConstMatrixMap w(weight.floats.data(), weight.shape[0], weight.shape[1]);
    Matrix y(x.rows(), w.rows());
    floatProduct(x, w, y);
    return y;
}

} // namespace

QuantizedWeightTable::QuantizedWeightTable()
{
    m_entries.max_load_factor(1.0f);
}

QuantizedWeightTable& QuantizedWeightTable::forThisThread()
{
    thread_local QuantizedWeightTable table;
    return table;
}

// The key is the bare address and the table owns nothing, so the array has to outlive its entry; a
// copy of the array is not found.
void QuantizedWeightTable::add(const cohere_array* packed, const QuantizedWeightEntry& entry)
{
    m_entries.try_emplace(packed, entry);
}

const QuantizedWeightEntry* QuantizedWeightTable::find(const cohere_array* weight) const
{
    // Elements of an unordered_map stay in place when it rehashes, so the returned pointer
    // survives later add calls and ends with clear().
    const auto found = m_entries.find(weight);
    return found == m_entries.end() ? nullptr : &found->second;
}

Matrix applyLinear(const Matrix& x, const cohere_array& weight, const cohere_array& bias, const char* what)
{
    Matrix y = product(x, weight, what);
    y.rowwise() += vectorView(bias, y.cols(), (std::string(what) + " bias").c_str());
    return y;
}

Matrix applyLinearNoBias(const Matrix& x, const cohere_array& weight, const char* what)
{
    return product(x, weight, what);
}

ConstRowVectorMap vectorView(const cohere_array& array, int64_t size, const char* what)
{
    expectShape(array, COHERE_DTYPE_FLOAT32, {size}, what);
    return ConstRowVectorMap(array.floats.data(), size);
}

Matrix layerNorm(const Matrix& x, const cohere_array& weight, const cohere_array& bias, const char* what)
{
    const std::string name(what);
    const auto w = vectorView(weight, x.cols(), (name + " weight").c_str());
    const auto b = vectorView(bias, x.cols(), (name + " bias").c_str());
    Matrix y(x.rows(), x.cols());
    const float n = static_cast<float>(x.cols());
    const int threads = threadCount();
#pragma omp parallel for num_threads(threads) schedule(static) if (worthThreads(x.size() * 4))
    for (Eigen::Index r = 0; r < x.rows(); ++r) {
        const float mean = x.row(r).sum() / n;
        const float variance = (x.row(r).array() - mean).square().sum() / n;
        // The epsilon keeps a constant row finite: its variance is 0 and its centred values are 0,
        // so the output is just the bias. A row (1, 3) has mean 2 and variance 1 and becomes about
        // (-1, 1) before weight and bias.
        const float inverse = 1.0f / std::sqrt(variance + 1e-5f);
        y.row(r) = ((x.row(r).array() - mean) * inverse * w.array() + b.array()).matrix();
    }
    return y;
}

void siluInPlace(Matrix& x)
{
    x = (x.array() / (1.0f + (-x.array()).exp())).matrix();
}

} // namespace velmoconformer
