/*
 * Row-wise softmax done in place; shifting by the peak keeps each exponent at or below zero.
 */
#include "Attention.h"

namespace velmoconformer {

void softmaxRowsInPlace(Matrix& scores)
{
    for (Eigen::Index r = 0; r < scores.rows(); ++r) {
        auto row = scores.row(r).array();
        row = (row - row.maxCoeff()).exp();
        row /= row.sum();
    }
}

} // namespace velmoconformer
