// The p-neighbour graph of an affinity matrix and the spectrum of its
// Laplacian, in single precision.
#pragma once

#include "Affinity.h"

#include <cstdint>
#include <string>
#include <vector>

namespace diarize {

struct SpeakerCountEstimate {
    int32_t speaker_count = 0;
    /// The Laplacian's max(maxSpeakers, 1) + 1 smallest eigenvalues (all of
    /// them in a smaller graph), ascending: the only ones the count reads.
    Eigen::VectorXf eigenvalues;
    Eigen::VectorXf gaps;
    float largestEigenvalue = 0.0f; // 0 for an empty graph
};

/// Each row keeps its p largest entries (ties to the larger column), marked
/// in both (i, j) and (j, i). Throws "Unknown mask method: <name>" at the
/// first mark for a name other than "binary", "", "drop" or "sigmoid". A p
/// above the row length keeps the whole row.
MatrixF neighbourMask(const MatrixF& affinity, int p, const std::string& maskMethod);

/// (X + X^T) / 2 with X the binary mask for p >= 1, else the matrix itself.
MatrixF affinityGraph(const MatrixF& affinity, int p);

/// Each row's columns in neighbourMask's order, ranked once down to `depth`,
/// so the graphs of many p share one selection.
class NeighbourRanking {
public:
    NeighbourRanking(const MatrixF& affinity, int depth);
    int depth() const { return static_cast<int>(m_columns.cols()); }
    /// affinityGraph(affinity, p) for 1 <= p <= depth().
    MatrixF graph(int p) const;

private:
    Eigen::Matrix<Eigen::Index, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor> m_columns;
};

/// 1 for every node reachable from `start` over entries above 0.
std::vector<uint8_t> reachableFrom(const MatrixF& graph, Eigen::Index start);
bool isFullyConnected(const MatrixF& graph);

MatrixF laplacian(const MatrixF& matrix);
struct SpectrumEnds {
    Eigen::VectorXf smallest; // ascending
    float largest = 0.0f;
};
/// The `smallest` smallest eigenvalues of a symmetric matrix (clamped to its
/// size) and its largest one, without the rest of the spectrum.
SpectrumEnds symmetricSpectrumEnds(const MatrixF& matrix, Eigen::Index smallest);
Eigen::VectorXf eigenGaps(const Eigen::VectorXf& eigenvalues);

/// 1 + the index of the first largest gap among the first
/// min(maxSpeakers, gaps) gaps; 0 when that bound is below 1.
SpeakerCountEstimate estimateSpeakerCount(const MatrixF& graph, int maxSpeakers);

} // namespace diarize
