/*
 * Builds neighbour graphs from an affinity matrix and estimates the number of speakers from their
 * spectrum. Each row's strongest columns become edges in both directions, either for one p through
 * neighbourMask or for several through a NeighbourRanking made once. estimateSpeakerCount takes
 * the Laplacian of such a graph, finds its smallest eigenvalues block by block and reads the count
 * from the widest gap between them. The connectivity helpers walk the same kind of matrix.
 */
#include "AffinityGraph.h"

#include "TridiagonalForm.h"

#include <Eigen/Eigenvalues>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <numeric>
#include <stdexcept>

namespace diarize {

namespace {

using RankedEntry = std::pair<float, Eigen::Index>;

// Value first, then column, both descending: a strict order, so the selected
// set does not depend on how the selection runs.
bool ranksBefore(const RankedEntry& a, const RankedEntry& b)
{
    return a.first != b.first ? a.first > b.first : a.second > b.second;
}

// row must already have one entry per column. It is overwritten whole, since the selection
// shuffles it for each row of the matrix.
void fillRow(const MatrixF& affinity, Eigen::Index i, std::vector<RankedEntry>& row)
{
    for (Eigen::Index j = 0; j < affinity.cols(); ++j) { // not-a-number ranks last, keeping the order strict
        const float value = affinity(i, j);
        row[static_cast<std::size_t>(j)] = {std::isnan(value) ? -std::numeric_limits<float>::infinity() : value, j};
    }
}

} // namespace

// Marks the p best columns of each row and mirrors each mark, so a row can end up with more than p
// entries when other rows choose it. For the row 0.2, 0.9, 0.9, a p of 1 picks column 2, because
// ties go to the higher column.
MatrixF neighbourMask(const MatrixF& affinity, int p, const std::string& maskMethod)
{
    const Eigen::Index n = affinity.rows();
    MatrixF mask = MatrixF::Zero(n, n);
    const Eigen::Index keep = std::min<Eigen::Index>(std::max(p, 0), affinity.cols());
    // Returns before the selection, where keep - 1 would point ahead of the row. The mask method's
    // name is not looked at in this case.
    if (keep == 0)
        return mask;
    std::vector<RankedEntry> row(static_cast<std::size_t>(affinity.cols()));
    for (Eigen::Index i = 0; i < n; ++i) {
        fillRow(affinity, i, row);
        // The set of the best entries is enough here, so a partial selection replaces a full sort.
        std::nth_element(row.begin(), row.begin() + (keep - 1), row.end(), ranksBefore);
        for (Eigen::Index k = 0; k < keep; ++k) {
            const Eigen::Index j = row[static_cast<std::size_t>(k)].second;
            float mark;
            if (maskMethod.empty() || maskMethod == "binary")
                mark = 1.0f;
            else if (maskMethod == "drop")
                mark = affinity(i, j);
            else if (maskMethod == "sigmoid")
                mark = 1.0f / (1.0f + std::exp(-affinity(i, j)));
            else
                throw std::runtime_error("Unknown mask method: " + maskMethod);
            // An affinity with more columns than rows can rank a column that has no place in the n
            // x n mask.
            if (j < n) {
                mask(i, j) = mark;
                mask(j, i) = mark;
            }
        }
    }
    return mask;
}

// A p below 1 skips the mask and symmetrises the affinity itself. NeighbourRanking::graph refuses
// such a p.
MatrixF affinityGraph(const MatrixF& affinity, int p)
{
    const MatrixF x = p < 1 ? affinity : neighbourMask(affinity, p, "binary");
    return ((x + x.transpose()) * 0.5f).eval();
}

NeighbourRanking::NeighbourRanking(const MatrixF& affinity, int depth)
{
    const Eigen::Index n = affinity.rows();
    const Eigen::Index keep = std::min<Eigen::Index>(std::max(depth, 0), affinity.cols());
    m_columns.resize(n, keep);
    if (keep == 0)
        return;
    std::vector<RankedEntry> row(static_cast<std::size_t>(affinity.cols()));
    for (Eigen::Index i = 0; i < n; ++i) {
        fillRow(affinity, i, row);
        std::nth_element(row.begin(), row.begin() + (keep - 1), row.end(), ranksBefore);
        // The kept columns must be in full order, because graph(p) reads the first p of them. One
        // ranking of depth 10 then serves p from 1 to 10 without selecting again.
        std::sort(row.begin(), row.begin() + keep, ranksBefore);
        for (Eigen::Index k = 0; k < keep; ++k)
            m_columns(i, k) = row[static_cast<std::size_t>(k)].second;
    }
}

// Gives the same matrix as affinityGraph for the same affinity and p, as both use ranksBefore and
// mirror their marks.
MatrixF NeighbourRanking::graph(int p) const
{
    if (p < 1 || p > depth())
        throw std::invalid_argument("p outside the ranked depth");
    const Eigen::Index n = m_columns.rows();
    MatrixF mask = MatrixF::Zero(n, n);
    for (Eigen::Index i = 0; i < n; ++i)
        for (Eigen::Index k = 0; k < p; ++k) {
            const Eigen::Index j = m_columns(i, k);
            if (j < n) {
                mask(i, j) = 1.0f;
                mask(j, i) = 1.0f;
            }
        }
    // The binary mask is symmetric, so (X + X^T) / 2 is X itself, exactly.
    return mask;
}

// Breadth-first walk along entries above 0, from row to column. Zero, negative and not-a-number
// entries are no edges, and a start outside the graph gives flags that are all 0.
std::vector<uint8_t> reachableFrom(const MatrixF& graph, Eigen::Index start)
{
    const Eigen::Index n = graph.rows();
    std::vector<uint8_t> connected(static_cast<std::size_t>(n), 0);
    if (start < 0 || start >= n)
        return connected;
    std::deque<Eigen::Index> queue{start};
    connected[static_cast<std::size_t>(start)] = 1;
    while (!queue.empty()) {
        const Eigen::Index k = queue.front();
        queue.pop_front();
        for (Eigen::Index j = 0; j < std::min(n, graph.cols()); ++j)
            if (graph(k, j) > 0 && !connected[static_cast<std::size_t>(j)]) {
                // Flagged when queued rather than when taken out, so a node enters the queue once.
                connected[static_cast<std::size_t>(j)] = 1;
                queue.push_back(j);
            }
    }
    return connected;
}

// Looking from node 0 alone is enough when the graph is symmetric. An empty graph counts as
// connected, since 0 flags match 0 rows.
bool isFullyConnected(const MatrixF& graph)
{
    const auto flags = reachableFrom(graph, 0);
    return std::count(flags.begin(), flags.end(), 1) == graph.rows();
}

// Degree minus adjacency, with self-loops dropped first so that they do not add to the degree. Two
// nodes joined by weight 1 give rows 1, -1 and -1, 1, whose eigenvalues are 0 and 2.
MatrixF laplacian(const MatrixF& matrix)
{
    MatrixF a = matrix;
    a.diagonal().setZero();
    const Eigen::VectorXf degree = a.cwiseAbs().rowwise().sum();
    MatrixF result = -a;
    result.diagonal() += degree;
    return result;
}

namespace {

/// The groups of rows that entries off the diagonal join: the matrix is
/// block diagonal over them, so its spectrum is theirs together.
std::vector<std::vector<Eigen::Index>> coupledGroups(const MatrixF& matrix)
{
    const Eigen::Index n = matrix.rows();
    std::vector<uint8_t> seen(static_cast<std::size_t>(n), 0);
    std::vector<std::vector<Eigen::Index>> groups;
    for (Eigen::Index start = 0; start < n; ++start) {
        if (seen[static_cast<std::size_t>(start)])
            continue;
        seen[static_cast<std::size_t>(start)] = 1;
        std::vector<Eigen::Index> group{start};
        // The group is its own work list and grows while it is walked. An index is used because
        // push_back may move the elements and would invalidate an iterator.
        for (std::size_t next = 0; next < group.size(); ++next) {
            const Eigen::Index k = group[next];
            for (Eigen::Index j = 0; j < n; ++j)
                if (matrix(j, k) != 0.0f && j != k && !seen[static_cast<std::size_t>(j)]) {
                    seen[static_cast<std::size_t>(j)] = 1;
                    group.push_back(j);
                }
        }
        groups.push_back(std::move(group));
    }
    return groups;
}

/// symmetricSpectrumEnds of one block with finite entries.
SpectrumEnds blockSpectrumEnds(const MatrixF& matrix, Eigen::Index count)
{
    const Eigen::Index n = matrix.rows();
    // Reduced at unit size, where the bisection's tolerance is set.
    const float scale = matrix.cwiseAbs().maxCoeff();
    if (scale == 0.0f) // no edges: nothing to reduce
        return {Eigen::VectorXf::Zero(count), 0.0f};
    const TridiagonalForm form = tridiagonalForm(matrix / scale);
    // Dividing a matrix by a number divides its eigenvalues by it too, so multiplying by scale
    // brings both ends back to the original size.
    return {form.eigenvalues(0, count) * scale, form.eigenvalues(n - 1, 1)[0] * scale};
}

} // namespace

// Returns the lowest eigenvalues in ascending order together with the largest one. The matrix must
// be symmetric, as the grouping follows columns and the reduction relies on it.
SpectrumEnds symmetricSpectrumEnds(const MatrixF& matrix, Eigen::Index smallest)
{
    const Eigen::Index n = matrix.rows();
    const Eigen::Index count = std::clamp<Eigen::Index>(smallest, 0, n);
    // An empty matrix has no largest coefficient to ask for, hence the test on n.
    const float scale = n > 0 ? matrix.cwiseAbs().maxCoeff() : 0.0f;
    if (scale == 0.0f) // an empty graph's Laplacian
        return {Eigen::VectorXf::Zero(count), 0.0f};
    if (!std::isfinite(scale)) { // not-a-number entries: the general solver's answer
        const Eigen::SelfAdjointEigenSolver<MatrixF> solver(matrix, Eigen::EigenvaluesOnly);
        return {solver.eigenvalues().head(count), solver.eigenvalues()[n - 1]};
    }
    // A graph of separate speakers falls apart into blocks, and the
    // reduction's cost goes with the cube of a block's size.
    const std::vector<std::vector<Eigen::Index>> groups = coupledGroups(matrix);
    SpectrumEnds ends;
    if (groups.size() == 1) {
        ends = blockSpectrumEnds(matrix, count);
    } else {
        std::vector<float> values;
        // Starts below any eigenvalue, so a matrix whose eigenvalues are negative still gets its
        // true maximum.
        ends.largest = -std::numeric_limits<float>::infinity();
        for (const std::vector<Eigen::Index>& group : groups) {
            const auto size = static_cast<Eigen::Index>(group.size());
            MatrixF block(size, size);
            for (Eigen::Index j = 0; j < size; ++j)
                for (Eigen::Index i = 0; i < size; ++i)
                    block(i, j) = matrix(group[static_cast<std::size_t>(i)], group[static_cast<std::size_t>(j)]);
            // A block has no more eigenvalues than rows. Blocks of 5 and 3 with a count of 4 give
            // 4 + 3 = 7 values, and the lowest 4 of these are the answer.
            const SpectrumEnds part = blockSpectrumEnds(block, std::min(count, size));
            values.insert(values.end(), part.smallest.begin(), part.smallest.end());
            ends.largest = std::max(ends.largest, part.largest);
        }
        std::sort(values.begin(), values.end());
        // There are at least count values: either one block has count rows or more, or every block
        // gives its full spectrum and together they make n.
        ends.smallest = Eigen::Map<const Eigen::VectorXf>(values.data(), count);
    }
    // Each position is searched apart from the others: where eigenvalues
    // repeat, the searches may end a tolerance apart in either order.
    std::sort(ends.smallest.begin(), ends.smallest.end());
    // The largest value comes from a search of its own and could end slightly below the last of
    // the smallest when both are the same eigenvalue.
    if (count > 0)
        ends.largest = std::max(ends.largest, ends.smallest[count - 1]);
    return ends;
}

// Gap i is eigenvalue i + 1 minus eigenvalue i, so 0, 0, 0, 1.5, 2 gives 0, 0, 1.5, 0.5.
Eigen::VectorXf eigenGaps(const Eigen::VectorXf& eigenvalues)
{
    if (eigenvalues.size() < 2)
        return Eigen::VectorXf();
    return eigenvalues.tail(eigenvalues.size() - 1) - eigenvalues.head(eigenvalues.size() - 1);
}

// A graph with k separate parts has k zero eigenvalues in its Laplacian, so the widest gap tends
// to follow the k-th. With gaps 0, 0, 1.5, 0.5 the widest is at index 2, which means 3 speakers.
SpeakerCountEstimate estimateSpeakerCount(const MatrixF& graph, int maxSpeakers)
{
    SpeakerCountEstimate estimate;
    // One eigenvalue more than the speaker limit is needed, as 8 gaps take 9 values.
    const SpectrumEnds ends = symmetricSpectrumEnds(laplacian(graph), std::max(maxSpeakers, 1) + 1);
    estimate.eigenvalues = ends.smallest;
    estimate.largestEigenvalue = ends.largest;
    estimate.gaps = eigenGaps(estimate.eigenvalues);
    // A single-node graph has no gaps and a limit below 1 allows none, so the loop is skipped and
    // speaker_count keeps its initial value.
    const Eigen::Index bound = std::min<Eigen::Index>(maxSpeakers, estimate.gaps.size());
    float best = -std::numeric_limits<float>::infinity();
    for (Eigen::Index i = 0; i < bound; ++i)
        if (estimate.gaps[i] > best) {
            best = estimate.gaps[i];
            estimate.speaker_count = static_cast<int32_t>(i) + 1;
        }
    return estimate;
}

} // namespace diarize
