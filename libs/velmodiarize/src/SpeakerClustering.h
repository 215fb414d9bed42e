// The NME-SC routine: an anchor-based speaker count for small recordings,
// the cosine affinity, the NME-SC estimate and spectral clustering.
#pragma once

#include "Affinity.h"

#include <cstdint>
#include <vector>

namespace diarize {

struct SpeakerClustering {
    int32_t minSamplesForNmesc = 6;
    int32_t subsampleSize = 512;
    bool sparsePSearch = true;
    bool parallel = true;
    bool majorityVote = true;

    /// Threads of the estimator's pool; 0 picks max(2, hardware threads / 2).
    int threadCount = 0;

    std::vector<int32_t> clusterEmbeddings(const MatrixF& embeddings, int32_t maxSpeakers, int32_t pSearchCount,
                                           int32_t enhancedCountThreshold, float maxPRatio, float fixedPRatio,
                                           bool useSubsampling, int32_t firstSeed, bool lowerLargeCounts) const;

    /// The most frequent estimate over `trials` runs with synthetic anchor
    /// speakers added, less those speakers; at least 1.
    static int32_t countSpeakersWithAnchors(const MatrixF& embeddings, int trials, int anchorSpeakers,
                                            int samplesPerAnchor, float spread);
};

/// Anchor speakers' samples stacked above the embeddings.
MatrixF makeAnchoredEmbeddings(const MatrixF& embeddings, int samplesPerAnchor, int anchorSpeakers, uint32_t seed,
                               float spread);
Eigen::RowVectorXf columnStdDev(const MatrixF& embeddings, const Eigen::RowVectorXf& means);

} // namespace diarize
