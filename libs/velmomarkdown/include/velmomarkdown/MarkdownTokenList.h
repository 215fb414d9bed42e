#pragma once

#include "velmomarkdown/Block.h"
#include "velmomarkdown/MarkdownToken.h"

#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

namespace velmomarkdown {

/// A document's blocks and their tokens, in the order of the text. Stored in
/// chunks of whole blocks, each with locations relative to its own start, so
/// that an edit rewrites the chunks it touches and moves only the starts of
/// the later chunks; the chunks it leaves are shared with the list it was
/// made from. Reads give locations in the whole text. Immutable once built:
/// any thread may read it.
class MarkdownTokenList {
    struct Chunk {
        std::vector<Block> blocks;
        MarkdownTokens tokens;
    };

public:
    MarkdownTokenList() = default;
    /// `tokens` in block order, each inside its block, locations in the whole text.
    MarkdownTokenList(const std::vector<Block>& blocks, const MarkdownTokens& tokens);

    /// Reads tokens in order; the token it yields is a value.
    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = MarkdownToken;
        using difference_type = std::ptrdiff_t;
        using reference = MarkdownToken;
        using pointer = void;

        Iterator() = default;
        MarkdownToken operator*() const { return m_at->offset(m_start); }
        /// The token's kind, without making the token.
        MarkdownTokenKind kind() const { return m_at->kind; }
        /// The token's whole range, without making the token.
        TextRange range() const { return m_at->range.offset(m_start); }
        Iterator& operator++()
        {
            ++m_index;
            if (++m_at == m_chunkEnd) {
                ++m_chunk;
                enterChunk();
            }
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator before = *this;
            ++*this;
            return before;
        }
        /// The token's index in the whole list.
        size_t index() const { return m_index; }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.m_index == b.m_index; }

    private:
        friend class MarkdownTokenList;
        Iterator(const MarkdownTokenList* list, size_t index);
        // Points at the first token of the chunk reached or a later one.
        void enterChunk()
        {
            const auto& chunks = m_list->m_chunks;
            while (m_chunk < chunks.size() && chunks[m_chunk]->tokens.empty()) {
                ++m_chunk;
            }
            if (m_chunk < chunks.size()) {
                m_at = chunks[m_chunk]->tokens.data();
                m_chunkEnd = m_at + chunks[m_chunk]->tokens.size();
                m_start = m_list->m_starts[m_chunk];
            }
        }

        const MarkdownTokenList* m_list = nullptr;
        size_t m_chunk = 0;
        const MarkdownToken* m_at = nullptr;
        const MarkdownToken* m_chunkEnd = nullptr;
        int m_start = 0;
        size_t m_index = 0;
    };

    size_t size() const { return m_firstToken.empty() ? 0 : m_firstToken.back(); }
    bool empty() const { return size() == 0; }
    /// The token at `index` (< size()).
    MarkdownToken operator[](size_t index) const;
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, size()); }
    MarkdownTokens toVector() const;

    size_t blockCount() const { return m_firstBlock.empty() ? 0 : m_firstBlock.back(); }
    /// The block at `index` (< blockCount()).
    Block block(size_t index) const;
    std::vector<Block> blocks() const;
    /// The last block that starts at or before `location`; 0 when none does.
    size_t blockIndexAt(int location) const;

    /// This list with the blocks [first, end) and their tokens replaced by
    /// `blocks` and `tokens` (locations in the edited text), and the blocks
    /// after them moved by `delta`.
    MarkdownTokenList replacingBlocks(size_t first, size_t end, const std::vector<Block>& blocks,
                                      const MarkdownTokens& tokens, int delta) const;

    friend bool operator==(const MarkdownTokenList& list, const MarkdownTokens& tokens);

private:
    size_t chunkOfToken(size_t index) const;
    size_t chunkOfBlock(size_t index) const;
    /// Appends `blocks` and `tokens` (relative to `start`) cut into chunks.
    void appendChunks(const std::vector<Block>& blocks, const MarkdownTokens& tokens, int start);
    void appendChunk(std::shared_ptr<const Chunk> chunk, int start);

    std::vector<std::shared_ptr<const Chunk>> m_chunks;
    std::vector<int> m_starts;
    // The index of each chunk's first token and block, and the totals last.
    std::vector<size_t> m_firstToken;
    std::vector<size_t> m_firstBlock;
};

} // namespace velmomarkdown
