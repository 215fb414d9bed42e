// Spectral clustering: rows of the Laplacian eigenvectors of the k smallest
// eigenvalues, grouped by k-means seeded with k-means++.
#pragma once

#include "Affinity.h"

#include <cstdint>
#include <vector>

namespace diarize {

struct KMeansSeeds {
    MatrixF centers;
    std::vector<int32_t> indices;
};

class SpectralClusterer {
public:
    SpectralClusterer(int32_t clusterCount, int32_t firstSeed, int32_t trialCount)
        : m_clusterCount(clusterCount), m_firstSeed(firstSeed), m_trialCount(trialCount)
    {
    }
    /// Throws std::invalid_argument "Invalid number of clusters" or "Affinity
    /// matrix must be square".
    std::vector<int32_t> cluster(const MatrixF& affinity) const;

private:
    int32_t m_clusterCount;
    int32_t m_firstSeed;
    int32_t m_trialCount;
};

MatrixF spectralEmbedding(const MatrixF& affinity, int32_t k);
std::vector<int32_t> kMeans(const MatrixF& points, int32_t k, float stopThreshold, int32_t iterationLimit,
                            uint32_t seed);
KMeansSeeds kMeansPlusPlus(const MatrixF& points, int32_t k, uint32_t seed, int32_t candidateCount);

} // namespace diarize
