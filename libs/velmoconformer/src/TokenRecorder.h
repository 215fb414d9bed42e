// Host-side bookkeeping of batched greedy decoding: the chosen ids of every
// row, how many of them count, and which rows have finished, either on the
// end token or when the row's tail starts repeating itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmoconformer {

class TokenRecorder {
public:
    /// Rows start empty and running; the buffer holds maxNewTokens ids per row
    /// (none when it is below 1), all `eosId`.
    TokenRecorder(int64_t rows, int32_t maxNewTokens, int32_t eosId);

    /// Records one step's id for every running row; returns whether every row
    /// has now finished (true when there are no rows).
    bool record(const std::vector<int32_t>& ids);

    /// Row r's ids occupy [r * maxNewTokens, (r + 1) * maxNewTokens); only the
    /// first counts()[r] of them are its result.
    const std::vector<int32_t>& tokens() const { return m_tokens; }
    const std::vector<int32_t>& counts() const { return m_counts; }
    bool finished(int64_t row) const { return m_finished[static_cast<size_t>(row)] != 0; }

private:
    /// Cuts a repeating tail down to one copy and finishes the row: one token
    /// eight times, or a block of 2 to 16 tokens four times.
    bool cutRepetition(int64_t row);

    int64_t m_rows;
    int32_t m_width;
    int32_t m_eosId;
    std::vector<int32_t> m_tokens;
    std::vector<int32_t> m_counts;
    std::vector<uint8_t> m_finished;
};

} // namespace velmoconformer
