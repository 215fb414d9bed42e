// The speaker-embedding model: segments of 80-value feature frames in, one
// 256-value embedding per segment out. Linux has no runtime for the model the
// configuration names, so the factory refuses; the batch packing and the
// strided copy are kept for a backend that can run it.
#pragma once

#include "DiarizeConfig.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace diarize {

using FeatureSegment = std::vector<std::vector<float>>; // frames of feature values

class EmbeddingBackend {
public:
    virtual ~EmbeddingBackend() = default;
    /// One embedding of 256 values per segment, in input order. Throws.
    virtual std::vector<std::vector<float>> embed(const std::vector<FeatureSegment>& segments) = 0;
};

/// A float array as a model hands it out: possibly padded or non-contiguous.
struct Float32ArrayView {
    const float* data = nullptr;
    std::vector<int64_t> shape;
    std::vector<int64_t> strides; // in elements
    bool isFloat32 = true;
};

/// destination[i] = the element whose row-major index is i, through the
/// strides; every index is taken modulo its dimension, so asking for more
/// values than the array holds repeats values instead of reading outside it.
void copy_float32_array(const Float32ArrayView& array, float* destination, std::size_t count);

/// Runs a model on one batch: "feats" [8, frames, 80] in, "embs" [8, 256] out.
using EmbeddingBatchRunner = std::function<Float32ArrayView(const std::vector<float>& feats, int64_t frames)>;

/// Packs the segments in batches of 8 (one frame count for the whole call,
/// zero padding) and takes 256 values per real segment from each batch.
std::vector<std::vector<float>> embedInBatches(const std::vector<FeatureSegment>& segments,
                                               const EmbeddingBatchRunner& runBatch);

/// Throws "failed to load model at <path>: no speaker-embedding runtime on
/// this platform".
std::unique_ptr<EmbeddingBackend> make_embedding_backend(const std::string& path, ComputeUnits units);

class EmbeddingModel {
public:
    EmbeddingModel(const std::string& path, ComputeUnits units);
    explicit EmbeddingModel(std::unique_ptr<EmbeddingBackend> backend);
    ~EmbeddingModel();
    /// Any thread.
    void release();

private:
    std::mutex m_lock;
    std::unique_ptr<EmbeddingBackend> m_backend;
};

} // namespace diarize
