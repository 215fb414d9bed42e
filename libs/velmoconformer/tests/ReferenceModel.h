// A straightforward double-precision conformer encoder and greedy decoder,
// written from the model's description with plain loops and no caches, to
// check the bridge against.
#pragma once

#include "velmoconformer/cohere_bridge.h"

#include <cstdint>
#include <map>
#include <vector>

struct RefMatrix {
    int64_t rows = 0;
    int64_t cols = 0;
    std::vector<double> v;

    RefMatrix() = default;
    RefMatrix(int64_t r, int64_t c) : rows(r), cols(c), v(static_cast<size_t>(r * c), 0.0) {}
    double& operator()(int64_t r, int64_t c) { return v[static_cast<size_t>(r * cols + c)]; }
    double operator()(int64_t r, int64_t c) const { return v[static_cast<size_t>(r * cols + c)]; }
};

struct RefQuant {
    const cohere_array* scales;
    const cohere_array* biases;
    int groupSize;
    int bits;
};
using RefQuantMap = std::map<const cohere_array*, RefQuant>;

/// The first listing of each packed weight counts.
RefQuantMap refQuantMap(const std::vector<const cohere_array*>& arrays, const std::vector<int32_t>& params);

/// A weight as a [dim 0, rest] matrix, dequantised bit by bit when listed.
RefMatrix refWeight(const cohere_array* array, const RefQuantMap& quant);

struct RefEncoded {
    int64_t batch = 0;
    int64_t frames = 0;
    std::vector<RefMatrix> rows; // per batch row [frames, width]
    std::vector<int32_t> lengths;
};

RefEncoded referenceEncoder(const std::vector<float>& features, int64_t batch, int64_t frames, int64_t featureCount,
                            const std::vector<int32_t>& lengths, const std::vector<const cohere_array*>& list,
                            int layers, int heads, bool projection, const RefQuantMap& quant = {});

struct RefGenerated {
    std::vector<std::vector<int32_t>> rows; // each row's result
};

/// Greedy decoding, each row on its own, recomputing the whole sequence at
/// every step; `start` is the decoder's first position in `list`.
RefGenerated referenceGenerate(const RefEncoded& encoded, const std::vector<const cohere_array*>& list, size_t start,
                               const std::vector<int32_t>& prompt, int maxNewTokens, int eosId, int layers, int heads,
                               bool useSilu, const RefQuantMap& quant = {});
