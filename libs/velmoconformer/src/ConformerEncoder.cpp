/*
 * Turns features into encoded frames by subsampling them and passing the result through a stack of
 * conformer layers. A batch is one matrix with row b * frames + t, which each layer updates in
 * place: four modules add their results to it and a final norm replaces it. The layers share a
 * read-only LayerInput with the positional window and the per-frame validity flags. Weights are
 * taken from the cursor in list order, so the order of the take calls is part of the format.
 */
#include "ConformerEncoder.h"

#include "Attention.h"
#include "CohereArray.h"
#include "Parallelism.h"
#include "Subsampling.h"
#include "WeightCursor.h"

#include <cmath>
#include <string>

namespace velmoconformer {

namespace {

using W = ConformerLayerWeights;

// Finite rather than -infinity: in a fully masked row, subtracting an infinite peak would give
// NaN. It is still low enough that a masked key beside ordinary scores gets a weight of exactly 0.
constexpr float kMasked = -1e9f;

// The window and the flags are held by reference, so both must outlive the layer loop in
// runConformerEncoder.
struct LayerInput {
    int64_t batch;
    int64_t frames;
    int heads;
    const Matrix& window;              // [2 * frames - 1, D], relative positions -(T-1) .. T-1
    const std::vector<uint8_t>& valid; // per frame, row b * frames + t
};

// The three indices name bias entries, and each matching weight is reached by adding 1. This
// relies on the enum placing every such weight directly after its bias.
void halfFeedForward(Matrix& x, const W& w, W::Index norm, W::Index first, W::Index second)
{
    Matrix h = layerNorm(x, w[W::Index(norm + 1)], w[norm], "feed-forward norm");
    h = applyLinear(h, w[W::Index(first + 1)], w[first], "feed-forward first linear");
    siluInPlace(h);
    h = applyLinear(h, w[W::Index(second + 1)], w[second], "feed-forward second linear");
    // Only half of the result is added, since a layer runs this block twice, once at each end.
    x += 0.5f * h;
}

// Scores are the sum of a content term, query plus bias u against the keys, and a position term,
// query plus bias v against the projected distances. The result is added to x.
void relativeSelfAttention(Matrix& x, const W& w, const LayerInput& in)
{
    const int64_t width = x.cols();
    // Heads take equal column slices: width 512 with 8 heads gives 64 columns each, and a
    // remainder would leave columns unused.
    if (width % in.heads != 0)
        throw BridgeError("encoder width " + std::to_string(width) + " is not a multiple of " +
                          std::to_string(in.heads) + " heads");
    const int64_t hd = width / in.heads;
    const int64_t frames = in.frames;
    const Matrix h = layerNorm(x, w[W::AttentionNormWeight], w[W::AttentionNormBias], "attention norm");
    const Matrix q = applyLinear(h, w[W::QueryWeight], w[W::QueryBias], "query linear");
    const Matrix k = applyLinear(h, w[W::KeyWeight], w[W::KeyBias], "key linear");
    const Matrix v = applyLinear(h, w[W::ValueWeight], w[W::ValueBias], "value linear");
    const Matrix p = applyLinearNoBias(in.window, w[W::PositionalWeight], "positional linear");
    // These checks come before the maps below, which read heads * hd floats without any bounds
    // check of their own.
    expectShape(w[W::PositionalBiasU], COHERE_DTYPE_FLOAT32, {in.heads, hd}, "positional bias u");
    expectShape(w[W::PositionalBiasV], COHERE_DTYPE_FLOAT32, {in.heads, hd}, "positional bias v");
    const ConstMatrixMap biasU(w[W::PositionalBiasU].floats.data(), in.heads, hd);
    const ConstMatrixMap biasV(w[W::PositionalBiasV].floats.data(), in.heads, hd);
    const float scale = 1.0f / std::sqrt(static_cast<float>(hd));

    Matrix attended(x.rows(), width);
    const int64_t pairs = in.batch * in.heads;
    const int threads = threadCount();
#pragma omp parallel for num_threads(threads)                                                                          \
    schedule(dynamic) if (pairs > 1 && worthThreads(pairs * frames * frames * hd * 2))
    // One task per batch row and head: with 8 heads, pair 19 is row 2, head 3. Each task writes
    // its own block of `attended`, so no locking is needed. Shape checks that throw are done
    // before the loop, as an exception may not leave an OpenMP region.
    for (int64_t pair = 0; pair < pairs; ++pair) {
        const int64_t row = pair / in.heads;
        const int64_t head = pair % in.heads;
        const int64_t first = row * frames;
        const Matrix qu = q.block(first, head * hd, frames, hd).rowwise() + biasU.row(head);
        const Matrix qv = q.block(first, head * hd, frames, hd).rowwise() + biasV.row(head);
        // Content term against every key, position term against every
        // relative distance; score (i, j) takes distance j - i.
        Matrix scores(frames, frames);
        scores.noalias() = qu * k.block(first, head * hd, frames, hd).transpose();
        Matrix positional(frames, p.rows());
        positional.noalias() = qv * p.middleCols(head * hd, hd).transpose();
        const uint8_t* valid = in.valid.data() + first;
        for (int64_t i = 0; i < frames; ++i) {
            for (int64_t j = 0; j < frames; ++j) {
                // The mask applies when either the query or the key frame is padding, so a padding
                // frame's own row is masked throughout.
                const float mask = valid[i] && valid[j] ? 0.0f : kMasked;
                // Column frames - 1 holds distance 0. With 4 frames, i = 3 and j = 0 read column 0
                // (distance -3), while i = 0 and j = 3 read column 6 (distance 3).
                scores(i, j) = scores(i, j) * scale + (positional(i, frames - 1 - i + j) * scale + mask);
            }
        }
        softmaxRowsInPlace(scores);
        attended.block(first, head * hd, frames, hd).noalias() = scores * v.block(first, head * hd, frames, hd);
    }
    x += applyLinear(attended, w[W::AttentionOutputWeight], w[W::AttentionOutputBias], "attention output linear");
}

void convolutionModule(Matrix& x, const W& w, const LayerInput& in)
{
    const int64_t width = x.cols();
    const int64_t frames = in.frames;
    const Matrix h = layerNorm(x, w[W::ConvNormWeight], w[W::ConvNormBias], "convolution norm");

    // The middle extent of 1 is the kernel length, so this convolution is a plain matrix product
    // per frame. It gives twice the width: values on the left, gates on the right.
    expectShape(w[W::Pointwise1Weight], COHERE_DTYPE_FLOAT32, {2 * width, 1, width}, "first pointwise convolution");
    Matrix gates(h.rows(), 2 * width);
    gates.noalias() = h * ConstMatrixMap(w[W::Pointwise1Weight].floats.data(), 2 * width, width).transpose();
    gates.rowwise() += vectorView(w[W::Pointwise1Bias], 2 * width, "first pointwise convolution bias");
    // The left half is multiplied by the sigmoid of the right half; a gate of 0 lets half of the
    // value through.
    Matrix glu = (gates.leftCols(width).array() / (1.0f + (-gates.rightCols(width).array()).exp())).matrix();
    // Padding is cleared before the depthwise step, whose kernel reaches into neighbouring frames
    // and would otherwise carry it into valid ones.
    for (int64_t r = 0; r < glu.rows(); ++r)
        if (!in.valid[static_cast<size_t>(r)])
            glu.row(r).setZero();

    const cohere_array& depthwise = w[W::DepthwiseWeight];
    expectShape(depthwise, COHERE_DTYPE_FLOAT32, {width, -1, 1}, "depthwise convolution");
    const int64_t kernel = depthwise.shape[1];
    const int64_t padding = (kernel - 1) / 2;
    // Only odd kernels pass: 9 gives padding 4 and T + 8 - 9 + 1 = T, while 8 gives padding 3 and
    // T - 1.
    if (kernel < 1 || frames + 2 * padding - kernel + 1 != frames)
        throw BridgeError("a depthwise kernel of " + std::to_string(kernel) + " with padding " +
                          std::to_string(padding) + " does not keep the frame count");
    const ConstMatrixMap taps(depthwise.floats.data(), width, kernel);
    const auto depthwiseBias = vectorView(w[W::DepthwiseBias], width, "depthwise convolution bias");
    Matrix mixed(h.rows(), width);
    const int64_t rows = in.batch * frames;
    const int threads = threadCount();
#pragma omp parallel for num_threads(threads) schedule(static) if (worthThreads(rows * kernel * width))
    for (int64_t index = 0; index < rows; ++index) {
        const int64_t row = index / frames;
        const int64_t t = index % frames;
        RowVector acc = depthwiseBias;
        for (int64_t tap = 0; tap < kernel; ++tap) {
            // Sources outside the sequence are skipped, which equals zero padding and keeps the
            // kernel out of the neighbouring batch row. With kernel 9 and t = 0, taps 0 to 3 fall
            // on -4 to -1 and add nothing.
            const int64_t source = t + tap - padding;
            if (source >= 0 && source < frames)
                acc.array() += taps.col(tap).transpose().array() * glu.row(row * frames + source).array();
        }
        mixed.row(index) = acc;
    }

    const auto mean = vectorView(w[W::BatchNormMean], width, "batch norm running mean");
    const auto variance = vectorView(w[W::BatchNormVariance], width, "batch norm running variance");
    const auto gain = vectorView(w[W::BatchNormWeight], width, "batch norm weight");
    const auto shift = vectorView(w[W::BatchNormBias], width, "batch norm bias");
    // Uses the stored running statistics, not those of this batch, so one row's result does not
    // depend on the others. The factor is gain / sqrt(variance + 1e-5); variance 4 and gain 2 give
    // about 1.
    const RowVector factor = ((variance.array() + 1e-5f).rsqrt() * gain.array()).matrix();
    for (int64_t r = 0; r < mixed.rows(); ++r)
        mixed.row(r) = ((mixed.row(r) - mean).array() * factor.array() + shift.array()).matrix();
    siluInPlace(mixed);

    expectShape(w[W::Pointwise2Weight], COHERE_DTYPE_FLOAT32, {width, 1, width}, "second pointwise convolution");
    Matrix out(h.rows(), width);
    out.noalias() = mixed * ConstMatrixMap(w[W::Pointwise2Weight].floats.data(), width, width).transpose();
    out.rowwise() += vectorView(w[W::Pointwise2Bias], width, "second pointwise convolution bias");
    x += out;
}

// The order of the modules matters, as each one reads the x that the one before has already
// changed.
void conformerLayer(Matrix& x, const W& w, const LayerInput& in)
{
    halfFeedForward(x, w, W::FeedForward1NormBias, W::FeedForward1Linear1Bias, W::FeedForward1Linear2Bias);
    relativeSelfAttention(x, w, in);
    convolutionModule(x, w, in);
    halfFeedForward(x, w, W::FeedForward2NormBias, W::FeedForward2Linear1Bias, W::FeedForward2Linear2Bias);
    x = layerNorm(x, w[W::OutputNormWeight], w[W::OutputNormBias], "output norm");
}

// Cuts the 2 * frames - 1 rows around the table's centre, which stands for distance 0. A table of
// 9 rows has centre 4, so 3 frames take rows 2 to 6 and 6 frames fail because row -1 would be
// needed.
Matrix positionalWindow(const cohere_array& table, int64_t frames, int64_t width)
{
    expectShape(table, COHERE_DTYPE_FLOAT32, {1, -1, width}, "relative positional table");
    const int64_t rows = table.shape[1];
    const int64_t centre = rows / 2;
    if (centre - frames + 1 < 0 || centre + frames - 1 >= rows)
        throw BridgeError("the relative positional table of " + std::to_string(rows) + " rows is too short for " +
                          std::to_string(frames) + " frames");
    return ConstMatrixMap(table.floats.data(), rows, width).middleRows(centre - frames + 1, 2 * frames - 1);
}

} // namespace

ConformerLayerWeights ConformerLayerWeights::take(WeightCursor& cursor)
{
    ConformerLayerWeights weights;
    for (auto& array : weights.arrays)
        array = &cursor.take();
    return weights;
}

EncodedBatch runConformerEncoder(const cohere_array& features, const cohere_array& featureLengths, WeightCursor& cursor,
                                 int32_t layers, int32_t heads, bool hasProjection)
{
    // At least one head is required because the attention module divides the width by the head
    // count.
    if (layers < 0 || heads < 1)
        throw BridgeError("the encoder needs a layer count of at least 0 and at least one head");
    // Every array is taken before any computation, so a bad list fails at once.
    const SubsamplingWeights subsampling = SubsamplingWeights::take(cursor);
    const cohere_array& table = cursor.take();
    std::vector<ConformerLayerWeights> layerWeights;
    for (int32_t i = 0; i < layers; ++i)
        layerWeights.push_back(ConformerLayerWeights::take(cursor));
    // The bias precedes the weight in the list. Each take advances the cursor, so these two
    // statements must keep their order.
    const cohere_array* projectionBias = hasProjection ? &cursor.take() : nullptr;
    const cohere_array* projectionWeight = hasProjection ? &cursor.take() : nullptr;

    SubsampledSequence sequence = runSubsampling(features, featureLengths, subsampling);
    // With 0 frames the positional window would be asked for -1 rows.
    if (sequence.frames < 1)
        throw BridgeError("the features hold no frames");
    const Matrix window = positionalWindow(table, sequence.frames, sequence.x.cols());

    // A frame counts as valid while its index is below the row's length: length 3 of 4 frames
    // gives 1, 1, 1, 0.
    std::vector<uint8_t> valid(static_cast<size_t>(sequence.batch * sequence.frames));
    for (int64_t row = 0; row < sequence.batch; ++row)
        for (int64_t t = 0; t < sequence.frames; ++t)
            valid[static_cast<size_t>(row * sequence.frames + t)] = t < sequence.lengths[static_cast<size_t>(row)];

    const LayerInput input{sequence.batch, sequence.frames, heads, window, valid};
    for (const ConformerLayerWeights& weights : layerWeights)
        conformerLayer(sequence.x, weights, input);
    if (hasProjection)
        sequence.x = applyLinear(sequence.x, *projectionWeight, *projectionBias, "encoder-decoder projection");

    EncodedBatch encoded;
    encoded.batch = sequence.batch;
    encoded.frames = sequence.frames;
    encoded.x = std::move(sequence.x);
    encoded.lengths = std::move(sequence.lengths);
    return encoded;
}

} // namespace velmoconformer
