/*
 * Turns one embedding per row into one speaker label per row. Small inputs first get a speaker
 * count from trials in which synthetic anchor speakers are stacked above the real rows. The cosine
 * affinity then goes to an NMESC estimator, which supplies a second count and, for larger inputs,
 * the p used to build the graph. The anchored count wins when there is one, and the spectral
 * clusterer splits the graph into that many groups. Random draws are seeded by trial number, so
 * the anchors repeat from run to run.
 */
#include "SpeakerClustering.h"

#include "AffinityGraph.h"
#include "NMESC.h"
#include "RandomDraws.h"
#include "SpectralClusterer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <thread>

namespace diarize {

namespace {

// Compares exactly, with no tolerance; a NaN differs even from itself, so rows holding one do not
// count as equal.
bool allRowsEqual(const MatrixF& embeddings)
{
    for (Eigen::Index i = 1; i < embeddings.rows(); ++i)
        if (embeddings.row(i) != embeddings.row(0))
            return false;
    return true;
}

std::vector<int32_t> oneSpeaker(Eigen::Index n)
{
    std::fputs("WARNING: Only one speaker detected. Clustering not necessary, skipping.\n", stdout);
    std::fflush(stdout);
    return std::vector<int32_t>(static_cast<std::size_t>(n), 0);
}

} // namespace

// Divides by n - 1, so a column of 1 and 3 with mean 2 gives sqrt(2). A single row gives 0 instead
// of dividing by zero.
Eigen::RowVectorXf columnStdDev(const MatrixF& embeddings, const Eigen::RowVectorXf& means)
{
    const Eigen::Index n = embeddings.rows();
    Eigen::RowVectorXf result(embeddings.cols());
    for (Eigen::Index j = 0; j < embeddings.cols(); ++j) {
        float sum = 0.0f;
        for (Eigen::Index i = 0; i < n; ++i) {
            const float diff = embeddings(i, j) - means[j];
            sum += diff * diff;
        }
        result[j] = n > 1 ? std::sqrt(sum / static_cast<float>(n - 1)) : 0.0f;
    }
    return result;
}

MatrixF makeAnchoredEmbeddings(const MatrixF& embeddings, int samplesPerAnchor, int anchorSpeakers, uint32_t seed,
                               float spread)
{
    const Eigen::Index n = embeddings.rows(), d = embeddings.cols();
    if (n == 0 || d == 0)
        return embeddings;
    const Eigen::RowVectorXf means = embeddings.colwise().sum() / static_cast<float>(n);
    const Eigen::RowVectorXf deviations = columnStdDev(embeddings, means);
    // All draws come from this one sequence: reordering the loops below changes the anchors a seed
    // produces.
    NormalSource normal(seed);
    auto deviate = [&] { return static_cast<float>(normal.next() * 1.0 + 0.0); };

    const Eigen::Index perAnchor = samplesPerAnchor;
    MatrixF result(anchorSpeakers * perAnchor + n, d);
    for (int s = 0; s < anchorSpeakers; ++s) {
        MatrixF base(perAnchor, d), noise(d, perAnchor);
        for (Eigen::Index j = 0; j < d; ++j) // column by column
            for (Eigen::Index r = 0; r < perAnchor; ++r)
                base(r, j) = deviate();
        for (Eigen::Index r = 0; r < perAnchor; ++r)
            for (Eigen::Index k = 0; k < d; ++k)
                noise(k, r) = deviate();
        for (Eigen::Index r = 0; r < perAnchor; ++r) {
            // Dividing by the sample's largest draw bounds each offset by spread times the
            // column's deviation. With draws (0.5, -2), deviations (1, 0.1) and spread 50, q is 2
            // and the offsets are 12.5 and -5.
            const float q = noise.col(r).cwiseAbs().maxCoeff();
            for (Eigen::Index k = 0; k < d; ++k) {
                float x = deviations[k] * noise(k, r);
                x = x / q;
                result(s * perAnchor + r, k) = x * spread + base(r, k);
            }
        }
    }
    result.bottomRows(n) = embeddings;
    return result;
}

int32_t SpeakerClustering::countSpeakersWithAnchors(const MatrixF& embeddings, int trials, int anchorSpeakers,
                                                    int samplesPerAnchor, float spread)
{
    if (embeddings.rows() == 0 || embeddings.cols() == 0)
        return 1;
    MatrixI counts(trials, 1);
    for (int t = 0; t < trials; ++t) {
        const MatrixF enlarged =
            makeAnchoredEmbeddings(embeddings, samplesPerAnchor, anchorSpeakers, static_cast<uint32_t>(t), spread);
        // The arguments follow the same order as in clusterEmbeddings: a ratio limit of 0.15, a
        // sparse search with 10 steps, and neither majority vote nor parallel work.
        NMESC estimator(cosineAffinityMatrix(enlarged), static_cast<int>(embeddings.rows()), 0.15f, true, 10, -1, true,
                        -1.0f, false, false, 0);
        counts(t, 0) = estimator.estimate().first;
    }
    const int32_t mode = trials > 0 ? modeAlongAxis(counts, -1).first(0, 0) : 0;
    // With 3 anchor speakers, a mode of 5 leaves 2 speakers; 4 or less gives 1, which also covers
    // zero trials.
    return mode - anchorSpeakers >= 2 ? mode - anchorSpeakers : 1;
}

std::vector<int32_t> SpeakerClustering::clusterEmbeddings(const MatrixF& embeddings, int32_t maxSpeakers,
                                                          int32_t pSearchCount, int32_t enhancedCountThreshold,
                                                          float maxPRatio, float fixedPRatio, bool useSubsampling,
                                                          int32_t firstSeed, bool lowerLargeCounts) const
{
    const Eigen::Index n = embeddings.rows();
    if (n <= 1)
        return {};
    // Identical embeddings are one speaker; the affinity scaling would
    // otherwise stretch rounding noise into structure.
    if (allRowsEqual(embeddings))
        return oneSpeaker(n);

    // Stays -1 when the input is too large for the anchored count, and the estimator's own count
    // is used.
    int32_t anchored = -1;
    if (n <= std::max(minSamplesForNmesc, enhancedCountThreshold))
        anchored = countSpeakersWithAnchors(embeddings, 5, 3, 10, 50.0f);

    const MatrixF affinity = cosineAffinityMatrix(embeddings);
    // hardware_concurrency() may return 0 when it cannot tell; the lower bound of 2 covers that.
    const int threads =
        threadCount > 0 ? threadCount : std::max(2, static_cast<int>(std::thread::hardware_concurrency() / 2));
    NMESC estimator(affinity, maxSpeakers, maxPRatio, sparsePSearch, pSearchCount, subsampleSize, useSubsampling,
                    fixedPRatio, majorityVote, parallel, threads);
    int32_t estimated;
    MatrixF graph;
    // Above the minimum, the graph is built with the estimated p; an estimator that worked on a
    // subsample has too few rows, so the graph is then rebuilt from the full affinity. At or below
    // the minimum, the ratio is fixed and the unpruned affinity serves as the graph.
    if (affinity.rows() > minSamplesForNmesc) {
        const auto [count, p] = estimator.estimate();
        estimated = count;
        // Not subsampled: the estimator's ranking of the same rows serves.
        graph = estimator.affinity().rows() == affinity.rows() ? estimator.graphFor(p) : affinityGraph(affinity, p);
    } else {
        estimator.setFixedPRatio(maxPRatio);
        estimated = estimator.estimate().first;
        graph = affinity;
    }

    int32_t k = anchored > 0 ? anchored : estimated;
    // Lowers 3 to 2 and 4 to 3 but leaves 2 alone, so this step cannot itself produce a single
    // speaker.
    if (lowerLargeCounts && k >= 3)
        k -= 1;
    if (k == 1)
        return oneSpeaker(n);
    if (graph.rows() != graph.cols())
        throw std::invalid_argument("The affinity matrix is not a square matrix.");
    return SpectralClusterer(k, firstSeed, 1).cluster(graph);
}

} // namespace diarize
