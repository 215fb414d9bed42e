// Linear projections shared by the encoder and the decoder. Activations are
// row-major float matrices, one row per frame or token; weights are [out, in]
// arrays, optionally registered as quantised in the calling thread's table.
#pragma once

#include "velmoconformer/cohere_bridge.h"

#include <Eigen/Core>

#include <cstdint>
#include <unordered_map>

namespace velmoconformer {

using Matrix = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
using RowVector = Eigen::Matrix<float, 1, Eigen::Dynamic>;
using ConstMatrixMap = Eigen::Map<const Matrix>;
using ConstRowVectorMap = Eigen::Map<const RowVector>;

struct QuantizedWeightEntry {
    const cohere_array* scales = nullptr;
    const cohere_array* biases = nullptr;
    int32_t groupSize = 0;
    int32_t bits = 0;
};

/// Packed weights of the running generation call, keyed by the array's
/// identity. One table per thread, so concurrent calls never see each other's
/// entries; the call clears it when it starts and on every way out.
class QuantizedWeightTable {
public:
    static QuantizedWeightTable& forThisThread();

    /// Registers a packed weight; a weight already present keeps its first entry.
    void add(const cohere_array* packed, const QuantizedWeightEntry& entry);
    const QuantizedWeightEntry* find(const cohere_array* weight) const;
    void clear() { m_entries.clear(); }

private:
    QuantizedWeightTable();
    std::unordered_map<const cohere_array*, QuantizedWeightEntry> m_entries;
};

/// x * weight^T + bias; `what` names the layer in error texts.
Matrix applyLinear(const Matrix& x, const cohere_array& weight, const cohere_array& bias, const char* what);
Matrix applyLinearNoBias(const Matrix& x, const cohere_array& weight, const char* what);

/// A float view of a one-dimensional float32 array of `size` elements.
ConstRowVectorMap vectorView(const cohere_array& array, int64_t size, const char* what);

/// Layer norm over each row, epsilon 1e-5.
Matrix layerNorm(const Matrix& x, const cohere_array& weight, const cohere_array& bias, const char* what);

/// x * sigmoid(x), in place.
void siluInPlace(Matrix& x);

} // namespace velmoconformer
