/*
 * Generates tokens greedily from encoded audio frames, one per batch row and step. The prompt pass
 * runs the whole prompt through all layers, fills the key and value caches and chooses the first
 * token; each later step feeds back only the latest token and attends over those caches. Both
 * paths share embed, attend and chooseTokens, and must apply the layers alike for cached keys to
 * match new queries. Prompt, table and head checks are done once in the Decoder constructor,
 * before anything is indexed.
 */
#include "GreedyDecoder.h"

#include "Attention.h"
#include "CohereArray.h"
#include "Parallelism.h"
#include "WeightCursor.h"

#include <cmath>
#include <string>

namespace velmoconformer {

namespace {

using L = DecoderLayerWeights;

// Used only for padded encoder frames in cross-attention. Self-attention needs no mask value, as
// later keys are simply not read.
constexpr float kDecoderMasked = -1e9f;

// One per decoder layer. The cross matrices are computed once in the prompt pass and then only
// read, while the self matrices gain one row per batch row at each step.
struct LayerCache {
    Matrix selfKeys; // [batch * S, D], row b * S + position
    Matrix selfValues;
    Matrix crossKeys; // [batch * Te, D]
    Matrix crossValues;
};

struct Shapes {
    int64_t batch;
    int64_t width; // D
    int64_t heads;
    int64_t hd;
    int64_t cacheLength; // S = P + N
    int64_t encodedFrames;
};

// The activation is SiLU or, without the flag, max(h, 0). The caller normalises the input and adds
// the result to x.
Matrix feedForward(const Matrix& x, const L& w, bool useSilu)
{
    Matrix h = applyLinear(x, w[L::FeedForwardInputWeight], w[L::FeedForwardInputBias], "decoder feed-forward input");
    if (useSilu)
        siluInPlace(h);
    else
        h = h.cwiseMax(0.0f);
    return applyLinear(h, w[L::FeedForwardOutputWeight], w[L::FeedForwardOutputBias], "decoder feed-forward output");
}

/// softmax(q k^T scale + mask) v for every row and head. Query rows of batch
/// row b are [b * queries, (b + 1) * queries); key rows start at b *
/// keyStride and `keyCount(b, i)` of them are read for query i: later keys
/// would carry the -1e9 mask and weigh exactly nothing. `mask(b, j)` is the
/// additive mask of key j.
template <typename KeyCount, typename Mask>
Matrix attend(const Matrix& q, int64_t queries, const Matrix& keys, const Matrix& values, int64_t keyStride,
              const Shapes& s, KeyCount keyCount, Mask mask)
{
    const float scale = 1.0f / std::sqrt(static_cast<float>(s.hd));
    Matrix out(q.rows(), q.cols());
    const int64_t pairs = s.batch * s.heads;
    const int threads = threadCount();
    // The estimate uses the full key stride even where fewer keys are read, so for self-attention
    // it is an upper bound on the work.
    const bool parallel = pairs > 1 && worthThreads(pairs * queries * keyStride * s.hd * 2);
#pragma omp parallel for num_threads(threads) schedule(dynamic) if (parallel)
    // A pair is one batch row and one head, and `column` is where that head's slice starts: with 8
    // heads of 64 columns, pair 10 is row 1, column 128. Pairs write separate blocks of `out`, so
    // the threads need no lock.
    for (int64_t pair = 0; pair < pairs; ++pair) {
        const int64_t row = pair / s.heads;
        const int64_t column = (pair % s.heads) * s.hd;
        for (int64_t i = 0; i < queries; ++i) {
            const int64_t count = keyCount(row, i);
            const auto k = keys.block(row * keyStride, column, count, s.hd);
            Matrix scores(1, count);
            scores.noalias() = q.block(row * queries + i, column, 1, s.hd) * k.transpose();
            for (int64_t j = 0; j < count; ++j)
                scores(0, j) = scores(0, j) * scale + mask(row, j);
            softmaxRowsInPlace(scores);
            out.block(row * queries + i, column, 1, s.hd).noalias() =
                scores * values.block(row * keyStride, column, count, s.hd);
        }
    }
    return out;
}

// Chooses the id with the largest log-probability in each row. Subtracting the same log-sum from a
// whole row leaves its order alone, so logits 1, 3, 2 give id 1.
std::vector<int32_t> selectNextTokens(const Matrix& logits)
{
    std::vector<int32_t> ids(static_cast<size_t>(logits.rows()));
    for (Eigen::Index r = 0; r < logits.rows(); ++r) {
        const auto row = logits.row(r).array();
        const float peak = row.maxCoeff();
        // The peak is taken out before exp and added back after log, so large logits do not
        // overflow.
        const float logSum = peak + std::log((row - peak).exp().sum());
        Eigen::Index best = 0;
        (row - logSum).maxCoeff(&best);
        ids[static_cast<size_t>(r)] = static_cast<int32_t>(best);
    }
    return ids;
}

// Holds references to its three inputs, which must outlive it. The caches are created in
// promptPass, so that has to run before any decodeStep; run() keeps this order.
class Decoder {
public:
    Decoder(const EncodedBatch& encoded, const DecoderWeights& weights, const DecodeSettings& settings)
        : m_encoded(encoded), m_weights(weights), m_settings(settings)
    {
        const cohere_array& tokens = *weights.tokenTable;
        expectShape(tokens, COHERE_DTYPE_FLOAT32, {-1, -1}, "decoder token table");
        m_vocabulary = tokens.shape[0];
        const int64_t width = tokens.shape[1];
        // The test for fewer than one head stands first, so the remainder is not computed with a
        // divisor of 0.
        if (settings.heads < 1 || width % settings.heads != 0)
            throw BridgeError("decoder width " + std::to_string(width) + " does not split into " +
                              std::to_string(settings.heads) + " heads");
        const int64_t prompt = static_cast<int64_t>(settings.prompt.size());
        // The cache length is prompt plus new tokens, one slot per position: a prompt of 4 with 10
        // new tokens reserves 14 rows for each batch row.
        m_shapes = {encoded.batch, width, settings.heads, width / settings.heads, prompt + settings.maxNewTokens,
                    encoded.frames};
        const cohere_array& positions = *weights.positionTable;
        expectShape(positions, COHERE_DTYPE_FLOAT32, {-1, width}, "decoder positional table");
        // The last step reads position P + N - 2; beyond the table there is nothing to read.
        const int64_t needed = std::max(prompt, prompt + settings.maxNewTokens - 1);
        if (positions.shape[0] < needed)
            throw BridgeError("the decoder positional table has " + std::to_string(positions.shape[0]) +
                              " rows; prompt and tokens need " + std::to_string(needed));
        // Chosen ids index the token table in the next step.
        const int64_t classes = dimOf(*weights.classifierWeight, 0);
        if (classes > m_vocabulary)
            throw BridgeError("the classifier has " + std::to_string(classes) + " classes for a token table of " +
                              std::to_string(m_vocabulary) + " rows");
        // embed() uses these ids directly as row numbers of the token table, so they are checked
        // once here.
        for (int32_t id : settings.prompt)
            if (id < 0 || id >= m_vocabulary)
                throw BridgeError("prompt token " + std::to_string(id) + " is outside the vocabulary of " +
                                  std::to_string(m_vocabulary));
    }

    TokenRecorder run()
    {
        TokenRecorder recorder(m_shapes.batch, m_settings.maxNewTokens, m_settings.eosId);
        if (m_settings.maxNewTokens < 1)
            return recorder;
        // The first token comes out of the prompt pass itself, leaving at most maxNewTokens - 1
        // steps for the loop.
        std::vector<int32_t> current = promptPass();
        if (m_settings.onFirstTokens)
            m_settings.onFirstTokens();
        bool done = recorder.record(current);
        const int64_t prompt = static_cast<int64_t>(m_settings.prompt.size());
        // The token chosen last is placed right after everything before it. With a prompt of 4 and
        // 3 new tokens, the steps run at positions 4 and 5, unless the recorder reports that it is
        // done earlier.
        for (int64_t step = 0; !done && step + 1 < m_settings.maxNewTokens; ++step) {
            current = decodeStep(current, prompt + step);
            done = recorder.record(current);
        }
        return recorder;
    }

private:
    // The two lists run in parallel and must be equally long; entry i gives row i of the result.
    // Token and position rows are added before the norm.
    Matrix embed(const std::vector<int32_t>& ids, const std::vector<int64_t>& positions) const
    {
        const ConstMatrixMap tokens(m_weights.tokenTable->floats.data(), m_vocabulary, m_shapes.width);
        const ConstMatrixMap table(m_weights.positionTable->floats.data(), m_weights.positionTable->shape[0],
                                   m_shapes.width);
        Matrix x(static_cast<Eigen::Index>(ids.size()), m_shapes.width);
        for (size_t i = 0; i < ids.size(); ++i)
            x.row(static_cast<Eigen::Index>(i)) = tokens.row(ids[i]) + table.row(positions[i]);
        return layerNorm(x, *m_weights.embeddingNormWeight, *m_weights.embeddingNormBias, "decoder embedding norm");
    }

    // Frames at or beyond a row's encoded length are padding and are masked out for that row
    // alone.
    float crossMask(int64_t row, int64_t frame) const
    {
        return frame < m_encoded.lengths[static_cast<size_t>(row)] ? 0.0f : kDecoderMasked;
    }

    // Expects one matrix row per batch row, at the position whose successor is wanted.
    std::vector<int32_t> chooseTokens(const Matrix& x) const
    {
        const Matrix h = layerNorm(x, *m_weights.finalNormWeight, *m_weights.finalNormBias, "decoder final norm");
        return selectNextTokens(applyLinear(h, *m_weights.classifierWeight, *m_weights.classifierBias, "classifier"));
    }

    // Handles all prompt positions of all rows at once, giving batch * prompt rows in x, and
    // leaves the caches ready for decodeStep.
    std::vector<int32_t> promptPass()
    {
        const Shapes& s = m_shapes;
        const int64_t prompt = static_cast<int64_t>(m_settings.prompt.size());
        std::vector<int32_t> ids;
        std::vector<int64_t> positions;
        // Every batch row gets the same prompt, one row after the other: two rows with a prompt of
        // 3 have positions 0, 1, 2, 0, 1, 2.
        for (int64_t row = 0; row < s.batch; ++row) {
            ids.insert(ids.end(), m_settings.prompt.begin(), m_settings.prompt.end());
            for (int64_t i = 0; i < prompt; ++i)
                positions.push_back(i);
        }
        Matrix x = embed(ids, positions);
        // Query i reads keys 0 to i, so a position cannot see later ones: with a prompt of 4, the
        // first query reads one key and the last reads four.
        const auto causal = [](int64_t, int64_t i) { return i + 1; };
        const auto open = [](int64_t, int64_t) { return 0.0f; };
        const auto allFrames = [&](int64_t, int64_t) { return s.encodedFrames; };
        const auto cross = [this](int64_t row, int64_t j) { return crossMask(row, j); };

        m_caches.resize(m_weights.layers.size());
        for (size_t layer = 0; layer < m_weights.layers.size(); ++layer) {
            const L& w = m_weights.layers[layer];
            LayerCache& cache = m_caches[layer];
            Matrix h = layerNorm(x, w[L::Norm1Weight], w[L::Norm1Bias], "decoder norm 1");
            const Matrix q = applyLinear(h, w[L::SelfQueryWeight], w[L::SelfQueryBias], "self-attention query");
            const Matrix k = applyLinear(h, w[L::SelfKeyWeight], w[L::SelfKeyBias], "self-attention key");
            const Matrix v = applyLinear(h, w[L::SelfValueWeight], w[L::SelfValueBias], "self-attention value");
            // Reads the fresh keys and values, which lie `prompt` rows apart, not the cache, whose
            // rows are cacheLength apart. The stride argument must match the matrix that is
            // passed.
            const Matrix a = attend(q, prompt, k, v, prompt, s, causal, open);
            x += applyLinear(a, w[L::SelfOutputWeight], w[L::SelfOutputBias], "self-attention output");

            // The cache is allocated at full length once, so later steps write in place without
            // moving rows. With a prompt of 4 and a cache length of 14, batch row 1 starts at row
            // 14 and its prompt fills rows 14 to 17.
            cache.selfKeys = Matrix::Zero(s.batch * s.cacheLength, s.width);
            cache.selfValues = Matrix::Zero(s.batch * s.cacheLength, s.width);
            for (int64_t row = 0; row < s.batch; ++row) {
                cache.selfKeys.middleRows(row * s.cacheLength, prompt) = k.middleRows(row * prompt, prompt);
                cache.selfValues.middleRows(row * s.cacheLength, prompt) = v.middleRows(row * prompt, prompt);
            }

            h = layerNorm(x, w[L::Norm2Weight], w[L::Norm2Bias], "decoder norm 2");
            const Matrix cq = applyLinear(h, w[L::CrossQueryWeight], w[L::CrossQueryBias], "cross-attention query");
            // Cross keys and values depend only on the encoder output, so they are computed once
            // here and reused by each step.
            cache.crossKeys = applyLinear(m_encoded.x, w[L::CrossKeyWeight], w[L::CrossKeyBias], "cross-attention key");
            cache.crossValues =
                applyLinear(m_encoded.x, w[L::CrossValueWeight], w[L::CrossValueBias], "cross-attention value");
            const Matrix ca =
                attend(cq, prompt, cache.crossKeys, cache.crossValues, s.encodedFrames, s, allFrames, cross);
            x += applyLinear(ca, w[L::CrossOutputWeight], w[L::CrossOutputBias], "cross-attention output");
            x += feedForward(layerNorm(x, w[L::Norm3Weight], w[L::Norm3Bias], "decoder norm 3"), w, m_settings.useSilu);
        }
        // Only the last prompt position of each row chooses a token.
        Matrix last(s.batch, s.width);
        // With a prompt of 4, batch rows 0 and 1 are read from rows 3 and 7 of x.
        for (int64_t row = 0; row < s.batch; ++row)
            last.row(row) = x.row(row * prompt + prompt - 1);
        return chooseTokens(last);
    }

    // Runs one new token per batch row through the layers. The self caches must already hold
    // positions 0 to position - 1, which is why run() raises the position by exactly one each
    // time.
    std::vector<int32_t> decodeStep(const std::vector<int32_t>& current, int64_t position)
    {
        const Shapes& s = m_shapes;
        Matrix x = embed(current, std::vector<int64_t>(current.size(), position));
        // Includes the current position: at position 5, six keys are read, and the zero rows after
        // them stay out of the softmax.
        const auto upToPosition = [position](int64_t, int64_t) { return position + 1; };
        const auto open = [](int64_t, int64_t) { return 0.0f; };
        const auto allFrames = [&](int64_t, int64_t) { return s.encodedFrames; };
        const auto cross = [this](int64_t row, int64_t j) { return crossMask(row, j); };
        for (size_t layer = 0; layer < m_weights.layers.size(); ++layer) {
            const L& w = m_weights.layers[layer];
            LayerCache& cache = m_caches[layer];
            Matrix h = layerNorm(x, w[L::Norm1Weight], w[L::Norm1Bias], "decoder norm 1");
            const Matrix q = applyLinear(h, w[L::SelfQueryWeight], w[L::SelfQueryBias], "self-attention query");
            const Matrix k = applyLinear(h, w[L::SelfKeyWeight], w[L::SelfKeyBias], "self-attention key");
            const Matrix v = applyLinear(h, w[L::SelfValueWeight], w[L::SelfValueBias], "self-attention value");
            // The new key and value are stored before attend() runs, because the token also
            // attends to itself and reads them from the cache.
            for (int64_t row = 0; row < s.batch; ++row) {
                cache.selfKeys.row(row * s.cacheLength + position) = k.row(row);
                cache.selfValues.row(row * s.cacheLength + position) = v.row(row);
            }
            const Matrix a = attend(q, 1, cache.selfKeys, cache.selfValues, s.cacheLength, s, upToPosition, open);
            x += applyLinear(a, w[L::SelfOutputWeight], w[L::SelfOutputBias], "self-attention output");
            h = layerNorm(x, w[L::Norm2Weight], w[L::Norm2Bias], "decoder norm 2");
            const Matrix cq = applyLinear(h, w[L::CrossQueryWeight], w[L::CrossQueryBias], "cross-attention query");
            const Matrix ca = attend(cq, 1, cache.crossKeys, cache.crossValues, s.encodedFrames, s, allFrames, cross);
            x += applyLinear(ca, w[L::CrossOutputWeight], w[L::CrossOutputBias], "cross-attention output");
            x += feedForward(layerNorm(x, w[L::Norm3Weight], w[L::Norm3Bias], "decoder norm 3"), w, m_settings.useSilu);
        }
        return chooseTokens(x);
    }

    const EncodedBatch& m_encoded;
    const DecoderWeights& m_weights;
    const DecodeSettings& m_settings;
    Shapes m_shapes{};
    int64_t m_vocabulary = 0;
    // Indexed like the weight layers and sized in promptPass; empty until then.
    std::vector<LayerCache> m_caches;
};

} // namespace

// The order of the take calls mirrors the weight list: tables, embedding norm, layers, final norm,
// classifier, with each bias ahead of its weight. Swapping two calls would hand arrays to the
// wrong fields.
DecoderWeights DecoderWeights::take(WeightCursor& cursor, int32_t layers)
{
    if (layers < 0)
        throw BridgeError("the decoder layer count is negative");
    DecoderWeights weights;
    weights.tokenTable = &cursor.take();
    weights.positionTable = &cursor.take();
    weights.embeddingNormBias = &cursor.take();
    weights.embeddingNormWeight = &cursor.take();
    for (int32_t i = 0; i < layers; ++i) {
        DecoderLayerWeights layer;
        for (auto& array : layer.arrays)
            array = &cursor.take();
        weights.layers.push_back(layer);
    }
    weights.finalNormBias = &cursor.take();
    weights.finalNormWeight = &cursor.take();
    weights.classifierBias = &cursor.take();
    weights.classifierWeight = &cursor.take();
    return weights;
}

TokenRecorder decodeGreedy(const EncodedBatch& encoded, const DecoderWeights& weights, const DecodeSettings& settings)
{
    // Returns before a Decoder is constructed, so with no tokens requested neither the prompt nor
    // the decoder tables are checked.
    if (settings.maxNewTokens < 1)
        return TokenRecorder(encoded.batch, settings.maxNewTokens, settings.eosId);
    return Decoder(encoded, weights, settings).run();
}

} // namespace velmoconformer
