/*
 * Splits text into consecutive blocks that cover each line exactly once, and keeps the last result
 * for reuse. A full scan first works out facts about each line and then groups lines by them.
 * After an edit, only the blocks around the change are scanned again; whenever that might not
 * equal a full scan the code returns nothing and the caller scans everything. sharedMarkdownBlocks
 * ties this together: exact cache hit, then incremental scan, then full scan.
 */
#include "velmomarkdown/BlockScanner.h"

#include "velmomarkdown/MarkdownLimits.h"
#include "velmomarkdown/Utf16Text.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

namespace velmomarkdown::BlockScanner {

using utf16::trimmed;

namespace {

bool isSpaceOrTab(QChar c)
{
    return c == u' ' || c == u'\t';
}

qsizetype skipSpacesAndTabs(QStringView line, qsizetype from = 0)
{
    while (from < line.size() && isSpaceOrTab(line[from])) {
        ++from;
    }
    return from;
}

bool containsDollarPair(QStringView text)
{
    return text.contains(u"$$");
}

bool isBlankLine(QStringView line)
{
    return trimmed(line).isEmpty();
}

bool isFenceStart(QStringView line)
{
    // The line is not trimmed, so an indented "```" is no fence. The same test finds the closing
    // fence, which may therefore carry text after its backticks.
    return line.startsWith(u"```");
}

bool isLatexStart(QStringView line)
{
    return trimmed(line).startsWith(u"$$");
}

bool isOneLineLatex(QStringView line)
{
    const QStringView t = trimmed(line);
    // The second pair is searched for after the first: "$$x$$" and "$$$$" pass, while "$$" and
    // "$$$" do not.
    return t.startsWith(u"$$") && containsDollarPair(t.sliced(2));
}

// Counts user-perceived characters closely enough for the syntax rules: code
// points, so an emoji counts once.
qsizetype codePointCount(QStringView text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The low half of a surrogate pair is not counted again; an unpaired half counts as one.
        if (!(text[i].isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate())) {
            ++count;
        }
    }
    return count;
}

bool framedByPipes(QStringView t)
{
    // The count rules out "|" and "||", which also guarantees that callers can cut off both pipes
    // and have something left.
    return codePointCount(t) > 2 && t.startsWith(u'|') && t.endsWith(u'|');
}

// What the rules need to know of one line, computed once per scan.
struct LineFacts {
    // Includes the line break, so that the ranges of successive lines join without gaps.
    TextRange range;
    bool blank = false;
    bool fence = false;
    bool thematicBreak = false;
    bool heading = false;
    bool blockquote = false;
    bool listItem = false;
    bool tableRow = false;
    bool tableSeparator = false;
    bool latexStart = false;
    bool oneLineLatex = false;
    // True for "$$" anywhere in the line, unlike latexStart, because a formula may be closed by a
    // "$$" that follows text.
    bool hasDollarPair = false;
};

std::vector<LineFacts> linesOf(QStringView text)
{
    std::vector<LineFacts> lines;
    int at = 0;
    const int n = int(text.size());
    while (at < n) {
        const TextRange range = utf16::lineRangeAt(text, at);
        const QStringView line = text.sliced(range.location, range.length);
        LineFacts facts;
        facts.range = range;
        facts.blank = isBlankLine(line);
        facts.fence = isFenceStart(line);
        facts.thematicBreak = isThematicBreakLine(line);
        facts.heading = isHeadingLine(line);
        facts.blockquote = isBlockquoteLine(line);
        facts.listItem = isListItemLine(line);
        facts.tableRow = isTableRowLine(line);
        facts.tableSeparator = isTableSeparatorLine(line);
        facts.latexStart = isLatexStart(line);
        facts.oneLineLatex = facts.latexStart && isOneLineLatex(line);
        facts.hasDollarPair = containsDollarPair(line);
        lines.push_back(facts);
        at = range.end();
    }
    return lines;
}

} // namespace

// Every unit must equal the first, so "---" passes, while "- - -" does not and is a list item
// instead.
bool isThematicBreakLine(QStringView line)
{
    const QStringView t = trimmed(line);
    if (t.size() < 3) {
        return false;
    }
    const char16_t first = t[0].unicode();
    if (first != u'-' && first != u'*' && first != u'_') {
        return false;
    }
    return std::all_of(t.begin(), t.end(), [first](QChar c) { return c == first; });
}

bool isHeadingLine(QStringView line)
{
    const qsizetype start = skipSpacesAndTabs(line);
    qsizetype i = start;
    while (i < line.size() && line[i] == u'#') {
        ++i;
    }
    const qsizetype hashes = i - start;
    // One to six hashes and then a space: "## a" passes, "##a" and seven hashes do not. Any
    // indentation is allowed.
    return hashes >= 1 && hashes <= 6 && i < line.size() && line[i] == u' ';
}

bool isBlockquoteLine(QStringView line)
{
    qsizetype i = 0;
    // Up to four blanks are consumed so that a fourth can be noticed: three before ">" pass, four
    // fail. A tab counts as one.
    while (i < line.size() && i < 4 && isSpaceOrTab(line[i])) {
        ++i;
    }
    return i <= 3 && i < line.size() && line[i] == u'>';
}

bool isListItemLine(QStringView line)
{
    qsizetype i = skipSpacesAndTabs(line);
    if (i >= line.size()) {
        return false;
    }
    const char16_t c = line[i].unicode();
    if (c == u'-' || c == u'*' || c == u'+') {
        ++i;
    } else {
        int digits = 0;
        while (i < line.size()) {
            // A digit may take two UTF-16 units, so the index moves by units while digits counts
            // code points.
            int units = 1;
            const char32_t cp = utf16::codePointAt(line, i, &units);
            if (!utf16::hasNumericProperty(cp)) {
                break;
            }
            ++digits;
            i += units;
        }
        // One to nine digits followed by "." or ")" make a marker: "12. a" passes, "12 a" does
        // not.
        if (digits < 1 || digits > 9 || i >= line.size() || (line[i] != u'.' && line[i] != u')')) {
            return false;
        }
        ++i;
    }
    // The marker needs a space or tab after it, so "-a" and a bare "-" are no list items.
    return i < line.size() && isSpaceOrTab(line[i]);
}

bool isTableRowLine(QStringView line)
{
    return framedByPipes(trimmed(line));
}

bool isTableSeparatorLine(QStringView line)
{
    const QStringView t = trimmed(line);
    if (!framedByPipes(t)) {
        return false;
    }
    // For "|---|:-:|" the inner part is "---|:-:", which holds only allowed units. The length
    // cannot be negative because framedByPipes has ruled out a lone pipe.
    const QStringView inner = t.sliced(1, t.size() - 2);
    return std::all_of(inner.begin(), inner.end(),
                       [](QChar c) { return c == u'-' || c == u':' || c == u'|' || c == u' ' || c == u'\t'; });
}

bool hasFenceOrLatexDelimiter(QStringView units, int from, int to)
{
    const int n = int(units.size());
    // The window reaches three units past each side, so a delimiter completed by the edit is seen
    // whole: typing a backtick after "``" changes only {2,1}, but the window starts at 0 and finds
    // three.
    const int start = std::clamp(from - 3, 0, n);
    const int end = std::clamp(to + 3, start, n);
    int backticks = 0;
    int dollars = 0;
    for (int i = start; i < end; ++i) {
        backticks = units[i] == u'`' ? backticks + 1 : 0;
        dollars = units[i] == u'$' ? dollars + 1 : 0;
        if (backticks >= 3 || dollars >= 2) {
            return true;
        }
    }
    return false;
}

std::vector<Block> scanBlocks(QStringView text)
{
    std::vector<Block> blocks;
    const std::vector<LineFacts> lines = linesOf(text);
    const size_t count = lines.size();
    // The next line at or after each index that is a fence start or holds
    // "$$": both searches of the rules in one step, so that unclosed fences and
    // formulas keep the scan linear.
    std::vector<size_t> nextFence(count + 1, count);
    // The value count means "none". The extra last entry holds it, so looking up i + 1 is valid
    // even for the last line. For the lines "a", "$$", "b", "$$" this becomes 1,1,3,3,4.
    std::vector<size_t> nextDollar(count + 1, count);
    for (size_t i = count; i-- > 0;) {
        nextFence[i] = lines[i].fence ? i : nextFence[i + 1];
        nextDollar[i] = lines[i].hasDollarPair ? i : nextDollar[i + 1];
    }
    const auto latexOpens = [&](size_t i) {
        // A "$$" that is never closed does not open a formula, and its line falls through to the
        // paragraph case.
        return lines[i].latexStart && (lines[i].oneLineLatex || nextDollar[i + 1] < count);
    };
    const auto tableStarts = [&](size_t i) {
        // A row makes a table only with a separator line right below it; otherwise it is ordinary
        // paragraph text.
        return lines[i].tableRow && i + 1 < count && lines[i + 1].tableSeparator;
    };
    const auto addBlock = [&](BlockKind kind, size_t first, size_t last) {
        blocks.push_back({kind, {lines[first].range.location, lines[last].range.end() - lines[first].range.location}});
    };
    size_t i = 0;
    while (i < count) {
        const LineFacts& line = lines[i];
        // The block starts with at least the current line, so each round moves on.
        size_t last = i;
        BlockKind kind = BlockKind::paragraph;
        if (line.blank) {
            kind = BlockKind::blank;
            while (last + 1 < count && lines[last + 1].blank) {
                ++last;
            }
        } else if (line.fence) {
            kind = BlockKind::fencedCode;
            // Unlike a formula, an unclosed fence runs to the last line of the text.
            last = nextFence[i + 1] < count ? nextFence[i + 1] : count - 1;
        } else if (line.thematicBreak) {
            kind = BlockKind::thematicBreak;
        } else if (line.heading) {
            kind = BlockKind::heading;
        } else if (line.blockquote) {
            kind = BlockKind::blockquote;
            while (last + 1 < count && lines[last + 1].blockquote) {
                ++last;
            }
        } else if (line.listItem) {
            kind = BlockKind::list;
            while (last + 1 < count && lines[last + 1].listItem) {
                ++last;
            }
        } else if (tableStarts(i)) {
            kind = BlockKind::table;
            last = i + 1;
            while (last + 1 < count && lines[last + 1].tableRow) {
                ++last;
            }
        } else if (latexOpens(i)) {
            kind = BlockKind::blockLatex;
            last = line.oneLineLatex ? i : nextDollar[i + 1];
        } else {
            while (last + 1 < count) {
                const size_t next = last + 1;
                const LineFacts& facts = lines[next];
                // A paragraph stops before any line that would open another block. These
                // conditions must match the branches above, or a block would be swallowed by the
                // paragraph before it.
                if (facts.blank || facts.fence || facts.thematicBreak || facts.heading || facts.blockquote ||
                    facts.listItem || tableStarts(next) || latexOpens(next)) {
                    break;
                }
                last = next;
            }
        }
        addBlock(kind, i, last);
        i = last + 1;
    }
    return blocks;
}

namespace {

// The end of these blocks depends on a delimiter that may be far away, so they cannot be judged
// from the lines near an edit.
bool isOpaque(BlockKind kind)
{
    return kind == BlockKind::fencedCode || kind == BlockKind::blockLatex;
}

} // namespace

namespace {

class VectorBlocks final : public BlockSequence {
public:
    // Keeps a reference, so the vector must outlive this object.
    explicit VectorBlocks(const std::vector<Block>& blocks) : m_blocks(blocks) {}
    int count() const override { return int(m_blocks.size()); }
    Block at(int index) const override { return m_blocks[size_t(index)]; }
    int indexAt(int location) const override
    {
        // Finds the last block starting at or before the location, which needs blocks in ascending
        // order. With starts 0, 5 and 9, location 7 gives index 1; a location past the end gives
        // the last block.
        const auto after = std::upper_bound(m_blocks.begin(), m_blocks.end(), location,
                                            [](int value, const Block& b) { return value < b.range.location; });
        return after == m_blocks.begin() ? 0 : int(after - m_blocks.begin()) - 1;
    }

private:
    const std::vector<Block>& m_blocks;
};

} // namespace

bool isValidEdit(TextEdit edit, int previousLength, int length)
{
    // The numbers must also explain the new length: 10 units with 2 removed and 5 added must give
    // 13.
    return edit.position >= 0 && edit.removed >= 0 && edit.added >= 0 &&
           edit.position + edit.removed <= previousLength && previousLength - edit.removed + edit.added == length;
}

std::optional<BlockRescan> rescanAround(const BlockSequence& previous, QStringView previousUnits, QStringView units,
                                        TextEdit edit)
{
    const int p = int(previousUnits.size());
    const int u = int(units.size());
    const int n = previous.count();
    // The previous blocks must reach exactly the end of the previous text, otherwise they do not
    // describe it and nothing can be reused.
    if (n == 0 || p == 0 || u == 0 || !isValidEdit(edit, p, u) || previous.at(n - 1).range.end() != p) {
        return std::nullopt;
    }
    const int prefix = edit.position;
    const int oldChangeEnd = edit.position + edit.removed;
    // Both texts are checked, since removing a delimiter can regroup all the lines after it just
    // as adding one can.
    if (hasFenceOrLatexDelimiter(previousUnits, prefix, oldChangeEnd) ||
        hasFenceOrLatexDelimiter(units, prefix, edit.position + edit.added)) {
        return std::nullopt;
    }
    // first: the block that holds the prefix's end; last: the last block
    // that starts before the old change's end.
    const int first = std::min(previous.indexAt(prefix), n - 1);
    // For an insertion exactly between two blocks, first is the block after the point and last the
    // one before it, hence the min and max below.
    const int last = oldChangeEnd > 0 ? previous.indexAt(oldChangeEnd - 1) : 0;
    // One neighbour on each side joins in, because an edit can merge blocks. Deleting the blank
    // line of "a\n\nb\n" touches only the middle block, yet all three must be scanned again to
    // become one paragraph.
    const int lo = std::max(std::min(first, last) - 1, 0);
    int hi = std::min(std::max(first, last) + 1, n - 1);
    for (int b = lo; b <= hi; ++b) {
        if (isOpaque(previous.at(b).kind)) {
            return std::nullopt;
        }
    }
    const int delta = u - p;
    const int start = previous.at(lo).range.location;
    // The region starts before the edit and keeps its start, while its end moves by the change in
    // length.
    int end = previous.at(hi).range.end() + delta;
    if (start < 0 || end < start || end > u) {
        return std::nullopt;
    }
    std::vector<Block> rescanned = scanBlocks(units.sliced(start, end - start));
    // The re-scanned region may now end in a block that would absorb the next
    // unchanged one (a paragraph meeting a paragraph, a list meeting list
    // lines, a new table meeting row lines). The seam is settled when scanning
    // the last re-scanned block together with the next one gives both back;
    // otherwise the region takes in the next block and is scanned again.
    while (!rescanned.empty() && hi < n - 1) {
        const Block& tail = rescanned.back();
        Block next = previous.at(hi + 1);
        // Blocks after the edit still carry old positions and must be shifted before they index
        // the new text. The tail's range counts from the region's start instead.
        next.range.location += delta;
        const int tailStart = start + tail.range.location;
        const std::vector<Block> seam = scanBlocks(units.sliced(tailStart, next.range.end() - tailStart));
        if (seam.size() == 2 && seam[0].kind == tail.kind && seam[0].range.length == tail.range.length &&
            seam[1].kind == next.kind && seam[1].range.length == next.range.length) {
            break;
        }
        ++hi;
        if (isOpaque(previous.at(hi).kind)) {
            return std::nullopt;
        }
        // Already shifted above, so delta must not be added again.
        end = next.range.end();
        rescanned = scanBlocks(units.sliced(start, end - start));
    }
    // An opaque block at the end of the region may owe that end to the cut, as an unclosed fence
    // does, and could reach further in the whole text.
    if (!rescanned.empty() && isOpaque(rescanned.back().kind)) {
        return std::nullopt;
    }
    // The new blocks must cover the region exactly, as the kept ones around it do.
    int expected = start;
    // From here on the ranges count from the start of the text, no longer from the region.
    for (Block& block : rescanned) {
        block.range.location += start;
        if (block.range.location != expected) {
            return std::nullopt;
        }
        expected += block.range.length;
    }
    if (expected != end) {
        return std::nullopt;
    }
    // The new blocks replace the previous ones from lo to hi, both included.
    return BlockRescan{lo, hi, std::move(rescanned)};
}

std::optional<std::vector<Block>> rescanBlocks(QStringView previousUnits, const std::vector<Block>& previousBlocks,
                                               QStringView units)
{
    const int p = int(previousUnits.size());
    const int u = int(units.size());
    // The edit is derived from the common ends: "abcd" to "abXd" has prefix 2 and suffix 1, which
    // gives position 2, one removed and one added.
    const auto [prefix, suffix] = utf16::commonEnds(previousUnits, units);
    const TextEdit edit{prefix, p - prefix - suffix, u - prefix - suffix};
    std::optional<BlockRescan> rescan = rescanAround(VectorBlocks(previousBlocks), previousUnits, units, edit);
    if (!rescan) {
        return std::nullopt;
    }
    const int delta = u - p;
    std::vector<Block> result;
    result.reserve(previousBlocks.size() + rescan->blocks.size());
    // Blocks before the region are kept as they are, and those after it are shifted by the change
    // in length.
    result.insert(result.end(), previousBlocks.begin(), previousBlocks.begin() + rescan->first);
    result.insert(result.end(), rescan->blocks.begin(), rescan->blocks.end());
    for (auto it = previousBlocks.begin() + rescan->last + 1; it != previousBlocks.end(); ++it) {
        Block block = *it;
        block.range.location += delta;
        result.push_back(block);
    }
    // The joined list must cover the new text from 0 to its end without gap or overlap; if it does
    // not, the caller falls back to a full scan.
    int expected = 0;
    for (const Block& block : result) {
        if (block.range.location != expected) {
            return std::nullopt;
        }
        expected += block.range.length;
    }
    if (expected != u) {
        return std::nullopt;
    }
    return result;
}

namespace {

// Holds a single entry, the text scanned last. The lock guards filled, units and blocks, which
// belong together; the counters are atomic because they are raised outside it.
struct BlockCache {
    std::mutex lock;
    bool filled = false;
    QString units;
    std::shared_ptr<const std::vector<Block>> blocks;
    std::atomic<uint64_t> exactHits{0};
    std::atomic<uint64_t> incrementalScans{0};
    std::atomic<uint64_t> fullScans{0};
};

BlockCache& blockCache()
{
    // Initialisation of a local static is thread-safe, so the first callers may arrive at the same
    // time.
    static BlockCache cache;
    return cache;
}

} // namespace

std::shared_ptr<const std::vector<Block>> sharedMarkdownBlocks(const QString& text)
{
    // Text over the limit gets one shared empty list and leaves the cache entry and counters
    // untouched.
    if (isTooLargeToStyle(text)) {
        static const auto none = std::make_shared<const std::vector<Block>>();
        return none;
    }
    BlockCache& cache = blockCache();
    bool filled = false;
    QString cachedUnits;
    std::shared_ptr<const std::vector<Block>> cachedBlocks;
    {
        // Text and blocks are copied under one lock so that they match. The lock is then released,
        // so a long scan does not hold up other threads.
        std::lock_guard guard(cache.lock);
        filled = cache.filled;
        cachedUnits = cache.units;
        cachedBlocks = cache.blocks;
    }
    if (filled && cachedUnits == text) {
        ++cache.exactHits;
        return cachedBlocks;
    }
    std::optional<std::vector<Block>> result;
    if (filled) {
        result = rescanBlocks(cachedUnits, *cachedBlocks, text);
    }
    if (result) {
        ++cache.incrementalScans;
    } else {
        result = scanBlocks(text);
        ++cache.fullScans;
    }
    auto shared = std::make_shared<const std::vector<Block>>(std::move(*result));
    // Two threads may scan at once; the later store wins, but each returns the result for its own
    // text. Callers still holding the replaced list keep it alive through their pointer.
    std::lock_guard guard(cache.lock);
    cache.filled = true;
    cache.units = text;
    cache.blocks = shared;
    return shared;
}

std::vector<Block> markdownBlocks(const QString& text)
{
    // Copies the list, so the caller may change it without touching the cache.
    return *sharedMarkdownBlocks(text);
}

CacheStatistics cacheStatistics()
{
    BlockCache& cache = blockCache();
    // The three counters are read one after another, so during a concurrent scan they need not
    // belong to the same moment.
    return {cache.exactHits.load(), cache.incrementalScans.load(), cache.fullScans.load()};
}

void resetCache()
{
    BlockCache& cache = blockCache();
    // A scan already running in another thread can still store its result after the reset, because
    // it takes the lock only at its end.
    std::lock_guard guard(cache.lock);
    cache.filled = false;
    cache.units.clear();
    cache.blocks.reset();
    cache.exactHits = 0;
    cache.incrementalScans = 0;
    cache.fullScans = 0;
}

} // namespace velmomarkdown::BlockScanner
