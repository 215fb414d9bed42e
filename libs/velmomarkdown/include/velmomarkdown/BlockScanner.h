#pragma once

#include "velmomarkdown/Block.h"
#include "velmomarkdown/TextEdit.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace velmomarkdown {

/// Cuts a Markdown text into a flat, contiguous list of blocks that covers
/// every line. Line based: a block is recognised by its first line (a table by
/// its first two), nothing nests, there is no lazy continuation.
namespace BlockScanner {

/// The blocks of `text` through the process-wide one-entry cache: an exact
/// repeat returns the cached list, a changed text is re-scanned around the
/// change when it can be. Any thread; the cache lock is not held while scanning.
std::vector<Block> markdownBlocks(const QString& text);
/// The same list as the cache holds it, without a copy.
std::shared_ptr<const std::vector<Block>> sharedMarkdownBlocks(const QString& text);

/// The full scan. Any thread.
std::vector<Block> scanBlocks(QStringView text);

/// The incremental scan from the previous text and blocks; none when the
/// caller must scan fully. Any thread.
std::optional<std::vector<Block>> rescanBlocks(QStringView previousUnits, const std::vector<Block>& previousBlocks,
                                               QStringView units);

/// The previous blocks as an incremental scan reads them.
class BlockSequence {
public:
    virtual ~BlockSequence() = default;
    virtual int count() const = 0;
    virtual Block at(int index) const = 0;
    /// The last block that starts at or before `location`; 0 when none does.
    virtual int indexAt(int location) const = 0;
};

/// An incremental scan's finding: the previous blocks `first` to `last`
/// (both included) give way to `blocks` (locations in the new text); the
/// blocks after them are the same, moved by the edit's change of length.
struct BlockRescan {
    int first = 0;
    int last = 0;
    std::vector<Block> blocks;
};

/// Whether `edit` turns a text of `previousLength` units into one of `length`.
bool isValidEdit(TextEdit edit, int previousLength, int length);

/// The incremental scan around `edit`, which turned `previousUnits` (cut
/// into `previous`) into `units`; none when the caller must scan fully.
/// Its cost grows with the blocks around the edit, not with the text. Any thread.
std::optional<BlockRescan> rescanAround(const BlockSequence& previous, QStringView previousUnits, QStringView units,
                                        TextEdit edit);

/// Line rules on one line as the line split gives it (terminator included).
bool isThematicBreakLine(QStringView line);
bool isHeadingLine(QStringView line);
bool isBlockquoteLine(QStringView line);
bool isListItemLine(QStringView line);
bool isTableRowLine(QStringView line);
bool isTableSeparatorLine(QStringView line);

/// Whether three backticks or two dollar signs in a row lie wholly inside the
/// units from 3 before `from` to 3 after `to` (clamped to the text).
bool hasFenceOrLatexDelimiter(QStringView units, int from, int to);

/// What the cache did, for tests and benchmarks.
struct CacheStatistics {
    uint64_t exactHits = 0;
    uint64_t incrementalScans = 0;
    uint64_t fullScans = 0;
};
CacheStatistics cacheStatistics();
/// Empties the cache and zeroes the counters.
void resetCache();

} // namespace BlockScanner

} // namespace velmomarkdown
