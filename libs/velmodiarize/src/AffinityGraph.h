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
    Eigen::VectorXf eigenvalues; // ascending
    Eigen::VectorXf gaps;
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
Eigen::VectorXf symmetricEigenvalues(const MatrixF& matrix);
Eigen::VectorXf eigenGaps(const Eigen::VectorXf& eigenvalues);

/// 1 + the index of the first largest gap among the first
/// min(maxSpeakers, gaps) gaps; 0 when that bound is below 1.
SpeakerCountEstimate estimateSpeakerCount(const MatrixF& graph, int maxSpeakers);

} // namespace diarize
