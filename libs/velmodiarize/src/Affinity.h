// Cosine affinity of embeddings stretched to 0 .. 1, and the integer mode
// used by the speaker-count and spectral steps.
#pragma once

#include <Eigen/Core>

#include <utility>

namespace diarize {

using MatrixF = Eigen::MatrixXf;
using MatrixI = Eigen::Matrix<int32_t, Eigen::Dynamic, Eigen::Dynamic>;

/// n x n; one row gives [[1]].
MatrixF cosineAffinityMatrix(const MatrixF& embeddings);

/// Rows divided by (norm + epsilon), then A B^T with a diagonal of 1. Throws
/// std::invalid_argument when the column counts differ.
MatrixF cosineSimilarityMatrix(const MatrixF& a, const MatrixF& b, float epsilon);

/// (x - lo) / (hi - lo); a constant matrix (hi = lo) gives zeros, not 0 / 0.
MatrixF minMaxScale(const MatrixF& x);

/// Most frequent value per column (axis 0) or per row (axis 1 or more; -1 is
/// the last axis), ties to the smaller value, with the last position holding
/// it.
std::pair<MatrixI, MatrixI> modeAlongAxis(const MatrixI& m, int axis);

} // namespace diarize
