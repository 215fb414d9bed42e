/*
 * Groups the rows of an affinity matrix by clustering them in the space of its Laplacian's
 * smallest eigenvectors. The embedding is computed once and shared by all trials; each trial runs
 * k-means on it, and one trial's labels are returned whole. K-means takes its starting centres
 * from a k-means++ seeding that weighs several candidates for each further centre. The generators
 * are local and built from given seeds, so nothing random is carried from one call to the next.
 */
#include "SpectralClusterer.h"

#include "AffinityGraph.h"
#include "RandomDraws.h"
#include "SmallestEigenpairs.h"

#include <algorithm>
#include <stdexcept>

namespace diarize {

// Throws unless the matrix is square with at least as many rows as clusters; spectralEmbedding
// relies on that to find k eigenvectors. Fewer than one trial gives an empty result.
std::vector<int32_t> SpectralClusterer::cluster(const MatrixF& affinity) const
{
    if (m_clusterCount < 1 || affinity.rows() < m_clusterCount)
        throw std::invalid_argument("Invalid number of clusters");
    if (affinity.rows() != affinity.cols())
        throw std::invalid_argument("Affinity matrix must be square");
    const MatrixF embedding = spectralEmbedding(affinity, m_clusterCount);
    const Eigen::Index n = affinity.rows();
    if (m_trialCount < 1)
        return {};
    MatrixI trials(m_trialCount, n);
    for (int32_t t = 0; t < m_trialCount; ++t) {
        const std::vector<int32_t> labels =
            kMeans(embedding, m_clusterCount, static_cast<float>(m_firstSeed + t), 15, 0);
        for (Eigen::Index i = 0; i < n; ++i)
            trials(t, i) = labels[static_cast<std::size_t>(i)];
    }
    // The trial whose row most columns point at as the last holder of their
    // most agreed label.
    const MatrixI positions = modeAlongAxis(trials, 0).second;
    // The positions form a single row, so they are turned into a column to take the mode down axis
    // 0. With one trial the chosen row can only be 0.
    const MatrixI positionColumn = positions.transpose();
    const int32_t chosen = modeAlongAxis(positionColumn, 0).first(0, 0);
    std::vector<int32_t> result(static_cast<std::size_t>(n));
    for (Eigen::Index i = 0; i < n; ++i)
        result[static_cast<std::size_t>(i)] = trials(chosen, i);
    return result;
}

// Reverses the column order and flips the signs: for k = 3 the columns are eigenvectors 2, 1 and
// 0, negated. Neither step alters distances between rows, beyond rounding. Needs k no larger than
// the row count.
MatrixF spectralEmbedding(const MatrixF& affinity, int32_t k)
{
    // Only the k smallest eigenvectors are read: not the whole basis.
    const MatrixF vectors = smallestEigenpairs(laplacian(affinity), k).second;
    MatrixF embedding(affinity.rows(), k);
    for (int32_t j = 0; j < k; ++j)
        embedding.col(j) = -vectors.col(k - 1 - j);
    return embedding;
}

// Needs at least one row and k of at least 1. The first centre is a uniform draw; later ones
// favour rows far from the centres so far. The same seed gives the same centres only while the
// order of draws is kept.
KMeansSeeds kMeansPlusPlus(const MatrixF& points, int32_t k, uint32_t seed, int32_t candidateCount)
{
    const Eigen::Index n = points.rows();
    std::mt19937 generator(seed);
    KMeansSeeds seeds{MatrixF::Zero(k, points.cols()), std::vector<int32_t>(static_cast<std::size_t>(k), -1)};
    const auto first = static_cast<Eigen::Index>(uniformIndex(generator, static_cast<uint32_t>(n)));
    seeds.centers.row(0) = points.row(first);
    seeds.indices[0] = static_cast<int32_t>(first);
    // Holds each row's squared distance to its nearest chosen centre; `potential` is the sum of
    // these.
    Eigen::VectorXf closest = (points.rowwise() - points.row(first)).rowwise().squaredNorm();
    float potential = closest.sum();

    Eigen::VectorXf cumulative(n), near(n), bestNear(n);
    for (int32_t c = 1; c < k; ++c) {
        std::vector<float> draws(static_cast<std::size_t>(candidateCount));
        for (float& draw : draws)
            draw = static_cast<float>(canonical(generator) * static_cast<double>(potential));
        // Squared distances are not negative, so the sums never fall and can be binary searched.
        // Distances 0, 1, 3 give sums 0, 1, 4: a draw of 0.5 picks row 1 and 2.5 picks row 2. Once
        // every row coincides with a centre, all draws are 0 and row 0 is picked again, so centres
        // can repeat.
        float running = 0.0f;
        for (Eigen::Index i = 0; i < n; ++i) {
            running += closest[i];
            cumulative[i] = running;
        }
        float bestPotential = 0.0f;
        Eigen::Index bestCandidate = -1;
        for (float draw : draws) {
            // A draw past the last sum (rounding only) takes the last row.
            const float* begin = cumulative.data();
            const float* end = begin + n;
            const Eigen::Index candidate = std::min<Eigen::Index>(std::lower_bound(begin, end, draw) - begin, n - 1);
            near = closest.cwiseMin((points.rowwise() - points.row(candidate)).rowwise().squaredNorm());
            const float candidatePotential = near.sum();
            // Keeps the candidate that leaves the smallest total; on a tie the earlier draw stays.
            if (bestCandidate < 0 || candidatePotential < bestPotential) {
                bestPotential = candidatePotential;
                bestCandidate = candidate;
                bestNear = near;
            }
        }
        if (bestCandidate < 0) { // no candidates asked for: keep the first row's choice
            bestCandidate = first;
            bestNear = closest;
            bestPotential = potential;
        }
        potential = bestPotential;
        closest = bestNear;
        seeds.centers.row(c) = points.row(bestCandidate);
        seeds.indices[static_cast<std::size_t>(c)] = static_cast<int32_t>(bestCandidate);
    }
    return seeds;
}

// Alternates between assigning rows to their nearest centre and moving the centres. The labels
// returned date from before the last move, and an iteration limit below 1 leaves them all 0.
std::vector<int32_t> kMeans(const MatrixF& points, int32_t k, float stopThreshold, int32_t iterationLimit,
                            uint32_t seed)
{
    const Eigen::Index n = points.rows();
    if (k < 1 || n < k)
        throw std::invalid_argument("Invalid number of clusters");
    MatrixF centers = kMeansPlusPlus(points, k, seed, 30).centers;
    std::vector<int32_t> labels(static_cast<std::size_t>(n), 0);
    MatrixF distances(n, k);
    for (int32_t iteration = 0; iteration < iterationLimit; ++iteration) {
        for (int32_t c = 0; c < k; ++c)
            distances.col(c) = (points.rowwise() - centers.row(c)).rowwise().squaredNorm();
        if (n * k < 2)
            break;
        for (Eigen::Index i = 0; i < n; ++i) {
            Eigen::Index best = 0;
            if (k > 1)
                distances.row(i).minCoeff(&best);
            labels[static_cast<std::size_t>(i)] = static_cast<int32_t>(best);
        }
        const MatrixF previous = centers;
        for (int32_t c = 0; c < k; ++c) {
            Eigen::RowVectorXf sum = Eigen::RowVectorXf::Zero(points.cols());
            int count = 0;
            for (Eigen::Index i = 0; i < n; ++i)
                if (labels[static_cast<std::size_t>(i)] == c) {
                    sum += points.row(i);
                    ++count;
                }
            if (count > 0) {
                centers.row(c) = sum / static_cast<float>(count);
            } else {
                // An empty cluster would divide by zero, so it restarts at a random row. The
                // generator is rebuilt from the same seed, so a cluster that empties again gets
                // the same row.
                std::mt19937 generator(seed + static_cast<uint32_t>(c));
                centers.row(c) = points.row(uniformIndex(generator, static_cast<uint32_t>(n)));
            }
        }
        // This is the squared movement summed over all centres: two centres moving 0.1 each give
        // 0.02. The comparison is strict, so a threshold of 0 runs to the iteration limit.
        const float shift = (centers - previous).squaredNorm();
        if (stopThreshold > shift)
            break;
    }
    return labels;
}

} // namespace diarize
