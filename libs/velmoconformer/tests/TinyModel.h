// A conformer recogniser with tiny random weights, laid out as the flat
// weight list the bridge reads, with optional affine-quantised linear layers.
#pragma once

#include "velmoconformer/cohere_bridge.h"

#include <cstdint>
#include <memory>
#include <vector>

struct ArrayFree {
    void operator()(cohere_array* array) const { cohere_array_free(array); }
};
using OwnedArray = std::unique_ptr<cohere_array, ArrayFree>;

OwnedArray floatArray(std::vector<int64_t> shape, const std::vector<float>& values);
OwnedArray intArray(std::vector<int64_t> shape, const std::vector<int32_t>& values);

struct TinyConfig {
    int64_t features = 16; // F
    int64_t channels = 4;  // C
    int64_t width = 16;    // encoder D
    int32_t encoderHeads = 2;
    int64_t kernel = 3; // depthwise
    int64_t encoderInner = 32;
    int32_t encoderLayers = 1;
    int64_t relativeRows = 63; // enough for 32 subsampled frames
    bool projection = true;
    int64_t decoderWidth = 16; // projection output and decoder D
    int32_t decoderHeads = 2;
    int64_t decoderInner = 32;
    int32_t decoderLayers = 1;
    int64_t vocabulary = 20;
    int64_t positionRows = 64;
    uint32_t seed = 1;
};

class TinyModel {
public:
    explicit TinyModel(const TinyConfig& config);

    const TinyConfig& config() const { return m_config; }
    /// The flat weight list, encoder and decoder.
    std::vector<const cohere_array*> list() const;
    uint64_t encoderCount() const { return m_encoderCount; }

    size_t encoderLayerStart(int layer) const { return 13 + 39 * static_cast<size_t>(layer); }
    size_t decoderLayerStart(int layer) const { return m_encoderCount + 4 + 26 * static_cast<size_t>(layer); }
    size_t classifierBias() const { return m_arrays.size() - 2; }
    size_t classifierWeight() const { return m_arrays.size() - 1; }

    /// Replaces the float [out, in] weight at `position` by its packed form
    /// and lists it in the quantisation arrays.
    void quantize(size_t position, int groupSize, int bits);
    /// Replaces the array at `position`.
    void replace(size_t position, OwnedArray array);

    const std::vector<const cohere_array*>& quantArrays() const { return m_quantArrays; }
    const std::vector<int32_t>& quantParams() const { return m_quantParams; }
    int32_t quantCount() const { return static_cast<int32_t>(m_quantParams.size() / 2); }

private:
    void add(std::vector<int64_t> shape, float scale, float offset = 0.0f);

    TinyConfig m_config;
    uint32_t m_state;
    std::vector<OwnedArray> m_arrays;
    std::vector<OwnedArray> m_quantOwned;
    std::vector<const cohere_array*> m_quantArrays;
    std::vector<int32_t> m_quantParams;
    uint64_t m_encoderCount = 0;
};

/// Random features [batch, frames, features] in [-1, 1].
std::vector<float> randomFeatures(int64_t batch, int64_t frames, int64_t features, uint32_t seed);
