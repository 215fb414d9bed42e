// The tridiagonal form of a symmetric matrix by Householder reflections,
// for its eigenvalues only: the speaker-count estimate reduces one graph
// Laplacian per candidate, and that reduction is nearly all of its time.
#pragma once

#include "Affinity.h"

namespace diarize {

struct TridiagonalForm {
    Eigen::VectorXf diagonal;    // n values
    Eigen::VectorXf subdiagonal; // n - 1 values (none for n = 0)

    /// The eigenvalues of ascending positions first .. first + count - 1
    /// (clamped to the matrix), by bisection on Sturm counts in double
    /// precision: a few of them cost O(n) each, not the whole spectrum's
    /// iteration. Absolute error about 1e-9 of the largest entry.
    Eigen::VectorXf eigenvalues(Eigen::Index first, Eigen::Index count) const;
};

/// A tridiagonal matrix with the eigenvalues of `symmetric` (only its lower
/// triangle is read); the reflections themselves are not kept. The
/// reflections run in one pass over the remaining triangle each: the update
/// by one reflection and the product for the next read every column once.
/// The same figures on every processor: no fused multiply-adds.
TridiagonalForm tridiagonalForm(const MatrixF& symmetric);

} // namespace diarize
