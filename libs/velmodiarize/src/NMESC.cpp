/*
 * Estimates a speaker count and a neighbour count from an affinity matrix. estimate() drives the
 * steps in a fixed order: thin the matrix, derive the candidates from its new size, rank its rows,
 * score each candidate, then replace the winner if its graph is not connected. Scoring only reads
 * the matrix and the ranking, which is why it can be spread over the pool once both are in place.
 */
#include "NMESC.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

namespace diarize {

NMESC::NMESC(const MatrixF& affinity, int maxSpeakers, float maxPRatio, bool sparsePSearch, int pSearchCount,
             int subsampleSize, bool useSubsampling, float fixedPRatio, bool majorityVote, bool parallel,
             int threadCount)
    : m_maxSpeakers(maxSpeakers), m_maxPRatio(maxPRatio), m_useSubsampling(useSubsampling),
      m_subsampleSize(subsampleSize), m_sparsePSearch(sparsePSearch), m_pSearchCount(pSearchCount),
      m_fixedPRatio(fixedPRatio), m_affinity(affinity), m_majorityVote(majorityVote), m_parallel(parallel),
      m_pool(std::make_unique<ThreadPool>(parallel ? threadCount : 0))
{
}

// Keeps every ratio-th row and column. 1000 rows with a target of 300 give ratio 3 and a 333 x 333
// matrix, the last index used being 996; 500 rows give ratio 1 and stay whole. A target of zero or
// less also changes nothing.
int32_t NMESC::subsampleAffinity(int32_t target)
{
    const int64_t rows = m_affinity.rows();
    int64_t ratio = target > 0 ? rows / target : 1;
    if (ratio < 2)
        ratio = 1;
    if (ratio > 1) {
        const Eigen::Index newRows = rows / ratio, newCols = m_affinity.cols() / ratio;
        MatrixF sub(newRows, newCols);
        for (Eigen::Index i = 0; i < newRows; ++i)
            for (Eigen::Index j = 0; j < newCols; ++j)
                sub(i, j) = m_affinity(i * ratio, j * ratio);
        m_affinity = std::move(sub);
    }
    return static_cast<int32_t>(ratio);
}

// A positive fixed ratio yields a single candidate; otherwise the list rises from 1 to m_maxP.
// m_maxP is never below m_minP, even for a tiny matrix.
std::vector<int32_t> NMESC::buildPValueList()
{
    const auto n = static_cast<float>(m_affinity.rows());
    std::vector<int32_t> list;
    if (m_fixedPRatio > 0) {
        m_maxP = std::max(m_minP, static_cast<int32_t>(std::floor(m_fixedPRatio * n)));
        list = {m_maxP};
    } else {
        m_maxP = std::max(m_minP, static_cast<int32_t>(std::floor(n * m_maxPRatio)));
        if (m_maxP > 0) {
            // The sparse search spaces its candidates evenly with integer division: m_maxP = 20
            // and a search count of 5 give 1, 5, 10, 15, 20, both ends included.
            if (m_sparsePSearch) {
                const int32_t volume = std::min(m_pSearchCount, m_maxP);
                // At least two steps, because steps - 1 is the divisor below.
                const int32_t width = std::max(volume, 2);
                const int32_t steps = std::min(width, m_maxP);
                for (int32_t i = 0; i < steps; ++i)
                    list.push_back((m_maxP - 1) * i / (steps - 1) + 1);
            } else {
                for (int32_t p = 1; p <= m_maxP; ++p)
                    list.push_back(p);
            }
        }
    }
    if (list.empty())
        throw std::runtime_error("p_value_list should not be empty.");
    m_pValueList = list;
    return list;
}

MatrixF NMESC::graphFor(int32_t p) const
{
    if (m_ranking && p >= 1 && p <= m_ranking->depth())
        return m_ranking->graph(p);
    return affinityGraph(m_affinity, p);
}

std::pair<float, int32_t> NMESC::getEigRatio(int32_t p) const
{
    const SpeakerCountEstimate estimate = estimateSpeakerCount(graphFor(p), m_maxSpeakers);
    // Only the first m_maxSpeakers gaps compete, and no more than exist.
    const Eigen::Index bound = std::max<Eigen::Index>(1, std::min<Eigen::Index>(m_maxSpeakers, estimate.gaps.size()));
    const float largestGap = estimate.gaps.size() ? estimate.gaps.head(bound).maxCoeff() : 0.0f;
    const float largestEigenvalue = estimate.largestEigenvalue;
    const float a = static_cast<float>(p) / static_cast<float>(m_affinity.rows());
    const float b = largestGap / (largestEigenvalue + m_epsilon);
    return {a / (b + m_epsilon), estimate.speaker_count};
}

std::pair<MatrixF, int32_t> NMESC::minimumConnectedGraph(int32_t maxP, const std::vector<int32_t>& candidates) const
{
    MatrixF graph = graphFor(1);
    // The test looks at the graph of the previous step. With candidates 1, 5, 10, 15 and the graph
    // first connected at 5, that is noticed when p is 10, and 10 is returned. If no graph passes
    // in time, the last candidate is.
    for (int32_t p : candidates) {
        const bool connected = isFullyConnected(graph);
        graph = graphFor(p);
        if (connected || p > maxP)
            return {graph, p};
    }
    return {graph, candidates.empty() ? 1 : candidates.back()};
}

std::pair<int32_t, int32_t> NMESC::estimate()
{
    int32_t ratio = 1;
    if (m_useSubsampling)
        ratio = subsampleAffinity(m_subsampleSize);
    const std::vector<int32_t> candidates = buildPValueList();
    // Every candidate's graph takes a prefix of the same per-row ranking.
    m_ranking = std::make_unique<NeighbourRanking>(m_affinity, *std::max_element(candidates.begin(), candidates.end()));

    std::vector<std::pair<float, int32_t>> results;
    results.reserve(candidates.size());
    if (m_parallel && m_pool->workerCount() > 0) {
        std::vector<std::future<std::pair<float, int32_t>>> pending;
        for (int32_t p : candidates)
            pending.push_back(m_pool->enqueue(&NMESC::getEigRatio, this, p));
        // Results are collected in candidate order whichever task ends first, so both branches
        // pick the same winner.
        for (auto& result : pending)
            results.push_back(result.get());
    } else {
        for (int32_t p : candidates)
            results.push_back(getEigRatio(p));
    }

    std::map<int32_t, int32_t> countForP;
    std::size_t winner = 0;
    for (std::size_t i = 0; i < results.size(); ++i) {
        countForP[candidates[i]] = results[i].second;
        // The strict comparison keeps the smaller p on a tie, since candidates ascend.
        if (results[i].first < results[winner].first)
            winner = i;
    }
    int32_t bestP = candidates[winner];
    if (!isFullyConnected(graphFor(bestP)))
        bestP = minimumConnectedGraph(m_maxP, m_pValueList).second;

    int32_t speakers;
    if (m_majorityVote) {
        MatrixI counts(static_cast<Eigen::Index>(results.size()), 1);
        for (std::size_t i = 0; i < results.size(); ++i)
            counts(static_cast<Eigen::Index>(i), 0) = results[i].second;
        // The vote takes the most frequent count over all candidates, whatever bestP is.
        speakers = modeAlongAxis(counts, 0).first(0, 0);
    } else {
        speakers = countForP.count(bestP) ? countForP[bestP] : results[winner].second;
    }
    // bestP counts neighbours in the thinned matrix; a p of 10 at ratio 3 stands for 30 in the
    // full one.
    return {speakers, bestP * ratio};
}

} // namespace diarize
