#pragma once

#include "velmomarkdown/Block.h"
#include "velmomarkdown/MarkdownToken.h"
#include "velmomarkdown/MarkdownTokenList.h"
#include "velmomarkdown/TextEdit.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace velmomarkdown {

/// Turns a document into its token list, block by block. Two process-wide
/// caches, each behind its own lock that is never held while tokenizing: the
/// last text with its tokens (one entry), and the tokens of every block text
/// seen (4096 entries, oldest insertion dropped first). After an edit only
/// the blocks around it are scanned and tokenized again; the rest of the
/// list is shared with the list before the edit.
namespace TokenBuilder {

/// The tokens of `text`, incrementally from the last call when possible
/// (found by comparing the two texts). Any thread.
MarkdownTokens markdownTokens(const QString& text);
/// The same list as the cache holds it, without a copy.
std::shared_ptr<const MarkdownTokenList> sharedMarkdownTokens(const QString& text);
/// The tokens of `text`, which `edit` made from `previousText`, whose tokens
/// are `previous`: the texts are not compared, and what it costs grows with
/// the blocks around the edit, not with the text (an edit beside a fenced or
/// formula block scans the whole text; one that meets a fence or formula
/// delimiter, or does not fit the texts, builds it whole). The result is
/// also what the calls above find next. Any thread.
std::shared_ptr<const MarkdownTokenList> editedMarkdownTokens(const QString& previousText,
                                                              const std::shared_ptr<const MarkdownTokenList>& previous,
                                                              const QString& text, TextEdit edit);

/// The full build from a block list. Any thread.
MarkdownTokens buildTokens(const std::vector<Block>& blocks, QStringView text);
MarkdownTokenList buildTokenList(const std::vector<Block>& blocks, QStringView text);
/// The incremental build after `edit`, which turned `previousUnits` (whose
/// tokens are `previous`) into `units`; none when the caller must build
/// fully. Any thread.
std::optional<MarkdownTokenList> rebuildTokens(QStringView previousUnits, const MarkdownTokenList& previous,
                                               QStringView units, TextEdit edit);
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
