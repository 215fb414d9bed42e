#pragma once

#include "ModelBackend.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace velmollm {

/// Hash of a token pattern, folded from the newest token to the oldest.
std::uint64_t hashPattern(const Token* newestFirst, std::size_t count, std::ptrdiff_t step);

/// The last N tokens seen, newest last.
class TokenHistory {
public:
    explicit TokenHistory(std::size_t capacity);
    void push(Token token);
    /// Hash of the tokens held (fewer than N until N were seen).
    std::uint64_t hash() const;
    std::size_t size() const { return m_count; }

private:
    std::vector<Token> m_ring;
    std::size_t m_next = 0;
    std::size_t m_count = 0;
};

/// Where each pattern of N tokens occurs in a reference sequence and which
/// (at most K) tokens follow it there.
class PromptLookupIndex {
public:
    struct Occurrence {
        std::int64_t position; ///< of the pattern's last token
        std::vector<Token> continuation;
    };

    PromptLookupIndex(const std::vector<Token>& reference, std::size_t patternSize, std::size_t lookAhead, int stride);
    /// The first occurrence after `cursor`, else the first one; null when the
    /// pattern never occurs.
    const Occurrence* find(std::uint64_t hash, std::int64_t cursor) const;
    std::size_t size() const { return m_entries; }

private:
    std::unordered_map<std::uint64_t, std::vector<Occurrence>> m_occurrences;
    std::size_t m_entries = 0;
};

} // namespace velmollm
