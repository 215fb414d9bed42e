/*
 * Copies a recording's embeddings into a dense matrix, one row per embedding, and runs it through
 * a SpeakerClustering record. The constructor fills that record with part of the settings, and
 * cluster passes the others as arguments on each call, then keeps the labels for getLabels. The
 * factory picks a strategy by name and supplies its built-in values.
 */
#include "ClusteringStrategy.h"

#include "AHCClustering.h"
#include "SpeakerClustering.h"

#include <stdexcept>

namespace diarize {

NMESCClustering::NMESCClustering(int32_t subsampleSize, int32_t minSamplesForNmesc, int32_t maxSpeakers,
                                 float maxPRatio, bool useSubsampling, bool sparsePSearch, int32_t pSearchCount,
                                 bool majorityVote, int32_t enhancedCountThreshold, int32_t firstSeed, bool parallel)
    : m_subsampleSize(subsampleSize), m_minSamplesForNmesc(minSamplesForNmesc), m_maxSpeakers(maxSpeakers),
      m_maxPRatio(maxPRatio), m_useSubsampling(useSubsampling), m_sparsePSearch(sparsePSearch),
      m_pSearchCount(pSearchCount), m_majorityVote(majorityVote), m_enhancedCountThreshold(enhancedCountThreshold),
      m_firstSeed(firstSeed), m_parallel(parallel)
{
    // These five settings reach the clustering only through this copy, so changing the matching
    // members after construction would have no effect.
    SpeakerClustering record;
    record.minSamplesForNmesc = minSamplesForNmesc;
    record.subsampleSize = subsampleSize;
    record.sparsePSearch = sparsePSearch;
    record.parallel = parallel;
    record.majorityVote = majorityVote;
    m_speakerClustering = record;
}

std::vector<int32_t> NMESCClustering::cluster(const std::vector<Embedding>& embeddings)
{
    // The first embedding sets the width. An empty list gives a 0 x 0 matrix, which is still
    // passed on.
    const std::size_t d = embeddings.empty() ? 0 : embeddings.front().size();
    MatrixF matrix(static_cast<Eigen::Index>(embeddings.size()), static_cast<Eigen::Index>(d));
    for (std::size_t i = 0; i < embeddings.size(); ++i) {
        // Rows shorter or longer than the first are refused rather than read
        // past their end.
        if (embeddings[i].size() != d)
            throw std::runtime_error("Inconsistent number of columns in embeddings");
        for (std::size_t j = 0; j < d; ++j)
            matrix(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(j)) = embeddings[i][j];
    }
    // The cast must name exactly the type stored by the constructor, otherwise it throws
    // std::bad_any_cast; the reference avoids copying the record.
    const auto& record = std::any_cast<const SpeakerClustering&>(m_speakerClustering);
    std::vector<int32_t> result =
        record.clusterEmbeddings(matrix, m_maxSpeakers, m_pSearchCount, m_enhancedCountThreshold, m_maxPRatio, -1.0f,
                                 m_useSubsampling, m_firstSeed, true);
    // Assigned only once clustering has returned, so a call that throws leaves the previous labels
    // in place.
    labels = result;
    return result;
}

std::unique_ptr<ClusteringStrategy> make_clustering_strategy(const std::string& type)
{
    if (type == "AHC")
        return std::make_unique<AHCClustering>(12, 1, 10, 0.7045654963945799);
    if (type == "NMESC")
        return std::make_unique<NMESCClustering>();
    throw std::invalid_argument("Invalid clustering type");
}

} // namespace diarize
