// The few smallest eigenpairs of a symmetric matrix without its whole
// eigenvector basis: the full solver's reduction and QR iteration, whose
// plane rotations are applied to the wanted columns only. The reduction's
// O(n^3) stays; accumulating all n vectors (several times that) goes.
#pragma once

#include "Affinity.h"

#include <utility>

namespace diarize {

/// The `count` smallest eigenvalues (ascending, the values
/// Eigen::SelfAdjointEigenSolver gives) and their eigenvectors, one per
/// column: the solver's columns up to rounding, also where eigenvalues are
/// close. `count` is clamped to 0 .. rows.
std::pair<Eigen::VectorXf, MatrixF> smallestEigenpairs(const MatrixF& symmetric, int count);

} // namespace diarize
