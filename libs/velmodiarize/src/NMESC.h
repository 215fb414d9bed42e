// The NME-SC parameter search: for each candidate neighbour count p, the
// p-neighbour graph's Laplacian spectrum scores p by p / N over the
// normalised largest eigengap; the lowest score wins and its eigengap
// position gives the speaker count.
#pragma once

#include "Affinity.h"
#include "AffinityGraph.h"
#include "ThreadPool.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace diarize {

class NMESC {
public:
    NMESC(const MatrixF& affinity, int maxSpeakers, float maxPRatio, bool sparsePSearch, int pSearchCount,
          int subsampleSize, bool useSubsampling, float fixedPRatio, bool majorityVote, bool parallel, int threadCount);

    /// (speaker count, p for the full matrix). Call once: it subsamples.
    std::pair<int32_t, int32_t> estimate();
    /// (score, speaker count) of one candidate; reads only, so candidates may
    /// run at once.
    std::pair<float, int32_t> getEigRatio(int32_t p) const;
    std::vector<int32_t> buildPValueList();
    int32_t subsampleAffinity(int32_t target);
    /// The graph of affinity() and p after the first candidate whose graph
    /// is connected (or past maxP), from the ranking where it reaches.
    std::pair<MatrixF, int32_t> minimumConnectedGraph(int32_t maxP, const std::vector<int32_t>& candidates) const;

    /// affinityGraph(affinity(), p), from the rows ranked once by estimate()
    /// where p is within them.
    MatrixF graphFor(int32_t p) const;

    void setFixedPRatio(float ratio) { m_fixedPRatio = ratio; }
    int32_t maxP() const { return m_maxP; }
    const MatrixF& affinity() const { return m_affinity; }

private:
    int32_t m_maxSpeakers;
    float m_maxPRatio;
    bool m_useSubsampling;
    int32_t m_subsampleSize;
    bool m_sparsePSearch;
    int32_t m_pSearchCount;
    int32_t m_minP = 2;
    float m_fixedPRatio;
    float m_epsilon = 1e-10f;
    int32_t m_maxP = 0;
    MatrixF m_affinity;
    std::vector<int32_t> m_pValueList{2};
    bool m_majorityVote;
    bool m_parallel;
    std::unique_ptr<ThreadPool> m_pool;
    std::unique_ptr<NeighbourRanking> m_ranking;
};

} // namespace diarize
