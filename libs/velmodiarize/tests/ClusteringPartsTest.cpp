// The pieces of the NME-SC path: affinity, graph and spectrum, the estimator's
// candidate list, spectral clustering and the random draws.
#include "AffinityGraph.h"
#include "NMESC.h"
#include "RandomDraws.h"
#include "SpeakerClustering.h"
#include "SpectralClusterer.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace diarize;

namespace {

// The first row sets the width, so the list needs at least one row and the others must be just as
// long.
MatrixF matrix(std::initializer_list<std::initializer_list<float>> rows)
{
    MatrixF m(static_cast<Eigen::Index>(rows.size()), static_cast<Eigen::Index>(rows.begin()->size()));
    Eigen::Index i = 0;
    for (const auto& row : rows) {
        Eigen::Index j = 0;
        for (float v : row)
            m(i, j++) = v;
        ++i;
    }
    return m;
}

MatrixI column(std::initializer_list<int32_t> values)
{
    MatrixI m(static_cast<Eigen::Index>(values.size()), 1);
    Eigen::Index i = 0;
    for (int32_t v : values)
        m(i++, 0) = v;
    return m;
}

// Two separate fully joined groups {0, 1} and {2, 3}.
MatrixF twoPairs()
{
    return matrix({{1, 1, 0, 0}, {1, 1, 0, 0}, {0, 0, 1, 1}, {0, 0, 1, 1}});
}

// Only the size of the matrix and fixedRatio vary between the calls; the default of -1 yields a
// range of candidates, while 0.25 yields a single one.
std::vector<int32_t> estimatorCandidates(int rows, float fixedRatio = -1.0f)
{
    NMESC estimator(MatrixF::Identity(rows, rows), 8, 0.25f, true, 30, 512, false, fixedRatio, true, false, 0);
    return estimator.buildPValueList();
}

} // namespace

TEST(ClusteringPartsTest, CosineAffinity)
{
    EXPECT_EQ(cosineAffinityMatrix(matrix({{3, 4}})), matrix({{1}}));
    // Opposite directions have a cosine of -1, yet 0 is expected: stretching the range -1..1 to
    // 0..1 sends -1 to 0 and leaves the diagonal at 1.
    const MatrixF opposite = cosineAffinityMatrix(matrix({{1, 2}, {-1, -2}}));
    EXPECT_TRUE(opposite.isApprox(matrix({{1, 0}, {0, 1}})));
    const MatrixF withZero = cosineSimilarityMatrix(matrix({{0, 0}, {1, 0}}), matrix({{0, 0}, {1, 0}}), 0.00035f);
    EXPECT_EQ(withZero(0, 1), 0.0f) << "a zero row is similar to nothing";
    // The zero row still counts as fully similar to itself, which keeps the diagonal at 1.
    EXPECT_EQ(withZero(0, 0), 1.0f);
    EXPECT_TRUE(withZero.allFinite());
    EXPECT_EQ(minMaxScale(MatrixF::Constant(3, 3, 0.7f)), MatrixF::Zero(3, 3)) << "no 0 / 0";
    // Caught by hand rather than with EXPECT_THROW so the message can be compared; ADD_FAILURE()
    // covers the case that nothing is thrown.
    try {
        cosineSimilarityMatrix(MatrixF::Zero(2, 3), MatrixF::Zero(2, 4), 0.1f);
        ADD_FAILURE();
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "Number of features in both embeddings must be the same");
    }
}

TEST(ClusteringPartsTest, ModeTiesGoToTheSmallerValue)
{
    // 2 and 3 both occur twice, so 2 wins, and the position is that of its last occurrence, 3.
    // That position also shows that axis -1 runs down this single column, since a row here has
    // just one entry.
    const auto [values, positions] = modeAlongAxis(column({2, 3, 3, 2}), -1);
    EXPECT_EQ(values(0, 0), 2);
    EXPECT_EQ(positions(0, 0), 3);
    EXPECT_EQ(modeAlongAxis(column({4, 4, 5, 5, 6}), 0).first(0, 0), 4);
    MatrixI rows(2, 3);
    rows << 1, 2, 2, 7, 7, 1;
    // Axis 1 gives one result per row: {1, 2, 2} has its last 2 at index 2, and {7, 7, 1} its last
    // 7 at index 1.
    const auto [rowValues, rowPositions] = modeAlongAxis(rows, 1);
    EXPECT_EQ(rowValues(0, 0), 2);
    EXPECT_EQ(rowPositions(0, 0), 2);
    EXPECT_EQ(rowValues(1, 0), 7);
    EXPECT_EQ(rowPositions(1, 0), 1);
}

TEST(ClusteringPartsTest, GraphAndSpectrum)
{
    EXPECT_EQ(neighbourMask(matrix({{0.5f, 0.9f, 0.9f}, {0, 0, 0}, {0, 0, 0}}), 1, "binary").row(0),
              matrix({{0, 0, 1}}))
        << "equal values: the larger column wins";
    // With no neighbours asked for, the mask is empty and the unknown method name is not rejected;
    // the same kind of name with one neighbour throws below.
    EXPECT_EQ(neighbourMask(twoPairs(), 0, "anything"), MatrixF::Zero(4, 4));
    const MatrixF raw = matrix({{1, 0.2f}, {0.4f, 1}});
    // Mirrored entries are averaged, (0.2 + 0.4) / 2 = 0.3. A neighbour count of 0 keeps the
    // entries here instead of masking them away.
    EXPECT_TRUE(affinityGraph(raw, 0).isApprox(matrix({{1, 0.3f}, {0.3f, 1}})));
    // "drop" keeps the original value of the chosen neighbours, where "binary" puts 1.
    EXPECT_EQ(neighbourMask(matrix({{0.9f, 0.1f}, {0.2f, 0.8f}}), 1, "drop"), matrix({{0.9f, 0}, {0, 0.8f}}));
    try {
        neighbourMask(twoPairs(), 1, "bogus");
        ADD_FAILURE();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Unknown mask method: bogus");
    }

    const MatrixF joined = matrix({{1, 1}, {1, 1}});
    // Each row sums to 0, which is why the smallest eigenvalue is 0. The other is 2, so the
    // largest gap comes after the first eigenvalue and the count is 1.
    EXPECT_EQ(laplacian(joined), matrix({{1, -1}, {-1, 1}}));
    const SpeakerCountEstimate pair = estimateSpeakerCount(joined, 8);
    EXPECT_NEAR(pair.eigenvalues[0], 0.0f, 1e-6f);
    EXPECT_NEAR(pair.eigenvalues[1], 2.0f, 1e-6f);
    EXPECT_EQ(pair.speaker_count, 1);

    // Two separate groups give the eigenvalues 0, 0, 2, 2 and the gaps 0, 2, 0. The largest gap
    // has index 1, so the count is 2.
    const SpeakerCountEstimate pairs = estimateSpeakerCount(twoPairs(), 8);
    EXPECT_EQ(pairs.speaker_count, 2);
    EXPECT_NEAR(pairs.gaps[1], 2.0f, 1e-5f);
    // The second argument caps the count, even down to 0.
    EXPECT_EQ(estimateSpeakerCount(twoPairs(), 1).speaker_count, 1);
    EXPECT_EQ(estimateSpeakerCount(twoPairs(), 0).speaker_count, 0);
    EXPECT_EQ(reachableFrom(twoPairs(), 0), (std::vector<uint8_t>{1, 1, 0, 0}));
    EXPECT_FALSE(isFullyConnected(twoPairs()));
}

TEST(ClusteringPartsTest, EstimatorCandidates)
{
    // A quarter of 600 rows is 150, and 30 values are spread evenly from 1 to 150. The step is 149
    // / 29, about 5.14, and fractions are cut off: 36.97 becomes 36 and 42.1 becomes 42.
    EXPECT_EQ(estimatorCandidates(600),
              (std::vector<int32_t>{1,  6,  11, 16, 21, 26,  31,  36,  42,  47,  52,  57,  62,  67,  72,
                                    78, 83, 88, 93, 98, 103, 108, 114, 119, 124, 129, 134, 139, 144, 150}));
    // A quarter of 40 is 10, fewer than 30 distinct values, so each whole number appears once. For
    // 7 rows the quarter is 1.75 and the expected upper end is 2.
    EXPECT_EQ(estimatorCandidates(40), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(estimatorCandidates(7), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(estimatorCandidates(7, 0.25f), (std::vector<int32_t>{2}));

    // 1101 / 512 cut to a whole number is 2, leaving 1101 / 2 = 550 rows. 1023 is one short of
    // twice 512, so the factor stays 1, and a limit of -1 gives 1 too.
    NMESC subsampled(MatrixF::Identity(1101, 1101), 8, 0.25f, true, 30, 512, true, -1.0f, true, false, 0);
    EXPECT_EQ(subsampled.subsampleAffinity(512), 2);
    EXPECT_EQ(subsampled.affinity().rows(), 550);
    NMESC whole(MatrixF::Identity(1023, 1023), 8, 0.25f, true, 30, 512, true, -1.0f, true, false, 0);
    EXPECT_EQ(whole.subsampleAffinity(512), 1);
    EXPECT_EQ(whole.subsampleAffinity(-1), 1);
}

TEST(ClusteringPartsTest, EstimatorFindsSeparateGroups)
{
    // Three groups of 10 with strong affinity inside, weak across.
    MatrixF affinity = MatrixF::Constant(30, 30, 0.05f);
    for (int g = 0; g < 3; ++g)
        affinity.block(g * 10, g * 10, 10, 10).setConstant(0.9f);
    // Set after the blocks, which have overwritten the diagonal with 0.9.
    affinity.diagonal().setOnes();
    // The serial and the parallel run have to find the same count. For `p` only the lower bound is
    // checked.
    for (bool parallel : {false, true}) {
        NMESC estimator(affinity, 8, 0.25f, true, 30, 512, true, -1.0f, false, parallel, 2);
        const auto [count, p] = estimator.estimate();
        EXPECT_EQ(count, 3);
        EXPECT_GE(p, 1);
    }
}

TEST(ClusteringPartsTest, SpectralClustering)
{
    try {
        SpectralClusterer(0, 1, 1).cluster(twoPairs());
        ADD_FAILURE();
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "Invalid number of clusters");
    }
    // Four points cannot form five clusters; the limits are tested on both sides, 0 above and 5
    // here.
    EXPECT_THROW(SpectralClusterer(5, 1, 1).cluster(twoPairs()), std::invalid_argument);
    try {
        SpectralClusterer(2, 1, 1).cluster(MatrixF::Zero(3, 4));
        ADD_FAILURE();
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "Affinity matrix must be square");
    }
    const std::vector<int32_t> labels = SpectralClusterer(2, 1, 1).cluster(twoPairs());
    ASSERT_EQ(labels.size(), 4u);
    // Compared with each other and not with fixed numbers, because which group is called 0 does
    // not matter.
    EXPECT_EQ(labels[0], labels[1]);
    EXPECT_EQ(labels[2], labels[3]);
    EXPECT_NE(labels[0], labels[2]);

    EXPECT_EQ(kMeans(matrix({{3, 4}}), 1, 1.0f, 15, 0), std::vector<int32_t>{0});
    // With as many clusters as points, each point must get its own; asking for more clusters than
    // points throws.
    const std::vector<int32_t> two = kMeans(matrix({{0, 0}, {5, 5}}), 2, 1.0f, 15, 0);
    EXPECT_NE(two[0], two[1]);
    EXPECT_THROW(kMeans(matrix({{0, 0}}), 2, 1.0f, 15, 0), std::invalid_argument);
}

TEST(ClusteringPartsTest, DrawsFromTheGeneratorWordsAlone)
{
    // The first deviate from a generator seeded with 0 is built from its
    // first four words when that pair is accepted.
    std::mt19937 reference(0);
    // The declarators are evaluated from left to right, so a to d are the generator's first four
    // words in order.
    const double a = reference(), b = reference(), c = reference(), d = reference();
    // Two words form one 64-bit number, the first being the low half. Dividing by 2^64 gives a
    // value from 0 to 1, which is then stretched to -1..1.
    const double u = 2.0 * ((a + b * 4294967296.0) / 18446744073709551616.0) - 1.0;
    const double v = 2.0 * ((c + d * 4294967296.0) / 18446744073709551616.0) - 1.0;
    const double s = u * u + v * v;
    ASSERT_TRUE(s > 0 && s <= 1) << "the first pair of seed 0 is accepted";
    NormalSource normal(0);
    // The polar method: one accepted pair (u, v) yields two deviates. The comparisons are exact,
    // so the order of operations here matters as well.
    const double f = std::sqrt(-2.0 * std::log(s) / s);
    EXPECT_EQ(normal.next(), u * f);
    EXPECT_EQ(normal.next(), v * f) << "the spare comes next";

    // Both generators start alike, and `words` replays what uniformIndex() should take from
    // `draws`. One word too many or too few would put them out of step and fail the later
    // comparisons.
    std::mt19937 words(5), draws(5);
    for (uint32_t n : {1u, 2u, 5u, 8u, 1000u}) {
        const uint32_t value = uniformIndex(draws, n);
        EXPECT_LT(value, n);
        // No word is replayed for n = 1, so the test also requires that uniformIndex() draws none
        // when there is only one answer.
        if (n == 1)
            continue;
        uint32_t expected;
        // The mask is the smallest run of one bits covering n - 1. For n = 5 it is 7, and 5, 6 and
        // 7 are drawn again; for n = 8 it is also 7 and no draw is refused.
        const uint32_t mask = (1u << std::bit_width(n - 1)) - 1u;
        do
            expected = static_cast<uint32_t>(words()) & mask;
        while (expected >= n);
        EXPECT_EQ(value, expected) << n;
    }
    std::mt19937 g1(3), g2(3);
    const double x = g2(), y = g2();
    // The first word drawn is the low half here too, the second the high half.
    EXPECT_EQ(canonical(g1), (y * 4294967296.0 + x) / 18446744073709551616.0);
}

TEST(ClusteringPartsTest, AnchoredEmbeddingsScatterAroundTheRealOnes)
{
    const MatrixF two = matrix({{1, 2, 3}, {2, 0, 3}});
    const MatrixF enlarged = makeAnchoredEmbeddings(two, 10, 3, 0, 50.0f);
    // 10 * 3 made-up rows come first and the 2 real ones last, 32 in all.
    ASSERT_EQ(enlarged.rows(), 32);
    EXPECT_EQ(enlarged.bottomRows(2), two);
    EXPECT_EQ(enlarged, makeAnchoredEmbeddings(two, 10, 3, 0, 50.0f)) << "seeded: the same every time";
    EXPECT_NE(enlarged, makeAnchoredEmbeddings(two, 10, 3, 1, 50.0f));
    EXPECT_TRUE(enlarged.allFinite());
    // Without real embeddings there is nothing to scatter around: no rows come back, and the
    // speaker count falls back to 1.
    EXPECT_EQ(makeAnchoredEmbeddings(MatrixF(0, 3), 10, 3, 0, 50.0f).rows(), 0);
    EXPECT_EQ(SpeakerClustering::countSpeakersWithAnchors(MatrixF(0, 0), 5, 3, 10, 50.0f), 1);
}
