// Centroid linkage and flat cuts, against hand-worked cases and a plain
// search for the closest pair at every step.
#include "Linkage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

using namespace diarize;

namespace {

// Every step merges the closest pair of live clusters; distances to the
// merged cluster follow the same centroid update.
std::vector<double> bruteForceHeights(const std::vector<Row>& rows)
{
    // Clusters live in the slots of their points. A merge of bx and by keeps slot by for the
    // merged cluster and sets size[bx] to 0, so a zero size marks a dead slot.
    const std::size_t n = rows.size();
    std::vector<std::vector<double>> d(n, std::vector<double>(n));
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) {
            double sum = 0;
            for (std::size_t c = 0; c < rows[i].size(); ++c)
                sum += (rows[i][c] - rows[j][c]) * (rows[i][c] - rows[j][c]);
            d[i][j] = std::sqrt(sum);
        }
    std::vector<double> size(n, 1), heights;
    // Written as step + 1 < n, because n - 1 would wrap round for an empty input. n points give n
    // - 1 heights.
    for (std::size_t step = 0; step + 1 < n; ++step) {
        double best = std::numeric_limits<double>::infinity();
        std::size_t bx = 0, by = 0;
        for (std::size_t x = 0; x < n; ++x)
            for (std::size_t y = x + 1; y < n; ++y)
                if (size[x] && size[y] && d[x][y] < best) {
                    best = d[x][y];
                    bx = x;
                    by = y;
                }
        // Heights stay in merge order and are not sorted, since centroid linkage may merge at a
        // lower height than the step before.
        heights.push_back(best);
        const double nx = size[bx], ny = size[by];
        for (std::size_t z = 0; z < n; ++z)
            if (size[z] && z != bx && z != by) {
                // For the points 0, 1 and 3, the first merge has best = 1. The point 3 lies 3 and
                // 2 away from the two, so v = sqrt((9 + 4 - 0.5) / 2) = 2.5, its distance to the
                // centroid 0.5.
                const double v = std::sqrt(
                    (nx * d[z][bx] * d[z][bx] + ny * d[z][by] * d[z][by] - nx * ny * best * best / (nx + ny)) /
                    (nx + ny));
                // Both halves are written because the search reads d[x][y] with x < y, and z may
                // lie on either side of by.
                d[z][by] = d[by][z] = v;
            }
        size[by] = nx + ny;
        size[bx] = 0;
    }
    return heights;
}

} // namespace

TEST(LinkageTest, HandWorkedLinkagesAndCuts)
{
    // A 3-4-5 triangle. A row holds the two cluster ids, the merge height and the merged size.
    const Linkage two = linkRows({{0.0, 0.0}, {3.0, 4.0}});
    ASSERT_EQ(two.size(), 1u);
    EXPECT_EQ(two[0], (LinkageRow{0, 1, 5, 2}));

    const Linkage three = linkRows({{0.0}, {1.0}, {3.0}});
    ASSERT_EQ(three.size(), 2u);
    EXPECT_EQ(three[0], (LinkageRow{0, 1, 1, 2}));
    // Id 3 is the cluster made by the first merge, numbered on from the points 0 to 2.
    EXPECT_EQ(three[1], (LinkageRow{2, 3, 2.5, 3}));
    // A merge exactly at the cut height is applied, so 0 and 1 share a label at 1.0.
    EXPECT_EQ(flatClusters(three, 1.0), (std::vector<int32_t>{1, 1, 2}));
    EXPECT_EQ(flatClusters(three, 0.5), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(flatClusters(three, 10.0), (std::vector<int32_t>{1, 1, 1}));
    EXPECT_EQ(maxMergeDistances(three), (std::vector<double>{1, 2.5}));
}

TEST(LinkageTest, CondensedListSizes)
{
    // n points have n(n - 1) / 2 distances: 3 for three points, 1 for two. No n gives 4.
    EXPECT_EQ(observationCount({1, 2, 3}), 3u);
    EXPECT_EQ(observationCount({1}), 2u);
    EXPECT_THROW(observationCount({1, 2, 3, 4}), std::runtime_error);
    try {
        // Caught by hand because the message text is compared too.
        observationCount({});
        ADD_FAILURE();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "The number of observations cannot be determined on an empty distance matrix.");
    }
    EXPECT_THROW(linkageMatrixToMatrix({}), std::runtime_error);
    EXPECT_THROW(linkageMatrixToMatrix({{1.0, 2.0}, {1.0}}), std::runtime_error);
}

TEST(LinkageTest, MatchesTheClosestPairSearchOnRandomPoints)
{
    // The library's normal distribution may differ between platforms, but the expected heights are
    // recomputed from the same rows.
    std::mt19937 generator(7);
    std::normal_distribution<double> normal; // only the test's data
    for (std::size_t n : {5u, 17u, 60u}) {
        std::vector<Row> rows(n, Row(4));
        for (Row& row : rows)
            for (double& v : row)
                v = normal(generator);
        const Linkage linkage = linkRows(rows);
        std::vector<double> heights;
        for (const LinkageRow& row : linkage)
            heights.push_back(row[2]);
        const std::vector<double> expected = bruteForceHeights(rows);
        ASSERT_EQ(heights.size(), expected.size());
        for (std::size_t i = 0; i < heights.size(); ++i)
            EXPECT_NEAR(heights[i], expected[i], 1e-9) << "n " << n << " merge " << i;
        EXPECT_EQ(linkage.back()[3], static_cast<double>(n));

        // Cutting a linkage whose heights are the merge indices at i applies
        // exactly merges 0 .. i.
        Linkage byIndex = linkage;
        // Real heights may go down from one merge to the next, so a cut at a real height need not
        // apply a prefix of the merges. Indices rise strictly.
        for (std::size_t i = 0; i < byIndex.size(); ++i)
            byIndex[i][2] = static_cast<double>(i);
        for (std::size_t i = 0; i < byIndex.size(); ++i) {
            const std::vector<int32_t> labels = flatClusters(byIndex, static_cast<double>(i));
            // Labels count from 1, so the largest is the number of clusters. With n = 5, a cut at
            // 0 leaves 4 and a cut at 3 leaves 1.
            EXPECT_EQ(*std::max_element(labels.begin(), labels.end()), static_cast<int32_t>(n - i - 1));
        }
    }
}
