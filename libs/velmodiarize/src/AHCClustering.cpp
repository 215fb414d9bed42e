/*
 * Groups embeddings by building a merge tree over unit-length rows and choosing which merge step
 * to cut it at. A first cut at the distance threshold gives the number of large clusters, which
 * the speaker limits turn into a target. Merge steps are then tried from the one nearest the
 * threshold outwards until a cut meets the target. Clusters still too small join the nearest large
 * one, and the labels are renumbered from 0 without gaps.
 */
#include "AHCClustering.h"

#include "Linkage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <numeric>
#include <stdexcept>

namespace diarize {

namespace {

std::map<int32_t, int32_t> memberCounts(const std::vector<int32_t>& labels)
{
    std::map<int32_t, int32_t> counts;
    for (int32_t label : labels)
        ++counts[label];
    return counts;
}

int32_t largeClusterCount(const std::vector<int32_t>& labels, int32_t minClusterSize)
{
    int32_t large = 0;
    for (const auto& [label, count] : memberCounts(labels))
        if (count >= minClusterSize)
            ++large;
    return large;
}

std::vector<int32_t> zeroBased(std::vector<int32_t> labels)
{
    for (int32_t& label : labels)
        label -= 1;
    return labels;
}

} // namespace

std::vector<int32_t> AHCClustering::cluster(const std::vector<Embedding>& embeddings)
{
    const std::size_t n = embeddings.size();
    // For 37 embeddings this gives round(3.7) = 4. The minimum can shrink but not grow, so a
    // later, larger input keeps the smaller value.
    const auto lowered = static_cast<int32_t>(std::max(1.0, std::round(static_cast<double>(n) * 0.1)));
    m_minClusterSize = std::min(m_minClusterSize, lowered);
    if (n == 1)
        return {};

    std::vector<Row> rows;
    if (embeddings.empty() || embeddings.front().empty())
        throw std::runtime_error("Input embeddings are empty");
    const std::size_t d = embeddings.front().size();
    rows.reserve(n);
    for (const Embedding& embedding : embeddings) {
        if (embedding.size() != d)
            throw std::runtime_error("Inconsistent number of columns in embeddings");
        Row row(embedding.begin(), embedding.end());
        double norm = 0.0;
        for (double v : row)
            norm += v * v;
        norm = std::sqrt(norm);
        // A zero (or non-finite) norm leaves the row as it is rather than
        // filling it with not-a-number.
        if (norm > 0.0 && std::isfinite(norm))
            for (double& v : row)
                v /= norm;
        rows.push_back(std::move(row));
    }

    Linkage z = linkRows(rows);
    const std::vector<int32_t> firstCut = zeroBased(flatClusters(z, m_distanceThreshold));
    const int32_t firstLarge = largeClusterCount(firstCut, m_minClusterSize);
    // With limits of 2 and 8, a first count of 1 becomes 2, 12 becomes 8, and 5 stays 5.
    const int32_t target = firstLarge < m_minSpeakers ? m_minSpeakers : std::min(m_maxSpeakers, firstLarge);

    // Replacing merge distances by merge positions lets a cut name one step of the tree. Centroid
    // linkage can give a later merge a smaller distance than an earlier one, whereas positions
    // strictly increase.
    Linkage byIndex = z;
    for (std::size_t i = 0; i < byIndex.size(); ++i)
        byIndex[i][2] = static_cast<double>(i);
    std::vector<std::size_t> candidates(z.size());
    std::iota(candidates.begin(), candidates.end(), 0);
    // The stable sort keeps equally near merges in tree order, so the choice is repeatable.
    std::stable_sort(candidates.begin(), candidates.end(), [&](std::size_t a, std::size_t b) {
        return std::abs(z[a][2] - m_distanceThreshold) < std::abs(z[b][2] - m_distanceThreshold);
    });

    int32_t bestCount = 1;
    // The positions in the tree end at n - 2, so a cut at n - 1 lies above the last merge and
    // stands for one single cluster. It remains the choice when the target is 1, since no count is
    // strictly nearer than the starting 1.
    std::size_t bestIndex = n - 1;
    for (std::size_t i : candidates) {
        // A merge that forms less than a large cluster is not worth a cut.
        if (z[i][3] < m_minClusterSize)
            continue;
        const int32_t count =
            largeClusterCount(zeroBased(flatClusters(byIndex, static_cast<double>(i))), m_minClusterSize);
        // The strict comparison keeps the earlier candidate on a tie, which is the one nearer the
        // threshold.
        if (std::abs(count - target) < std::abs(bestCount - target)) {
            bestCount = count;
            bestIndex = i;
        }
        if (count == target)
            break;
    }

    std::vector<int32_t> result = zeroBased(flatClusters(byIndex, static_cast<double>(bestIndex)));
    std::vector<int32_t> large, small;
    for (const auto& [label, count] : memberCounts(result))
        (count >= m_minClusterSize ? large : small).push_back(label);
    if (small.empty())
        return result;

    // Centroids are means of the embeddings as given, not of the unit rows used for linkage.
    std::map<int32_t, std::vector<double>> centroids;
    std::map<int32_t, int32_t> counts;
    for (std::size_t i = 0; i < n; ++i) {
        auto& centroid = centroids[result[i]];
        centroid.resize(d, 0.0);
        for (std::size_t c = 0; c < d; ++c)
            centroid[c] += static_cast<double>(embeddings[i][c]);
        ++counts[result[i]];
    }
    for (auto& [label, centroid] : centroids)
        for (double& v : centroid)
            v /= counts[label];

    std::map<int32_t, int32_t> joins;
    for (int32_t s : small) {
        double bestDistance = std::numeric_limits<double>::infinity();
        int32_t nearest = large.front();
        for (int32_t g : large) {
            double sum = 0.0;
            for (std::size_t c = 0; c < d; ++c) {
                const double diff = centroids[s][c] - centroids[g][c];
                sum += diff * diff;
            }
            const double distance = std::sqrt(sum);
            if (distance < bestDistance) {
                bestDistance = distance;
                nearest = g;
            }
        }
        // The joins are collected first and applied afterwards. Their targets are large labels, so
        // no join leads on to another.
        joins[s] = nearest;
    }
    for (int32_t& label : result)
        if (auto found = joins.find(label); found != joins.end())
            label = found->second;

    // Joined labels leave gaps. If 0, 2 and 5 remain, their places in the sorted list make them 0,
    // 1 and 2.
    std::vector<int32_t> remaining = result;
    std::sort(remaining.begin(), remaining.end());
    remaining.erase(std::unique(remaining.begin(), remaining.end()), remaining.end());
    for (int32_t& label : result)
        label = static_cast<int32_t>(std::lower_bound(remaining.begin(), remaining.end(), label) - remaining.begin());
    labels = result;
    return result;
}

} // namespace diarize
