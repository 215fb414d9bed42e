/*
 * Builds a table from hashed token patterns to the places where they occur in a reference
 * sequence, and keeps a ring of recent tokens that yields the lookup key. Both sides fold tokens
 * from newest to oldest with the same arithmetic, so a change to one hash must be made in the
 * other or no lookup matches.
 */
#include "PromptLookupIndex.h"

#include <algorithm>

namespace velmollm {

std::uint64_t hashPattern(const Token* newestFirst, std::size_t count, std::ptrdiff_t step)
{
    std::uint64_t hash = 0;
    const Token* token = newestFirst;
    for (std::size_t i = 0; i < count; ++i, token += step) {
        const auto value = static_cast<std::uint64_t>(static_cast<std::int64_t>(*token));
        hash ^= value + 0x9e3779b9ULL + (hash << 6) + (hash >> 2);
    }
    return hash;
}

// The ring holds at least one slot, because push takes a remainder by its size.
TokenHistory::TokenHistory(std::size_t capacity) : m_ring(std::max<std::size_t>(capacity, 1)) {}

void TokenHistory::push(Token token)
{
    m_ring[m_next] = token;
    m_next = (m_next + 1) % m_ring.size();
    m_count = std::min(m_count + 1, m_ring.size());
}

std::uint64_t TokenHistory::hash() const
{
    std::uint64_t hash = 0;
    const std::size_t capacity = m_ring.size();
    for (std::size_t i = 0; i < m_count; ++i) {
        // m_next is the slot after the newest token, and adding capacity keeps the unsigned
        // subtraction from wrapping. With capacity 4 and m_next 1, the slots read are 0, 3, 2, 1.
        const Token token = m_ring[(m_next + capacity - 1 - i) % capacity];
        hash ^=
            static_cast<std::uint64_t>(static_cast<std::int64_t>(token)) + 0x9e3779b9ULL + (hash << 6) + (hash >> 2);
    }
    return hash;
}

PromptLookupIndex::PromptLookupIndex(const std::vector<Token>& reference, std::size_t patternSize,
                                     std::size_t lookAhead, int stride)
{
    const std::size_t length = reference.size();
    const std::size_t n = std::max<std::size_t>(patternSize, 1);
    const std::size_t step = static_cast<std::size_t>(std::max(stride, 0));
    // p is the pattern's last token, so it starts at n - 1. For 6 tokens, n = 2 and a stride of 3,
    // p takes 1 and 2.
    for (std::size_t p = n - 1; p + step < length; ++p) {
        const std::uint64_t hash = hashPattern(reference.data() + p, n, -1);
        const std::size_t end = std::min(length, p + 1 + lookAhead);
        m_occurrences[hash].push_back(
            {static_cast<std::int64_t>(p), std::vector<Token>(reference.begin() + static_cast<std::ptrdiff_t>(p + 1),
                                                              reference.begin() + static_cast<std::ptrdiff_t>(end))});
        ++m_entries;
    }
}

const PromptLookupIndex::Occurrence* PromptLookupIndex::find(std::uint64_t hash, std::int64_t cursor) const
{
    const auto found = m_occurrences.find(hash);
    if (found == m_occurrences.end() || found->second.empty())
        return nullptr;
    // Occurrences were added in ascending position, so the first one past the cursor is also the
    // nearest.
    for (const Occurrence& occurrence : found->second)
        if (occurrence.position > cursor)
            return &occurrence;
    return &found->second.front();
}

} // namespace velmollm
