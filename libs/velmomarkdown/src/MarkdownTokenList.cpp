/*
 * Stores a parsed text as chunks of blocks and tokens whose positions are relative to their chunk,
 * next to arrays with the chunks' absolute starts and running counts of tokens and blocks. Reads
 * find the chunk by binary search and add its start back. An edit builds a new list: the chunks it
 * touches are rebuilt, those before are shared as they are, and those after are shared with only
 * their start moved. Blocks and tokens must come in text order, since the searches rely on it.
 */
#include "velmomarkdown/MarkdownTokenList.h"

#include <algorithm>
#include <cassert>

namespace velmomarkdown {

namespace {

// Blocks per chunk: an edit copies about this many blocks and their tokens,
// and a list of n blocks keeps n / kChunkBlocks chunk starts.
constexpr size_t kChunkBlocks = 48;

// The first token at or after `location`: tokens follow their blocks in
// order and never leave them, so a block start splits the list.
MarkdownTokens::const_iterator firstTokenFrom(const MarkdownTokens& tokens, int location)
{
    return std::partition_point(tokens.begin(), tokens.end(),
                                [location](const MarkdownToken& token) { return token.range.location < location; });
}

} // namespace

MarkdownTokenList::MarkdownTokenList(const std::vector<Block>& blocks, const MarkdownTokens& tokens)
{
    appendChunks(blocks, tokens, 0);
}

MarkdownTokenList::Iterator::Iterator(const MarkdownTokenList* list, size_t index) : m_list(list), m_index(index)
{
    // An index at or past the size becomes the one end position, so the chunk search below runs
    // only for a token that exists.
    if (index >= list->size()) {
        m_chunk = list->m_chunks.size();
        m_index = list->size();
        return;
    }
    m_chunk = list->chunkOfToken(index);
    enterChunk();
    m_at += index - list->m_firstToken[m_chunk];
}

MarkdownToken MarkdownTokenList::operator[](size_t index) const
{
    assert(index < size());
    const size_t chunk = chunkOfToken(index);
    return m_chunks[chunk]->tokens[index - m_firstToken[chunk]].offset(m_starts[chunk]);
}

MarkdownTokens MarkdownTokenList::toVector() const
{
    MarkdownTokens tokens;
    tokens.reserve(size());
    for (size_t c = 0; c < m_chunks.size(); ++c) {
        for (const MarkdownToken& token : m_chunks[c]->tokens) {
            tokens.push_back(token.offset(m_starts[c]));
        }
    }
    return tokens;
}

Block MarkdownTokenList::block(size_t index) const
{
    assert(index < blockCount());
    const size_t chunk = chunkOfBlock(index);
    Block block = m_chunks[chunk]->blocks[index - m_firstBlock[chunk]];
    block.range.location += m_starts[chunk];
    return block;
}

std::vector<Block> MarkdownTokenList::blocks() const
{
    std::vector<Block> blocks;
    blocks.reserve(blockCount());
    for (size_t c = 0; c < m_chunks.size(); ++c) {
        for (Block block : m_chunks[c]->blocks) {
            block.range.location += m_starts[c];
            blocks.push_back(block);
        }
    }
    return blocks;
}

// Finds the last block that starts at or before the location, so a position between two blocks
// belongs to the earlier one. With chunk starts {0, 500, 900}, 620 falls in the second chunk at
// 120; block starts {0, 100, 200} there give its second block, so 48 + 1 = 49 if the first chunk
// has 48 blocks. Positions before the first block give 0, and so does an empty list, where 0 is
// not a valid index.
size_t MarkdownTokenList::blockIndexAt(int location) const
{
    if (m_chunks.empty()) {
        return 0;
    }
    const auto after = std::upper_bound(m_starts.begin(), m_starts.end(), location);
    const size_t chunk = after == m_starts.begin() ? 0 : size_t(after - m_starts.begin()) - 1;
    const std::vector<Block>& blocks = m_chunks[chunk]->blocks;
    const int relative = location - m_starts[chunk];
    const auto blockAfter = std::upper_bound(blocks.begin(), blocks.end(), relative,
                                             [](int value, const Block& b) { return value < b.range.location; });
    const size_t inChunk = blockAfter == blocks.begin() ? 0 : size_t(blockAfter - blocks.begin()) - 1;
    return m_firstBlock[chunk] + inChunk;
}

// The final entry of m_firstToken is the total and is left out of the search. With {0, 5, 5, 9},
// token 5 is in the third chunk, because the second holds none. The index must be below size(),
// which also rules out an empty list.
size_t MarkdownTokenList::chunkOfToken(size_t index) const
{
    // The last chunk whose first token is at or before `index` and that holds any.
    const auto after = std::upper_bound(m_firstToken.begin(), m_firstToken.end() - 1, index);
    return size_t(after - m_firstToken.begin()) - 1;
}

size_t MarkdownTokenList::chunkOfBlock(size_t index) const
{
    // Unlike with tokens, appendChunks puts at least one block in a chunk, so these counts
    // strictly rise.
    const auto after = std::upper_bound(m_firstBlock.begin(), m_firstBlock.end() - 1, index);
    return size_t(after - m_firstBlock.begin()) - 1;
}

void MarkdownTokenList::appendChunk(std::shared_ptr<const Chunk> chunk, int start)
{
    // Both count arrays hold one entry more than there are chunks: a leading 0 and then the total
    // after each chunk.
    if (m_firstToken.empty()) {
        m_firstToken.push_back(0);
        m_firstBlock.push_back(0);
    }
    m_firstToken.push_back(m_firstToken.back() + chunk->tokens.size());
    m_firstBlock.push_back(m_firstBlock.back() + chunk->blocks.size());
    m_starts.push_back(start);
    m_chunks.push_back(std::move(chunk));
}

// Splits blocks given relative to `start`. 100 blocks become chunks of 48 and 52, and 95 stay in
// one, so a split gives chunks of 48 to 95 blocks and only a shorter list gives a smaller one.
void MarkdownTokenList::appendChunks(const std::vector<Block>& blocks, const MarkdownTokens& tokens, int start)
{
    const size_t count = blocks.size();
    if (count == 0) {
        return;
    }
    // Pieces of kChunkBlocks blocks, the last one taking a short remainder.
    const size_t pieces = std::max<size_t>(count / kChunkBlocks, 1);
    auto tokenFrom = tokens.begin();
    for (size_t piece = 0; piece < pieces; ++piece) {
        const size_t first = piece * kChunkBlocks;
        const size_t end = piece + 1 == pieces ? count : first + kChunkBlocks;
        const int pieceStart = blocks[first].range.location;
        const auto tokenEnd = end == count
                                  ? tokens.end()
                                  : std::partition_point(tokenFrom, tokens.end(), [&](const MarkdownToken& token) {
                                        return token.range.location < blocks[end].range.location;
                                    });
        auto chunk = std::make_shared<Chunk>();
        chunk->blocks.reserve(end - first);
        for (size_t b = first; b < end; ++b) {
            Block block = blocks[b];
            block.range.location -= pieceStart;
            chunk->blocks.push_back(block);
        }
        chunk->tokens.reserve(size_t(tokenEnd - tokenFrom));
        for (auto it = tokenFrom; it != tokenEnd; ++it) {
            chunk->tokens.push_back(it->offset(-pieceStart));
        }
        appendChunk(std::move(chunk), start + pieceStart);
        tokenFrom = tokenEnd;
    }
}

// `first` and `end` are block indices in this list, while the new blocks and tokens carry absolute
// positions in the edited text; `delta` is how far the text after them moves. This list is not
// changed.
MarkdownTokenList MarkdownTokenList::replacingBlocks(size_t first, size_t end, const std::vector<Block>& blocks,
                                                     const MarkdownTokens& tokens, int delta) const
{
    assert(first <= end && end <= blockCount());
    if (m_chunks.empty()) {
        return MarkdownTokenList(blocks, tokens);
    }
    // The chunks [a, b] hold the blocks replaced; a chunk too small on its
    // own is merged with a neighbour. The new blocks go into chunk `into`.
    const size_t into = first < blockCount() ? chunkOfBlock(first) : m_chunks.size() - 1;
    size_t a = into;
    size_t b = end > first ? chunkOfBlock(end - 1) : a;
    // The number of blocks the rebuilt part will hold: 48 blocks with 30 replaced by 2 leave 20,
    // below the limit of 24, so the next chunk is pulled in, or the previous one when there is no
    // next.
    const size_t merged = m_firstBlock[b + 1] - m_firstBlock[a] - (end - first) + blocks.size();
    if (merged < kChunkBlocks / 2) {
        if (b + 1 < m_chunks.size()) {
            ++b;
        } else if (a > 0) {
            --a;
        }
    }
    const int base = m_starts[a];
    std::vector<Block> newBlocks;
    MarkdownTokens newTokens;
    // Blocks and tokens of chunks a..b before `first`, then the new ones, then
    // those from `end` on, all relative to `base` in the edited text.
    for (size_t c = a; c <= b; ++c) {
        const Chunk& chunk = *m_chunks[c];
        const size_t chunkFirst = m_firstBlock[c];
        const size_t chunkEnd = m_firstBlock[c + 1];
        const int shift = m_starts[c] - base;
        // Copies the kept blocks [from, to) with their tokens. At the chunk's end there is no
        // following block to give a boundary, so the remaining tokens are taken.
        const auto keep = [&](size_t from, size_t to, int by) {
            if (from >= to) {
                return;
            }
            const auto tokenFrom = firstTokenFrom(chunk.tokens, chunk.blocks[from - chunkFirst].range.location);
            const auto tokenTo = to == chunkEnd
                                     ? chunk.tokens.end()
                                     : firstTokenFrom(chunk.tokens, chunk.blocks[to - chunkFirst].range.location);
            for (size_t i = from; i < to; ++i) {
                Block block = chunk.blocks[i - chunkFirst];
                block.range.location += by;
                newBlocks.push_back(block);
            }
            for (auto it = tokenFrom; it != tokenTo; ++it) {
                newTokens.push_back(it->offset(by));
            }
        };
        keep(chunkFirst, std::min(chunkEnd, first), shift);
        if (c == into) {
            for (Block block : blocks) {
                block.range.location -= base;
                newBlocks.push_back(block);
            }
            for (const MarkdownToken& token : tokens) {
                newTokens.push_back(token.offset(-base));
            }
        }
        // Only what follows the edit moves by delta: a chunk 500 past base with a delta of -3 is
        // shifted by 497.
        keep(std::max(chunkFirst, end), chunkEnd, shift + delta);
    }
    MarkdownTokenList list;
    const size_t chunks = m_chunks.size();
    list.m_chunks.reserve(chunks + 2);
    list.m_starts.reserve(chunks + 2);
    list.m_firstToken.reserve(chunks + 3);
    list.m_firstBlock.reserve(chunks + 3);
    for (size_t c = 0; c < a; ++c) {
        list.appendChunk(m_chunks[c], m_starts[c]);
    }
    list.appendChunks(newBlocks, newTokens, base);
    for (size_t c = b + 1; c < chunks; ++c) {
        list.appendChunk(m_chunks[c], m_starts[c] + delta);
    }
    return list;
}

bool operator==(const MarkdownTokenList& list, const MarkdownTokens& tokens)
{
    // Size is compared first, as the three-iterator std::equal would otherwise read past the end
    // of a shorter list.
    return list.size() == tokens.size() && std::equal(tokens.begin(), tokens.end(), list.begin());
}

} // namespace velmomarkdown
