// Hierarchical clustering in double precision: condensed distances, centroid
// linkage by nearest-neighbour candidates on a min-heap, and flat cuts.
#pragma once

#include <Eigen/Core>

#include <array>
#include <cstdint>
#include <vector>

namespace diarize {

using Row = std::vector<double>;
using LinkageRow = std::array<double, 4>; // smaller id, larger id, height, size
using Linkage = std::vector<LinkageRow>;

/// Min-heap of slots keyed by distance, with the slot <-> position maps.
class CandidateHeap {
public:
    explicit CandidateHeap(const std::vector<double>& keys);
    bool empty() const { return m_count == 0; }
    std::size_t topSlot() const { return m_slotAt[0]; }
    double topKey() const { return m_keys[0]; }
    void removeTop();
    void changeKey(std::size_t slot, double key);

private:
    void siftUp(std::size_t position);
    void siftDown(std::size_t position);
    void swapPositions(std::size_t a, std::size_t b);

    std::vector<double> m_keys; // by heap position
    std::vector<std::size_t> m_slotAt, m_positionOf;
    std::size_t m_count;
};

std::vector<Row> matrixRows(const Eigen::MatrixXd& matrix);
/// Throws "Input embeddings are empty" / "Inconsistent number of columns in
/// embeddings".
Eigen::MatrixXd linkageMatrixToMatrix(const std::vector<Row>& rows);
Linkage linkRows(const std::vector<Row>& rows);
std::size_t observationCount(const std::vector<double>& condensed);
Linkage centroidLinkage(const std::vector<double>& condensed, std::size_t n);
std::vector<double> maxMergeDistances(const Linkage& linkage);
/// Labels 1 .. K in the order the walk from the root meets the clusters.
std::vector<int32_t> flatClusters(const Linkage& linkage, double height);

} // namespace diarize
