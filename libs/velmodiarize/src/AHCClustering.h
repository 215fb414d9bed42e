// Agglomerative clustering with centroid linkage: the cut at the distance
// threshold sets a target count, the merge level nearest the threshold that
// meets it is chosen, and small clusters join the nearest large one.
#pragma once

#include "ClusteringStrategy.h"

namespace diarize {

class AHCClustering final : public ClusteringStrategy {
public:
    AHCClustering(int32_t minClusterSize, int32_t minSpeakers, int32_t maxSpeakers, double distanceThreshold)
        : m_distanceThreshold(distanceThreshold), m_minClusterSize(minClusterSize), m_minSpeakers(minSpeakers),
          m_maxSpeakers(maxSpeakers)
    {
    }

    /// Lowers minClusterSize to round(n / 10) (at least 1) for good. Throws
    /// "Input embeddings are empty" / "Inconsistent number of columns in
    /// embeddings".
    std::vector<int32_t> cluster(const std::vector<Embedding>& embeddings) override;
    std::vector<int32_t> getLabels() const override { return labels; }
    int32_t minClusterSize() const { return m_minClusterSize; }

private:
    double m_distanceThreshold;
    int32_t m_minClusterSize;
    int32_t m_minSpeakers;
    int32_t m_maxSpeakers;
};

} // namespace diarize
