// Turning the speaker embeddings of one recording into speaker labels: the
// abstract strategy, the NME-SC strategy and the factory of the context.
#pragma once

#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace diarize {

using Embedding = std::vector<float>;

class ClusteringStrategy {
public:
    virtual ~ClusteringStrategy() = default;
    /// One label per embedding, in order. Throws on bad input.
    virtual std::vector<int32_t> cluster(const std::vector<Embedding>& embeddings) = 0;
    virtual std::vector<int32_t> getLabels() const = 0;

protected:
    std::vector<int32_t> labels;
};

class NMESCClustering final : public ClusteringStrategy {
public:
    NMESCClustering(int32_t subsampleSize, int32_t minSamplesForNmesc, int32_t maxSpeakers, float maxPRatio,
                    bool useSubsampling, bool sparsePSearch, int32_t pSearchCount, bool majorityVote,
                    int32_t enhancedCountThreshold, int32_t firstSeed, bool parallel);
    /// The built-in values.
    NMESCClustering() : NMESCClustering(512, 6, 8, 0.25f, true, true, 30, true, 80, 1, true) {}

    std::vector<int32_t> cluster(const std::vector<Embedding>& embeddings) override;
    std::vector<int32_t> getLabels() const override { return labels; }

private:
    int32_t m_subsampleSize;
    int32_t m_minSamplesForNmesc;
    int32_t m_maxSpeakers;
    float m_maxPRatio;
    bool m_useSubsampling;
    bool m_sparsePSearch;
    int32_t m_pSearchCount;
    bool m_majorityVote;
    int32_t m_enhancedCountThreshold;
    int32_t m_firstSeed;
    bool m_parallel;
    std::any m_speakerClustering; // holds a SpeakerClustering
};

/// "AHC" or "NMESC" (exact) with the built-in values; anything else throws
/// std::invalid_argument "Invalid clustering type".
std::unique_ptr<ClusteringStrategy> make_clustering_strategy(const std::string& type);

} // namespace diarize
