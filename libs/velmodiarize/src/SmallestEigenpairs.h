// The few smallest eigenpairs of a symmetric matrix without its whole
// eigenvector basis: the matrix is reduced to tridiagonal form once, then
// a block of vectors is refined by shifted inverse iteration on it (each
// step O(n) a vector), instead of accumulating all n eigenvectors.
#pragma once

#include "Affinity.h"

#include <utility>

namespace diarize {

/// The `count` smallest eigenvalues (ascending) and orthonormal
/// eigenvectors for them, one per column. Where eigenvalues repeat, any
/// orthonormal basis of their space may come (as from the full solver).
/// `count` is clamped to 0 .. rows.
std::pair<Eigen::VectorXf, MatrixF> smallestEigenpairs(const MatrixF& symmetric, int count);

} // namespace diarize
