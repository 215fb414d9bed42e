#include "SmallestEigenpairs.h"

#include <Eigen/Eigenvalues>
#include <Eigen/QR>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace diarize {

namespace {

/// A block at least this share of the matrix is solved whole: the
/// iteration would gain nothing there.
constexpr Eigen::Index kWholeFromShare = 4;
constexpr int kMostIterations = 400;
/// Residual of a wanted pair, relative to the matrix's largest eigenvalue.
constexpr float kResidual = 2e-5f;

/// The factors of a symmetric positive definite tridiagonal matrix,
/// T = L D L^T with L unit lower bidiagonal.
struct TridiagonalFactors {
    Eigen::VectorXf pivots; // D
    Eigen::VectorXf lower;  // L's subdiagonal

    /// Solves T X = B in place, column by column.
    void solve(MatrixF& columns) const
    {
        const Eigen::Index n = pivots.size();
        for (Eigen::Index j = 0; j < columns.cols(); ++j) {
            auto x = columns.col(j);
            for (Eigen::Index i = 1; i < n; ++i)
                x[i] -= lower[i - 1] * x[i - 1];
            for (Eigen::Index i = 0; i < n; ++i)
                x[i] /= pivots[i];
            for (Eigen::Index i = n - 2; i >= 0; --i)
                x[i] -= lower[i] * x[i + 1];
        }
    }
};

/// The factors of T - shift I; none when it is not positive definite.
std::optional<TridiagonalFactors> factor(const Eigen::VectorXf& diag, const Eigen::VectorXf& subdiag, float shift)
{
    const Eigen::Index n = diag.size();
    TridiagonalFactors factors{Eigen::VectorXf(n), Eigen::VectorXf(std::max<Eigen::Index>(0, n - 1))};
    float pivot = diag[0] - shift;
    for (Eigen::Index i = 0; i < n; ++i) {
        if (!(pivot > 0.0f) || !std::isfinite(pivot))
            return std::nullopt;
        factors.pivots[i] = pivot;
        if (i + 1 < n) {
            const float l = subdiag[i] / pivot;
            factors.lower[i] = l;
            pivot = diag[i + 1] - shift - l * subdiag[i];
        }
    }
    return factors;
}

/// T times each column.
MatrixF multiply(const Eigen::VectorXf& diag, const Eigen::VectorXf& subdiag, const MatrixF& columns)
{
    const Eigen::Index n = diag.size();
    MatrixF product(n, columns.cols());
    for (Eigen::Index j = 0; j < columns.cols(); ++j)
        for (Eigen::Index i = 0; i < n; ++i) {
            float sum = diag[i] * columns(i, j);
            if (i > 0)
                sum += subdiag[i - 1] * columns(i - 1, j);
            if (i + 1 < n)
                sum += subdiag[i] * columns(i + 1, j);
            product(i, j) = sum;
        }
    return product;
}

/// An orthonormal basis of the columns' span.
MatrixF orthonormal(const MatrixF& columns)
{
    const Eigen::HouseholderQR<MatrixF> qr(columns);
    return qr.householderQ() * MatrixF::Identity(columns.rows(), columns.cols());
}

/// A start that is the same at every run and leans to no eigenvector.
MatrixF startingBlock(Eigen::Index rows, Eigen::Index columns)
{
    MatrixF block(rows, columns);
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    for (Eigen::Index j = 0; j < columns; ++j)
        for (Eigen::Index i = 0; i < rows; ++i) {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            block(i, j) = float(std::int32_t(state >> 32)) / 2147483648.0f;
        }
    return block;
}

std::pair<Eigen::VectorXf, MatrixF> wholeSolution(const MatrixF& symmetric, Eigen::Index k)
{
    const Eigen::SelfAdjointEigenSolver<MatrixF> solver(symmetric);
    return {solver.eigenvalues().head(k), solver.eigenvectors().leftCols(k)};
}

} // namespace

std::pair<Eigen::VectorXf, MatrixF> smallestEigenpairs(const MatrixF& symmetric, int count)
{
    const Eigen::Index n = symmetric.rows();
    const Eigen::Index k = std::clamp<Eigen::Index>(count, 0, n);
    if (n == 0 || k == 0)
        return {Eigen::VectorXf(), MatrixF(n, 0)};
    // A block of more than the wanted pairs: the iteration converges with the
    // gap after the block, not the one right after the wanted pairs.
    const Eigen::Index block = std::min(n, k + std::max<Eigen::Index>(k, 8));
    if (block * kWholeFromShare >= n)
        return wholeSolution(symmetric, k);

    // Reduced at unit size: the iteration's tests for a negligible
    // off-diagonal are made for that.
    const float scale = symmetric.cwiseAbs().maxCoeff();
    if (!(scale > 0.0f) || !std::isfinite(scale))
        return wholeSolution(symmetric, k);
    const Eigen::Tridiagonalization<MatrixF> reduction(symmetric / scale);
    const Eigen::VectorXf diag = reduction.diagonal();
    const Eigen::VectorXf subdiag = reduction.subDiagonal();
    Eigen::SelfAdjointEigenSolver<MatrixF> values;
    values.computeFromTridiagonal(diag, subdiag, Eigen::EigenvaluesOnly);
    if (values.info() != Eigen::Success)
        return wholeSolution(symmetric, k);
    const Eigen::VectorXf& all = values.eigenvalues();
    const float largest = std::max(std::abs(all[0]), std::abs(all[n - 1]));
    if (!(largest > 0.0f))
        return wholeSolution(symmetric, k);

    // Inverse iteration on a block, shifted just below the smallest
    // eigenvalue: the wanted pairs grow fastest, by the ratio of their
    // distance to the shift to that of the eigenvalues past the block.
    const float spread = std::max(all[block] - all[0], largest * 1e-3f);
    float below = std::max(spread * 1e-3f, largest * 64.0f * std::numeric_limits<float>::epsilon());
    std::optional<TridiagonalFactors> factors;
    for (int attempt = 0; attempt < 8 && !factors; ++attempt, below *= 8.0f)
        factors = factor(diag, subdiag, all[0] - below);
    if (!factors)
        return wholeSolution(symmetric, k);

    MatrixF basis = orthonormal(startingBlock(n, block));
    for (int iteration = 0; iteration < kMostIterations; ++iteration) {
        factors->solve(basis);
        basis = orthonormal(basis);
        // The best pairs the block holds, and how far each is from a true one.
        const MatrixF applied = multiply(diag, subdiag, basis);
        const MatrixF projected = basis.transpose() * applied;
        const Eigen::SelfAdjointEigenSolver<MatrixF> ritz(projected);
        const MatrixF vectors = basis * ritz.eigenvectors().leftCols(k);
        const MatrixF residual = applied * ritz.eigenvectors().leftCols(k) -
                                 vectors * ritz.eigenvalues().head(k).asDiagonal();
        if (residual.colwise().norm().maxCoeff() <= kResidual * largest)
            return {ritz.eigenvalues().head(k) * scale, reduction.matrixQ() * vectors};
    }
    return wholeSolution(symmetric, k);
}

} // namespace diarize
