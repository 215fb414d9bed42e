/*
 * Creates model backends from a path and holds the inference steps that need no particular
 * runtime. The voice side turns a path into a loaded detector and offers a window-by-window stream
 * loop built on predict(). The embedding side groups feature segments into fixed-size batches,
 * hands each to a caller-supplied runner and copies the strided result into plain vectors. Load
 * errors all pass through one helper, so their messages carry the path.
 */
#include "EmbeddingBackend.h"
#include "SileroVadBackend.h"
#include "velmodiarize/velmodiarize.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace diarize {

namespace {

std::runtime_error loadFailure(const std::string& path, const std::string& reason)
{
    return std::runtime_error("failed to load model at " + path + ": " + reason);
}

} // namespace

// Each input is the 64 samples before a window followed by the window itself, so windows must run
// in order: with a window of 512 the model sees 576 values, and the last 64 of them become the
// next context. The context and state belong to the caller and carry over to the next call.
void VadBackend::predict_stream(const float* samples, std::size_t count, std::size_t window, float* context,
                                float* state, std::size_t stateLength, float* out)
{
    constexpr std::size_t kContextLength = 64;
    std::vector<float> input(kContextLength + window);
    for (std::size_t j = 0; j < count; ++j) {
        std::copy_n(context, kContextLength, input.begin());
        std::copy_n(samples + j * window, window, input.begin() + kContextLength);
        out[j] = predict(input.data(), input.size(), state, stateLength);
        // A NaN answer leaves the context as it was, so the next window is joined to the older
        // samples.
        if (!std::isnan(out[j]))
            std::copy(input.end() - kContextLength, input.end(), context);
    }
}

std::unique_ptr<VadBackend> make_vad_backend(const std::string& path, ComputeUnits)
{
    std::error_code error;
    std::filesystem::path file(path);
    // The error_code overloads return false for a path that can't be examined instead of throwing,
    // so such a path ends in the "no weights file" error below.
    if (std::filesystem::is_directory(file, error))
        file /= DIAR_VAD_WEIGHTS_FILE_NAME;
    if (!std::filesystem::is_regular_file(file, error))
        throw loadFailure(path, "no weights file");
    try {
        return std::make_unique<SileroVadBackend>(loadSileroWeights(file.string()));
    } catch (const std::exception& failure) {
        throw loadFailure(path, failure.what());
    }
}

// Throws for every path, so an EmbeddingModel can be built here only from a ready backend.
std::unique_ptr<EmbeddingBackend> make_embedding_backend(const std::string& path, ComputeUnits)
{
    throw loadFailure(path, "no speaker-embedding runtime on this platform");
}

void copy_float32_array(const Float32ArrayView& array, float* destination, std::size_t count)
{
    if (!array.isFloat32)
        throw std::runtime_error("expected Float32 output array");
    const std::size_t rank = array.shape.size();
    if (array.strides.size() != rank)
        throw std::runtime_error("array strides do not match its shape");
    // The extents are divisors in the loop below, so zero must be refused before it.
    for (int64_t extent : array.shape)
        if (extent <= 0)
            throw std::runtime_error("array has an empty dimension");
    for (std::size_t i = 0; i < count; ++i) {
        int64_t offset = 0;
        // Splits the flat index into coordinates, last dimension fastest. For shape {8, 256} and
        // strides {272, 1}, i = 300 gives column 44 and row 1, so it reads element 1 * 272 + 44 =
        // 316. Strides count floats, not bytes.
        std::size_t rest = i;
        for (std::size_t d = rank; d-- > 0;) {
            const auto extent = static_cast<std::size_t>(array.shape[d]);
            offset += static_cast<int64_t>(rest % extent) * array.strides[d];
            rest /= extent;
        }
        destination[i] = array.data[offset];
    }
}

std::vector<std::vector<float>> embedInBatches(const std::vector<FeatureSegment>& segments,
                                               const EmbeddingBatchRunner& runBatch)
{
    constexpr std::size_t kBatch = 8, kFeatures = 80, kEmbedding = 256;
    std::vector<std::vector<float>> result;
    if (segments.empty())
        return result;
    // The longest segment of the whole call sets the frame count, so every batch has the same
    // shape.
    std::size_t frames = 0;
    for (const FeatureSegment& segment : segments)
        frames = std::max(frames, segment.size());
    result.reserve(segments.size());
    std::vector<float> feats;
    std::vector<float> embs(kBatch * kEmbedding);
    for (std::size_t first = 0; first < segments.size(); first += kBatch) {
        // Zeroes the whole buffer each time; otherwise a short segment or an unfilled slot would
        // keep frames of the batch before.
        feats.assign(kBatch * frames * kFeatures, 0.0f);
        // Ten segments make one batch of 8 and one with real = 2. The other six slots go through
        // the model as zeros and their outputs are dropped below.
        const std::size_t real = std::min(kBatch, segments.size() - first);
        for (std::size_t k = 0; k < real; ++k) {
            const FeatureSegment& segment = segments[first + k];
            for (std::size_t t = 0; t < segment.size(); ++t) {
                const std::size_t values = std::min(segment[t].size(), kFeatures);
                std::copy_n(segment[t].begin(), values,
                            feats.begin() + static_cast<std::ptrdiff_t>((k * frames + t) * kFeatures));
            }
        }
        const Float32ArrayView output = runBatch(feats, static_cast<int64_t>(frames));
        if (!output.data || output.shape.size() != 2)
            throw std::runtime_error("Embedding model produced no rank-2 'embs' output");
        copy_float32_array(output, embs.data(), embs.size());
        for (std::size_t k = 0; k < real; ++k)
            result.emplace_back(embs.begin() + static_cast<std::ptrdiff_t>(k * kEmbedding),
                                embs.begin() + static_cast<std::ptrdiff_t>((k + 1) * kEmbedding));
    }
    return result;
}

EmbeddingModel::EmbeddingModel(const std::string& path, ComputeUnits units)
    : m_backend(make_embedding_backend(path, units))
{
}

EmbeddingModel::EmbeddingModel(std::unique_ptr<EmbeddingBackend> backend) : m_backend(std::move(backend)) {}

EmbeddingModel::~EmbeddingModel()
{
    release();
}

void EmbeddingModel::release()
{
    std::lock_guard lock(m_lock);
    m_backend.reset();
}

} // namespace diarize
