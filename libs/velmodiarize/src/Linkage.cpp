/*
 * Builds a centroid-linkage merge tree and cuts it into flat labels. Row distances go into a
 * condensed list, from which the closest pair of live clusters is merged n - 1 times, with a heap
 * proposing candidates. Observations have ids 0 to n - 1 and merge row k creates id n + k, so the
 * last row is the root. The cut walks down from that root, using the largest merge distance found
 * in each subtree.
 */
#include "Linkage.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace diarize {

namespace {

// Position of a pair in the upper triangle stored row by row, in either argument order. For n = 4,
// the pair (1, 3) gives 3 - 1 + 3 - 1 = 4, after (0,1), (0,2), (0,3) and (1,2). The two indices
// must differ, as the diagonal is not stored.
std::size_t condensedIndex(std::size_t n, std::size_t a, std::size_t b)
{
    if (a > b)
        std::swap(a, b);
    return (n - 1) * a - a * (a + 1) / 2 + b - 1;
}

} // namespace

// A binary min-heap whose entries keep their original slot number, so a caller can change a key by
// slot. m_slotAt maps position to slot and m_positionOf is its inverse.
CandidateHeap::CandidateHeap(const std::vector<double>& keys)
    : m_keys(keys), m_slotAt(keys.size()), m_positionOf(keys.size()), m_count(keys.size())
{
    for (std::size_t i = 0; i < keys.size(); ++i)
        m_slotAt[i] = m_positionOf[i] = i;
    // Sifting from the middle down to the root builds the heap; testing before the decrement lets
    // the unsigned index stop after 0.
    for (std::size_t p = m_count / 2 + 1; p-- > 0;)
        siftDown(p);
}

void CandidateHeap::swapPositions(std::size_t a, std::size_t b)
{
    std::swap(m_keys[a], m_keys[b]);
    std::swap(m_slotAt[a], m_slotAt[b]);
    // Must follow the slot swap, since it rebuilds the inverse from the new m_slotAt entries.
    m_positionOf[m_slotAt[a]] = a;
    m_positionOf[m_slotAt[b]] = b;
}

void CandidateHeap::siftUp(std::size_t position)
{
    while (position > 0) {
        const std::size_t parent = (position - 1) / 2;
        if (!(m_keys[position] < m_keys[parent]))
            break;
        swapPositions(position, parent);
        position = parent;
    }
}

void CandidateHeap::siftDown(std::size_t position)
{
    for (;;) {
        const std::size_t left = 2 * position + 1;
        if (left >= m_count)
            break;
        std::size_t child = left;
        if (left + 1 < m_count && m_keys[left + 1] < m_keys[left])
            child = left + 1;
        if (!(m_keys[position] > m_keys[child]))
            break;
        swapPositions(position, child);
        position = child;
    }
}

// The last entry takes the root's place and sinks. The heap must not be empty, and the removed
// slot must not be given a new key afterwards, because its position now lies outside the live
// range.
void CandidateHeap::removeTop()
{
    swapPositions(0, m_count - 1);
    --m_count;
    siftDown(0);
}

void CandidateHeap::changeKey(std::size_t slot, double key)
{
    const std::size_t position = m_positionOf[slot];
    const double old = m_keys[position];
    m_keys[position] = key;
    if (key < old)
        siftUp(position);
    else
        siftDown(position);
}

std::vector<Row> matrixRows(const Eigen::MatrixXd& matrix)
{
    std::vector<Row> rows(static_cast<std::size_t>(matrix.rows()));
    for (Eigen::Index i = 0; i < matrix.rows(); ++i)
        for (Eigen::Index j = 0; j < matrix.cols(); ++j)
            rows[static_cast<std::size_t>(i)].push_back(matrix(i, j));
    return rows;
}

// Opposite of matrixRows. The first row sets the width, and zero rows or zero columns are refused.
Eigen::MatrixXd linkageMatrixToMatrix(const std::vector<Row>& rows)
{
    if (rows.empty() || rows.front().empty())
        throw std::runtime_error("Input embeddings are empty");
    const std::size_t cols = rows.front().size();
    Eigen::MatrixXd matrix(static_cast<Eigen::Index>(rows.size()), static_cast<Eigen::Index>(cols));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].size() != cols)
            throw std::runtime_error("Inconsistent number of columns in embeddings");
        for (std::size_t j = 0; j < cols; ++j)
            matrix(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(j)) = rows[i][j];
    }
    return matrix;
}

std::size_t observationCount(const std::vector<double>& condensed)
{
    const std::size_t k = condensed.size();
    if (k == 0)
        throw std::runtime_error("The number of observations cannot be determined on an empty distance matrix.");
    // For k = n(n - 1)/2, the root of 2k lies between n - 1 and n, so rounding up yields n. With k
    // = 6, sqrt(12) = 3.46 gives 4 and 4 * 3 / 2 = 6 confirms it; k = 5 also gives 4 but fails the
    // check.
    const auto n = static_cast<std::size_t>(std::ceil(std::sqrt(2.0 * static_cast<double>(k))));
    if (n * (n - 1) / 2 != k)
        throw std::runtime_error("Invalid condensed distance matrix passed. Must be some k where k=(n choose 2) for "
                                 "some n >= 2.");
    return n;
}

// Expects rows of equal length. Fewer than two rows produce no distances, so observationCount
// throws.
Linkage linkRows(const std::vector<Row>& rows)
{
    std::vector<double> condensed;
    condensed.reserve(rows.size() * (rows.size() - (rows.empty() ? 0 : 1)) / 2);
    // This pair order has to match condensedIndex.
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (std::size_t j = i + 1; j < rows.size(); ++j) {
            double sum = 0.0;
            for (std::size_t c = 0; c < rows[i].size(); ++c) {
                const double d = rows[i][c] - rows[j][c];
                sum += d * d;
            }
            condensed.push_back(std::sqrt(sum));
        }
    return centroidLinkage(condensed, observationCount(condensed));
}

// Works on a copy of the distances, with one slot per live cluster. Size 0 marks a slot merged
// away, and id holds the cluster number that the slot currently stands for.
Linkage centroidLinkage(const std::vector<double>& condensed, std::size_t n)
{
    std::vector<double> d = condensed;
    Linkage linkage(n - 1, LinkageRow{0, 0, 0, 0});
    std::vector<std::size_t> size(n, 1), id(n);
    for (std::size_t x = 0; x < n; ++x)
        id[x] = x;
    const double infinity = std::numeric_limits<double>::infinity();
    // Each slot tracks its nearest live partner among higher slots only, so a pair is held once
    // and the last slot needs no entry.
    std::vector<std::ptrdiff_t> neighbour(n - 1, -1);
    std::vector<double> minDist(n - 1, infinity);
    auto distance = [&](std::size_t a, std::size_t b) -> double& { return d[condensedIndex(n, a, b)]; };
    auto scan = [&](std::size_t x) {
        neighbour[x] = -1;
        minDist[x] = infinity;
        for (std::size_t y = x + 1; y < n; ++y)
            if (size[y] != 0 && distance(x, y) < minDist[x]) {
                minDist[x] = distance(x, y);
                neighbour[x] = static_cast<std::ptrdiff_t>(y);
            }
    };
    for (std::size_t x = 0; x + 1 < n; ++x)
        scan(x);
    CandidateHeap heap(minDist);

    for (std::size_t k = 0; k + 1 < n; ++k) {
        std::size_t x = heap.topSlot(), y = 0;
        double dist = heap.topKey();
        // Heap keys may be out of date but only too small, since a merge can lengthen a distance
        // without touching its key. The top is accepted when its partner is live and the key
        // equals the current distance; otherwise the slot is rescanned and sinks to its true
        // place.
        for (std::size_t attempt = 0; attempt < n - k; ++attempt) {
            x = heap.topSlot();
            dist = heap.topKey();
            if (neighbour[x] >= 0) {
                y = static_cast<std::size_t>(neighbour[x]);
                if (size[y] != 0 && dist == distance(x, y))
                    break;
            }
            scan(x);
            heap.changeKey(x, minDist[x]);
        }
        // Read again because the last attempt may have ended in a rescan that reordered the heap.
        x = heap.topSlot();
        dist = heap.topKey();
        y = static_cast<std::size_t>(neighbour[x]);
        heap.removeTop();

        const double nx = static_cast<double>(size[x]), ny = static_cast<double>(size[y]);
        linkage[k] = {static_cast<double>(std::min(id[x], id[y])), static_cast<double>(std::max(id[x], id[y])), dist,
                      nx + ny};
        // The merged cluster lives on in the higher slot y and x dies, so the last slot is never
        // removed.
        size[x] = 0;
        size[y] = static_cast<std::size_t>(nx + ny);
        id[y] = n + k;
        for (std::size_t z = 0; z < n; ++z) {
            if (z == y || size[z] == 0)
                continue;
            // Distance from z to the merged centroid, computed from the old distances, so x's
            // entries must still be intact. For single points with dist = 2 and z at 2 from both,
            // it is sqrt((4 + 4 - 2) / 2) = 1.73, less than the merge just made.
            const double dzx = distance(z, x), dzy = distance(z, y);
            distance(z, y) =
                std::sqrt((nx * dzx * dzx + ny * dzy * dzy - nx * ny * dist * dist / (nx + ny)) / (nx + ny));
        }
        // Only slots below x can have x as partner. Their keys stay as they are and are checked
        // when they reach the top.
        for (std::size_t z = 0; z < x; ++z)
            if (size[z] != 0 && neighbour[z] == static_cast<std::ptrdiff_t>(x))
                neighbour[z] = static_cast<std::ptrdiff_t>(y);
        // A distance that shrank must lower the key at once, or the heap would miss a closer pair.
        for (std::size_t z = 0; z < y; ++z)
            if (size[z] != 0 && minDist[z] > distance(z, y)) {
                neighbour[z] = static_cast<std::ptrdiff_t>(y);
                minDist[z] = distance(z, y);
                heap.changeKey(z, minDist[z]);
            }
        // Every distance of y has changed, so its partner is searched afresh.
        if (y + 1 < n) {
            scan(y);
            if (neighbour[y] >= 0)
                heap.changeKey(y, minDist[y]);
        }
    }
    return linkage;
}

// Largest distance in the subtree of each merge. Centroid merges can get shorter going up, so a
// row's own distance does not bound those below it: merges at 2 and then 1.73 give 2 and 2.
std::vector<double> maxMergeDistances(const Linkage& linkage)
{
    const std::size_t n = linkage.size() + 1;
    std::vector<double> result(linkage.size(), 0.0);
    if (linkage.empty())
        return result;
    std::vector<bool> visited(2 * n - 1, false);
    std::vector<std::size_t> stack{2 * n - 2};
    while (!stack.empty()) {
        const std::size_t r = stack.back() - n;
        const auto left = static_cast<std::size_t>(linkage[r][0]);
        const auto right = static_cast<std::size_t>(linkage[r][1]);
        // A row stays on the stack until both child merges are done, so their results exist when
        // it combines them; the explicit stack avoids deep recursion.
        if (left >= n && !visited[left]) {
            visited[left] = true;
            stack.push_back(left);
            continue;
        }
        if (right >= n && !visited[right]) {
            visited[right] = true;
            stack.push_back(right);
            continue;
        }
        double value = linkage[r][2];
        if (left >= n)
            value = std::max(value, result[left - n]);
        if (right >= n)
            value = std::max(value, result[right - n]);
        result[r] = value;
        stack.pop_back();
    }
    return result;
}

// Labels start at 1, and a subtree whose largest distance is at most height becomes one cluster.
// With merges (0, 1) at 1 and (2, 3) at 5, a height of 2 gives labels 1, 1, 2.
std::vector<int32_t> flatClusters(const Linkage& linkage, double height)
{
    const std::size_t n = linkage.size() + 1;
    std::vector<int32_t> labels(n, 0);
    // A single observation has no merge row, and the walk below needs a root row.
    if (linkage.empty()) {
        labels[0] = 1;
        return labels;
    }
    const std::vector<double> maxDistances = maxMergeDistances(linkage);
    std::vector<bool> visited(2 * n - 1, false);
    std::vector<std::size_t> stack{2 * n - 2};
    int32_t counter = 0;
    std::ptrdiff_t leader = -1;
    while (!stack.empty()) {
        const std::size_t r = stack.back() - n;
        const auto left = static_cast<std::size_t>(linkage[r][0]);
        const auto right = static_cast<std::size_t>(linkage[r][1]);
        // The topmost row that fits becomes leader and takes one number for all its leaves; rows
        // beneath it, and later visits to it, leave the counter alone.
        if (leader < 0 && height >= maxDistances[r]) {
            leader = static_cast<std::ptrdiff_t>(r);
            ++counter;
        }
        if (left >= n && !visited[left]) {
            visited[left] = true;
            stack.push_back(left);
            continue;
        }
        if (right >= n && !visited[right]) {
            visited[right] = true;
            stack.push_back(right);
            continue;
        }
        // Without a leader above it, a leaf is a cluster of its own and takes a fresh number.
        if (left < n) {
            if (leader < 0)
                ++counter;
            labels[left] = counter;
        }
        if (right < n) {
            if (leader < 0)
                ++counter;
            labels[right] = counter;
        }
        // Cleared as the leader's subtree is finished, so the next subtree can start its own
        // cluster.
        if (leader == static_cast<std::ptrdiff_t>(r))
            leader = -1;
        stack.pop_back();
    }
    return labels;
}

} // namespace diarize
