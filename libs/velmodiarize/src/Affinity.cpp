/*
 * Turns embeddings into an affinity matrix by taking cosine similarities and stretching them to 0
 * to 1, and separately finds the most frequent integer along an axis of a matrix. The affinity
 * path runs from cosineAffinityMatrix through cosineSimilarityMatrix to minMaxScale, and the
 * functions keep no state between calls.
 */
#include "Affinity.h"

#include <map>
#include <stdexcept>

namespace diarize {

namespace {

// The values 3, 1, 3, 1 give (1, 3): both occur twice, the smaller wins, and its last position is
// 3. An empty input gives (0, 0).
std::pair<int32_t, int32_t> modeOf(const Eigen::Ref<const Eigen::Matrix<int32_t, Eigen::Dynamic, 1>>& values)
{
    std::map<int32_t, std::pair<int, int32_t>> counts; // value -> (count, last position)
    for (Eigen::Index i = 0; i < values.size(); ++i) {
        auto& entry = counts[values[i]];
        ++entry.first;
        entry.second = static_cast<int32_t>(i);
    }
    int32_t best = 0, position = 0;
    int bestCount = 0;
    for (const auto& [value, entry] : counts) // ascending values: ties keep the smaller
        if (entry.first > bestCount) {
            bestCount = entry.first;
            best = value;
            position = entry.second;
        }
    return {best, position};
}

} // namespace

MatrixF cosineSimilarityMatrix(const MatrixF& a, const MatrixF& b, float epsilon)
{
    if (a.cols() != b.cols())
        throw std::invalid_argument("Number of features in both embeddings must be the same");
    MatrixF na = a, nb = b;
    for (Eigen::Index i = 0; i < na.rows(); ++i)
        na.row(i) /= na.row(i).norm() + epsilon;
    for (Eigen::Index i = 0; i < nb.rows(); ++i)
        nb.row(i) /= nb.row(i).norm() + epsilon;
    MatrixF c = na * nb.transpose();
    // The epsilon also leaves self-similarity just under 1: at norm 1 and 0.00035 it is about
    // 0.9993. Setting the diagonal restores 1.
    for (Eigen::Index i = 0; i < std::min(c.rows(), c.cols()); ++i)
        c(i, i) = 1.0f;
    return c;
}

MatrixF minMaxScale(const MatrixF& x)
{
    const float lo = x.minCoeff();
    const float hi = x.maxCoeff();
    // Written as a negated test so that a not-a-number bound also gives zeros.
    if (!(hi > lo))
        return MatrixF::Zero(x.rows(), x.cols());
    return ((x.array() - lo) / (hi - lo)).matrix();
}

MatrixF cosineAffinityMatrix(const MatrixF& embeddings)
{
    // A 1 x 1 matrix is constant, so scaling would turn its similarity of 1 into 0.
    if (embeddings.rows() == 1)
        return MatrixF::Constant(1, 1, 1.0f);
    return minMaxScale(cosineSimilarityMatrix(embeddings, embeddings, 0.00035f));
}

std::pair<MatrixI, MatrixI> modeAlongAxis(const MatrixI& m, int axis)
{
    const Eigen::Index rows = m.rows(), cols = m.cols();
    if (axis == -1)
        axis = static_cast<int>(cols) - 1;
    if (axis == 0) {
        MatrixI values(1, cols), positions(1, cols);
        for (Eigen::Index j = 0; j < cols; ++j) {
            const auto [value, position] = modeOf(m.col(j));
            values(0, j) = value;
            positions(0, j) = position;
        }
        return {values, positions};
    }
    const bool wide = axis >= 2;
    MatrixI values = MatrixI::Zero(rows, wide ? cols : 1);
    MatrixI positions = MatrixI::Zero(rows, wide ? cols : 1);
    for (Eigen::Index i = 0; i < rows; ++i) {
        // With no columns, a result as wide as the input has no column 0 to write to.
        if (cols == 0)
            continue;
        const Eigen::Matrix<int32_t, Eigen::Dynamic, 1> row = m.row(i).transpose();
        const auto [value, position] = modeOf(row);
        values(i, 0) = value;
        positions(i, 0) = position;
    }
    return {values, positions};
}

} // namespace diarize
