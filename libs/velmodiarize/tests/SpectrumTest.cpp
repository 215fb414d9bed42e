// The shortcuts of the NME-SC path against the plain forms they replace: the
// neighbour graphs from one ranking, the smallest eigenpairs without the whole
// basis, the ends of the spectrum from our own tridiagonal reduction, and the
// estimator's pinned answer on one recording's worth of synthetic speakers.
#include "AffinityGraph.h"
#include "NMESC.h"
#include "SmallestEigenpairs.h"

#include <Eigen/Eigenvalues>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

using namespace diarize;

namespace {

// Cosine affinity of `perSpeaker` embeddings around each of `count` centres.
MatrixF speakerAffinity(int count, int perSpeaker, float spread, uint32_t seed)
{
    std::mt19937 generator(seed);
    std::normal_distribution<float> normal;
    MatrixF centres(count, 64);
    for (Eigen::Index i = 0; i < centres.size(); ++i)
        centres.data()[i] = normal(generator);
    MatrixF embeddings(count * perSpeaker, 64);
    for (Eigen::Index i = 0; i < embeddings.rows(); ++i)
        for (Eigen::Index j = 0; j < 64; ++j)
            embeddings(i, j) = centres(i % count, j) + spread * normal(generator);
    return cosineAffinityMatrix(embeddings);
}

} // namespace

TEST(SpectrumTest, RankedGraphsAreTheGraphsOfEachP)
{
    // Ties (rounded values), a not-a-number and a wide matrix's extra columns.
    MatrixF affinity = speakerAffinity(3, 20, 0.8f, 1);
    affinity = (affinity * 8.0f).array().round() / 8.0f;
    affinity(5, 7) = std::numeric_limits<float>::quiet_NaN();
    const NeighbourRanking ranking(affinity, 25);
    EXPECT_EQ(ranking.depth(), 25);
    for (int p : {1, 2, 7, 24, 25}) {
        SCOPED_TRACE(p);
        EXPECT_EQ(ranking.graph(p), affinityGraph(affinity, p));
    }
    EXPECT_THROW(ranking.graph(26), std::invalid_argument);
    EXPECT_THROW(ranking.graph(0), std::invalid_argument);

    MatrixF wide(4, 6);
    wide << 0.1f, 0.9f, 0.3f, 0.3f, 1.0f, 1.0f, //
        0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f,     //
        0.9f, 0.2f, 0.8f, 0.1f, 0.0f, 0.0f,     //
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.7f;
    const NeighbourRanking wideRanking(wide, 6);
    for (int p = 1; p <= 6; ++p)
        EXPECT_EQ(wideRanking.graph(p), affinityGraph(wide, p)) << p;
}

TEST(SpectrumTest, SmallestEigenpairsSpanTheFullSolversSpace)
{
    struct Case {
        const char* name;
        MatrixF matrix;
        int count;
    };
    std::mt19937 generator(7);
    std::normal_distribution<float> normal;
    MatrixF random(160, 160);
    for (Eigen::Index i = 0; i < random.size(); ++i)
        random.data()[i] = normal(generator);
    random = (random + random.transpose()).eval();
    // Separate groups: a repeated zero eigenvalue, whose vectors any basis
    // of its space may give.
    const auto groups = [](int count, int size) {
        MatrixF separate = MatrixF::Zero(count * size, count * size);
        for (int g = 0; g < count; ++g)
            separate.block(g * size, g * size, size, size).setOnes();
        return laplacian(separate);
    };
    const std::vector<Case> cases{
        {"random, both signs", random, 6},
        {"speakers", laplacian(affinityGraph(speakerAffinity(4, 40, 0.6f, 2), 20)), 4},
        {"speakers, more pairs than speakers", laplacian(affinityGraph(speakerAffinity(5, 60, 0.7f, 4), 30)), 7},
        {"separate groups, as many pairs", groups(4, 40), 4},
        {"separate groups and one more", groups(3, 60), 4},
        {"small, solved whole", groups(3, 10), 4},
        {"all of it", groups(3, 10), 30},
        {"more than there are", groups(3, 10), 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Eigen::SelfAdjointEigenSolver<MatrixF> full(c.matrix);
        const auto [values, vectors] = smallestEigenpairs(c.matrix, c.count);
        const Eigen::Index n = c.matrix.rows();
        const Eigen::Index k = std::min<Eigen::Index>(c.count, n);
        ASSERT_EQ(values.size(), k);
        ASSERT_EQ(vectors.rows(), n);
        ASSERT_EQ(vectors.cols(), k);
        const float largest = full.eigenvalues().cwiseAbs().maxCoeff();
        EXPECT_LT((values - full.eigenvalues().head(k)).cwiseAbs().maxCoeff(), 1e-4f * largest);
        EXPECT_LT((vectors.transpose() * vectors - MatrixF::Identity(k, k)).cwiseAbs().maxCoeff(), 1e-4f)
            << "orthonormal";
        const MatrixF residual = c.matrix * vectors - vectors * values.asDiagonal();
        EXPECT_LT(residual.colwise().norm().maxCoeff(), 1e-3f * largest) << "eigenpairs";
        // The space of the wanted pairs, where a gap sets it apart.
        if (k < n && full.eigenvalues()[k] - full.eigenvalues()[k - 1] > 1e-2f * largest) {
            const MatrixF expected = full.eigenvectors().leftCols(k);
            EXPECT_LT((vectors * vectors.transpose() - expected * expected.transpose()).cwiseAbs().maxCoeff(), 1e-3f)
                << "the same space";
        }
    }
    EXPECT_EQ(smallestEigenpairs(MatrixF::Constant(1, 1, 3.0f), 2).first, Eigen::VectorXf::Constant(1, 3.0f));
    EXPECT_EQ(smallestEigenpairs(MatrixF::Identity(3, 3), 0).second.cols(), 0);
    EXPECT_EQ(smallestEigenpairs(MatrixF::Zero(200, 200), 3).second.cols(), 3) << "nothing but zeros";
}

TEST(SpectrumTest, SpectrumEndsAreTheFullSolvers)
{
    struct Case {
        const char* name;
        MatrixF matrix;
    };
    std::mt19937 generator(11);
    std::normal_distribution<float> normal;
    const auto random = [&](Eigen::Index n, float scale) {
        MatrixF m(n, n);
        for (Eigen::Index i = 0; i < m.size(); ++i)
            m.data()[i] = scale * normal(generator);
        return MatrixF((m + m.transpose()) * 0.5f);
    };
    // Separate groups joined by nothing: a repeated zero eigenvalue, and
    // columns that need no reflection.
    MatrixF separate = MatrixF::Zero(90, 90);
    for (int g = 0; g < 3; ++g)
        separate.block(g * 30, g * 30, 30, 30).setOnes();
    // Blocks whose rows interleave, of both signs and unequal sizes.
    MatrixF interleaved = random(70, 1.0f);
    for (Eigen::Index i = 0; i < 70; ++i)
        for (Eigen::Index j = 0; j < 70; ++j)
            if (std::min<Eigen::Index>(i % 4, 2) != std::min<Eigen::Index>(j % 4, 2))
                interleaved(i, j) = 0.0f;
    MatrixF diagonal = MatrixF::Zero(20, 20);
    diagonal.diagonal() = Eigen::VectorXf::LinSpaced(20, -3.0f, 5.0f);
    // Both are float reductions, each off by up to about n epsilons.
    // Sizes on both sides of the reduction's vector lanes (8 and 16 rows).
    const std::vector<Case> cases{
        {"one by one", MatrixF::Constant(1, 1, -2.5f)},
        {"two by two", random(2, 1.0f)},
        {"three by three", random(3, 1.0f)},
        {"eight", random(8, 1.0f)},
        {"nine", random(9, 1.0f)},
        {"seventeen", random(17, 1.0f)},
        {"both signs", random(200, 1.0f)},
        {"large entries", random(60, 1e6f)},
        {"small entries", random(60, 1e-6f)},
        {"already diagonal", diagonal},
        {"separate groups", laplacian(separate)},
        {"interleaved blocks", interleaved},
        {"speakers, few neighbours", laplacian(affinityGraph(speakerAffinity(5, 60, 0.7f, 4), 3))},
        {"speakers, many neighbours", laplacian(affinityGraph(speakerAffinity(4, 90, 0.6f, 5), 80))},
        {"no edges", MatrixF::Zero(40, 40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Eigen::SelfAdjointEigenSolver<MatrixF> full(c.matrix, Eigen::EigenvaluesOnly);
        const Eigen::VectorXf& expected = full.eigenvalues();
        const float largest = expected.cwiseAbs().maxCoeff();
        const Eigen::Index n = c.matrix.rows();
        for (Eigen::Index count : {Eigen::Index(1), Eigen::Index(9), n}) {
            SCOPED_TRACE(count);
            const SpectrumEnds ends = symmetricSpectrumEnds(c.matrix, count);
            ASSERT_EQ(ends.smallest.size(), std::min(count, n));
            EXPECT_LE((ends.smallest - expected.head(ends.smallest.size())).cwiseAbs().maxCoeff(), 1e-4f * largest);
            EXPECT_TRUE(std::is_sorted(ends.smallest.begin(), ends.smallest.end()));
            EXPECT_LE(std::abs(ends.largest - expected[n - 1]), 1e-4f * largest);
        }
    }
    EXPECT_EQ(symmetricSpectrumEnds(MatrixF(0, 0), 3).smallest.size(), 0);
    EXPECT_EQ(symmetricSpectrumEnds(MatrixF::Zero(40, 40), 9).smallest, Eigen::VectorXf::Zero(9)) << "no noise";
    EXPECT_EQ(symmetricSpectrumEnds(MatrixF::Zero(40, 40), 9).largest, 0.0f);
}

TEST(SpectrumTest, EstimatorPicksTheSamePAndCount)
{
    // Pinned from the plain graphs and the full solver: a shortcut that picks
    // another p or speaker count shows here.
    struct Case {
        int speakers, perSpeaker;
        float spread;
        int32_t count, p;
    };
    for (const Case& c :
         {Case{5, 100, 0.5f, 5, 107}, Case{3, 100, 0.9f, 3, 75}, Case{2, 150, 1.2f, 2, 18}, Case{6, 90, 0.7f, 6, 98}}) {
        SCOPED_TRACE(c.speakers);
        NMESC estimator(speakerAffinity(c.speakers, c.perSpeaker, c.spread, 3), 8, 0.25f, true, 30, 512, true, -1.0f,
                        true, true, 2);
        const auto [count, p] = estimator.estimate();
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(p, c.p);
    }
}
