#include "TridiagonalForm.h"

#include "FloatLanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

// Built with -ffp-contract=off (see CMakeLists.txt): a multiply and the add
// after it stay two roundings in both clones, so the wide clone gives the
// same figures as the plain one, lane for lane.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define DIARIZE_REDUCTION_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define DIARIZE_REDUCTION_CLONES
#endif

namespace diarize {

namespace {

[[gnu::always_inline]] inline float updated(float a, float ui, float wi, float uj, float wj)
{
    return a - (ui * wj + wi * uj);
}

/// One column's part below the diagonal, `count` rows from `a`: takes the
/// pending reflection's rank-2 update (u, w with their values uj, wj at the
/// column), adds each updated entry times vj to p and returns the updated
/// entries' sum against v. Each entry is rounded the same way in the lanes
/// and in the scalar rest.
[[gnu::always_inline]] inline float updateAndMultiply(float* a, const float* u, const float* w, float uj, float wj,
                                                      const float* v, float vj, float* p, Eigen::Index count)
{
    const Lane uj8 = Lane{} + uj, wj8 = Lane{} + wj, vj8 = Lane{} + vj;
    Lane dot0 = {}, dot1 = {};
    Eigen::Index i = 0;
    for (; i + 2 * kLane <= count; i += 2 * kLane) {
        const Lane a0 = load(a + i) - (load(u + i) * wj8 + load(w + i) * uj8);
        const Lane a1 = load(a + i + kLane) - (load(u + i + kLane) * wj8 + load(w + i + kLane) * uj8);
        store(a + i, a0);
        store(a + i + kLane, a1);
        dot0 += a0 * load(v + i);
        dot1 += a1 * load(v + i + kLane);
        store(p + i, load(p + i) + a0 * vj8);
        store(p + i + kLane, load(p + i + kLane) + a1 * vj8);
    }
    for (; i + kLane <= count; i += kLane) {
        const Lane a0 = load(a + i) - (load(u + i) * wj8 + load(w + i) * uj8);
        store(a + i, a0);
        dot0 += a0 * load(v + i);
        store(p + i, load(p + i) + a0 * vj8);
    }
    float rest = 0.0f;
    for (; i < count; ++i) {
        const float ai = updated(a[i], u[i], w[i], uj, wj);
        a[i] = ai;
        rest += ai * v[i];
        p[i] += ai * vj;
    }
    const Lane dot = dot0 + dot1;
    float sum = 0.0f;
    for (Eigen::Index l = 0; l < kLane; ++l)
        sum += dot[l];
    return sum + rest;
}

/// Reduces the n x n column-major lower triangle at `a` in place. Step k
/// reflects rows and columns k+1 .. n-1 so that column k's entries below
/// the subdiagonal vanish; its update of the remaining triangle is held
/// back as (u, w) and taken by the next step's pass.
DIARIZE_REDUCTION_CLONES void reduce(float* a, Eigen::Index n, float* diagonal, float* subdiagonal)
{
    const auto at = [&](Eigen::Index i, Eigen::Index j) -> float& { return a[j * n + i]; };
    // Indexed by row; the pending update (u, w) starts at all zeros, which
    // leaves every entry as it is.
    std::vector<float> u(static_cast<std::size_t>(n), 0.0f), w(u), v(u), p(u);
    for (Eigen::Index k = 0; k + 2 < n; ++k) {
        for (Eigen::Index i = k; i < n; ++i)
            at(i, k) = updated(at(i, k), u[i], w[i], u[k], w[k]);
        diagonal[k] = at(k, k);

        // The reflection I - tau v v^T (v[k+1] = 1) takes column k's part
        // x = a(k+1.., k) to (beta, 0, ..., 0).
        const float x0 = at(k + 1, k);
        float tail = 0.0f;
        for (Eigen::Index i = k + 2; i < n; ++i)
            tail += at(i, k) * at(i, k);
        float tau = 0.0f;
        if (tail == 0.0f) { // nothing to take away: no reflection
            subdiagonal[k] = x0;
            for (Eigen::Index i = k + 1; i < n; ++i)
                v[i] = 0.0f;
        } else {
            const float norm = std::sqrt(x0 * x0 + tail);
            const float beta = x0 >= 0.0f ? -norm : norm;
            tau = (beta - x0) / beta;
            const float scale = 1.0f / (x0 - beta);
            subdiagonal[k] = beta;
            v[k + 1] = 1.0f;
            for (Eigen::Index i = k + 2; i < n; ++i)
                v[i] = at(i, k) * scale;
        }

        // One pass: the held-back update of the remaining triangle, and
        // p = A v with A the triangle after that update.
        for (Eigen::Index i = k + 1; i < n; ++i)
            p[i] = 0.0f;
        for (Eigen::Index j = k + 1; j < n; ++j) {
            float* column = a + j * n;
            const float diagonalEntry = updated(column[j], u[j], w[j], u[j], w[j]);
            column[j] = diagonalEntry;
            const float below = updateAndMultiply(column + j + 1, u.data() + j + 1, w.data() + j + 1, u[j], w[j],
                                                  v.data() + j + 1, v[j], p.data() + j + 1, n - j - 1);
            p[j] += diagonalEntry * v[j] + below;
        }

        // A' = A - v w^T - w v^T with w = tau p - (tau / 2) (tau p . v) v.
        float pv = 0.0f;
        for (Eigen::Index i = k + 1; i < n; ++i) {
            p[i] *= tau;
            pv += p[i] * v[i];
        }
        const float half = 0.5f * tau * pv;
        for (Eigen::Index i = k + 1; i < n; ++i)
            w[i] = p[i] - half * v[i];
        u.swap(v);
    }
    // The last 2 x 2 block takes the last held-back update.
    const Eigen::Index last = n - 1;
    if (n >= 2) {
        for (Eigen::Index j = last - 1; j <= last; ++j)
            for (Eigen::Index i = j; i <= last; ++i)
                at(i, j) = updated(at(i, j), u[i], w[i], u[j], w[j]);
        diagonal[last - 1] = at(last - 1, last - 1);
        subdiagonal[last - 1] = at(last, last - 1);
    }
    diagonal[last] = at(last, last);
}

} // namespace

Eigen::VectorXf TridiagonalForm::eigenvalues(Eigen::Index first, Eigen::Index count) const
{
    const Eigen::Index n = diagonal.size();
    first = std::clamp<Eigen::Index>(first, 0, n);
    count = std::clamp<Eigen::Index>(count, 0, n - first);
    Eigen::VectorXf values(count);
    if (count == 0)
        return values;
    // Every eigenvalue lies in the union of the Gershgorin intervals.
    double low = 0.0, high = 0.0, largestSquare = 0.0;
    for (Eigen::Index i = 0; i < n; ++i) {
        const double left = i > 0 ? std::abs(double(subdiagonal[i - 1])) : 0.0;
        const double right = i + 1 < n ? std::abs(double(subdiagonal[i])) : 0.0;
        low = i == 0 ? diagonal[i] - left - right : std::min(low, diagonal[i] - left - right);
        high = i == 0 ? diagonal[i] + left + right : std::max(high, diagonal[i] + left + right);
        largestSquare = std::max(largestSquare, right * right);
    }
    const double size = std::max({std::abs(low), std::abs(high), 1e-30});
    const double tolerance = 1e-9 * size;
    // A pivot this close to zero counts as a small negative one.
    const double smallestPivot = std::numeric_limits<double>::min() * std::max(1.0, largestSquare);

    // All the wanted positions halve their intervals together: their
    // recurrences are independent, so the divisions overlap.
    std::vector<double> lows(static_cast<std::size_t>(count), low), highs(lows.size(), high), pivots(lows.size());
    std::vector<Eigen::Index> below(lows.size());
    while (true) {
        bool open = false;
        for (std::size_t m = 0; m < lows.size(); ++m)
            open = open || highs[m] - lows[m] > tolerance;
        if (!open)
            break;
        std::fill(below.begin(), below.end(), 0);
        for (Eigen::Index i = 0; i < n; ++i) {
            const double square = i > 0 ? double(subdiagonal[i - 1]) * double(subdiagonal[i - 1]) : 0.0;
            for (std::size_t m = 0; m < lows.size(); ++m) {
                const double shift = 0.5 * (lows[m] + highs[m]);
                double pivot = (double(diagonal[i]) - shift) - (i > 0 ? square / pivots[m] : 0.0);
                if (std::abs(pivot) < smallestPivot)
                    pivot = -smallestPivot;
                pivots[m] = pivot;
                below[m] += pivot < 0.0;
            }
        }
        for (std::size_t m = 0; m < lows.size(); ++m) {
            const double middle = 0.5 * (lows[m] + highs[m]);
            if (below[m] > first + static_cast<Eigen::Index>(m))
                highs[m] = middle;
            else
                lows[m] = middle;
        }
    }
    for (std::size_t m = 0; m < lows.size(); ++m)
        values[static_cast<Eigen::Index>(m)] = static_cast<float>(0.5 * (lows[m] + highs[m]));
    return values;
}

TridiagonalForm tridiagonalForm(const MatrixF& symmetric)
{
    const Eigen::Index n = symmetric.rows();
    TridiagonalForm form{Eigen::VectorXf(n), Eigen::VectorXf(n > 0 ? n - 1 : 0)};
    if (n == 0)
        return form;
    MatrixF work = symmetric;
    reduce(work.data(), n, form.diagonal.data(), form.subdiagonal.data());
    return form;
}

} // namespace diarize
