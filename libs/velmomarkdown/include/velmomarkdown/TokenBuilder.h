#pragma once

#include "velmomarkdown/Block.h"
#include "velmomarkdown/MarkdownToken.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace velmomarkdown {

/// Turns a document into its flat token list, block by block. Two
/// process-wide caches, each behind its own lock that is never held while
/// tokenizing: the last text with its tokens (one entry), and the tokens of
/// every block text seen (4096 entries, oldest insertion dropped first). After
/// an edit only the blocks that it touched are tokenized again.
namespace TokenBuilder {

/// The tokens of `text`, incrementally from the last call when possible. Any thread.
MarkdownTokens markdownTokens(const QString& text);
/// The same list as the cache holds it, without a copy: what a caller that
/// tokenizes on every keystroke keeps.
std::shared_ptr<const MarkdownTokens> sharedMarkdownTokens(const QString& text);

/// The full build from a block list. Any thread.
MarkdownTokens buildTokens(const std::vector<Block>& blocks, QStringView text);
/// The incremental build; none when the caller must build fully. Any thread.
std::optional<MarkdownTokens> rebuildTokens(QStringView previousUnits, const MarkdownTokens& previousTokens,
                                            const std::vector<Block>& previousBlocks, QStringView units,
                                            const std::vector<Block>& blocks);
/// The same build over the previous list itself, with no copy of the tokens
/// the edit left alone; false (and `tokens` as they were) when the caller
/// must build fully. Any thread.
bool rebuildTokensInPlace(QStringView previousUnits, MarkdownTokens& tokens, const std::vector<Block>& previousBlocks,
                          QStringView units, const std::vector<Block>& blocks);
/// The tokens of one block text, relative to the block start, through the
/// block token cache (keyed by the text alone). Any thread.
MarkdownTokens blockTokens(BlockKind kind, QStringView blockText);

/// Block-level rules on one block's text, tokens relative to its start.
MarkdownTokens codeBlockTokens(QStringView text);
MarkdownTokens headingTokens(QStringView text);
MarkdownTokens blockquoteTokens(QStringView text);
MarkdownTokens tableTokens(QStringView text);
MarkdownTokens blockLatexTokens(QStringView text);

/// From `from`: the end of the line's content and the start of the next line.
/// Only LF and CR (CR LF as one) break lines here.
struct LineBounds {
    int contentEnd;
    int nextStart;
};
LineBounds lineBounds(QStringView text, int from);
bool isTableRow(QStringView text, int from, int to);
bool isTableSeparator(QStringView text, int from, int to);

/// Whether the range touches a code block or inline code token of `text`.
bool markdownRangeIsInsideCode(int location, int length, const QString& text);
/// Whether the location lies within a block or inline LaTeX token of `text`.
bool markdownLocationIsInsideLatex(int location, const QString& text);

struct CacheStatistics {
    uint64_t blockHits = 0;
    uint64_t blockMisses = 0;
    uint64_t incrementalBuilds = 0;
    uint64_t fullBuilds = 0;
    size_t blockEntries = 0;
};
CacheStatistics cacheStatistics();
/// Empties both token caches and zeroes the counters (the block scanner's
/// cache is its own).
void resetCaches();

/// How many block texts the block token cache keeps.
inline constexpr size_t kBlockCacheCapacity = 4096;

} // namespace TokenBuilder

} // namespace velmomarkdown
