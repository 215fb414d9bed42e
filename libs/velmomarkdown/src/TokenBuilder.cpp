/*
 * Turns Markdown text into tokens while redoing as little work as it can. A text is cut into
 * blocks, each block is tokenized on its own with offsets from zero, and the tokens are then moved
 * to the block's place in the text. Two process-wide caches, each with its own lock, hold the
 * latest whole result and the tokens of single block texts. A new text is compared with the latest
 * one, or comes with its edit, and blocks outside the change keep their tokens; where that cannot
 * be done, the whole text is scanned and built.
 */
#include "velmomarkdown/TokenBuilder.h"

#include "velmomarkdown/BlockScanner.h"
#include "velmomarkdown/InlineParser.h"
#include "velmomarkdown/MarkdownLimits.h"
#include "velmomarkdown/Utf16Text.h"

#include <QHash>

#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>

namespace velmomarkdown::TokenBuilder {

namespace {

// Holds one text and its tokens, the latest remembered. `units` and `tokens` belong together, so
// both are read and written under the same lock; `filled` tells an unused cache from one that
// holds an empty text.
struct TokenCache {
    std::mutex lock;
    bool filled = false;
    QString units;
    std::shared_ptr<const MarkdownTokenList> tokens;
};

// `order` holds each key of `entries` once, earliest insertion first. A hit does not move its key,
// so eviction goes by time of insertion and not by last use.
struct BlockTokenCache {
    std::mutex lock;
    QHash<QString, MarkdownTokens> entries;
    std::deque<QString> order;
};

// Atomic because they are also raised where no cache lock is held.
struct Counters {
    std::atomic<uint64_t> blockHits{0};
    std::atomic<uint64_t> blockMisses{0};
    std::atomic<uint64_t> incrementalBuilds{0};
    std::atomic<uint64_t> fullBuilds{0};
};

TokenCache& tokenCache()
{
    static TokenCache cache;
    return cache;
}

BlockTokenCache& blockTokenCache()
{
    static BlockTokenCache cache;
    return cache;
}

Counters& counters()
{
    static Counters c;
    return c;
}

bool isSpaceOrTab(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Tokens of the block's own kind come first and the inline tokens follow, all relative to the
// start of the block.
MarkdownTokens computeBlockTokens(BlockKind kind, QStringView text)
{
    MarkdownTokens tokens;
    switch (kind) {
    case BlockKind::heading: tokens = headingTokens(text); break;
    case BlockKind::blockquote: tokens = blockquoteTokens(text); break;
    // Returns before the inline pass, so asterisks or dollar signs inside fenced code do not
    // become tokens.
    case BlockKind::fencedCode: return codeBlockTokens(text);
    case BlockKind::blockLatex: tokens = blockLatexTokens(text); break;
    case BlockKind::table:
    case BlockKind::paragraph:
    case BlockKind::list:
    case BlockKind::thematicBreak:
    // These kinds share the table scan, which goes by the look of the lines and returns nothing
    // when no header and separator are found.
    case BlockKind::blank: tokens = tableTokens(text); break;
    }
    for (const InlineNode& node : InlineParser::parse(text)) {
        InlineParser::appendTokens(node, tokens);
    }
    return tokens;
}

// Block tokens start counting at zero: a token at 5 in a block that starts at 120 ends up at 125.
void appendMoved(MarkdownTokens& into, const MarkdownTokens& tokens, int delta)
{
    for (const MarkdownToken& token : tokens) {
        into.push_back(token.offset(delta));
    }
}

} // namespace

// `contentEnd` excludes the line break and `nextStart` lies behind it: for "ab\r\ncd" from 0 the
// result is {2, 4}. A last line without a break gives the text's size for both, which ends the
// callers' loops.
LineBounds lineBounds(QStringView text, int from)
{
    const int n = int(text.size());
    if (from >= n) {
        return {from, from};
    }
    for (int i = from; i < n; ++i) {
        if (text[i] == u'\n') {
            return {i, i + 1};
        }
        if (text[i] == u'\r') {
            return {i, (i + 1 < n && text[i + 1] == u'\n') ? i + 2 : i + 1};
        }
    }
    return {n, n};
}

namespace {

// The first and last pipe of a row frame, or false.
bool rowFrame(QStringView text, int from, int to, int& first, int& last)
{
    int a = from;
    while (a < to && isSpaceOrTab(text[a])) {
        ++a;
    }
    int b = to;
    while (b > a && isSpaceOrTab(text[b - 1])) {
        --b;
    }
    // The frame needs two separate pipes with at least one unit between them: "||" is refused,
    // while "| |" passes with b - 1 - a = 2.
    if (a >= b || text[a] != u'|' || text[b - 1] != u'|' || b - 1 - a < 2) {
        return false;
    }
    first = a;
    last = b - 1;
    return true;
}

} // namespace

bool isTableRow(QStringView text, int from, int to)
{
    int first = 0;
    int last = 0;
    return rowFrame(text, from, to, first, last);
}

bool isTableSeparator(QStringView text, int from, int to)
{
    int first = 0;
    int last = 0;
    if (!rowFrame(text, from, to, first, last)) {
        return false;
    }
    for (int i = first + 1; i < last; ++i) {
        const char16_t c = text[i].unicode();
        if (c != u'-' && c != u':' && c != u'|' && c != u' ' && c != u'\t') {
            return false;
        }
    }
    return true;
}

// Expects text that begins with the opening fence, whose whole first line becomes the first
// marker. For "```c\nx\n```" the content starts at 5 and the closing fence is found at 7, giving
// the range {0, 10}, the content {5, 2} and the markers {0, 5} and {7, 3}. Without a closing fence
// there is no token.
MarkdownTokens codeBlockTokens(QStringView text)
{
    const int n = int(text.size());
    if (n <= 2) {
        return {};
    }
    // The opening marker takes in its line break; TokenQueries::codeBlockLanguage relies on that
    // when it cuts the language out.
    const int contentStart = lineBounds(text, 0).nextStart;
    for (int d = contentStart; d < n;) {
        // A closing fence counts only at the very start of a line, and the rest of its line stays
        // outside the token.
        if (d + 3 <= n && text.sliced(d, 3) == u"```") {
            return {{MarkdownTokenKind::codeBlock,
                     {0, d + 3},
                     {contentStart, d - contentStart},
                     {{0, contentStart}, {d, 3}}}};
        }
        const int next = lineBounds(text, d).nextStart;
        if (next <= d) {
            break;
        }
        d = next;
    }
    return {};
}

// "## Hi" gives the range {0, 5}, the content {3, 2} and the markers {0, 2} for the hashes and {2,
// 1} for the space. Only the first line is covered.
MarkdownTokens headingTokens(QStringView text)
{
    const int n = int(text.size());
    int start = 0;
    while (start < n && isSpaceOrTab(text[start])) {
        ++start;
    }
    if (start >= n) {
        return {};
    }
    int run = start;
    while (run < n && text[run] == u'#') {
        ++run;
    }
    const int hashes = run - start;
    // One to six hashes must be followed by a space; a tab or the end of the text in that place
    // makes it no heading.
    if (hashes == 0 || hashes > 6 || run >= n || text[run] != u' ') {
        return {};
    }
    // Further spaces are skipped but not marked: only the first one belongs to a marker, and the
    // content begins after the last.
    int content = run;
    while (content < n && text[content] == u' ') {
        ++content;
    }
    const int end = lineBounds(text, 0).contentEnd;
    return {{MarkdownTokenKind::heading,
             {start, std::max(end - start, 0)},
             {content, std::max(end - content, 0)},
             {{start, hashes}, {run, 1}}}};
}

// Yields one token per quoted line, not one per quote; lines without a leading ">" yield none.
MarkdownTokens blockquoteTokens(QStringView text)
{
    MarkdownTokens tokens;
    const int n = int(text.size());
    int lineStart = 0;
    while (lineStart < n) {
        const LineBounds bounds = lineBounds(text, lineStart);
        const int end = bounds.contentEnd;
        if (end > lineStart) {
            int i = lineStart;
            // Runs to a fourth blank so that four can be told from three: up to three spaces or
            // tabs may stand before the marker.
            while (i < end && i - lineStart < 4 && isSpaceOrTab(text[i])) {
                ++i;
            }
            if (i - lineStart <= 3 && i < end && text[i] == u'>') {
                const int markerStart = i;
                // Nested levels end up in one marker: "> > a" gives the marker {0, 4} and the
                // content {4, 1}.
                while (i < end && text[i] == u'>') {
                    ++i;
                    if (i < end && isSpaceOrTab(text[i])) {
                        ++i;
                    }
                }
                tokens.push_back({MarkdownTokenKind::blockquote,
                                  {lineStart, end - lineStart},
                                  {i, end - i},
                                  {{markerStart, i - markerStart}}});
            }
        }
        lineStart = bounds.nextStart;
    }
    return tokens;
}

// Looks for a row directly followed by a separator line, then takes in the rows below for as long
// as they have the pipe frame. The table may start at any line of the text, and a header with its
// separator is enough without further rows.
MarkdownTokens tableTokens(QStringView text)
{
    MarkdownTokens tokens;
    const int n = int(text.size());
    int lineStart = 0;
    while (lineStart < n) {
        const LineBounds header = lineBounds(text, lineStart);
        if (header.nextStart < n && isTableRow(text, lineStart, header.contentEnd)) {
            const LineBounds separator = lineBounds(text, header.nextStart);
            if (isTableSeparator(text, header.nextStart, separator.contentEnd)) {
                int lastEnd = separator.contentEnd;
                int next = separator.nextStart;
                while (next < n) {
                    const LineBounds row = lineBounds(text, next);
                    if (!isTableRow(text, next, row.contentEnd)) {
                        break;
                    }
                    lastEnd = row.contentEnd;
                    next = row.nextStart;
                }
                const TextRange range{lineStart, lastEnd - lineStart};
                tokens.push_back({MarkdownTokenKind::table, range, range, {}});
                // Goes on behind the last row, so the rows of this table are not tried as headers
                // of another.
                lineStart = next;
                continue;
            }
        }
        // Moves on by one line only, since the line that failed as a separator may itself be a
        // header.
        lineStart = header.nextStart;
    }
    return tokens;
}

MarkdownTokens blockLatexTokens(QStringView text)
{
    MarkdownTokens tokens;
    const int n = int(text.size());
    // The next "$$" at or after each position keeps unclosed formulas linear.
    std::vector<int> nextPair(size_t(n) + 1, -1);
    // Filled from the back so that each entry can take over its successor's answer; -1 means no
    // pair follows. "$$x$$" gives 0, 3, 3, 3, -1, -1.
    for (int i = n - 2; i >= 0; --i) {
        nextPair[size_t(i)] = (text[i] == u'$' && text[i + 1] == u'$') ? i : nextPair[size_t(i) + 1];
    }
    int b = 0;
    while (b + 1 < n) {
        // A pair preceded by another dollar sign does not open a formula, so an opening is taken
        // only at the start of a run of dollars.
        if (text[b] == u'$' && text[b + 1] == u'$' && (b == 0 || text[b - 1] != u'$')) {
            const int c = b + 2;
            // The search begins one unit past the opening pair, so a formula has at least one unit
            // of content and "$$$$" gives none. The bound matters when the opening pair ends the
            // text: c + 1 would then lie outside the table.
            const int i = c + 1 <= n ? nextPair[size_t(c + 1)] : -1;
            if (i > c) {
                tokens.push_back({MarkdownTokenKind::blockLatex, {b, i + 2 - b}, {c, i - c}, {{b, 2}, {i, 2}}});
                b = i + 2;
                continue;
            }
        }
        ++b;
    }
    return tokens;
}

MarkdownTokens blockTokens(BlockKind kind, QStringView blockText)
{
    BlockTokenCache& cache = blockTokenCache();
    const QString key = blockText.toString();
    {
        std::lock_guard guard(cache.lock);
        const auto it = cache.entries.constFind(key);
        if (it != cache.entries.constEnd()) {
            ++counters().blockHits;
            // Copied out while the lock is held, because another thread may evict the entry right
            // afterwards.
            return *it;
        }
    }
    ++counters().blockMisses;
    // Computed without the lock, so a long block does not hold up other threads. Two threads may
    // then compute the same text at once.
    MarkdownTokens computed = computeBlockTokens(kind, blockText);
    std::lock_guard guard(cache.lock);
    // Another thread may have stored this text in the meantime. Adding the key to `order` a second
    // time would make the eviction remove the entry too early.
    if (cache.entries.contains(key)) {
        return computed;
    }
    cache.entries.insert(key, computed);
    // Read before the new key is added: at capacity one key goes in and the oldest goes out, so
    // the size stays where it was.
    const bool full = cache.order.size() >= kBlockCacheCapacity;
    cache.order.push_back(key);
    if (full) {
        cache.entries.remove(cache.order.front());
        cache.order.pop_front();
    }
    return computed;
}

MarkdownTokens buildTokens(const std::vector<Block>& blocks, QStringView text)
{
    MarkdownTokens tokens;
    for (const Block& block : blocks) {
        appendMoved(tokens, blockTokens(block.kind, text.sliced(block.range.location, block.range.length)),
                    block.range.location);
    }
    return tokens;
}

MarkdownTokenList buildTokenList(const std::vector<Block>& blocks, QStringView text)
{
    return MarkdownTokenList(blocks, buildTokens(blocks, text));
}

namespace {

// Shows a token list's blocks to the scanner. It keeps only a reference, so the list has to
// outlive it.
class ListBlocks final : public BlockScanner::BlockSequence {
public:
    explicit ListBlocks(const MarkdownTokenList& list) : m_list(list) {}
    int count() const override { return int(m_list.blockCount()); }
    Block at(int index) const override { return m_list.block(size_t(index)); }
    int indexAt(int location) const override { return int(m_list.blockIndexAt(location)); }

private:
    const MarkdownTokenList& m_list;
};

MarkdownTokens tokensOfBlocks(std::vector<Block>::const_iterator from, std::vector<Block>::const_iterator to,
                              QStringView units)
{
    MarkdownTokens tokens;
    for (auto block = from; block != to; ++block) {
        appendMoved(tokens, blockTokens(block->kind, units.sliced(block->range.location, block->range.length)),
                    block->range.location);
    }
    return tokens;
}

// After a full scan: the blocks the edit left as they were at each end of the
// text keep their tokens (those after the edit moved), the blocks between are
// tokenized again.
std::optional<MarkdownTokenList> rebuildAfterFullScan(QStringView previousUnits, const MarkdownTokenList& previous,
                                                      QStringView units, TextEdit edit)
{
    const int p = int(previousUnits.size());
    const int u = int(units.size());
    // The removed stretch is looked up in the old text and the added one in the new. A hit in
    // either gives up here, and builtOrRebuilt then builds everything.
    if (BlockScanner::hasFenceOrLatexDelimiter(previousUnits, edit.position, edit.position + edit.removed) ||
        BlockScanner::hasFenceOrLatexDelimiter(units, edit.position, edit.position + edit.added)) {
        return std::nullopt;
    }
    const std::vector<Block> blocks = BlockScanner::scanBlocks(units);
    const std::vector<Block> previousBlocks = previous.blocks();
    const int n = int(blocks.size());
    const int m = int(previousBlocks.size());
    if (n == 0) {
        return std::nullopt;
    }
    // How far the text behind the edit has moved: positive when it grew, negative when it shrank.
    const int delta = u - p;
    // Only a block that is the same block as before (same kind and extent)
    // over unchanged text keeps its tokens: an edit can move the boundary of
    // a block it never touched, as when joining two lines turns the rest of a
    // paragraph into a new block.
    int head = 0;
    while (head < n && head < m && blocks[size_t(head)] == previousBlocks[size_t(head)] &&
           blocks[size_t(head)].range.end() <= edit.position) {
        ++head;
    }
    int tail = 0;
    // The limits leave out the blocks already counted in `head`, so that no block is kept from
    // both ends.
    while (tail < n - head && tail < m - head) {
        const Block& now = blocks[size_t(n - 1 - tail)];
        const Block& before = previousBlocks[size_t(m - 1 - tail)];
        // Compared after undoing the move: with a delta of 3, a block now at 43 matches one that
        // was at 40. It must also begin at or after the end of the added text.
        if (now.kind != before.kind || now.range.length != before.range.length ||
            now.range.location - delta != before.range.location || now.range.location < edit.position + edit.added) {
            break;
        }
        ++tail;
    }
    // No block is left between the two ends and no offset has moved, so the old list already fits.
    if (head == n - tail && head == m - tail && p == u) {
        return previous;
    }
    const auto from = blocks.begin() + head;
    const auto to = blocks.end() - tail;
    // Old blocks from `head` up to but not including m - tail are replaced: with ten old blocks, a
    // head of 4 and a tail of 5, only block 4 goes.
    return previous.replacingBlocks(size_t(head), size_t(m - tail), std::vector<Block>(from, to),
                                    tokensOfBlocks(from, to, units), delta);
}

std::shared_ptr<const MarkdownTokenList> noTokens()
{
    static const auto none = std::make_shared<const MarkdownTokenList>();
    return none;
}

// An empty optional is the signal that no rebuild was possible. It leads to a scan of the whole
// text, though blockTokens may still find single blocks in its cache.
std::shared_ptr<const MarkdownTokenList> builtOrRebuilt(std::optional<MarkdownTokenList> rebuilt, const QString& text)
{
    if (rebuilt) {
        ++counters().incrementalBuilds;
        return std::make_shared<const MarkdownTokenList>(std::move(*rebuilt));
    }
    ++counters().fullBuilds;
    return std::make_shared<const MarkdownTokenList>(buildTokenList(BlockScanner::scanBlocks(text), text));
}

// The stored QString shares its buffer with the caller's, which is what lets sharedMarkdownTokens
// recognize the same string later without comparing it.
void remember(const QString& text, const std::shared_ptr<const MarkdownTokenList>& tokens)
{
    TokenCache& cache = tokenCache();
    std::lock_guard guard(cache.lock);
    cache.filled = true;
    cache.units = text;
    cache.tokens = tokens;
}

} // namespace

std::optional<MarkdownTokenList> rebuildTokens(QStringView previousUnits, const MarkdownTokenList& previous,
                                               QStringView units, TextEdit edit)
{
    const int p = int(previousUnits.size());
    const int u = int(units.size());
    // The old blocks must reach exactly to the end of the old text, and the edit must fit both
    // lengths. Otherwise the offsets could not be carried over, and the caller gets nothing back.
    if (p == 0 || u == 0 || previous.blockCount() == 0 || !BlockScanner::isValidEdit(edit, p, u) ||
        previous.block(previous.blockCount() - 1).range.end() != p) {
        return std::nullopt;
    }
    const std::optional<BlockScanner::BlockRescan> rescan =
        BlockScanner::rescanAround(ListBlocks(previous), previousUnits, units, edit);
    if (!rescan) {
        // A local rescan is tried first; when it gives no answer, scanning all blocks can still
        // save the tokens of those that did not change.
        return rebuildAfterFullScan(previousUnits, previous, units, edit);
    }
    // A block the edit did not reach keeps its text and so its tokens.
    return previous.replacingBlocks(size_t(rescan->first), size_t(rescan->last) + 1, rescan->blocks,
                                    tokensOfBlocks(rescan->blocks.begin(), rescan->blocks.end(), units), u - p);
}

std::shared_ptr<const MarkdownTokenList> sharedMarkdownTokens(const QString& text)
{
    if (isTooLargeToStyle(text)) {
        return noTokens();
    }
    TokenCache& cache = tokenCache();
    bool filled = false;
    QString cachedUnits;
    std::shared_ptr<const MarkdownTokenList> cachedTokens;
    {
        // Held only to copy the three values. The shared pointer keeps the list alive if another
        // thread replaces the cache while this one goes on.
        std::lock_guard guard(cache.lock);
        filled = cache.filled;
        cachedUnits = cache.units;
        cachedTokens = cache.tokens;
    }
    // The same string as the cache's (one buffer): the same text, not compared.
    if (filled && cachedUnits.isSharedWith(text) && cachedUnits.constData() == text.constData() &&
        cachedUnits.size() == text.size()) {
        ++counters().incrementalBuilds;
        return cachedTokens;
    }
    std::optional<MarkdownTokenList> rebuilt;
    if (filled) {
        const int p = int(cachedUnits.size());
        const int u = int(text.size());
        const auto [prefix, suffix] = utf16::commonEnds(cachedUnits, text);
        // Equal text in a different buffer: the common prefix covers all of it, so the cached list
        // is returned as it is.
        if (p == u && prefix == p) {
            ++counters().incrementalBuilds;
            return cachedTokens;
        }
        // What lies between the common ends is the edit: from "ab cd" to "abX cd" the prefix is 2
        // and the suffix 3, giving {2, 0, 1}, nothing removed and one unit added.
        rebuilt = rebuildTokens(cachedUnits, *cachedTokens, text, {prefix, p - prefix - suffix, u - prefix - suffix});
    }
    std::shared_ptr<const MarkdownTokenList> tokens = builtOrRebuilt(std::move(rebuilt), text);
    remember(text, tokens);
    return tokens;
}

// For callers that know the edit: the cache is not read and the texts are not compared. `edit` has
// to describe the change exactly, since only its fit to the two lengths is checked and wrong
// positions would keep outdated tokens. The result is remembered for sharedMarkdownTokens.
std::shared_ptr<const MarkdownTokenList> editedMarkdownTokens(const QString& previousText,
                                                              const std::shared_ptr<const MarkdownTokenList>& previous,
                                                              const QString& text, TextEdit edit)
{
    if (isTooLargeToStyle(text)) {
        return noTokens();
    }
    std::optional<MarkdownTokenList> rebuilt;
    if (previous && !isTooLargeToStyle(previousText)) {
        rebuilt = rebuildTokens(previousText, *previous, text, edit);
    }
    std::shared_ptr<const MarkdownTokenList> tokens = builtOrRebuilt(std::move(rebuilt), text);
    remember(text, tokens);
    return tokens;
}

MarkdownTokens markdownTokens(const QString& text)
{
    return sharedMarkdownTokens(text)->toVector();
}

// A partial overlap with a code token is enough when the length is positive; otherwise only the
// location counts, and both ends of a token belong to it.
bool markdownRangeIsInsideCode(int location, int length, const QString& text)
{
    MarkdownTokens code;
    for (const MarkdownToken& token : *sharedMarkdownTokens(text)) {
        if (token.kind == MarkdownTokenKind::codeBlock || token.kind == MarkdownTokenKind::inlineCode) {
            code.push_back(token);
        }
    }
    return TokenQueries::rangeIsInsideTokens(location, length, code);
}

bool markdownLocationIsInsideLatex(int location, const QString& text)
{
    MarkdownTokens latex;
    for (const MarkdownToken& token : *sharedMarkdownTokens(text)) {
        if (token.kind == MarkdownTokenKind::blockLatex || token.kind == MarkdownTokenKind::inlineLatex) {
            latex.push_back(token);
        }
    }
    return TokenQueries::locationIsInsideTokens(location, latex);
}

CacheStatistics cacheStatistics()
{
    BlockTokenCache& cache = blockTokenCache();
    size_t entries = 0;
    {
        // The lock covers the entry count only. The counters are read one after another, so while
        // other threads work they need not all show the same moment.
        std::lock_guard guard(cache.lock);
        entries = size_t(cache.entries.size());
    }
    Counters& c = counters();
    return {c.blockHits.load(), c.blockMisses.load(), c.incrementalBuilds.load(), c.fullBuilds.load(), entries};
}

void resetCaches()
{
    {
        // Each cache is cleared in a scope of its own, so the first lock is released before the
        // second is taken.
        TokenCache& cache = tokenCache();
        std::lock_guard guard(cache.lock);
        cache.filled = false;
        cache.units.clear();
        cache.tokens.reset();
    }
    {
        BlockTokenCache& cache = blockTokenCache();
        std::lock_guard guard(cache.lock);
        cache.entries.clear();
        cache.order.clear();
    }
    Counters& c = counters();
    c.blockHits = 0;
    c.blockMisses = 0;
    c.incrementalBuilds = 0;
    c.fullBuilds = 0;
}

} // namespace velmomarkdown::TokenBuilder
