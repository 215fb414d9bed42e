#include "SmallestEigenpairs.h"

#include <Eigen/Eigenvalues>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace diarize {

namespace {

struct PlaneRotation {
    int32_t plane; // columns plane and plane + 1
    float c, s;
};

/// The implicit symmetric QR iteration with Wilkinson shifts, step for step
/// the arithmetic of Eigen's SelfAdjointEigenSolver (same deflation, shift
/// and Givens rotations), so the eigenvalues are the ones it gives. The
/// rotations it would apply to the eigenvector basis are recorded instead.
/// Returns false when it does not converge (as the solver, unsorted then).
bool qrIterate(Eigen::VectorXf& diag, Eigen::VectorXf& subdiag, std::vector<PlaneRotation>& rotations)
{
    using Eigen::Index;
    const Index n = diag.size();
    const Index maxIterations = 30;
    Index end = n - 1, start = 0, iter = 0;
    const float considerAsZero = std::numeric_limits<float>::min();
    const float precisionInv = 1.0f / std::numeric_limits<float>::epsilon();
    while (end > 0) {
        for (Index i = start; i < end; ++i) {
            if (std::abs(subdiag[i]) < considerAsZero) {
                subdiag[i] = 0.0f;
            } else {
                const float scaled = precisionInv * subdiag[i];
                if (scaled * scaled <= (std::abs(diag[i]) + std::abs(diag[i + 1])))
                    subdiag[i] = 0.0f;
            }
        }
        while (end > 0 && subdiag[end - 1] == 0.0f)
            end--;
        if (end <= 0)
            break;
        iter++;
        if (iter > maxIterations * n)
            return false;
        start = end - 1;
        while (start > 0 && subdiag[start - 1] != 0)
            start--;

        const float td = (diag[end - 1] - diag[end]) * 0.5f;
        const float e = subdiag[end - 1];
        float mu = diag[end];
        if (td == 0.0f) {
            mu -= std::abs(e);
        } else if (e != 0.0f) {
            const float e2 = Eigen::numext::abs2(e);
            const float h = Eigen::numext::hypot(td, e);
            if (e2 == 0.0f)
                mu -= e / ((td + (td > 0.0f ? h : -h)) / e);
            else
                mu -= e2 / (td + (td > 0.0f ? h : -h));
        }
        float x = diag[start] - mu;
        float z = subdiag[start];
        for (Index k = start; k < end && z != 0.0f; ++k) {
            Eigen::JacobiRotation<float> rot;
            rot.makeGivens(x, z);
            const float sdk = rot.s() * diag[k] + rot.c() * subdiag[k];
            const float dkp1 = rot.s() * subdiag[k] + rot.c() * diag[k + 1];
            diag[k] = rot.c() * (rot.c() * diag[k] - rot.s() * subdiag[k]) -
                      rot.s() * (rot.c() * subdiag[k] - rot.s() * diag[k + 1]);
            diag[k + 1] = rot.s() * sdk + rot.c() * dkp1;
            subdiag[k] = rot.c() * sdk - rot.s() * dkp1;
            if (k > start)
                subdiag[k - 1] = rot.c() * subdiag[k - 1] - rot.s() * z;
            x = subdiag[k];
            if (k < end - 1) {
                z = -rot.s() * subdiag[k + 1];
                subdiag[k + 1] = rot.c() * subdiag[k + 1];
            }
            rotations.push_back({static_cast<int32_t>(k), rot.c(), rot.s()});
        }
    }
    return true;
}

} // namespace

std::pair<Eigen::VectorXf, MatrixF> smallestEigenpairs(const MatrixF& symmetric, int count)
{
    const Eigen::Index n = symmetric.rows();
    const Eigen::Index k = std::clamp<Eigen::Index>(count, 0, n);
    if (n == 0 || k == 0)
        return {Eigen::VectorXf(), MatrixF(n, 0)};
    if (n == 1)
        return {Eigen::VectorXf::Constant(1, symmetric(0, 0)), MatrixF::Ones(1, 1)};

    // Scaled and reduced as the full solver does.
    MatrixF lower = symmetric.triangularView<Eigen::Lower>();
    float scale = lower.cwiseAbs().maxCoeff();
    if (scale == 0.0f)
        scale = 1.0f;
    lower.triangularView<Eigen::Lower>() /= scale;
    const Eigen::Tridiagonalization<MatrixF> reduction(lower);
    Eigen::VectorXf values = reduction.diagonal();
    Eigen::VectorXf subdiag = reduction.subDiagonal();
    std::vector<PlaneRotation> rotations;
    rotations.reserve(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
    const bool converged = qrIterate(values, subdiag, rotations);

    // The solver's selection sort of the values, on column numbers.
    std::vector<Eigen::Index> column(static_cast<std::size_t>(n));
    for (Eigen::Index i = 0; i < n; ++i)
        column[static_cast<std::size_t>(i)] = i;
    if (converged)
        for (Eigen::Index i = 0; i < n - 1; ++i) {
            Eigen::Index m;
            values.segment(i, n - i).minCoeff(&m);
            if (m > 0) {
                std::swap(values[i], values[m + i]);
                std::swap(column[static_cast<std::size_t>(i)], column[static_cast<std::size_t>(m + i)]);
            }
        }

    // The basis is Q G1 G2 ... Gm; its chosen columns are Q G1 ... Gm E, and
    // G1 ... Gm E costs O(k) a rotation when applied from the right end.
    MatrixF chosen = MatrixF::Zero(n, k);
    for (Eigen::Index j = 0; j < k; ++j)
        chosen(column[static_cast<std::size_t>(j)], j) = 1.0f;
    for (auto rotation = rotations.rbegin(); rotation != rotations.rend(); ++rotation) {
        const Eigen::Index p = rotation->plane;
        for (Eigen::Index j = 0; j < k; ++j) {
            const float a = chosen(p, j), b = chosen(p + 1, j);
            chosen(p, j) = rotation->c * a + rotation->s * b;
            chosen(p + 1, j) = -rotation->s * a + rotation->c * b;
        }
    }
    MatrixF vectors = reduction.matrixQ() * chosen;
    return {values.head(k) * scale, vectors};
}

} // namespace diarize
