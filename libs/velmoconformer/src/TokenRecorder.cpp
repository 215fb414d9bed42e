/*
 * Collects the generated ids of each row in a fixed-width buffer prefilled with the end id, and
 * decides when a row is done. record takes one id per row and step; a row ends on the end id,
 * which is not counted, or when cutRepetition finds its tail looping. Ids for finished rows are
 * ignored.
 */
#include "TokenRecorder.h"

#include <algorithm>

namespace velmoconformer {

namespace {

constexpr int32_t kLongestBlock = 16;
constexpr int32_t kSingleTokenCopies = 8;
constexpr int32_t kBlockCopies = 4;

} // namespace

TokenRecorder::TokenRecorder(int64_t rows, int32_t maxNewTokens, int32_t eosId)
    : m_rows(rows), m_width(std::max(maxNewTokens, 0)), m_eosId(eosId),
      m_tokens(static_cast<size_t>(rows * m_width), eosId), m_counts(static_cast<size_t>(rows), 0),
      m_finished(static_cast<size_t>(rows), 0)
{
}

bool TokenRecorder::record(const std::vector<int32_t>& ids)
{
    bool allFinished = true;
    for (int64_t row = 0; row < m_rows; ++row) {
        const size_t r = static_cast<size_t>(row);
        if (!m_finished[r]) {
            if (ids[r] == m_eosId) {
                m_finished[r] = 1;
            } else if (m_counts[r] < m_width) {
                m_tokens[static_cast<size_t>(row * m_width + m_counts[r])] = ids[r];
                ++m_counts[r];
                // Fewer than four tokens cannot hold four copies of a block.
                if (m_counts[r] >= kBlockCopies && cutRepetition(row))
                    m_finished[r] = 1;
            }
        }
        allFinished = allFinished && m_finished[r];
    }
    return allFinished;
}

bool TokenRecorder::cutRepetition(int64_t row)
{
    const int32_t count = m_counts[static_cast<size_t>(row)];
    const int32_t* ids = m_tokens.data() + row * m_width;
    for (int32_t block = 1;; ++block) {
        // Copies of the newest block, counted backwards while they match it.
        int32_t copies = 1;
        while ((copies + 1) * block <= count &&
               std::equal(ids + count - (copies + 1) * block, ids + count - copies * block, ids + count - block))
            ++copies;
        if (copies >= (block == 1 ? kSingleTokenCopies : kBlockCopies)) {
            // One copy is kept: ten tokens ending in eight equal ones shrink to 10 - 7 = 3. Only
            // the count changes; the buffer keeps the cut ids.
            m_counts[static_cast<size_t>(row)] = count - (copies - 1) * block;
            return true;
        }
        // Stops once the next block size no longer fits four times.
        if (block >= kLongestBlock || kBlockCopies * (block + 1) > count)
            return false;
    }
}

} // namespace velmoconformer
