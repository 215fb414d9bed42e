// Batched greedy decoding with the transformer decoder: one pass over the
// shared prompt fills the key/value caches, then one step per token, the
// arg-max of each row chosen, until every row has finished or the token limit
// is reached.
#pragma once

#include "ConformerEncoder.h"
#include "TokenRecorder.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace velmoconformer {

class WeightCursor;

/// The 26 arrays of one decoder layer, in list order.
struct DecoderLayerWeights {
    enum Index {
        SelfQueryBias,
        SelfQueryWeight,
        SelfKeyBias,
        SelfKeyWeight,
        SelfValueBias,
        SelfValueWeight,
        SelfOutputBias,
        SelfOutputWeight,
        CrossQueryBias,
        CrossQueryWeight,
        CrossKeyBias,
        CrossKeyWeight,
        CrossValueBias,
        CrossValueWeight,
        CrossOutputBias,
        CrossOutputWeight,
        FeedForwardInputBias,
        FeedForwardInputWeight,
        FeedForwardOutputBias,
        FeedForwardOutputWeight,
        Norm1Bias,
        Norm1Weight,
        Norm2Bias,
        Norm2Weight,
        Norm3Bias,
        Norm3Weight,
        Count
    };
    const cohere_array* arrays[Count] = {};

    const cohere_array& operator[](Index index) const { return *arrays[index]; }
};

struct DecoderWeights {
    const cohere_array* tokenTable = nullptr;
    const cohere_array* positionTable = nullptr;
    const cohere_array* embeddingNormBias = nullptr;
    const cohere_array* embeddingNormWeight = nullptr;
    std::vector<DecoderLayerWeights> layers;
    const cohere_array* finalNormBias = nullptr;
    const cohere_array* finalNormWeight = nullptr;
    const cohere_array* classifierBias = nullptr;
    const cohere_array* classifierWeight = nullptr;

    static DecoderWeights take(WeightCursor& cursor, int32_t layers);
};

struct DecodeSettings {
    std::vector<int32_t> prompt;
    int32_t maxNewTokens = 0;
    int32_t eosId = 0;
    int32_t heads = 1;
    bool useSilu = false;
    /// Called once the prompt pass has chosen every row's first token.
    std::function<void()> onFirstTokens;
};

/// Decodes every row of `encoded`; each row attends only to its own valid
/// encoded frames.
TokenRecorder decodeGreedy(const EncodedBatch& encoded, const DecoderWeights& weights, const DecodeSettings& settings);

} // namespace velmoconformer
